// The measurement window as the window toolkit sees it: a child window that owns the view's logic
// (CSndView), hands it its timers, size changes and paint requests, and draws its plot.
//
// Threads: user-interface thread only.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/window.h>

class wxFrame;
class wxStaticText;

#include "platform/gfx/Canvas.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/image/Image.h"
#include "platform/ui/AskedPlaces.h"
#include "platform/ui/LoopTimer.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

class CAppForm;
class CMeasurementsDlg;
class CRoomAcousticDlg;
class CFlutrixResultsDlg;
class CMeterDlg;
class CPianoDlg;
class CWaveFileInfoDlg;
class CMsBarChart;

// A window of another part of the program that a measurement window owns (the sound-level
// statistics, the live speech intelligibility): shown or hidden with the window's show commands,
// reset with its measurements, refreshed with its readouts and destroyed with it. The application
// installs the factory that makes them at start-up.
class COwnedWindow
{
public:
    virtual ~COwnedWindow() = default;
    virtual void ShowWindow(bool show) = 0;
    virtual void ResetValues() = 0;
    // The levels come in other units from now on (a calibration): levels kept from before go.
    virtual void ForgetLevels() {}
    virtual void RefreshValues() {}
    virtual bool IsWindowShown() const { return false; }
    // A window with no place of its own (none stored, none the user chose) goes where `place` puts
    // a window of its size; one with a place keeps it.
    virtual void PlaceUnlessPlaced(const std::function<wxPoint(const wxSize&)>& /*place*/) {}
};
// Makes the owned window of a kind for a window's view (null: none of that kind).
using OwnedWindowFactory = std::function<std::unique_ptr<COwnedWindow>(int kind, CSndView& view)>;

class CSndViewWindow : public wxWindow, public CViewWindow
{
public:
    static constexpr int kAuxStatistics = 3;
    // The live speech-intelligibility results, made hidden with every window (kind 4 is the
    // piano's).
    static constexpr int kAuxStipa = 16;
    static void SetOwnedWindowFactory(OwnedWindowFactory factory);
    // The owned window of a kind (null while there is none).
    COwnedWindow* GetOwnedWindow(int kind) const;
    void ResetOwnedWindows() override;
    void ForgetOwnedLevels() override;

    CSndViewWindow(wxWindow* parent, CViewDocument& document, CSoundIn& engine);
    ~CSndViewWindow() override;

    CSndView& GetView() { return *m_pView; }
    // The 3D waterfall window this window opened (null while none).
    CAppForm* Get3DWindow() const { return m_p3DWindow; }

