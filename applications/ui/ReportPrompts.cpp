/*
 * Packs the report questions into callbacks that open their dialogs only when called, so report
 * code can ask without handling windows itself. The callbacks hold the bare parent pointer, so the
 * parent window must outlive them.
 */
#include "applications/ui/ReportPrompts.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "common/controls/FilePrompts.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ui/MeasurementValueDlgs.h"

namespace
{
constexpr int kTextReportFolder = 1000018;
constexpr int kTextResults = 1000111;
constexpr const char* kCaption = "Tessarin";
}  // namespace

std::string ShowResultFolderPrompt(const std::string& prompt, const std::string& baseFolder)
{
    return AskResultFolder(prompt, baseFolder, GetTextCapitalized(kTextResults));
}

ReportPrompts MakeReportPrompts(wxWindow* parent, const std::string& levelFolder)
{
    ReportPrompts prompts;
    // The folder is captured by copy because the callback outlives this call and its reference
    // argument.
    prompts.askFolder = [levelFolder]
    { return ShowResultFolderPrompt(GetText(kTextReportFolder), levelFolder); };
    prompts.askYesNo = [parent](const std::string& question) {
        return platform::ui::ShowMessageBox(question, kCaption, wxYES_NO | wxICON_QUESTION, parent) ==
               wxID_YES;
    };
    prompts.tell = [parent](const std::string& text)
    { platform::ui::ShowMessageBox(text, kCaption, wxOK | wxICON_INFORMATION, parent); };
    prompts.editSoundPower = [parent](SoundPowerSettings& settings)
    {
        CSoundPowerDlg dialog(parent);
        dialog.m_dSurface = settings.surface;
        // The dialog holds a choice index, not the count: 6 gives 1, everything else 0, which OK
        // turns back into 3.
        dialog.m_nMicrophones = settings.microphones == 6 ? 1 : 0;
        // Cancel leaves the caller's settings untouched.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        settings.surface = dialog.m_dSurface;
        settings.microphones = dialog.m_nMicrophones == 1 ? 6 : 3;
        return true;
    };
    return prompts;
}
