// The filter designer: one designed filter's kind, order, corners, stop-band, ripple and cascade,
// with a preview of the response designed at the opener's sample rate. "Refresh" redraws the
// preview, "Zoom" edits its ranges. The measurement window opens it for its free-filter slots (and
// offers "copy curve as overlay", which hands the preview to the window), the generators' panels
// (in Tessarin and in Pulvera) for their output filter.
//
// Threads: user-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "display/Plot.h"
#include "dsp/DesignedFilter.h"

class CDispProp_zoom;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxTextCtrl;

class CFilterDesignerDlg : public wxDialog
{
public:
    static constexpr int kIdEnable = 434;
    static constexpr int kIdType = 543;
    static constexpr int kIdOrder = 138;
    static constexpr int kIdLower = 130;
    static constexpr int kIdUpper = 133;
    static constexpr int kIdStopBand = 142;
    static constexpr int kIdRipple = 151;
    static constexpr int kIdCascade = 146;
    static constexpr int kIdCopyAsOverlay = 157;
    static constexpr int kIdPreview = 726;
    static constexpr int kIdRefresh = 5;
    static constexpr int kIdZoom = 7;
    static constexpr int kPreviewPoints = 2048;

    CFilterDesignerDlg(wxWindow* parent, const CDesignedFilterSettings& settings, double sampleRate);

    // Runs the dialog modally on `settings` (previewed at `sampleRate`); on OK the settings take the
    // dialog's values and the result is true.
    static bool Edit(wxWindow* parent, CDesignedFilterSettings& settings, double sampleRate);

    const CDesignedFilterSettings& GetSettings() const { return m_settings; }
    // Enables "copy curve as overlay" (disabled for an opener that has no overlays); after OK,
    // whether it was ticked.
    void OfferCopyAsOverlay();
    bool IsCopyAsOverlay() const { return m_bCopyAsOverlay; }
    // OK then refuses an enabled filter that cannot be designed, or is unstable, at the dialog's
    // sample rate, with UnusableDesignMessage, and the dialog stays open (for an opener that would
    // otherwise run such a filter silently as no filter at all).
    void RefuseUnusableDesign() { m_bRefuseUnusable = true; }
    // The preview's frequencies (Hz) of the responses below.
    std::vector<float> GetPreviewFrequencies() const;
    // The preview's response (linear magnitude) at the preview's frequencies, as last drawn.
    const std::vector<float>& GetPreviewResponse() const { return m_response; }
    double GetPreviewStep() const { return m_plot.m_dBinWidth; }
    CPlot& GetPreviewPlot() { return m_plot; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The zoom page until its ranges pass or it is cancelled; accepted ranges go to the preview.
    void OnZoom();
    // Tests answer the zoom page here instead of showing it: true for OK with the page's values.
    static std::function<bool(CDispProp_zoom& page)> s_fnZoomAnswer;

private:
    // Reads the controls without complaint (the preview follows what is typed); false when a field
    // does not hold a number.
    bool ReadControls(CDesignedFilterSettings& settings) const;
    void UpdatePreview();
    // The opener's rate, or 48000 Hz when it gave none.
    double PreviewRate() const;
    void OnPaintPreview();

    CDesignedFilterSettings m_settings;
    double m_dSampleRate;
    CPlot m_plot;
    std::vector<float> m_response;
    bool m_bCopyAsOverlay = false;
    bool m_bRefuseUnusable = false;
    wxCheckBox* m_pEnable;
    wxChoice* m_pType;
    wxTextCtrl* m_pOrder;
    wxTextCtrl* m_pLower;
    wxTextCtrl* m_pUpper;
    wxCheckBox* m_pStopBand;
    wxTextCtrl* m_pRipple;
    wxCheckBox* m_pCascade;
    wxCheckBox* m_pCopyAsOverlay;
    wxPanel* m_pPreview;
};
