/*
 * Shows one row of level controls per matrix channel and applies what the user does there to the
 * running engine. Two sets of settings are in play: m_settings, the window's own copy, and the
 * engine's live settings. Refresh fills the rows from the copy alone, so switches, resets,
 * calibrations and presets are written to both sides. A timer fills the RMS readouts from the
 * engine's output. Closing normally only hides the window, and CopyFromEngine brings the copy up
 * to date with changes made elsewhere.
 */
#include "engine/ui/GeneratorLevelDlg.h"

#include "common/controls/OwnerDrawButton.h"
#include "engine/GeneratorMatrix.h"
#include "engine/ui/GeneratorToolRules.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "texts/ui/UiText.h"

#include <algorithm>
#include <cstdlib>

#include <cmath>
#include <string>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// Row i starts at 50 + 22 * i, so the fourth row (i = 3) is at 116. A height of 18 leaves 4 pixels
// between rows.
constexpr int kRowTop = 50;
constexpr int kRowStep = 22;
constexpr int kRowHeight = 18;
constexpr int kWidth = 560;
// Red sits in the lowest byte and blue in the third: 0x008000 is green at 128, and 0x0000FF is
// full red.
constexpr gfx::Color kGreen = 0x008000;
constexpr gfx::Color kRed = 0x0000FF;

// Packs red lowest, then green, then blue. A colour of red 240, green 128, blue 16 becomes
// 0x1080F0.
gfx::Color ToColor(const wxColour& colour)
{
    return static_cast<gfx::Color>(colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16));
}

// What SET says when it left the channel as it was; empty where it changed it.
std::string LevelSetRefusal(generator_tools::LevelSet result)
{
    switch (result)
    {
        case generator_tools::LevelSet::Corrected:
        case generator_tools::LevelSet::Deactivated:
            return {};
        case generator_tools::LevelSet::NotActive:
            return GetText(1000383);
        case generator_tools::LevelSet::Silent:
            return "This channel has no output to measure: start the generators first. The channel is "
                   "unchanged.";
        case generator_tools::LevelSet::BeyondFullScale:
            return "This level would drive the channel's output beyond full scale, where its peaks are "
                   "cut off. The channel is unchanged.";
        case generator_tools::LevelSet::NotFinite:
            return "The level must be a finite number. The channel is unchanged.";
    }
    // A value without a case above counts as no refusal, and Set then shows no message.
    return {};
}

}  // namespace

