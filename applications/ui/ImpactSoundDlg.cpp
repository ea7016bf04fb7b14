/*
 * Runs an impact sound measurement from a panel: choose a floor sample, calibrate its reference
 * levels, start, then save or report. m_sample is the working record and m_nLoaded the number it
 * was loaded from, -1 meaning none; most commands check that first. A timer keeps copying the
 * current third-octave levels into m_sample and refreshes the two floating displays. Start fixes
 * the time stamp and sample number from which all file names of that measurement are built and
 * records into a temporary file; SaveMeasurement writes the record and moves the recording beside
 * it.
 */
#include "applications/ui/ImpactSoundDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "applications/LevelLogger.h"
#include "applications/ui/MaterialDlg.h"
#include "common/ShellHelpers.h"
#include "common/TextFormatting.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/ViewFrame.h"
#include "view/ui/DialogFields.h"
#include "view/ui/MeterDlg.h"

namespace
{

constexpr const char* kCaption = "Trittschallmessung";
constexpr const char* kEmptySample = "Leer";
constexpr const char* kLoadFirst = "Laden Sie zunächst eine Materialprobe";
constexpr int kDisplayWidth = 150;
constexpr int kDisplayHeight = 50;
// The displays' inset in their group boxes.
constexpr int kInsetSide = 10;
constexpr int kInsetTop = 15;
constexpr int kInsetBottom = 10;

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Moves a finished file; across file systems by copying. `error` says why it could not be moved.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)
{
    // A rename works within one file system only, so its failure leads to the copy below rather
    // than to an error at once.
    std::filesystem::rename(from, to, error);
    if (!error)
        return true;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error))
        return false;
    // The copy is complete at this point. A source that cannot be deleted therefore goes into an
    // error code of its own and does not turn the move into a failure.
    std::error_code kept;
    std::filesystem::remove(from, kept);
    return true;
}

// The system's reason appended to a sentence: " (reason)." or, without one, ".".
std::string WithReason(const std::string& sentence, const std::string& reason)
{
    // The sentence must come without its full stop: "X" with the reason "disk full" gives "X (disk
    // full).", without a reason "X.".
    return reason.empty() ? sentence + "." : sentence + " (" + reason + ").";
}

// The system's reason of the last failed call (errno), empty when it gave none.
std::string LastSystemReason(int error)
{
    return error != 0 ? std::string(std::strerror(error)) : std::string();
}

// The error is the errno of the failed write. Callers set errno to 0 before the call, otherwise
// the message could name the reason of some earlier failure.
std::string NotWrittenText(const std::string& path, int error)
{
    return WithReason(InLanguage("Die Datei " + path + " konnte nicht geschrieben werden",
                                 "The file " + path + " could not be written"),
                      LastSystemReason(error));
}

// Why a recording did not start.
std::string RecordingNotStartedText(const std::string& path, int result, int error)
{
    // The two results with a cause of their own are named directly; for any other the system's
    // errno has to explain it, and without one the message ends after the sentence.
    std::string reason;
    if (result == CSoundIn::kRecorderNoChannel)
        reason = InLanguage("kein Kanal ist zur Aufnahme gewählt", "no channel is chosen for recording");
    else if (result == CSoundIn::kRecorderBusy)
        reason = InLanguage("es läuft bereits eine Aufnahme", "a recording is already running");
    else
        reason = LastSystemReason(error);
    return WithReason(InLanguage("Die Aufnahme " + path + " konnte nicht gestartet werden",
                                 "The recording " + path + " could not be started"),
                      reason);
}

// A recording the disk stopped taking, kept as far as it got.
std::string RecordingStoppedText(int failure, const std::string& keptIn)
{
    // A failed continuation file has its own wording; every other failure is described as the disk
    // taking no more data.
    return (failure == CWaveRecorder::kFailContinuation
                ? InLanguage(
                      "Die Aufnahme wurde beendet: ihre nächste Datei konnte nicht angelegt werden. Das "
                      "Aufgenommene ist erhalten in ",
                      "The recording was ended: its next file could not be created. What was recorded "
                      "is kept in ")
                : InLanguage(
                      "Die Aufnahme wurde beendet: der Datenträger nimmt keine Daten mehr an (voll oder "
                      "nicht mehr da). Das Aufgenommene ist erhalten in ",
                      "The recording was ended: the disk takes no more data (full or gone). What was "
                      "recorded is kept in ")) +
           keptIn;
}

