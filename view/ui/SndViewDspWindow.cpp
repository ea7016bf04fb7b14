// CSndViewWindow: the dialogs of the DSP menu, modal on the values the view hands over.
#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/RiaaFilterDlg.h"
#include "view/ui/DspDialogs.h"
#include "view/ui/SndViewWindow.h"

namespace
{

template <class Dialog, class Values>
bool EditWith(wxWindow* parent, Values& values)
{
    Dialog dialog(parent, values);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values = dialog.GetValues();
    return true;
}

}  // namespace

bool CSndViewWindow::EditFilterDesigner(CDesignedFilterSettings& settings, double sampleRate,
                                        FilterPreviewCurve& overlay)
{
    CFilterDesignerDlg dialog(this, settings, sampleRate);
    dialog.OfferCopyAsOverlay();
    // The engine runs an enabled filter whose design fails as no filter at all: refused here instead.
    dialog.RefuseUnusableDesign();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    settings = dialog.GetSettings();
    overlay = {};
    if (dialog.IsCopyAsOverlay())
    {
        overlay.x = dialog.GetPreviewFrequencies();
        overlay.y = dialog.GetPreviewResponse();
    }
    return true;
}

bool CSndViewWindow::EditHumFilter(HumFilterValues& values)
{
    return EditWith<CHumFilterDlg>(this, values);
}

bool CSndViewWindow::EditRiaaFilter(RiaaValues& values)
{
    return CRiaaFilterDlg::Edit(this, values.enable, values.inverse);
}

bool CSndViewWindow::EditChannelDelay(DelayValues& values)
{
    return EditWith<CDelayDlg>(this, values);
}

bool CSndViewWindow::EditFilterbank(FilterbankValues& values)
{
    return EditWith<CFilterbankDlg>(this, values);
}

bool CSndViewWindow::EditDemodulator(DemodulatorValues& values)
{
    return EditWith<CDemodulatorDlg>(this, values);
}
