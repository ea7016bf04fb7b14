// The directivity measurement's dialogs: the polar sweep settings (angles, settling time per step,
// label offset and turntable device) and the directivity plot settings (the frequency shown and
// whether the window shows the polar diagram). They only exchange their values with their
// controls; the commands that open them check and apply the values.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

// The values of the polar sweep settings dialog (degrees, milliseconds; device 0 manual, 1 the
// parallel-port stepper).
struct PolarSweepSettingsValues
{
    double startAngle = 0.0;
    double stopAngle = 90.0;
    double stepSize = 10.0;
    double offsetAngle = 0.0;
    double duration = 1000.0;
    int device = 1;
};

class CPolarSweepSettingsDlg : public wxDialog
{
public:
    static constexpr int kStartAngle = 197;
    static constexpr int kStopAngle = 204;
    static constexpr int kStepSize = 620;
    static constexpr int kOffsetAngle = 291;
    static constexpr int kDuration = 336;
    static constexpr int kDevice = 734;

    CPolarSweepSettingsDlg(wxWindow* parent, const PolarSweepSettingsValues& values);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    const PolarSweepSettingsValues& GetValues() const { return m_values; }

private:
    PolarSweepSettingsValues m_values;
    wxTextCtrl* m_pStartAngle = nullptr;
    wxTextCtrl* m_pStopAngle = nullptr;
    wxTextCtrl* m_pStepSize = nullptr;
    wxTextCtrl* m_pOffsetAngle = nullptr;
    wxTextCtrl* m_pDuration = nullptr;
    wxChoice* m_pDevice = nullptr;
};

class CDirectivityPlotSettingsDlg : public wxDialog
{
public:
    static constexpr int kFrequency = 315;
    static constexpr int kEnablePolarPlot = 434;

    CDirectivityPlotSettingsDlg(wxWindow* parent, double frequency, bool enablePolarPlot);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    double GetFrequency() const { return m_dFrequency; }
    bool IsPolarPlotEnabled() const { return m_bEnablePolarPlot; }

private:
    double m_dFrequency;
    bool m_bEnablePolarPlot;
    wxTextCtrl* m_pFrequency = nullptr;
    wxCheckBox* m_pEnablePolarPlot = nullptr;
};