CGeneratorLevelDlg::CGeneratorLevelDlg(wxWindow* parent, CGeneratorMatrix& engine)
    : wxDialog(parent, wxID_ANY, UiText(1000026), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_engine(engine),
      m_timer(this)
{
    // Copied before the rows are built, because the number of rows comes from this copy.
    m_settings.Copy(engine.m_settings);
    new wxStaticText(this, 696, UiText(1000033), wxPoint(10, 10));
    new wxStaticText(this, 697, UiText(1000141), wxPoint(10, 28));
    new wxStaticText(this, wxID_ANY, "RMS V", wxPoint(150, 28));
    new wxStaticText(this, wxID_ANY, "RMS dB", wxPoint(230, 28));
    wxArrayString units;
    for (const char* unit : generator_tools::kLevelUnits)
        units.Add(unit);
    m_pUnit = new wxChoice(this, kUnitId, wxPoint(70, 4), wxSize(70, -1), units);
    m_pUnit->SetSelection(m_nUnit);
    // Set reads m_nUnit, an index into kLevelUnits, so a new unit applies from the next SET and
    // converts nothing already typed.
    m_pUnit->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_nUnit = m_pUnit->GetSelection(); });
    const struct
    {
        int id;
        wxString caption;
        int x;
    } buttons[] = {{kResetAllId, UiText(1000152), 170},
                   {kAllOffId, UiText(1000167), 264},
                   {kStereoId, "Stereo", 358},
                   {kFiveGeneratorsId, "5 Generators", 452}};
    for (const auto& b : buttons)
        new wxButton(this, b.id, b.caption, wxPoint(b.x, 4), wxSize(90, 22));
    // Button events travel up to the dialog, so they are caught here by id and the buttons need no
    // stored pointers.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ResetAll(); }, kResetAllId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { AllOffOn(); }, kAllOffId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { ApplyRouting(CGeneratorMatrix_settings::Preset::Stereo); }, kStereoId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { ApplyRouting(CGeneratorMatrix_settings::Preset::Generators5); },
        kFiveGeneratorsId);

    // Channels above kMaxMatrixRows get no row, and the loops over the rows leave them alone.
    const int rows = std::min(m_settings.Count(), generator_tools::kMaxMatrixRows);
    const gfx::Color background = ToColor(GetBackgroundColour());
    for (int i = 0; i < rows; ++i)
    {
        const int y = kRowTop + kRowStep * i;
        const wxString number = wxString::Format("%i", i + 1);
        Row row;
        // Captions count from 1, ids and handlers from 0: the first row shows 1, S1, R1 and C1 and
        // calls its handlers with 0.
        row.active = new wxCheckBox(this, kFirstActiveId + i, number, wxPoint(10, y), wxSize(50, kRowHeight));
        row.value = new wxTextCtrl(this, wxID_ANY, "", wxPoint(62, y), wxSize(80, kRowHeight));
        row.volts = new wxStaticText(this, wxID_ANY, "0.707", wxPoint(150, y), wxSize(76, kRowHeight));
        row.db = new wxStaticText(this, wxID_ANY, "0.01", wxPoint(230, y), wxSize(90, kRowHeight));
        new wxButton(this, kFirstSetId + i, "S" + number, wxPoint(330, y), wxSize(56, kRowHeight));
        new wxButton(this, kFirstResetId + i, "R" + number, wxPoint(390, y), wxSize(56, kRowHeight));
        row.calibrate = new COwnerDrawButton;
        row.calibrate->Create(this, kFirstCalibrateId + i, "C" + number, wxPoint(450, y),
                              wxSize(56, kRowHeight));
        // Enabled once the opener gives the window its electrical calibration.
        row.calibrate->Enable(false);
        row.calibrate->SetColors(kRed, background);
        // Row holds plain pointers. The controls belong to the dialog as child windows and are
        // destroyed with it.
        m_rows.push_back(row);
        row.active->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) { ToggleActive(i); });
        Bind(
            wxEVT_BUTTON, [this, i](wxCommandEvent&) { Set(i); }, kFirstSetId + i);
        Bind(
            wxEVT_BUTTON, [this, i](wxCommandEvent&) { ResetChannel(i); }, kFirstResetId + i);
        Bind(
            wxEVT_BUTTON, [this, i](wxCommandEvent&) { Calibrate(i); }, kFirstCalibrateId + i);
    }
    // With 8 rows the client area is 285 high, while the last row ends at 50 + 22 * 7 + 18 = 222.
    SetClientSize(kWidth, rows * 25 + 85);
    // Enter stores the switches and closes the window.
    Bind(wxEVT_CHAR_HOOK,
         [this](wxKeyEvent& e)
         {
             // The character hook sees the key before the focused control does, and returning
             // without Skip keeps it from going further. Enter therefore works from a level field
             // too, but does not apply the number typed there.
             if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER)
             {
                 for (int i = 0; i < GetRowCount(); ++i)
                     m_settings.m_channel[static_cast<std::size_t>(i)].m_active =
                         m_rows[static_cast<std::size_t>(i)].active->GetValue() ? 1 : 0;
                 Hide();
                 return;
             }
             e.Skip();
         });
    Bind(wxEVT_CLOSE_WINDOW, &CGeneratorLevelDlg::OnClose, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateReadouts(); });
    Refresh();
    // If no timer can be had the window still opens and its buttons work, but the readouts keep
    // their starting texts.
    if (!m_timer.Start(kTimerMs))
        platform::ui::ShowMessageBox("Not enough timers available for this window.",
                                     platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION, this);
}