    // CViewWindow
    bool Open3DWindow(std::function<void()> closeRequest, std::function<void()> screenshotRequest) override;
    void Close3DWindow() override;
    int Save3DScreenshot(const std::string& path) override;
    bool SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    PlotRect GetClientRect() const override;
    void SetFrameTitle(const std::string& title) override;
    void DrawNow() override;
    void Invalidate() override;
    void CreateOwnedWindows(const std::string& firstTitle, const std::string& secondTitle) override;
    void RefreshReadouts() override;
    void ShowAuxWindow(int kind, int show) override;
    static constexpr int kAuxRoomAcoustics = 2;
    // The modal "Results" window on the table.
    void ShowResultsTable(const ResultsTable& table) override;
    bool EditDisplayProperties(DisplayPropertiesValues& values) override;
    bool EditVectorscope(CVectorscope_settings& settings) override;
    // Wow and flutter (SndViewWowAndFlutter.cpp).
    bool EditWowAndFlutterSettings(WowAndFlutterSettings& settings,
                                   const std::vector<double>& bandwidths) override;
    void ShowWowAndFlutterWindow(bool show) override;
    void ShowWowAndFlutterResults(const WowAndFlutterResults& results) override;
    CFlutrixResultsDlg* GetWowAndFlutterWindow() const { return m_pWowAndFlutter; }
    // Tests answer the vectorscope dialog here instead of showing it (unset: shown).
    static std::function<bool(CVectorscope_settings& settings)> s_fnVectorscopeAnswer;
    // The audio recorder (SndViewRecorderWindow.cpp).
    bool AskRecorderFile(const std::string& folder, std::string& path) override;
    void ShowRecorder(bool show, const std::string& title, const std::string& time) override;
    // Tests answer the recorder's file dialog here instead of showing it (empty: shown).
    static std::string s_strRecorderFileAnswer;
    // The recorder window while it exists (tests look at it).
    wxFrame* GetRecorderWindow() const { return m_pRecorder; }
    // The phonetogram's pitch and display windows (SndViewRecorderWindow.cpp).
    void ShowPhonetogramWindows(bool show, MeterState& pitch, MeterState& display) override;
    void RepaintPhonetogramWindows() override;
    CMeterDlg* GetPhonetogramPitchWindow() const { return m_pPhonetogramPitch; }
    CMeterDlg* GetPhonetogramDisplayWindow() const { return m_pPhonetogramDisplay; }
    bool EditLevelMonitor(LevelMonitorValues& values) override;
    bool AskPhonetogramFile(bool save, std::string& path) override;
    bool EditPhonetogramSettings(PhonetogramSettingsValues& values) override;
    bool EditWaterfallSettings(WaterfallSettingsValues& values) override;
    void GetScreenOrigin(int& x, int& y) const override;
    std::unique_ptr<CParamViewWindow> CreateParamViewWindow(CParamViewState& state) override;
    bool AskSettingsFile(bool save, std::string& path) override;
    bool AskImpulseFile(int kind, std::string& path) override;
    // "Signal Typ" and "Select frequency band" (SndViewImpulseFiles.cpp).
    bool AskSignalType(int& type) override;
    bool EditFrequencyBand(int& kind, double& centre) override;
    // "Select Window" (SelectWindowDlg.cpp).
    bool ChooseWindow(const std::string& prompt, const std::vector<std::string>& entries,
                      int& selected) override;
    int TrackPopupMenu(const std::vector<PopupMenuItem>& items, int x, int y) override;
    void RedrawRubberBand() override;
    bool EditCurve(CurveEditValues& values) override;
    bool EditLabel(CAnnotationList::LabelEdit& values) override;
    // The engine's generator windows (SndViewGenerators.cpp).
    void ShowGeneratorLevel(CGeneratorMatrix& matrix) override;
    bool EditOutputMatrix(CGeneratorMatrix_settings& settings) override;
    void RunLevelCalibration(CLevelCalibration& calibration) override;
    bool EditTrackingLevel(double& millivolts) override;
    bool EditQuickCalibration(double& referenceDb, bool& save) override;
    bool EditHistogramCurve(int& curve) override;
    bool EditHistogramSettings(double& autoScaleFactor, double& captureSeconds, int points) override;
    void RunVstChain(CVstChain& chain) override;
    // The DSP menu's dialogs (SndViewDspWindow.cpp).
    bool EditFilterDesigner(CDesignedFilterSettings& settings, double sampleRate,
                            FilterPreviewCurve& overlay) override;
    bool EditHumFilter(HumFilterValues& values) override;
    bool EditRiaaFilter(RiaaValues& values) override;
    bool EditChannelDelay(DelayValues& values) override;
    bool EditFilterbank(FilterbankValues& values) override;
    bool EditDemodulator(DemodulatorValues& values) override;
    void RunLinkVolume(double value,
                       const std::function<void(std::int64_t wParam, std::int64_t lParam)>& report) override;
    // Tests answer the right-click menu, the curve dialog and the label dialog here instead of
    // showing them (unset: shown).
    static std::function<int(const std::vector<PopupMenuItem>& items)> s_fnPopupAnswer;
    static std::function<bool(CurveEditValues& values)> s_fnCurveAnswer;
    static std::function<bool(CAnnotationList::LabelEdit& values)> s_fnLabelAnswer;
    // Tests answer the settings-file dialog with this path instead of showing it (empty: shown).
    static std::string s_strSettingsFileAnswer;
    // When not empty: the impulse file dialogs answer with this path instead of showing.
    static std::string s_strImpulseFileAnswer;
    // The overlay dialogs (SndViewOverlayDialogs.cpp).
    bool SelectOverlay(SelectOverlayValues& values) override;
    int AskOverlayExists(int slot) override;
    bool ConfigOverlays(CViewSettings& settings) override;
    bool AskOverlayFile(bool save, std::string& path, OverlayFileValues& values) override;
    bool EditDynamicOverlay(DynamicOverlayValues& values) override;
    // Tests answer the overlay text file's file dialog with this path (empty: shown).
    static std::string s_strOverlayFileAnswer;

