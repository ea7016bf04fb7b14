// The answers of a measurement wizard's own dialogs in window tests: the result folder's name, the
// distance and the frequency range. Every other modal dialog is confirmed as it stands. Header only.
#pragma once

#include "common/controls/ResultFolderDlg.h"
#include "tests/app/DialogHooks.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/MeasurementValueDlgs.h"

#include <wx/textctrl.h>

#include <string>

namespace testsupport
{

inline FillAndConfirm AnswerWizardPrompts(const std::string& folder, double distance, double low, double high)
{
    return FillAndConfirm(
        [=](wxDialog& dialog)
        {
            const auto set = [&](int id, const std::string& text)
            {
                if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)))
                    edit->SetValue(wxString::FromUTF8(text));
            };
            if (dynamic_cast<CResultFolderDlg*>(&dialog))
                set(CResultFolderDlg::kIdName, folder);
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