// The analysis gives fewer than the sixteen third-octave levels; `consequence` says what is left as
// it was.
std::string MissingBandsText(int found, const std::string& consequence)
{
    // Both translations must keep the placeholders in this order: found, expected, consequence.
    // With 12 levels found the text begins "The analysis gives 12 of the 16 third-octave levels".
    return platform::FormatC(InLanguage("Die Analyse liefert %i der %i Terzpegel von 100 Hz bis 3150 Hz. %s",
                                        "The analysis gives %i of the %i third-octave levels from 100 Hz to "
                                        "3150 Hz. %s")
                                 .c_str(),
                             found, kImpactBands, consequence.c_str());
}

std::string StartFirstText()
{
    return InLanguage("Starten Sie zunächst eine Messung", "Start a measurement first");
}

}  // namespace

// Builds the controls first, then the displays, the handlers and the sample files; ShowFields and
// RefreshSampleButtons write into controls and so come last. The engine and logger are given as
// functions and asked anew at each use, since either may be absent at any moment. The timers are
// only set up here; OnShow starts them.
CImpactSoundDlg::CImpactSoundDlg(wxWindow* parent, CViewFrame& frame, std::function<CSoundIn*()> engine,
                                 std::function<CLevelLogger*()> logger)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_frame(frame),
      m_engine(std::move(engine)),
      m_logger(std::move(logger)),
      m_strFolder(frame.GetDataFolder(kImpactFolder)),
      m_valuesTimer(this, kTimerValues),
      m_resetTimer(this, kTimerReset)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The six sample buttons.
    auto* samples = new wxGridSizer(3, wxSize(4, 4));
    for (int n = 0; n < kSampleButtons; ++n)
    {
        // Gives "Material A" to "Material F" for n = 0 to 5. RefreshSampleButtons replaces these
        // captions with the sample names at the end of the constructor.
        const std::string caption = std::string("Material ") + static_cast<char>('A' + n);
        m_pMaterialButtons[static_cast<std::size_t>(n)] = new wxButton(
            this, kIdMaterial[static_cast<std::size_t>(n)], Wx(caption), wxDefaultPosition, wxSize(110, 28));
        samples->Add(m_pMaterialButtons[static_cast<std::size_t>(n)], 0, wxEXPAND);
    }
    top->Add(samples, 0, wxALL | wxEXPAND, 8);

    // The sample number with its commands, and the conditions of the measurement.
    auto* fields = new wxFlexGridSizer(4, wxSize(6, 4));
    fields->Add(new wxStaticText(this, wxID_ANY, "Probe #"), 0, wxALIGN_CENTER_VERTICAL);
    m_pSampleNumber = new wxTextCtrl(this, kIdSampleNumber, "", wxDefaultPosition, wxSize(80, -1));
    fields->Add(m_pSampleNumber);
    fields->Add(new wxButton(this, kIdLoad, Wx(GetTextForGermanCaption("Laden"))), 0, wxEXPAND);
    fields->Add(new wxButton(this, kIdEdit, "Edit"), 0, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, Wx("Temperatur [°C]")), 0, wxALIGN_CENTER_VERTICAL);
    m_pTemperature = new wxTextCtrl(this, kIdTemperature, "", wxDefaultPosition, wxSize(80, -1));
    fields->Add(m_pTemperature);
    // The German caption takes two lines; another language has the table's "Save As...".
    const std::string saveAs = GetTextForGermanCaption("Speichern unter...");
    fields->Add(new wxButton(this, kIdSaveAs,
                             saveAs == "Speichern unter..." ? wxString("Speichern\nunter") : Wx(saveAs)),
                0, wxEXPAND);
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, "Luftfeuchtigkeit [%]"), 0, wxALIGN_CENTER_VERTICAL);
    m_pHumidity = new wxTextCtrl(this, kIdHumidity, "", wxDefaultPosition, wxSize(80, -1));
    fields->Add(m_pHumidity);
    top->Add(fields, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // The two value displays float over their group boxes; a slot keeps each box's room.
    auto* values = new wxBoxSizer(wxHORIZONTAL);
    const std::array<std::pair<int, const char*>, 2> boxes = {
        {{kIdDeltaLwBox, "Schalldämmmaß Delta LW"}, {kIdTimeBox, "Zeit"}}};
    for (std::size_t k = 0; k < boxes.size(); ++k)
    {
        auto* box = new wxStaticBoxSizer(
            new wxStaticBox(this, boxes[k].first, Wx(GetTextForGermanCaption(boxes[k].second))), wxVERTICAL);
        // PlaceDisplays takes the display positions from these boxes.
        m_pBoxes[k] = box->GetStaticBox();
        m_pDisplaySlots[k] = new wxWindow(box->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                          wxSize(kDisplayWidth, kDisplayHeight));
        box->Add(m_pDisplaySlots[k], 1, wxEXPAND | wxALL, 2);
        values->Add(box, 1, wxEXPAND | (k == 0 ? wxRIGHT : 0), 6);
    }
    top->Add(values, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    // The measurement's commands.
    auto* commands = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, caption] :
         std::array<std::pair<int, const char*>, 5>{{{kIdCalibrate, "Kalibrieren"},
                                                     {kIdStart, "Start"},
                                                     {kIdSave, "Speichern"},
                                                     {kIdReport, "Bericht"},
                                                     {kIdReset, "Reset"}}})
        commands->Add(
            new wxButton(this, id, Wx(GetTextForGermanCaption(caption)), wxDefaultPosition, wxSize(-1, 28)),
            1, wxRIGHT, 4);
    top->Add(commands, 0, wxALL | wxEXPAND, 8);
    top->Add(new wxStaticText(this, kIdStatus, "", wxDefaultPosition, wxSize(-1, -1), wxST_NO_AUTORESIZE), 0,
             wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    SetSizerAndFit(top);

    for (std::size_t k = 0; k < m_pDisplays.size(); ++k)
    {
        // The texts are placeholders until the first UpdateValues. The states are members because
        // that method changes them later and merely refreshes the displays.
        MeterState& state = m_displayStates[k];
        state.strValueText = k == 0 ? "18dB" : "12s";
        state.crText = 0x000000;
        state.crBackground = 0xFFFFFF;
        state.bMinMaxEnable = 0;
        m_pDisplays[k] = new CMeterDlg(this, state, "");
    }

    // One handler serves all sample buttons and finds the sample from the event's id.
    for (int id : kIdMaterial)
        Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnMaterial, this, id);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnCalibrate, this, kIdCalibrate);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnStart, this, kIdStart);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnSave, this, kIdSave);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnReport, this, kIdReport);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnReset, this, kIdReset);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnLoad, this, kIdLoad);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnEdit, this, kIdEdit);
    Bind(wxEVT_BUTTON, &CImpactSoundDlg::OnSaveAs, this, kIdSaveAs);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { OnTimerFired(event.GetId()); });
    Bind(wxEVT_SHOW, &CImpactSoundDlg::OnShow, this);
    // The close box hides the panel (its main window destroys it), its value boxes with it.
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // A close that can be vetoed comes from the user and just hides the panel. One that
             // cannot be vetoed must be let through, or the window would outlive its forced
             // destruction.
             if (event.CanVeto())
             {
                 event.Veto();
                 Hide();
                 return;
             }
             event.Skip();
         });
    Bind(wxEVT_MOVE,
         [this](wxMoveEvent& event)
         {
             // Skip lets the default handling of the move go on; the displays then have to follow,
             // as they are placed in screen coordinates.
             event.Skip();
             PlaceDisplays();
         });
    // Closing only hides the panel; the main frame destroys it.
    dialog_fields::HideOnClose(this);

    // The sample folders of the buttons, and the default sample for reference.
    for (int n = 0; n < kSampleButtons; ++n)
        CreateSubFolder(n);
    // m_sample still holds its default values here, so this has to happen before any sample is
    // loaded. The file is written again each time a panel is created.
    m_sample.SaveToIni(m_strFolder + "/HLV.cfg", "");
    ShowFields();
    RefreshSampleButtons();
}

