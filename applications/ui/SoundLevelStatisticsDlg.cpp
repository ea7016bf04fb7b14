#include "applications/ui/SoundLevelStatisticsDlg.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>

#include "applications/LevelLogger.h"
#include "applications/LevelLoggerDirectory.h"
#include "common/NumberTexts.h"
#include "common/TextFormatting.h"
#include "common/controls/Clipboard.h"
#include "common/controls/ValueText.h"
#include "dsp/BandAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/DisplayArea.h"
#include "platform/ui/GtkWindowState.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ui/DialogFields.h"
#include "view/ui/SndViewWindow.h"

namespace
{

constexpr int kFiguresMs = 500;
constexpr int kHistogramMs = 125;
constexpr double kBaseSize = 96.0;
// Pixels by which a client height may miss the scaled layout without a new scaling.
constexpr int kSizeTolerance = 4;

// The static labels of the template.
constexpr int kIdLabelLaeq = 2001;
constexpr int kIdLabelLceq = 2002;
constexpr int kIdLabelLafteq = 2003;
constexpr int kIdLabelLafmax = 2004;
constexpr int kIdLabelLcpeak = 2005;
constexpr int kIdLabelLa95 = 2006;
constexpr int kIdLabelTime = 2007;

enum class ControlKind
{
    kLabel,
    kFigure,  // changes while the measurement runs
    kButton,
};

struct Control
{
    int id;
    const char* text;
    ControlKind kind;
    DialogTemplateItem place;
};

// The layout in dialog units: two columns of label and level, the two differences across the
// window, the time, and the buttons at the bottom.
const Control kControls[] = {
    {kIdLabelLaeq, "LAeq", ControlKind::kLabel, {kIdLabelLaeq, 6, 6, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLaeq,
     "72.0dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLaeq, 40, 6, 56, 12}},
    {kIdLabelLceq, "LCeq", ControlKind::kLabel, {kIdLabelLceq, 104, 6, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLceq,
     "84.0dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLceq, 138, 6, 56, 12}},
    {CSoundLevelStatisticsDlg::kIdLceqMinusLaeq,
     "LCeq-LAeq: 12dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLceqMinusLaeq, 6, 22, 188, 12}},
    {kIdLabelLafteq, "LAFteq", ControlKind::kLabel, {kIdLabelLafteq, 6, 38, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLafteq,
     "85.3dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLafteq, 40, 38, 56, 12}},
    {kIdLabelLafmax, "LAFmax", ControlKind::kLabel, {kIdLabelLafmax, 104, 38, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLafmax,
     "85.3dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLafmax, 138, 38, 56, 12}},
    {CSoundLevelStatisticsDlg::kIdLafteqMinusLaeq,
     "LAFteq-LAeq: 13.3dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLafteqMinusLaeq, 6, 54, 188, 12}},
    {kIdLabelLcpeak, "LCpeak", ControlKind::kLabel, {kIdLabelLcpeak, 6, 70, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLcpeak,
     "82.3dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLcpeak, 40, 70, 56, 12}},
    {kIdLabelLa95, "LA95%", ControlKind::kLabel, {kIdLabelLa95, 104, 70, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdLa95,
     "70.2dB",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdLa95, 138, 70, 56, 12}},
    {kIdLabelTime, "Zeit", ControlKind::kLabel, {kIdLabelTime, 6, 86, 34, 12}},
    {CSoundLevelStatisticsDlg::kIdTime,
     "13s",
     ControlKind::kFigure,
     {CSoundLevelStatisticsDlg::kIdTime, 40, 86, 80, 12}},
    {CSoundLevelStatisticsDlg::kIdCopy,
     "->",
     ControlKind::kButton,
     {CSoundLevelStatisticsDlg::kIdCopy, 6, 104, 30, 14}},
    {CSoundLevelStatisticsDlg::kIdX1,
     "X1",
     ControlKind::kButton,
     {CSoundLevelStatisticsDlg::kIdX1, 104, 104, 28, 14}},
    {CSoundLevelStatisticsDlg::kIdX2,
     "X2",
     ControlKind::kButton,
     {CSoundLevelStatisticsDlg::kIdX2, 135, 104, 28, 14}},
    {CSoundLevelStatisticsDlg::kIdX4,
     "X4",
     ControlKind::kButton,
     {CSoundLevelStatisticsDlg::kIdX4, 166, 104, 28, 14}},
};

// "Signal Statistik" in the user's language: the table has both words, not the phrase.
std::string StatisticsTitle()
{
    return GetTextForGermanCaption("Signal") + " " + GetTextForGermanCaption("Statistik");
}

// The statistics window as a measurement window's owned window.
class COwnedStatistics : public COwnedWindow
{
public:
    explicit COwnedStatistics(CSoundLevelStatisticsDlg* dialog) : m_pDialog(dialog) {}
    ~COwnedStatistics() override { m_pDialog->Destroy(); }
    void ShowWindow(bool show) override
    {
        m_pDialog->Show(show);
        if (show)
            m_pDialog->Raise();
    }
    void ResetValues() override { m_pDialog->ResetHistogram(); }
    void ForgetLevels() override { m_pDialog->ForgetLevels(); }
    void PlaceUnlessPlaced(const std::function<wxPoint(const wxSize&)>& place) override
    {
        if (!m_pDialog->HasPlace())
            m_pDialog->PlaceAt(place(m_pDialog->GetSize()));
    }

private:
    CSoundLevelStatisticsDlg* m_pDialog;
};

}  // namespace

CSoundLevelStatisticsDlg::CSoundLevelStatisticsDlg(CSoundIn& engine, double exportInterval,
                                                   const std::string& exportFile)
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(StatisticsTitle()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_engine(engine)
{
    // The figures run from the first block on, whatever the measurement window shows.
    m_engine.AddFirstAnalyzerReader();
    m_statistics.m_exportInterval = exportInterval;
    m_statistics.m_exportFile = exportFile;
    m_template.pointSize = 12;
    m_template.weight = 700;
    m_template.face = "Sans";
    m_template.cx = 200;
    m_template.cy = 124;
    for (const Control& control : kControls)
    {
        if (control.kind == ControlKind::kButton)
            new wxButton(this, control.id, control.text);
        else if (control.kind == ControlKind::kFigure)
        {
            // A figure draws itself: a toolkit label would have the whole window measured and laid
            // out again at every new figure (twice a second while measuring).
            auto* figure = new CValueText(this, control.id, wxALIGN_LEFT, CValueText::Height::kTop);
            figure->SetLabel(wxString::FromUTF8(GetTextForGermanCaption(control.text)));
        }
        else
            // Each text keeps the box its layout gives it: a longer text ("-- dB") would otherwise
            // shrink the box to a size measured before the window's font was set, and lose its end.
            new wxStaticText(this, control.id, wxString::FromUTF8(GetTextForGermanCaption(control.text)),
                             wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        m_template.items.push_back(control.place);
    }
    dialog_fields::HideOnClose(this);
    // The theme's background, as an erased one would be, without a drawing context made for each
    // repaint of a figure.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    ApplyScale(kBaseSize);
    m_baseClient = GetClientSize();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CopyToClipboard(); }, kIdCopy);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Zoom(1); }, kIdX1);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Zoom(2); }, kIdX2);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Zoom(4); }, kIdX4);
    Bind(wxEVT_SIZE, &CSoundLevelStatisticsDlg::OnSize, this);
    Bind(wxEVT_MOVE, &CSoundLevelStatisticsDlg::OnMove, this);
    m_exportTimer.SetOwner(this, kTimerExport);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(kTimerExport); }, kTimerExport);
    // While the measurement does not run the figures change only with what the user does (a logger
    // range evaluated, levels reset): they are looked at after the events of each wake-up, and the
    // timers stand still (the histogram would count the last level over and over).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             PaceTimers();
             if (m_nTimerPace == 0 && IsShown())
                 OnTimer(kTimerFigures);
             event.Skip();
         });
    PaceTimers();
    if (exportInterval > 0.0)
        m_exportTimer.Start(static_cast<int>(exportInterval * 1000.0));
    ShowFigures();
}

CSoundLevelStatisticsDlg::~CSoundLevelStatisticsDlg()
{
    m_histogramTimer.Stop();
    m_exportTimer.Stop();
    m_engine.RemoveFirstAnalyzerReader();
}

const CBandAnalyzer* CSoundLevelStatisticsDlg::FiguresAnalyzer()
{
    if (const CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0))
    {
        m_runAnalyzer.reset();
        return analyzer;
    }
    // The engine holds the logger from the program's start, its band analysers only once the input
    // was opened: a run loaded before that is evaluated into an analyser of the window's own, set up
    // as the run was logged, and gives the figures a run just logged gives.
    CLevelLoggerPort* const port = m_engine.GetLevelLogger(0);
    const CLevelLogger* const logger = CLevelLoggerDirectory::Find(port);
    const std::int64_t blocks = logger && !logger->IsRunning() ? logger->GetStoredBlocks() : 0;
    if (blocks <= 0 || !(logger->GetSampleRate() > 0.0))
    {
        m_runAnalyzer.reset();
        return nullptr;
    }
    // A run loaded in place of another is told by its length and its last block.
    const RunKey key = {static_cast<double>(blocks), logger->GetSampleRate(),
                        static_cast<double>(logger->GetSampleCount(blocks - 1)),
                        logger->GetRecord(blocks - 1, 0, -1).m_energyTotal};
    if (m_runAnalyzer && key == m_runKey)
        return m_runAnalyzer.get();
    auto analyzer = std::make_unique<CBandAnalyzer>();
    analyzer->m_sampleRate = logger->GetSampleRate();
    analyzer->m_bandsEnabled = logger->GetLoggedBandCount() > 0 ? 1 : 0;
    analyzer->m_bandsPerOctave = logger->m_bands.m_bandsPerOctave;
    analyzer->m_minFrequency = logger->m_bands.m_minFrequency;
    analyzer->m_maxFrequency = logger->m_bands.m_maxFrequency;
    analyzer->m_widebandSet = logger->GetRecordWidebandCount() >= kWidebandsOfTheLargerSet ? 1 : 0;
    // Set up before it meets the logger: setting up would give the loaded run the analyser's weightings.
    analyzer->Configure();
    analyzer->SetLogger(port);
    analyzer->EvaluateLoadedData();
    m_runAnalyzer = std::move(analyzer);
    m_runKey = key;
    return m_runAnalyzer.get();
}

void CSoundLevelStatisticsDlg::OnTimer(int id)
{
    const CBandAnalyzer* analyzer = FiguresAnalyzer();
    switch (id)
    {
        case kTimerHistogram:
            if (analyzer)
                m_statistics.AddFastLevel(analyzer->m_meters[2].m_levelFast);
            // The figures follow every few histogram ticks, in the same wake-up of the thread.
            if (++m_nHistogramTicks < kFiguresMs / kHistogramMs)
                break;
            m_nHistogramTicks = 0;
            [[fallthrough]];
        case kTimerFigures:
            m_statistics.Update(analyzer, analyzer && analyzer->m_logger && analyzer->m_logger->IsRunning());
            ShowFigures();
            PaceTimers();
            break;
        case kTimerExport:
            m_statistics.Export(analyzer, m_statistics.m_exportFile);
            break;
        default:
            break;
    }
}

void CSoundLevelStatisticsDlg::PaceTimers()
{
    const int pace = m_engine.IsRunning() ? 1 : 0;
    if (pace == m_nTimerPace)
        return;
    m_nTimerPace = pace;
    // One timer: the histogram's tick, which drives the figures at their own period.
    m_nHistogramTicks = 0;
    if (pace)
        m_histogramTimer.Start(kHistogramMs);
    else
        m_histogramTimer.Stop();
}

void CSoundLevelStatisticsDlg::ShowFigures()
{
    const auto set = [this](int id, const std::string& text)
    {
        if (wxWindow* control = FindWindow(id); control && control->GetLabel() != wxString::FromUTF8(text))
            control->SetLabel(wxString::FromUTF8(text));
    };
    const CSoundLevelStatistics& s = m_statistics;
    set(kIdLaeq, FormatDb(s.m_laeq));
    set(kIdLceq, FormatDb(s.m_lceq));
    set(kIdLceqMinusLaeq, "LCeq-LAeq: " + FormatDb(s.m_lceqMinusLaeq));
    set(kIdLafteq, FormatDb(s.m_lafteq));
    set(kIdLafteqMinusLaeq, "LAFteq-LAeq: " + FormatDb(s.m_lafteqMinusLaeq));
    set(kIdLcpeak, FormatDb(s.m_lcpeak));
    set(kIdLafmax, FormatDb(s.m_lafmax));
    set(kIdLa95, FormatDb(s.m_la95));
    set(kIdTime, FormatTimeSpan(s.m_seconds));
}

wxString CSoundLevelStatisticsDlg::GetControlText(int id) const
{
    const wxWindow* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

void CSoundLevelStatisticsDlg::CopyToClipboard()
{
    CopyTextToClipboard(m_statistics.ClipboardText());
}

void CSoundLevelStatisticsDlg::ApplyScale(double pixelsPerInch)
{
    m_bApplying = true;
    m_scaler.Apply(this, m_template, pixelsPerInch);
    m_bApplying = false;
}

wxSize CSoundLevelStatisticsDlg::ScaledLayoutSize() const
{
    return DialogUnitsToPixels({0, 0, 0, m_template.cx, m_template.cy}, m_scaler.GetBaseX(),
                               m_scaler.GetBaseY())
        .GetSize();
}

wxSize CSoundLevelStatisticsDlg::ScreenRoom() const
{
    const wxRect screen = platform::ui::UsableDisplayArea(this);
    // The frame around the client area counts against the screen as well.
    const wxSize frame = GetSize() - GetClientSize();
    return {screen.width - frame.x, screen.height - frame.y};
}

void CSoundLevelStatisticsDlg::ApplyScaleWithin(double pixelsPerInch, const wxSize& room)
{
    // The font grows in whole pixels and its characters do not keep their proportions from size to
    // size, so the layout at a scale can come out larger than the room.
    const double pixelStep =
        kBaseSize /
        std::max(1, std::abs(DialogFontHeight(ReadDialogTemplateFont(m_template).nPointSize, kBaseSize)));
    double scale = pixelsPerInch;
    ApplyScale(scale);
    for (wxSize layout = ScaledLayoutSize(); (layout.x > room.x || layout.y > room.y) && scale > pixelStep;
         layout = ScaledLayoutSize())
    {
        scale -= pixelStep;
        ApplyScale(scale);
    }
}

void CSoundLevelStatisticsDlg::Zoom(int factor)
{
    const wxSize room = ScreenRoom();
    int width = 0;
    int height = 0;
    CSoundLevelStatistics::FitSize(m_baseClient.x, m_baseClient.y, factor, room.x, room.y, width, height);
    if (m_baseClient.y > 0)
        ApplyScaleWithin(kBaseSize * height / m_baseClient.y, room);
    CentreOnScreen();
    m_bPlaced = true;
    Show();
}

void CSoundLevelStatisticsDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_bApplying || m_baseClient.y <= 0)
        return;
    // The toolkit reports the size a scaling asked for later on: only a size the user gave
    // scales again. A report of a size the zoom asked for on its way to the one that fits
    // (late, on a busy machine) would otherwise scale the window past the screen.
    const int height = GetClientSize().y;
    if (height > 0 && std::abs(height - ScaledLayoutSize().y) > kSizeTolerance)
        ApplyScaleWithin(kBaseSize * height / m_baseClient.y, ScreenRoom());
}

void CSoundLevelStatisticsDlg::PlaceAt(const wxPoint& position)
{
    m_asked.Ask(position);
    Move(position);
}

void CSoundLevelStatisticsDlg::OnMove(wxMoveEvent& event)
{
    event.Skip();
    void* const handle = GetHandle();
    if (m_bPlaced || m_asked.Empty() || !platform::ui::IsMapped(handle))
        return;
    if (m_asked.IsUsersMove(event.GetPosition(), platform::ui::InConfigureReport(handle)))
        m_bPlaced = true;
}

std::unique_ptr<COwnedWindow> CSoundLevelStatisticsDlg::CreateOwned(int kind, CSndView& view,
                                                                    double exportInterval,
                                                                    const std::string& exportFile,
                                                                    const wxPoint& position)
{
    if (kind != CSndViewWindow::kAuxStatistics)
        return nullptr;
    auto* dialog = new CSoundLevelStatisticsDlg(view.GetEngine(), exportInterval, exportFile);
    if (position.x >= 0)
    {
        dialog->Move(position);
        dialog->m_bPlaced = true;
    }
    return std::make_unique<COwnedStatistics>(dialog);
}
