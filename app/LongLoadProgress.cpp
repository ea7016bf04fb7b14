#include "app/LongLoadProgress.h"

#include "platform/ui/ToolWindow.h"

#include <wx/app.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
constexpr int kRange = 1000;
}  // namespace

bool RunLongLoadWithProgress(wxWindow* parent, const std::string& caption, const std::string& text,
                             const LongLoadWork& work)
{
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<wxProgressDialog> dialog;
    const auto poll = [&](double progress)
    {
        if (!dialog)
        {
            if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kLongLoadShowAfterMs))
                return true;
            // Modal for the program: nothing else starts while the load runs.
            dialog = std::make_unique<wxProgressDialog>(wxString::FromUTF8(caption), wxString::FromUTF8(text),
                                                        kRange, parent, wxPD_APP_MODAL | wxPD_CAN_ABORT);
            // Above the readout and statistics windows, as a question would be.
            platform::ui::KeepWindowOnTop(*dialog);
        }
        if (progress < 0.0)
            return dialog->Pulse();
        // Its last step would end the window's own run: the work's end closes it instead.
        return dialog->Update(std::clamp(static_cast<int>(progress * kRange), 0, kRange - 1));
    };
    const bool whole = RunOnLoadWorker(work, poll);
    dialog.reset();
    return whole;
}

void InstallLongLoadProgress(const std::string& caption)
{
    SetLongLoadRunner([caption](const std::string& text, const LongLoadWork& work)
                      { return RunLongLoadWithProgress(wxTheApp->GetTopWindow(), caption, text, work); });
}