CImpactSoundDlg::~CImpactSoundDlg()
{
    m_valuesTimer.Stop();
    m_resetTimer.Stop();
}

// Sample 3 is kept in "Material_3.cfg" in the panel's folder.
std::string CImpactSoundDlg::SamplePath(int n) const
{
    return m_strFolder + "/Material_" + std::to_string(n) + ".cfg";
}

// Name of a file of the current measurement: a Start on sample 2 with the stamp T gives "2/T.trt"
// below the panel's folder for ".trt". Empty before the first Start. It uses the sample that was
// started, not the one loaded now.
std::string CImpactSoundDlg::MeasurementPath(const std::string& extension) const
{
    if (m_strTimeStamp.empty() || m_nMeasuredSample < 0)
        return {};
    return m_strFolder + "/" + std::to_string(m_nMeasuredSample) + "/" + m_strTimeStamp + extension;
}

void CImpactSoundDlg::CreateSubFolder(int n) const
{
    // An existing folder is no error. A folder that cannot be created is not reported here.
    std::error_code error;
    std::filesystem::create_directories(m_strFolder + "/" + std::to_string(n), error);
}

// Makes sample n the working record. On success m_nLoaded is n and the sample's folder exists; on
// failure, or for a negative n, nothing counts as loaded, even if another sample was loaded
// before.
bool CImpactSoundDlg::LoadSample(int n)
{
    if (n < 0)
    {
        m_nLoaded = -1;
        return false;
    }
    // Cleared before reading, so a failed load cannot leave the old number standing for a record
    // that may have changed.
    m_nLoaded = -1;
    if (!m_sample.LoadFromIni(SamplePath(n), ""))
        return false;
    m_nLoaded = n;
    CreateSubFolder(n);
    return true;
}

