// The measurement window's generator windows: the engine's "Level" window, the output matrix dialog,
// the linked generators' volume slider, the level calibration and the tracking level.
#include "engine/GeneratorMatrix.h"
#include "engine/ui/GeneratorLevelDlg.h"
#include "engine/ui/GeneratorMatrixDlg.h"
#include "engine/ui/HistogramDlgs.h"
#include "engine/ui/SliderDlg.h"
#include "engine/ui/VstDlgs.h"
#include "view/ui/CalibrationDlgs.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/LevelCalibrationDlg.h"
#include "view/ui/SndViewWindow.h"

#include <wx/app.h>
#include <wx/weakref.h>

namespace
{

// The one "Level" window of the engine's matrix, kept on the toolkit's side for the engine: made on
// the first command under the program's main window and shown again on later ones.
wxWeakRef<CGeneratorLevelDlg>& LevelWindow()
{
    // The weak reference turns null when the toolkit destroys the window, so the next command
    // makes a new one instead of touching a dead pointer.
    static wxWeakRef<CGeneratorLevelDlg> window;
    return window;
}

// The electrical calibration of output channel `channel` against the matrix's output statistics.
bool CalibrateOutputChannel(wxWindow* parent, CGeneratorMatrix& matrix, int channel,
                            CGeneratorLevelDlg::ChannelCalibration& calibration)
{
    // The dialog works on its own fields, and calibration is written only after OK, so a cancelled
    // run leaves it as it was. The factor starts at 1.0 on every run; of the earlier calibration
    // only the calibrated flag is carried in.
    CElectricalCalibrationDlg dialog(parent);
    dialog.m_nChannel = channel;
    dialog.m_dFactor = 1.0;
    dialog.m_bCalibrated = calibration.calibrated;
    dialog.m_reading.m_nKind = CCalibrationReading::kOutputChannel;
    // Capturing the matrix by reference is enough because the dialog is modal and ends within this
    // function.
    dialog.m_source = [&matrix](int c, double& rms, double& peak, double& peakToPeak)
    {
        // The range check must come before the cast: a channel of -1 would become a huge index
        // into m_stats. On false the three outputs stay untouched.
        if (c < 0 || c >= kGeneratorOutputChannels)
            return false;
        const COutputLevelStats& stats = matrix.m_stats[static_cast<std::size_t>(c)];
        rms = stats.GetRms();
        peak = stats.GetPeak();
        // Peak to peak is the distance between the extremes: a maximum of 0.5 and a minimum of
        // -0.3 give 0.8.
        peakToPeak = stats.GetMax() - stats.GetMin();
        return true;
    };
    if (dialog.ShowModal() != wxID_OK)
        return false;
    calibration.factor = dialog.m_dFactor;
    calibration.calibrated = dialog.m_bCalibrated;
    calibration.reference = dialog.m_dVoltage;
    return true;
}

}  // namespace

// Unlike the modal dialogs here, this window stays open after the call returns. It stays bound to
// the matrix it was made with, since a later call does not rebind it, so that matrix must outlive
// the window.
void CSndViewWindow::ShowGeneratorLevel(CGeneratorMatrix& matrix)
{
    wxWeakRef<CGeneratorLevelDlg>& window = LevelWindow();
    if (!window)
    {
        // The top window is the parent, not this view, so the toolkit's parent-child ownership
        // deletes the window and closing this view does not take it down.
        window = new CGeneratorLevelDlg(wxTheApp->GetTopWindow(), matrix);
        // The callback passes the level window itself as parent, which makes the calibration
        // dialog modal above it.
        window->SetCalibrateChannel(
            [&matrix, level = window.get()](int channel, CGeneratorLevelDlg::ChannelCalibration& calibration)
            { return CalibrateOutputChannel(level, matrix, channel, calibration); });
    }
    else
        window->CopyFromEngine();
    // Show alone does nothing to a window that is already visible but covered, hence the Raise.
    window->Show();
    window->Raise();
}

bool CSndViewWindow::EditOutputMatrix(CGeneratorMatrix_settings& settings)
{
    CGeneratorMatrixDlg dialog(this, settings);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The caller's settings change only here, after OK.
    settings.Copy(dialog.m_settings);
    return true;
}

// Nothing is returned: values leave only through report, called while the dialog is open. The
// dialog's result is ignored, so closing it in whatever way takes back nothing already reported.
void CSndViewWindow::RunLinkVolume(
    double value, const std::function<void(std::int64_t wParam, std::int64_t lParam)>& report)
{
    CLinkVolumeDlg dialog(this);
    dialog.SetRange(-85.0, 35.0);
    dialog.SetValue(value);
    // The target's first argument is dropped, as report takes only the two parameters. The
    // reference to report stays valid because ShowModal blocks until the dialog closes.
    dialog.m_target = [&report](int, std::int64_t wParam, std::int64_t lParam) { report(wParam, lParam); };
    dialog.ShowModal();
}

void CSndViewWindow::RunLevelCalibration(CLevelCalibration& calibration)
{
    CLevelCalibrationDlg dialog(this, calibration);
    dialog.ShowModal();
}

bool CSndViewWindow::EditHistogramCurve(int& curve)
{
    CHistogramCurveSelectDlg dialog(this);
    dialog.m_nCurve = curve;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    curve = dialog.m_nCurve;
    return true;
}

// The number of points only goes into the dialog and is not read back; the other two values are
// replaced together on OK.
bool CSndViewWindow::EditHistogramSettings(double& autoScaleFactor, double& captureSeconds, int points)
{
    CHistogramSettingsDlg dialog(this);
    dialog.m_dAutoScaleFactor = autoScaleFactor;
    dialog.m_dCaptureTime = captureSeconds;
    dialog.m_nPoints = points;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    autoScaleFactor = dialog.m_dAutoScaleFactor;
    captureSeconds = dialog.m_dCaptureTime;
    return true;
}

void CSndViewWindow::RunVstChain(CVstChain& chain)
{
    CVstChainDlg dialog(this, chain);
    dialog.ShowModal();
}

bool CSndViewWindow::EditQuickCalibration(double& referenceDb, bool& save)
{
    CQuickCalibrationDlg dialog(this);
    dialog.m_dReferenceLevel = referenceDb;
    dialog.m_bSave = save ? 1 : 0;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    referenceDb = dialog.m_dReferenceLevel;
    // The dialog holds the choice as a number, so it is turned into 1 or 0 on the way in and any
    // nonzero value counts as true on the way out.
    save = dialog.m_bSave != 0;
    return true;
}

bool CSndViewWindow::EditTrackingLevel(double& millivolts)
{
    CTrackingLevelCalibrationDlg dialog(this);
    dialog.m_strTitle = "Tracking level";
    // The level goes in as the row's third entry and comes back through m_row.value.
    dialog.m_row = {"Level", "mV", millivolts, 1e-9, 10000.0};
    if (dialog.ShowModal() != wxID_OK)
        return false;
    millivolts = dialog.m_row.value;
    return true;
}
