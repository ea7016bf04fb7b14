// CImpactSoundDlg: "Trittschallmessung", the panel of the impact-sound reduction measurement. It
// keeps the floor-covering samples ("Material A" to "Material F", more by number) as files in the
// impact-sound data folder, calibrates with a reference sample, shows every 500 ms the weighted
// reduction ΔLw from channel 0's third-octave levels, and saves measurements (".trt" record, ".wav"
// sound, ".htm" report) in the sample's sub-folder. The main frame owns the panel and shows it by
// its own command.
//
// Threads: user-interface thread only; the levels are read from the engine's band analyser while
// the analysis thread updates them.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "applications/ImpactSound.h"
#include "view/MeterPaint.h"

class CLevelLogger;
class CMeterDlg;
class CSoundIn;
class CViewFrame;
class wxButton;
class wxStaticBox;
class wxTextCtrl;

class CImpactSoundDlg : public wxDialog
{
public:
    // The main frame's command that shows the panel and brings it to the front.
    static constexpr int kShowPanelCommand = 33211;
    // The impact-sound measurement preset and the level logger's "Start".
    static constexpr int kPresetCommand = 33100;
    static constexpr int kLoggerStartCommand = 33075;
    static constexpr int kImpactFolder = 1009;
    static constexpr int kTempFolder = 1006;
    static constexpr double kRecordingSeconds = 1800.0;
    static constexpr unsigned kMaxSampleNumber = 10000000;
    // The room's air as a measurement can find it: relative humidity in per cent, temperature in
    // degrees Celsius (a cold building site to a hot attic).
    static constexpr double kMinHumidity = 0.0;
    static constexpr double kMaxHumidity = 100.0;
    static constexpr double kMinTemperature = -20.0;
    static constexpr double kMaxTemperature = 50.0;
    static constexpr int kSampleButtons = 6;

    // Control ids.
    static constexpr std::array<int, kSampleButtons> kIdMaterial = {1529, 258, 259, 260, 261, 262};
    static constexpr int kIdCalibrate = 1531;
    static constexpr int kIdStart = 466;
    static constexpr int kIdSave = 1447;
    static constexpr int kIdReport = 1530;
    static constexpr int kIdReset = 279;
    static constexpr int kIdLoad = 1535;
    static constexpr int kIdEdit = 1537;
    static constexpr int kIdSaveAs = 1538;
    static constexpr int kIdTemperature = 1533;
    static constexpr int kIdHumidity = 334;
    static constexpr int kIdSampleNumber = 1536;
    static constexpr int kIdStatus = 469;
    static constexpr int kIdDeltaLwBox = 1532;
    static constexpr int kIdTimeBox = 749;

    // Timer 1 refreshes the values; timer 2 runs Reset once.
    static constexpr int kTimerValues = 1;
    static constexpr int kTimerReset = 2;
    static constexpr int kValuesPeriodMs = 500;
    static constexpr int kResetDelayMs = 5000;

    // `engine` gives the engine and `logger` channel 0's level logger (either may give null). Writes
    // "HLV.cfg" with the default sample and makes the sub-folders 0 to 5 of the impact-sound folder.
    CImpactSoundDlg(wxWindow* parent, CViewFrame& frame, std::function<CSoundIn*()> engine,
                    std::function<CLevelLogger*()> logger);
    // The value boxes float over the window as windows of their own: they go and come with it,
    // whether or not the toolkit reports the change as a show event.
    bool Show(bool show = true) override;
    ~CImpactSoundDlg() override;

    // Tests replace the starting of the timers and fire them through OnTimerFired.
    std::function<bool(int id, int milliseconds, bool once)> m_fnStartTimer;
    // Sets the application's flag that the panel's Reset ran.
    std::function<void()> m_fnOnReset;
    void OnTimerFired(int id);

    // Sample files: n < 0 unloads; otherwise sample n is loaded when its file exists (false when not).
    bool LoadSample(int n);
    // Writes the record as sample n with the calibration time now; false (and a message) when its
    // file cannot be written.
    bool CreateSample(int n);
    void RefreshSampleButtons();

    std::string GetFolder() const { return m_strFolder; }
    std::string SamplePath(int n) const;
    // The current measurement's file with this extension (".trt", ".wav", ".htm"); empty before a Start.
    std::string MeasurementPath(const std::string& extension) const;
    CMaterialSample& GetSample() { return m_sample; }
    int GetLoadedSample() const { return m_nLoaded; }
    const std::optional<double>& GetDeltaLw() const { return m_deltaLw; }
    const MeterState& GetDisplayState(int index) const
    {
        return m_displayStates[static_cast<std::size_t>(index)];
    }
    CMeterDlg* GetDisplay(int index) const { return m_pDisplays[static_cast<std::size_t>(index)]; }
    wxString GetControlText(int id) const;
    // Brings the panel to the front with its value displays above it.
    void Raise() override;

private:
    void OnMaterial(wxCommandEvent& event);
    void OnCalibrate(wxCommandEvent& event);
    void OnStart(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnReport(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnShow(wxShowEvent& event);

    // Timer 1: the time left, the band levels and ΔLw.
    void UpdateValues();
    // The sixteen band levels of channel 0 as the analysis gives them now, starting from the
    // sample's; the count found (kImpactBands when every band is there).
    int ReadBandLevels(std::array<double, kImpactBands>& levels) const;
    // The sample's bands take the levels.
    void StoreBandLevels(const std::array<double, kImpactBands>& levels);
    // The sample's bands take the levels measured now when the analysis gives all sixteen;
    // otherwise false, the sample unchanged, and the user told so and what `consequence` leaves.
    bool TakeAllBandLevels(const std::string& consequence);
    // Reads the three fields; false (and a message) when one is not valid.
    bool ReadFields();
    void ShowFields();
    // Writes the measurement's record and moves its recording; false when nothing was saved (the
    // user is told why).
    bool SaveMeasurement();
    bool StartTimer(int id, int milliseconds, bool once);
    void PlaceDisplays();
    void ShowMessage(const std::string& text);
    bool AskYesNo(const std::string& text);
    void CreateSubFolder(int n) const;
    // Writes the record as sample n; false, and the user told, when the file cannot be written.
    bool WriteSample(int n);

    CViewFrame& m_frame;
    std::function<CSoundIn*()> m_engine;
    std::function<CLevelLogger*()> m_logger;
    std::string m_strFolder;
    CMaterialSample m_sample;
    int m_nLoaded = -1;
    double m_dTemperature = 22.0;
    double m_dHumidity = 35.0;
    unsigned m_nSampleNumber = 0;
    // The measurement started last: its sample, time stamp and wave file.
    int m_nMeasuredSample = -1;
    std::string m_strTimeStamp;
    std::string m_strWavePath;
    std::string m_strTempRecording;
    std::optional<double> m_deltaLw;
    std::array<float, kImpactBands> m_referenceFloor = kImpactReferenceFloor;

    std::array<wxButton*, kSampleButtons> m_pMaterialButtons{};
    wxTextCtrl* m_pTemperature = nullptr;
    wxTextCtrl* m_pHumidity = nullptr;
    wxTextCtrl* m_pSampleNumber = nullptr;
    std::array<wxStaticBox*, 2> m_pBoxes{};
    std::array<wxWindow*, 2> m_pDisplaySlots{};
    std::array<MeterState, 2> m_displayStates;
    std::array<CMeterDlg*, 2> m_pDisplays{};
    wxTimer m_valuesTimer;
    wxTimer m_resetTimer;
    bool m_bTimersStarted = false;
};