    // The readout windows (null until the first initial update).
    CMeasurementsDlg* GetReadoutWindow(int curve) const { return m_readouts[curve == 0 ? 0 : 1]; }
    CRoomAcousticDlg* GetRoomAcousticWindow() const { return m_pRoomAcoustics; }

    // The window's picture as the plot paints it (the size of the client area).
    wxImage RenderImage();

    // Pictures and printing (SndViewExport.cpp) -------------------------------------------------
    // The view rendered into a new picture of CSndView::kExportWidth x kExportHeight, with the
    // maker's address on top.
    wxBitmap RenderBitmap();
    // Renders the view and saves the picture in the format; false when it could not be written.
    bool SavePlotImage(const std::string& path, platform::ImageFormat format, int quality = 90);
    // The copy command: the picture on the clipboard, then saved as "screenshot.png" in the
    // configuration folder. False (the user told why) when the clipboard refused it.
    bool OnEditCopy();
    // Prints the view on one page through the toolkit's printing; with prompt false the print
    // data decide the printer or the file. False when nothing was printed. With the dialog, its
    // "Preview" button ends it without printing and sets previewAsked (when given).
    bool Print(wxPrintData& data, bool prompt, bool* previewAsked = nullptr);
    bool SavePlotPicture(const std::string& path) override;
    // Remote records run on the user-interface thread; a call for a window destroyed meanwhile is
    // dropped.
    bool SendToWindow(const std::function<void()>& call) override;
    bool PostToWindow(std::function<void()> call) override;

    // --- sweep results, measurement archive and data export (SweepResultDlgs.cpp) ---
    bool EditPlotSweepResults(PlotSweepResultsValues& values) override;
    bool EditExport(ExportValues& values) override;
    bool AskMeasurementArchive(bool save, const std::string& folder, std::string& path) override;
    // When not empty: the archive and export file dialogs answer with this path instead of showing.
    static std::string s_strArchiveFileAnswer;

    // --- the wave-file window and the piano (SndViewWaveFileWindow.cpp) ---
    static constexpr int kAuxPiano = 4;
    WaveFileWindowInput ShowWaveFileWindow(bool show, const WaveFileWindowValues& values) override;
    void SetPianoFrequency(double frequency) override;
    // The windows while they exist (tests look at them).
    CWaveFileInfoDlg* GetWaveFileWindow() const { return m_pWaveFile; }
    CPianoDlg* GetPianoWindow() const { return m_pPiano; }

    // --- page settings (PageSetupDlg.cpp) ---
    bool EditPageSettings(int& printAnnotation, std::string& annotation, std::string& title) override;