CGeneratorLevelDlg::~CGeneratorLevelDlg()
{
    // Stopped first, so that no tick reaches UpdateReadouts while the window is being taken down.
    m_timer.Stop();
}

void CGeneratorLevelDlg::OnClose(wxCloseEvent& event)
{
    // A close that may be vetoed only hides the window, which keeps its rows, unit and copy for
    // the next showing. A forced close is passed on to the default handling.
    if (event.CanVeto())
    {
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}

// Passing an empty function disables the calibrate buttons again.
void CGeneratorLevelDlg::SetCalibrateChannel(CalibrateChannel calibrate)
{
    m_calibrate = std::move(calibrate);
    for (Row& row : m_rows)
        row.calibrate->Enable(static_cast<bool>(m_calibrate));
}

// Runs the calibration callback for one channel and takes over its result only if it reports
// success with a finite factor above zero. Otherwise the engine gets its old calibrated flag back
// and the copy stays as it was, since nothing has been written to it by then.
void CGeneratorLevelDlg::Calibrate(int row)
{
    if (!m_calibrate || row < 0 || row >= GetRowCount())
        return;
    CGenerator_channel_settings& engine = m_engine.m_settings.m_channel[static_cast<std::size_t>(row)];
    CGenerator_channel_settings& copy = m_settings.m_channel[static_cast<std::size_t>(row)];
    // Kept because the flag is cleared below for the time of the callback and must return if the
    // result is not taken.
    const std::int32_t wasCalibrated = engine.m_calibrated;
    ChannelCalibration calibration;
    calibration.calibrated = engine.m_calibrated;
    calibration.target = engine.m_calibrated_target;
    calibration.reference = engine.m_calibration_reference;
    // The readings are taken from the plain output while the dialog is open.
    engine.m_calibrated = 0;
    if (m_calibrate(row, calibration) && std::isfinite(calibration.factor) && calibration.factor > 0.0)
    {
        engine.m_calibration_factor = calibration.factor;
        copy.m_calibration_factor = calibration.factor;
        engine.m_calibrated = calibration.calibrated;
        copy.m_calibrated = calibration.calibrated;
        engine.m_calibration_reference = calibration.reference;
        copy.m_calibration_reference = calibration.reference;
        // The target is the reciprocal of the factor: 1.25 gives 0.8. The check above rules out a
        // division by zero. Only the engine's side is written, and the next call reads the target
        // from there.
        engine.m_calibrated_target = 1.0 / calibration.factor;
    }
    else
    {
        engine.m_calibrated = wasCalibrated;
    }
    Refresh();
}

// Replaces the whole copy, and Refresh then overwrites any level typed but not yet set.
void CGeneratorLevelDlg::CopyFromEngine()
{
    m_settings.Copy(m_engine.m_settings);
    Refresh();
}

// Takes no arguments and fills the controls from the copy; it hides the wxWindow function of the
// same name, which repaints. Setting the values raises no events here, so ToggleActive does not
// run.
void CGeneratorLevelDlg::Refresh()
{
    const gfx::Color background = ToColor(GetBackgroundColour());
    for (int i = 0; i < GetRowCount(); ++i)
    {
        const CGenerator_channel_settings& c = m_settings.m_channel[static_cast<std::size_t>(i)];
        Row& row = m_rows[static_cast<std::size_t>(i)];
        row.active->SetValue(c.m_active != 0);
        // Two decimals are shown, so -6.0206 appears as -6.02. ChangeValue, unlike SetValue, sends
        // no text event.
        row.value->ChangeValue(wxString::FromUTF8(platform::FormatC("%3.2f", c.m_scale_db)));
        row.calibrate->SetColors(c.m_calibrated != 0 ? kGreen : kRed, background);
    }
}

// Hands over only the on/off flags, for all rows at once. Levels and calibration in the engine are
// not touched.
void CGeneratorLevelDlg::CopyActiveToEngine()
{
    for (int i = 0; i < GetRowCount(); ++i)
        m_engine.m_settings.m_channel[static_cast<std::size_t>(i)].m_active =
            m_settings.m_channel[static_cast<std::size_t>(i)].m_active;
}

void CGeneratorLevelDlg::ToggleActive(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // The box has already changed when this runs, so its state goes to the copy first and from
    // there to the engine.
    m_settings.m_channel[static_cast<std::size_t>(row)].m_active =
        m_rows[static_cast<std::size_t>(row)].active->GetValue() ? 1 : 0;
    CopyActiveToEngine();
}

void CGeneratorLevelDlg::Set(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    Row& r = m_rows[static_cast<std::size_t>(row)];
    const std::string text = r.value->GetValue().utf8_string();
    // A typing slip must not act as 0, which switches the channel off: only a whole number is taken.
    double value = 0.0;
    if (!generator_tools::ReadEntryNumber(text, value))
    {
        platform::ui::ShowMessageBox("Please enter a number. The channel is unchanged.",
                                     platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The level is worked out against both the engine and the copy, in the chosen unit and with
    // the box as it is ticked now.
    const generator_tools::LevelSet result =
        generator_tools::SetChannelLevel(m_engine, m_settings, row, value, m_nUnit, r.active->GetValue());
    // Refresh is not called on this path, so the box is cleared by hand and the typed text stays
    // as entered.
    if (result == generator_tools::LevelSet::Deactivated)
        r.active->SetValue(false);
    const std::string refusal = LevelSetRefusal(result);
    if (!refusal.empty())
        platform::ui::ShowMessageBox(refusal, platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION,
                                     this);
}

void CGeneratorLevelDlg::ResetChannel(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // Both sides are reset; with the engine alone, Refresh would go on showing the old figures
    // from the copy.
    m_engine.m_settings.m_channel[static_cast<std::size_t>(row)].ResetCalibration();
    m_settings.m_channel[static_cast<std::size_t>(row)].ResetCalibration();
    Refresh();
}

void CGeneratorLevelDlg::ResetAll()
{
    m_engine.m_settings.ResetCalibration();
    m_settings.ResetCalibration();
    Refresh();
}

// One channel that is on is enough to switch all rows off; only when none is on are all switched
// on. With channels 1 and 3 on, the first press turns everything off and the second turns every
// row on, so the earlier pattern does not come back.
void CGeneratorLevelDlg::AllOffOn()
{
    bool any = false;
    for (int i = 0; i < GetRowCount(); ++i)
        any = any || m_settings.m_channel[static_cast<std::size_t>(i)].m_active != 0;
    for (int i = 0; i < GetRowCount(); ++i)
        m_settings.m_channel[static_cast<std::size_t>(i)].m_active = any ? 0 : 1;
    CopyActiveToEngine();
    Refresh();
}

void CGeneratorLevelDlg::ApplyRouting(CGeneratorMatrix_settings::Preset preset)
{
    // The routing goes to what plays at once, as the switches do: the window shows no routing, and
    // a preset kept in its copy alone would change nothing a person can hear or see.
    m_settings.ApplyPreset(preset);
    m_engine.m_settings.ApplyPreset(preset);
    Refresh();
}

// Called by the timer. The level comes from the engine's calibrated output, but the on/off state
// comes from the check box. The first text is the voltage, the second the decibel figure.
void CGeneratorLevelDlg::UpdateReadouts()
{
    for (int i = 0; i < GetRowCount(); ++i)
    {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        const auto texts =
            generator_tools::LevelReadouts(m_engine.GetOutputRmsCalibrated(i), row.active->GetValue());
        row.volts->SetLabel(wxString::FromUTF8(texts[0]));
        row.db->SetLabel(wxString::FromUTF8(texts[1]));
    }
}
