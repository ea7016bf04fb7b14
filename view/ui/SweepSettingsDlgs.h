// The settings dialogs of the tracking sweeps: the frequency sweep (start, stop, steps, time per
// step, logarithmic steps, the output level in dB, V or W), the level sweep (the range in dB, V or
// W, steps, time per step, frequency) and the 2-D frequency/level sweep. Each only exchanges its
// members with its controls: a value outside its range is named in a message and the dialog stays
// open. The sweep commands fill the members before ShowModal and read them after OK.
//
// Threads: user-interface thread only.
#pragma once

#include <array>

#include <wx/dialog.h>

#include "display/DisplayUnits.h"
#include "dsp/ThdResults.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CFrequencySweepSettingsDlg : public wxDialog
{
public:
    static constexpr int kTemplate = 45;
    static constexpr int kIdStart = 333;
    static constexpr int kIdStop = 379;
    static constexpr int kIdSteps = 382;
    static constexpr int kIdDuration = 385;
    static constexpr int kIdLogarithmic = 574;
    static constexpr int kIdUnitDb = 678;
    static constexpr int kIdUnitVolt = 139;
    static constexpr int kIdUnitWatt = 143;
    static constexpr int kIdLevelDb = 676;
    static constexpr int kIdLevelVolt = 226;
    static constexpr int kIdLevelWatt = 230;

    explicit CFrequencySweepSettingsDlg(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    double m_dStart = 20.0;
    double m_dStop = 20000.0;
    int m_nSteps = 31;
    int m_nDurationMs = 1000;
    bool m_bLogarithmic = true;
    int m_nUnit = -1;  // 0 dB, 1 V, 2 W
    double m_dLevelDb = -10.0;
    double m_dLevelVolt = 0.0;
    double m_dLevelWatt = 0.0;

private:
    wxTextCtrl* m_pStart = nullptr;
    wxTextCtrl* m_pStop = nullptr;
    wxTextCtrl* m_pSteps = nullptr;
    wxTextCtrl* m_pDuration = nullptr;
    wxCheckBox* m_pLogarithmic = nullptr;
    std::array<wxRadioButton*, 3> m_apUnit{};
    wxTextCtrl* m_pLevelDb = nullptr;
    wxTextCtrl* m_pLevelVolt = nullptr;
    wxTextCtrl* m_pLevelWatt = nullptr;
};

class CLevelSweepSettingsDlg : public wxDialog
{
public:
    static constexpr int kTemplate = 46;
    static constexpr int kIdUnitDb = 684;
    static constexpr int kIdUnitVolt = 685;
    static constexpr int kIdUnitWatt = 686;
    static constexpr int kIdStartDb = 679;
    static constexpr int kIdStopDb = 680;
    static constexpr int kIdStartVolt = 343;
    static constexpr int kIdStopVolt = 390;
    static constexpr int kIdStartWatt = 353;
    static constexpr int kIdStopWatt = 395;
    static constexpr int kIdSteps = 382;
    static constexpr int kIdDuration = 385;
    static constexpr int kIdFrequency = 489;

    explicit CLevelSweepSettingsDlg(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int m_nUnit = -1;  // 0 dB, 1 Volt, 2 Watt
    double m_dStartDb = -40.0;
    double m_dStopDb = 0.0;
    double m_dStartVolt = 0.0;
    double m_dStopVolt = 0.0;
    double m_dStartWatt = 0.0;
    double m_dStopWatt = 0.0;
    int m_nSteps = 5;
    int m_nDurationMs = 1000;
    double m_dFrequency = 1000.0;

private:
    std::array<wxRadioButton*, 3> m_apUnit{};
    std::array<wxTextCtrl*, 6> m_apRange{};  // start/stop in dB, V, W
    wxTextCtrl* m_pSteps = nullptr;
    wxTextCtrl* m_pDuration = nullptr;
    wxTextCtrl* m_pFrequency = nullptr;
};

class CSweep2DSettingsDlg : public wxDialog
{
public:
    static constexpr int kTemplate = 536;
    static constexpr int kIdStartFrequency = 568;
    static constexpr int kIdStopFrequency = 570;
    static constexpr int kIdFrequencySteps = 571;
    static constexpr int kIdLogarithmic = 574;
    static constexpr int kIdStartLevel = 340;
    static constexpr int kIdStopLevel = 389;
    static constexpr int kIdLevelSteps = 394;
    static constexpr int kIdDuration = 572;
    static constexpr int kIdDurationLabel = 573;

    explicit CSweep2DSettingsDlg(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    double m_dStartFrequency = 100.0;
    double m_dStopFrequency = 10000.0;
    double m_dFrequencySteps = 5.0;
    bool m_bLogarithmic = true;
    double m_dStartLevel = -40.0;
    double m_dStopLevel = 0.0;
    double m_dLevelSteps = 5.0;
    double m_dDurationMs = 1000.0;

private:
    std::array<wxTextCtrl*, 7> m_apEdit{};
    wxCheckBox* m_pLogarithmic = nullptr;
};

// The ranges the dialogs check.
namespace sweep_dialog_range
{
inline constexpr int kMinSteps = 1;
inline constexpr int kMaxSteps = 1000;
inline constexpr int kMinDurationMs = 10;
inline constexpr int kMaxDurationMs = 20000;
inline constexpr double kMinLevelDb = -150.0;
inline constexpr double kMaxLevelDb = 0.0;
inline constexpr double kMaxFrequency = 1000000.0;
inline constexpr double k2DMaxSteps = 100.0;
inline constexpr double k2DLevelLimit = 300.0;
inline constexpr double k2DMaxDurationMs = 10000.0;
}  // namespace sweep_dialog_range