    // --- reverberation bars (SndViewReverbBars.cpp) ---
    void ShowReverbBars(const std::vector<int>& milliseconds, const std::vector<std::string>& names) override;
    // The bar chart while it exists (tests look at it).
    CMsBarChart* GetReverbBars() const { return m_pReverbBars; }

private:
    void OnPaint(wxPaintEvent& event);
    // Draws the plot into the picture the window shows.
    void DrawPicture();
    void OnSize(wxSizeEvent& event);
    void OnOwnerMove(wxMoveEvent& event);
    // Places the readout windows inside this measurement window's own area (below the main
    // window's menu bar and toolbars), so that the windows of a workspace keep theirs apart. A
    // readout that was moved since its last placement (by the user or a restored placement) stays.
    // Once the main window is on the screen the owned windows without a place of their own are
    // placed with them.
    void PlaceReadouts();
    // Tells a readout's move by the user (or another part of the program) from its placement here
    // and the window manager's reports of the places asked.
    void OnReadoutMove(wxMoveEvent& event);
    // Places them again whatever moved them since (the window manager's first placement).
    void PlaceReadoutsAfresh();
    // Places them once the owner has its place and size on the screen (a window manager gives
    // both only after the window is shown); afterwards they move with it.
    void PlaceReadoutsOnce(wxWindow& owner);
    // The owned windows without a place of their own go inside the main window below its menu bar
    // and toolbars, over the plot's curves rather than its axis labels and titles, and beside the
    // first readout where there is room.
    void PlaceOwnedWindows(const wxWindow& owner);
    // The same once the events now queued are handled, while the main window is on the screen.
    void PlaceOwnedWindowsLater();
    void OnOwnerSize(wxSizeEvent& event);
    // Mouse and keys go to the view's handlers with client points and key flags.
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    // The picture the window shows, kept from one paint to the next, and what the plot drew last into it.
    std::unique_ptr<gfx::WxBitmapCanvas> m_pPicture;
    gfx::KeptPicture m_kept;
    // The next paint shows the picture as it is (with the rubber band over it): a band that moved, or
    // a refresh that drew the picture already.
    bool m_bBandOnly = false;

    CAppForm* m_p3DWindow = nullptr;
    std::unique_ptr<CSndView> m_pView;
    std::array<CMeasurementsDlg*, 2> m_readouts{};
    // Where each readout was last placed, the places asked that the window manager may still
    // report, and whether it was moved since by the user or another part of the program.
    std::array<wxRect, 2> m_readoutPlaces{};
    std::array<platform::ui::AskedPlaces, 2> m_readoutAsked;
    std::array<bool, 2> m_readoutMoved{};
    bool m_bPlacingReadouts = false;
    std::map<int, std::unique_ptr<COwnedWindow>> m_ownedWindows;
    CRoomAcousticDlg* m_pRoomAcoustics = nullptr;
    CFlutrixResultsDlg* m_pWowAndFlutter = nullptr;
    // The top-level window whose moves the readouts follow, and where it was.
    wxWindow* m_pMoveSource = nullptr;
    wxPoint m_lastOwnerPosition;
    bool m_bReadoutsPlaced = false;
    // The view's timers (the refresh ten times a second while measuring): their ticks hand the
    // program's windows the toolkit's idle turn at most every kIdleTurnMs.
    static constexpr int kIdleTurnMs = 250;
    std::map<int, std::unique_ptr<platform::ui::LoopTimer>> m_timers;
    wxFrame* m_pRecorder = nullptr;
    wxStaticText* m_pRecorderTime = nullptr;
    CMeterDlg* m_pPhonetogramPitch = nullptr;
    CMeterDlg* m_pPhonetogramDisplay = nullptr;
    // Expires with the window: calls queued for it check it on the user-interface thread.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
    // Set when the window starts closing: senders waiting for it give up, so that its view's
    // background job can be stopped and joined.
    std::atomic<bool> m_bClosing{false};

    // --- the wave-file window and the piano ---
    void CreatePianoWindow();
    void DestroyWaveFileAndPianoWindows();
    CWaveFileInfoDlg* m_pWaveFile = nullptr;
    CPianoDlg* m_pPiano = nullptr;

    // --- reverberation bars ---
    CMsBarChart* m_pReverbBars = nullptr;
    std::vector<int> m_reverbBarTimes;

    // --- intermodulation and reverberation settings ---
    bool EditIntermodulation(ImdValues& values) override;
    bool EditReverbProperties(ReverbValues& values) override;
};
