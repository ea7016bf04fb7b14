// The answers of a measurement wizard's own dialogs in window tests: the report folder chosen in
// the folder browser, the distance and the frequency range. Every other modal dialog is confirmed
// as it stands. Header only.
#pragma once

#include "tests/app/DialogHooks.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/MeasurementValueDlgs.h"

#include <wx/dirctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

namespace testsupport
{

// The folder tree of a folder browser; null for other dialogs.
inline wxGenericDirCtrl* FolderTreeOf(wxDialog& dialog)
{
    for (wxWindow* child : dialog.GetChildren())
        if (auto* tree = dynamic_cast<wxGenericDirCtrl*>(child))
            return tree;
    return nullptr;
}

// `folder` must exist: the folder browser chooses among the folders there are.
inline FillAndConfirm AnswerWizardPrompts(const std::filesystem::path& folder, double distance, double low,
                                          double high)
{
    return FillAndConfirm(
        [=](wxDialog& dialog)
        {
            const auto set = [&](int id, const std::string& text)
            {
                if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)))
                    edit->SetValue(wxString::FromUTF8(text));
            };
            if (wxGenericDirCtrl* tree = FolderTreeOf(dialog))
                tree->SetPath(wxString::FromUTF8(folder.string()));
            else if (dynamic_cast<CTrackingLevelCalibrationDlg*>(&dialog))
                set(CTrackingLevelCalibrationDlg::kIdValue, std::to_string(distance));
            else if (dynamic_cast<CAttenuationRangeDlg*>(&dialog))
            {
                set(CAttenuationRangeDlg::kIdFrom, std::to_string(low));
                set(CAttenuationRangeDlg::kIdTo, std::to_string(high));
            }
        });
}

}  // namespace testsupport