// Writes the current m_sample under number n with the reference time set to now; a new sample
// therefore starts with the values of the working record. It does not change m_nLoaded, so callers
// follow it with LoadSample(n).
bool CImpactSoundDlg::CreateSample(int n)
{
    m_sample.m_timeReference = std::time(nullptr);
    if (!WriteSample(n))
        return false;
    CreateSubFolder(n);
    return true;
}

// Reports a failure itself; callers need only stop and must not show a second message.
bool CImpactSoundDlg::WriteSample(int n)
{
    const std::string path = SamplePath(n);
    errno = 0;
    if (m_sample.SaveToIni(path, ""))
        return true;
    ShowMessage(NotWrittenText(path, errno));
    return false;
}

void CImpactSoundDlg::RefreshSampleButtons()
{
    // LoadSample can only read into m_sample and m_nLoaded, so both are put aside while the names
    // of the button samples are read and are restored afterwards.
    const int loaded = m_nLoaded;
    const CMaterialSample kept = m_sample;
    for (int n = 0; n < kSampleButtons; ++n)
    {
        // Set before the load as well as after a failed one, so that the name of the previous
        // sample in the loop cannot appear on this button.
        m_sample.m_strName = kEmptySample;
        if (!LoadSample(n))
            m_sample.m_strName = kEmptySample;
        m_pMaterialButtons[static_cast<std::size_t>(n)]->SetLabel(Wx(m_sample.m_strName));
    }
    // The record that was loaded comes back as it was, also when it has not been written.
    m_sample = kept;
    m_nLoaded = loaded;
}

