// Steps that fill in the filter designer and the RIAA dialog as a user does and press OK, for the
// tests that open them from a generator's panel (in Tessarin and in Pulvera). Header only.
#pragma once

#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/RiaaFilterDlg.h"
#include "tests/support/ModalSteps.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <string>

namespace testsupport
{

// An enabled Butterworth design of `order` with the two corners typed in (a lower corner of 0 makes
// a low-pass, an upper corner at or above half the rate a high-pass); Refresh, then OK.
inline ModalStep DesignButterworthStep(const std::string& order, const std::string& lower,
                                       const std::string& upper)
{
    return On<CFilterDesignerDlg>(
        [order, lower, upper](CFilterDesignerDlg& dialog)
        {
            auto edit = [&dialog](int id, const std::string& text)
            { dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->ChangeValue(text); };
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(CFilterDesignerDlg::kIdEnable))->SetValue(true);
            dynamic_cast<wxChoice*>(dialog.FindWindow(CFilterDesignerDlg::kIdType))->SetSelection(0);
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(CFilterDesignerDlg::kIdCascade))->SetValue(false);
            edit(CFilterDesignerDlg::kIdOrder, order);
            edit(CFilterDesignerDlg::kIdLower, lower);
            edit(CFilterDesignerDlg::kIdUpper, upper);
            Press(dialog, CFilterDesignerDlg::kIdRefresh);
            Press(dialog, wxID_OK);
        });
}

// Ticks "enable" and "Inverse RIAA" (both unticked before) and presses OK: the playback curve.
inline ModalStep RiaaPlaybackStep()
{
    return On<CRiaaFilterDlg>(
        [](CRiaaFilterDlg& dialog)
        {
            Press(dialog, CRiaaFilterDlg::kIdEnable);
            Press(dialog, CRiaaFilterDlg::kIdInverse);
            Press(dialog, wxID_OK);
        });
}

}  // namespace testsupport