// Gives an empty text when the panel has no control with this id.
wxString CImpactSoundDlg::GetControlText(int id) const
{
    const wxWindow* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

// Starts one of the two timers, or hands the request to m_fnStartTimer if that is set, whose
// answer then counts. Any id other than kTimerValues selects the reset timer.
bool CImpactSoundDlg::StartTimer(int id, int milliseconds, bool once)
{
    if (m_fnStartTimer)
        return m_fnStartTimer(id, milliseconds, once);
    wxTimer& timer = id == kTimerValues ? m_valuesTimer : m_resetTimer;
    return timer.Start(milliseconds, once ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

bool CImpactSoundDlg::Show(bool show)
{
    // The displays are windows of their own and do not disappear with the panel's controls, so
    // they are shown and hidden along with it. The result speaks for the panel alone.
    const bool changed = wxDialog::Show(show);
    for (CMeterDlg* display : m_pDisplays)
        if (display)
            display->Show(show);
    return changed;
}

void CImpactSoundDlg::OnShow(wxShowEvent& event)
{
    event.Skip();
    const bool shown = event.IsShown();
    for (CMeterDlg* display : m_pDisplays)
        display->Show(shown);
    if (!shown)
        return;
    // Placed at once and a second time after the pending events, when the window has its final
    // position on the screen.
    PlaceDisplays();
    CallAfter(&CImpactSoundDlg::PlaceDisplays);
    // The timers start with the first showing: a hidden panel changes nothing of the workspace.
    if (m_bTimersStarted)
        return;
    // Set before the attempt, so a failure is reported once and not at every showing.
    m_bTimersStarted = true;
    // The values timer repeats, the reset timer fires once. If the first cannot start, the second
    // is not tried.
    if (!StartTimer(kTimerValues, kValuesPeriodMs, false) || !StartTimer(kTimerReset, kResetDelayMs, true))
        ShowMessage("Not enough timers available for this window.");
}

void CImpactSoundDlg::Raise()
{
    // Raising the panel would cover its displays; PlaceDisplays brings the visible ones back above
    // it.
    wxDialog::Raise();
    PlaceDisplays();
}

void CImpactSoundDlg::PlaceDisplays()
{
    for (std::size_t k = 0; k < m_pDisplays.size(); ++k)
    {
        if (!m_pDisplays[k] || !m_pBoxes[k])
            continue;
        // Screen coordinates, because the displays float and are not laid out by the sizer. A box
        // of 200 by 90 at (100, 300) gives a display of 180 by 65 at (110, 315).
        const wxRect box = m_pBoxes[k]->GetScreenRect();
        m_pDisplays[k]->SetSize(box.x + kInsetSide, box.y + kInsetTop, box.width - 2 * kInsetSide,
                                box.height - kInsetTop - kInsetBottom);
        // They float over the panel, also where no window manager keeps them on top.
        if (m_pDisplays[k]->IsShown())
            m_pDisplays[k]->Raise();
    }
}

void CImpactSoundDlg::OnTimerFired(int id)
{
    if (id == kTimerReset)
    {
        m_resetTimer.Stop();
        // The delayed reset takes the same path as the button; OnReset does not look at its event,
        // so an empty one will do.
        wxCommandEvent event;
        OnReset(event);
        return;
    }
    if (id == kTimerValues)
        UpdateValues();
}

// Runs at every tick of the values timer. It works on m_sample itself, so the record follows the
// analysis between commands even if no sample is loaded; calibrating and saving read the levels
// once more for that reason.
void CImpactSoundDlg::UpdateValues()
{
    CSoundIn* const engine = m_engine ? m_engine() : nullptr;
    if (engine)
    {
        // Shows the time left: with an interval of 12 seconds and 5 recorded it reads "7s".
        // Without an engine the last text stays.
        m_displayStates[1].strValueText =
            platform::FormatC("%.0fs", engine->m_dRecorderInterval - engine->RecordedSeconds());
        std::array<double, kImpactBands> levels{};
        // ReadBandLevels starts from the record's own levels, so storing an incomplete result
        // leaves the missing bands as they were. The index, however, is computed only when every
        // band was found, as old and new levels must not be mixed in it.
        const int found = ReadBandLevels(levels);
        StoreBandLevels(levels);
        m_deltaLw =
            found == kImpactBands ? ComputeImpactReductionIndex(m_sample, m_referenceFloor) : std::nullopt;
    }
    else
    {
        m_deltaLw = std::nullopt;
    }
    // Without a new result the record keeps its last value, while the display works from m_deltaLw
    // and does not show that old one.
    if (m_deltaLw)
        m_sample.m_dDeltaLw = *m_deltaLw;
    std::string status;
    if (m_nLoaded < 0)
    {
        // Without a sample there are no reference levels to compare with, so the display stays at
        // dashes even if an index was computed.
        m_displayStates[0].strValueText = "--";
        status = "Keine Referenzdatei geladen.";
    }
    else
    {
        m_displayStates[0].strValueText = FormatImpactReduction(m_deltaLw);
        status = platform::FormatC("Probe:#%i %s %s %.0fdB", m_nLoaded, m_sample.m_strManufacturer.c_str(),
                                   m_sample.m_strName.c_str(), m_sample.m_dReferenceDeltaLw);
    }
    if (wxWindow* text = FindWindow(kIdStatus))
        text->SetLabel(Wx(status));
    for (CMeterDlg* display : m_pDisplays)
        display->Refresh();
}

// Returns how many bands the analysis supplied, 0 if there is no engine or no analyser for channel
// 0. The array is filled from the record beforehand, so it never holds undefined levels; the count
// is what tells whether they are all current.
int CImpactSoundDlg::ReadBandLevels(std::array<double, kImpactBands>& levels) const
{
    for (std::size_t i = 0; i < levels.size() && i < m_sample.m_bands.size(); ++i)
        levels[i] = m_sample.m_bands[i].m_dLevel;
    CSoundIn* const engine = m_engine ? m_engine() : nullptr;
    const CBandAnalyzer* analyzer = engine ? engine->GetBandAnalyzer(0) : nullptr;
    return analyzer ? ReadImpactBandLevels(*analyzer, m_logger ? m_logger() : nullptr, levels) : 0;
}

void CImpactSoundDlg::StoreBandLevels(const std::array<double, kImpactBands>& levels)
{
    for (std::size_t i = 0; i < levels.size() && i < m_sample.m_bands.size(); ++i)
        m_sample.m_bands[i].m_dLevel = levels[i];
}

bool CImpactSoundDlg::TakeAllBandLevels(const std::string& consequence)
{
    std::array<double, kImpactBands> levels{};
    // All or nothing: with 15 of 16 bands the message appears and m_sample is not touched. The
    // consequence is the caller's sentence saying what therefore stays as it was.
    if (const int found = ReadBandLevels(levels); found != kImpactBands)
    {
        ShowMessage(MissingBandsText(found, consequence));
        return false;
    }
    StoreBandLevels(levels);
    return true;
}

// Takes the three fields only if all are valid. The values go into locals first, and checking
// stops at the first field refused, so a failure leaves all members unchanged.
bool CImpactSoundDlg::ReadFields()
{
    double temperature = 0.0;
    double humidity = 0.0;
    int number = 0;
    if (!dialog_fields::ReadNumber(m_pTemperature, "Temperatur", kMinTemperature, kMaxTemperature,
                                   temperature) ||
        !dialog_fields::ReadNumber(m_pHumidity, "Luftfeuchtigkeit", kMinHumidity, kMaxHumidity, humidity) ||
        !dialog_fields::ReadInteger(m_pSampleNumber, "Probe #", 0, kMaxSampleNumber, number))
        return false;
    m_dTemperature = temperature;
    m_dHumidity = humidity;
    // The lower limit of 0 checked above makes this cast harmless.
    m_nSampleNumber = static_cast<unsigned>(number);
    return true;
}

void CImpactSoundDlg::ShowFields()
{
    dialog_fields::SetNumber(m_pTemperature, m_dTemperature);
    dialog_fields::SetNumber(m_pHumidity, m_dHumidity);
    dialog_fields::SetInteger(m_pSampleNumber, m_nSampleNumber);
}

void CImpactSoundDlg::ShowMessage(const std::string& text)
{
    platform::ui::ShowMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, this);
}

bool CImpactSoundDlg::AskYesNo(const std::string& text)
{
    // Anything other than Yes, such as closing the box, counts as No.
    return platform::ui::ShowMessageBox(text, kCaption, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
}

void CImpactSoundDlg::OnMaterial(wxCommandEvent& event)
{
    for (int n = 0; n < kSampleButtons; ++n)
        if (kIdMaterial[static_cast<std::size_t>(n)] == event.GetId())
        {
            // The result is not needed: for an empty button no sample is loaded, but its number
            // still goes into the field, so that Edit can create the sample there.
            LoadSample(n);
            // Edit, Load and Save As work on the number in the field: it becomes the button's, so
            // that they act on the sample the button loaded.
            m_nSampleNumber = static_cast<unsigned>(n);
            dialog_fields::SetInteger(m_pSampleNumber, m_nSampleNumber);
        }
}

// Makes the present levels and climate the reference of the loaded sample and writes it to its
// file. Every check comes before the first change, so a refused calibration leaves the reference
// data as it was.
void CImpactSoundDlg::OnCalibrate(wxCommandEvent&)
{
    if (m_nLoaded < 0)
    {
        ShowMessage(kLoadFirst);
        return;
    }
    if (!ReadFields())
        return;
    // The reference levels are the ones measured now, every band of them: levels the analysis does
    // not give (octave bands, a band range that leaves some out, no input) would be those of an
    // earlier measurement or the file's, and every later ΔLw would be corrected with them.
    if (!TakeAllBandLevels(
            InLanguage("Die Kalibrierung bleibt unverändert.", "The calibration is left as it was.")))
        return;
    // Current and reference values are set together, as at this moment the measurement is the
    // reference; a later save changes the current ones alone.
    m_sample.m_dTemperature = m_sample.m_dTemperatureRef = m_dTemperature;
    m_sample.m_dHumidity = m_sample.m_dHumidityRef = m_dHumidity;
    m_sample.m_timeMeasurement = m_sample.m_timeReference = std::time(nullptr);
    for (CImpactBand& band : m_sample.m_bands)
        band.m_dReferenceLevel = band.m_dLevel;
    // Writes to the loaded sample's number, which may differ from the one in the field.
    WriteSample(m_nLoaded);
}

// Begins a new measurement: fixes its names, starts the recording and then the logger. Without an
// engine, or if the recording fails to start, the logger is started all the same and the levels
// can still be saved.
void CImpactSoundDlg::OnStart(wxCommandEvent&)
{
    CSoundIn* const engine = m_engine ? m_engine() : nullptr;
    if (m_nLoaded < 0)
    {
        ShowMessage(kLoadFirst);
        return;
    }
    // A recording of the previous measurement that was not saved ends here.
    if (engine && engine->IsRecording() && engine->m_strRecorderFile == m_strTempRecording)
        engine->StopRecording(1.0);
    // Time stamp and sample number must both be set before MeasurementPath is called, which needs
    // the two. They stay valid until the next Start, so loading another sample meanwhile does not
    // rename the measurement.
    m_strTimeStamp = MakeCurrentTimeStamp();
    m_nMeasuredSample = m_nLoaded;
    m_strWavePath = MeasurementPath(".wav");
    // The recording goes into a temporary file and gets its final name when saved; an unsaved one
    // is simply replaced by the next Start.
    m_strTempRecording = m_frame.GetDataFolder(kTempFolder) + "/Trittschall_temp.wav";
    if (engine)
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(m_strTempRecording).parent_path(), error);
        // SaveMeasurement only checks whether this file exists. A leftover would be filed as the
        // sound of the new measurement if its own recording did not start.
        std::filesystem::remove(m_strTempRecording, error);
        engine->m_strRecorderFile = m_strTempRecording;
        engine->m_dRecorderInterval = kRecordingSeconds;
        // The measured channel's sound goes into the recording.
        const int channel0[] = {1};
        // Cleared so that the message cannot quote the reason of an older error.
        errno = 0;
        if (const int started = engine->StartRecording(m_strTempRecording, channel0);
            started != CSoundIn::kRecorderStarted)
            ShowMessage(RecordingNotStartedText(m_strTempRecording, started, errno));
    }
    m_frame.PostCommand(kLoggerStartCommand);
}

// Writes the record of the started measurement and moves its recording beside it. True means that
// the record was written; trouble with the recording is reported but does not change the result,
// so a report can still be made. Everything that may refuse comes before the first change to
// m_sample.
bool CImpactSoundDlg::SaveMeasurement()
{
    CSoundIn* const engine = m_engine ? m_engine() : nullptr;
    if (m_nLoaded < 0)
    {
        ShowMessage(kLoadFirst);
        return false;
    }
    // A measurement and its file names begin with a Start; before it there is nothing to save, and
    // the user is told so rather than left with a button that seems to do nothing.
    if (m_strTimeStamp.empty())
    {
        ShowMessage(StartFirstText());
        return false;
    }
    // The files go into the folder of the sample the Start measured, under its time stamp: another
    // sample's record would be filed there as that measurement (and replace one saved before).
    if (m_nLoaded != m_nMeasuredSample)
    {
        ShowMessage(
            platform::FormatC(InLanguage("Die Messung wurde mit Probe #%i gestartet.\nStarten Sie für "
                                         "Probe #%i eine neue Messung.",
                                         "The measurement was started with sample #%i.\nStart a new "
                                         "measurement for sample #%i.")
                                  .c_str(),
                              m_nMeasuredSample, m_nLoaded));
        return false;
    }
    if (!ReadFields())
        return false;
    // A saved measurement holds the levels measured now, every band of them: levels the analysis
    // does not give would be those of an earlier measurement or the sample file's.
    if (!TakeAllBandLevels(
            InLanguage("Die Messung wird nicht gespeichert.", "The measurement is not saved.")))
        return false;
    // Computed after the levels were stored, so that index and levels in the file belong together.
    // If no index results, the record keeps the previous one.
    if (const std::optional<double> deltaLw = ComputeImpactReductionIndex(m_sample, m_referenceFloor))
        m_sample.m_dDeltaLw = *deltaLw;
    m_sample.m_dTemperature = m_dTemperature;
    m_sample.m_dHumidity = m_dHumidity;
    m_sample.m_timeMeasurement = std::time(nullptr);
    const std::string record = MeasurementPath(".trt");
    // Created again because the folder may have been removed since the sample was loaded.
    CreateSubFolder(m_nMeasuredSample);
    errno = 0;
    if (!m_sample.SaveToIni(record, ""))
    {
        ShowMessage(NotWrittenText(record, errno));
        return false;
    }
    std::error_code error;
    // If the sound file is already there, this is a repeated save after the same Start: the record
    // is written anew, and the recording is left alone.
    if (!std::filesystem::exists(m_strWavePath, error) && engine)
    {
        // The recording is finished before it is moved. One the disk stopped taking is kept as far
        // as it got, and the user told so.
        int failure = CWaveRecorder::kFailNone;
        if (engine->IsRecording() && engine->m_strRecorderFile == m_strTempRecording)
        {
            // The failure is asked for before the recording is stopped. It is shown only further
            // down, since the message names the file the recording has been moved to.
            failure = engine->m_recorder.GetFailure();
            engine->StopRecording(1.0);
        }
        // Kept apart from the code used by the existence check, so the message gives the reason of
        // the move itself.
        std::error_code moveError;
        if (std::filesystem::exists(m_strTempRecording, error) &&
            !MoveFile(m_strTempRecording, m_strWavePath, moveError))
            ShowMessage(WithReason(
                InLanguage("Die Aufnahme konnte nicht nach " + m_strWavePath + " verschoben werden",
                           "The recording could not be moved to " + m_strWavePath),
                moveError.message()));
        else if (failure != CWaveRecorder::kFailNone)
            ShowMessage(RecordingStoppedText(failure, m_strWavePath));
    }
    return true;
}

void CImpactSoundDlg::OnSave(wxCommandEvent&)
{
    SaveMeasurement();
}

void CImpactSoundDlg::OnReport(wxCommandEvent&)
{
    // The report is made from m_sample, so the measurement is saved first; this also gives record,
    // sound and report the same name with different extensions. Each call overwrites the report of
    // the same Start.
    if (!SaveMeasurement())
        return;
    const std::string report = MeasurementPath(".htm");
    errno = 0;
    if (!m_sample.WriteReport(report, m_referenceFloor))
    {
        ShowMessage(NotWrittenText(report, errno));
        return;
    }
    OpenWithShell(report);
}

// Used by the button and by the one-time timer after the first showing. The preset command is
// posted before the command that shows the panel, with the optional callback called in between.
void CImpactSoundDlg::OnReset(wxCommandEvent&)
{
    m_frame.PostCommand(kPresetCommand);
    if (m_fnOnReset)
        m_fnOnReset();
    m_frame.PostCommand(kShowPanelCommand);
}

// Loads the sample whose number is in the field, or offers to create it. After a failed load
// nothing is loaded any more, so answering No leaves the panel without a sample.
void CImpactSoundDlg::OnLoad(wxCommandEvent&)
{
    if (!ReadFields())
        return;
    const int n = static_cast<int>(m_nSampleNumber);
    if (LoadSample(n))
        return;
    ShowMessage(platform::FormatC("Probennummer %i kann nicht geladen werden", n));
    if (AskYesNo("Möchten Sie eine neue Probe erstellen?") && CreateSample(n))
    {
        // CreateSample only writes the file; this load is what makes the new sample the working
        // one.
        LoadSample(n);
        RefreshSampleButtons();
    }
}

// Edits name, index and reference bands of the sample numbered in the field and writes them under
// that number. OK may thus create a sample that did not exist.
void CImpactSoundDlg::OnEdit(wxCommandEvent&)
{
    if (!ReadFields())
        return;
    const int n = static_cast<int>(m_nSampleNumber);
    // A missing sample is no obstacle: the dialog then opens with what the working record holds.
    // The load takes effect even if the dialog is cancelled.
    LoadSample(n);
    std::vector<double> frequencies;
    std::vector<double> deltaLRef;
    for (const CImpactBand& band : m_sample.m_bands)
    {
        frequencies.push_back(band.m_dFrequency);
        deltaLRef.push_back(band.m_dDeltaLRef);
    }
    CMaterialDlg dialog(this, frequencies, deltaLRef);
    dialog.m_strName = m_sample.m_strName;
    // The dialog works with whole decibels: 17.6 is offered as 18.
    dialog.m_nDeltaLw = static_cast<int>(std::lround(m_sample.m_dReferenceDeltaLw));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::optional<double> computed =
        ComputeImpactReductionIndexFromDeltaL(dialog.m_dDeltaL, m_referenceFloor);
    // Both sides are compared as whole numbers: a computed 17.6 agrees with an entry of 18 and
    // differs from 17. The message is a notice; the entered value is the one stored below.
    if (!computed || std::lround(*computed) != dialog.m_nDeltaLw)
        ShowMessage(platform::FormatC(
            "Der berechnete Wert für Delta Lw beträgt %sdB und weicht von dem manuellen Eintrag ab.",
            computed ? platform::FormatC("%.0f", *computed).c_str() : "--"));
    m_sample.m_strName = dialog.m_strName;
    m_sample.m_dReferenceDeltaLw = dialog.m_nDeltaLw;
    // Stops at the shorter list, so bands without an entry keep their reference.
    for (std::size_t i = 0; i < m_sample.m_bands.size() && i < dialog.m_dDeltaL.size(); ++i)
        m_sample.m_bands[i].m_dDeltaLRef = dialog.m_dDeltaL[i];
    // A sample that could not be written keeps the entries in the panel, and the user is told.
    if (CreateSample(n))
        LoadSample(n);
    ShowFields();
    RefreshSampleButtons();
}

// Writes a copy of the working record under the number in the field. The loaded sample stays the
// loaded one: with sample 1 loaded and 4 in the field, a later calibration still goes to sample 1.
void CImpactSoundDlg::OnSaveAs(wxCommandEvent&)
{
    if (!ReadFields())
        return;
    const int m = static_cast<int>(m_nSampleNumber);
    if (m_nLoaded < 0)
    {
        ShowMessage("Es ist keine Probe geladen.");
        return;
    }
    std::error_code error;
    if (std::filesystem::exists(SamplePath(m), error) &&
        AskYesNo(platform::FormatC("Probe #%i existiert bereits.\nMöchten Sie abbrechen?", m)))
        return;
    if (!WriteSample(m))
        return;
    CreateSubFolder(m);
    // The number may be one of the six on the buttons, whose caption then has to change.
    RefreshSampleButtons();
}
