/*
 * Builds three sweep settings dialogs and moves their values between public members and controls.
 * The members are filled before ShowModal; wxWidgets then calls TransferDataToWindow on opening
 * and TransferDataFromWindow on OK. Reading goes in two stages: every field is parsed and checked
 * into a local variable, and the members are assigned only after the last check has passed. A
 * refused entry returns false, which keeps the dialog open with the members unchanged. Several
 * controls sit in arrays whose order must agree between constructor, display and reading.
 */
#include "view/ui/SweepSettingsDlgs.h"

#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/DialogFields.h"

#include <wx/button.h>
#include <wx/choice.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

using namespace dialog_fields;
using namespace sweep_dialog_range;

namespace
{
constexpr const char* kLogarithmicFromZeroText =
    "A logarithmic sweep cannot start or stop at 0 Hz. Please enter a frequency above 0 Hz or clear "
    "\"logarithmic\".";
// A level in volts or watts that is used must have a logarithm.
constexpr double kMinPositive = 1e-12;
// The two bounds keep the base-10 logarithm of an accepted level between -12 and 12, so it is
// always finite.
constexpr double kMaxPositive = 1e12;

// Each word goes through Text on its own, so a caption is assembled from single-word entries:
// "duration", "per" and "step" take three lookups. The separator is added only once there is text
// before it, which avoids a leading space.
wxString Joined(std::initializer_list<const char*> words)
{
    std::string text;
    for (const char* word : words)
        text += (text.empty() ? "" : " ") + Text(word);
    return wxString::FromUTF8(text);
}

// The result is the position in the array, which the constructors fill in the order dB, volts,
// watts. It is -1 when no radio is set, the same value the members use by default for no unit.
int SelectedUnit(const std::array<wxRadioButton*, 3>& radios)
{
    for (int i = 0; i < 3; ++i)
        if (radios[static_cast<std::size_t>(i)]->GetValue())
            return i;
    return -1;
}

// A unit outside 0 to 2, such as the default -1, matches no radio, so each one is passed false.
void SelectUnit(const std::array<wxRadioButton*, 3>& radios, int unit)
{
    for (int i = 0; i < 3; ++i)
        radios[static_cast<std::size_t>(i)]->SetValue(i == unit);
}

// Radios of one group; the first starts the group.
std::array<wxRadioButton*, 3> AddUnitRadios(wxWindow* parent, wxSizer* sizer, const std::array<int, 3>& ids,
                                            const std::array<const char*, 3>& labels)
{
    // The position of an id in the array becomes the unit number seen by SelectedUnit and
    // SelectUnit, so ids and labels have to be listed in the same order.
    std::array<wxRadioButton*, 3> radios{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        radios[i] = new wxRadioButton(parent, ids[i], labels[i], wxDefaultPosition, wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
        sizer->Add(radios[i], 0, wxRIGHT, 12);
    }
    return radios;
}
}  // namespace

// The controls are children of the dialog, which destroys them; the member pointers only refer to
// them. Creation order also sets the tab order.
CFrequencySweepSettingsDlg::CFrequencySweepSettingsDlg(wxWindow* parent)
    : wxDialog(parent, kTemplate, WxText("Frequency sweep"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pStart = AddEdit(this, grid, kIdStart, Joined({"Start", "Frequency"}));
    m_pStop = AddEdit(this, grid, kIdStop, Joined({"Stop", "Frequency"}));
    m_pSteps = AddEdit(this, grid, kIdSteps, Joined({"steps"}));
    m_pDuration = AddEdit(this, grid, kIdDuration, Joined({"duration", "per", "step"}));
    m_pLogarithmic = new wxCheckBox(this, kIdLogarithmic, WxText("logarithmic"));
    auto* units = new wxBoxSizer(wxHORIZONTAL);
    m_apUnit = AddUnitRadios(this, units, {kIdUnitDb, kIdUnitVolt, kIdUnitWatt}, {"dB", "V", "W"});
    auto* levels = new wxFlexGridSizer(2, 6, 8);
    m_pLevelDb = AddEdit(this, levels, kIdLevelDb, wxString::FromUTF8("dig. " + Text("Level") + " [dB]"));
    m_pLevelVolt = AddEdit(this, levels, kIdLevelVolt, "[V]");
    m_pLevelWatt = AddEdit(this, levels, kIdLevelWatt, "[W]");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pLogarithmic, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(units, 0, wxALL, 10);
    sizer->Add(levels, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

// Values are shown as they are, even outside the accepted ranges; the limits apply only when the
// fields are read back.
bool CFrequencySweepSettingsDlg::TransferDataToWindow()
{
    SetNumber(m_pStart, m_dStart);
    SetNumber(m_pStop, m_dStop);
    SetInteger(m_pSteps, m_nSteps);
    SetInteger(m_pDuration, m_nDurationMs);
    m_pLogarithmic->SetValue(m_bLogarithmic);
    SelectUnit(m_apUnit, m_nUnit);
    SetNumber(m_pLevelDb, m_dLevelDb);
    SetNumber(m_pLevelVolt, m_dLevelVolt);
    SetNumber(m_pLevelWatt, m_dLevelWatt);
    return true;
}

// The conditions are chained with ||, so reading stops at the first bad field and the user gets
// one message at a time.
bool CFrequencySweepSettingsDlg::TransferDataFromWindow()
{
    double start = 0.0, stop = 0.0, db = 0.0, volt = m_dLevelVolt, watt = m_dLevelWatt;
    int steps = 0, duration = 0;
    // Without a selected radio this is -1: neither volts nor watts then has to be positive, and -1
    // is stored again as the unit.
    const int unit = SelectedUnit(m_apUnit);
    if (!ReadAnyNumber(m_pStart, Text("Start") + " " + Text("Frequency"), start) ||
        !ReadAnyNumber(m_pStop, Text("Stop") + " " + Text("Frequency"), stop) ||
        !ReadInteger(m_pSteps, Text("steps"), kMinSteps, kMaxSteps, steps) ||
        !ReadInteger(m_pDuration, Text("duration"), kMinDurationMs, kMaxDurationMs, duration) ||
        !ReadNumber(m_pLevelDb, "dig. " + Text("Level") + " [dB]", kMinLevelDb, kMaxLevelDb, db))
        return false;
    // The level in the chosen unit is the one the sweep uses: it must have a logarithm.
    if (unit == 1 ? !ReadNumber(m_pLevelVolt, "[V]", kMinPositive, kMaxPositive, volt)
                  : !ReadAnyNumber(m_pLevelVolt, "[V]", volt))
        return false;
    // The watt field follows the same rule as volts: with unit 2 an entry of 0 lies below 1e-12
    // and is refused, while with dB selected the default 0 passes. The dB field, in contrast, is
    // checked against its range whichever unit is chosen.
    if (unit == 2 ? !ReadNumber(m_pLevelWatt, "[W]", kMinPositive, kMaxPositive, watt)
                  : !ReadAnyNumber(m_pLevelWatt, "[W]", watt))
        return false;
    // Logarithmic steps have no step from or to 0 Hz (the sweep takes the frequencies' magnitudes).
    if (m_pLogarithmic->GetValue())
        for (const auto& [edit, value] : {std::pair{m_pStart, start}, std::pair{m_pStop, stop}})
            if (value == 0.0)
                return Refuse(edit, kLogarithmicFromZeroText);
    // Nothing can fail from here on, so the members change together. Start and stop are not
    // compared with each other, and a negative frequency such as -20 is accepted.
    m_dStart = start;
    m_dStop = stop;
    m_nSteps = steps;
    m_nDurationMs = duration;
    m_bLogarithmic = m_pLogarithmic->GetValue();
    m_nUnit = unit;
    m_dLevelDb = db;
    m_dLevelVolt = volt;
    m_dLevelWatt = watt;
    return true;
}

CLevelSweepSettingsDlg::CLevelSweepSettingsDlg(wxWindow* parent)
    : wxDialog(parent, kTemplate, WxText("Level sweep"))
{
    auto* units = new wxBoxSizer(wxHORIZONTAL);
    m_apUnit = AddUnitRadios(this, units, {kIdUnitDb, kIdUnitVolt, kIdUnitWatt}, {"dB", "Volt", "Watt"});
    auto* range = new wxFlexGridSizer(3, 6, 8);
    // This empty text fills the corner above the unit names, so that the two headings land over
    // the start and stop columns of the three-column grid.
    range->Add(new wxStaticText(this, wxID_ANY, wxEmptyString));
    range->Add(new wxStaticText(this, 681, Joined({"Start", "Level"})));
    range->Add(new wxStaticText(this, 682, Joined({"Stop", "Level"})));
    // Rows are units and columns are start and stop, matching the indices u and k in the loop
    // below.
    const std::array<std::array<int, 2>, 3> ids = {
        {{kIdStartDb, kIdStopDb}, {kIdStartVolt, kIdStopVolt}, {kIdStartWatt, kIdStopWatt}}};
    const std::array<const char*, 3> names = {"dB", "V", "W"};
    for (std::size_t u = 0; u < 3; ++u)
    {
        range->Add(new wxStaticText(this, wxID_ANY, names[u]), 0, wxALIGN_CENTER_VERTICAL);
        for (std::size_t k = 0; k < 2; ++k)
        {
            // The two-dimensional layout is flattened to unit * 2 + column: stop in volts is 1 * 2
            // + 1 = 3. Both transfer methods depend on this order.
            m_apRange[u * 2 + k] =
                new wxTextCtrl(this, ids[u][k], wxEmptyString, wxDefaultPosition, wxSize(110, -1));
            range->Add(m_apRange[u * 2 + k]);
        }
    }
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pSteps = AddEdit(this, grid, kIdSteps, Joined({"steps"}));
    m_pDuration = AddEdit(this, grid, kIdDuration, Joined({"duration", "per", "step"}));
    m_pFrequency = AddEdit(this, grid, kIdFrequency, Joined({"Frequency"}));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(units, 0, wxALL, 10);
    sizer->Add(range, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CLevelSweepSettingsDlg::TransferDataToWindow()
{
    SelectUnit(m_apUnit, m_nUnit);
    // Listed in the order of m_apRange, start before stop for each unit, because the loop pairs
    // them purely by index.
    const std::array<double, 6> values = {m_dStartDb,  m_dStopDb,    m_dStartVolt,
                                          m_dStopVolt, m_dStartWatt, m_dStopWatt};
    for (std::size_t i = 0; i < values.size(); ++i)
        SetNumber(m_apRange[i], values[i]);
    SetInteger(m_pSteps, m_nSteps);
    SetInteger(m_pDuration, m_nDurationMs);
    SetNumber(m_pFrequency, m_dFrequency);
    return true;
}

bool CLevelSweepSettingsDlg::TransferDataFromWindow()
{
    const int unit = SelectedUnit(m_apUnit);
    std::array<double, 6> values{};
    const std::array<const char*, 6> fields = {"Start [dB]", "Stop [dB]", "Start [V]",
                                               "Stop [V]",   "Start [W]", "Stop [W]"};
    // Dividing the index by two gives the row's unit: indices 2 and 3 belong to volts, 4 and 5 to
    // watts. With volts chosen, a 0 in field 3 is refused but a 0 in field 5 passes. The dB row
    // never counts as used here, since its values may be zero or negative.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The range in volts or watts that the sweep uses must have a logarithm.
        const bool used = unit >= 1 && static_cast<int>(i / 2) == unit;
        if (used ? !ReadNumber(m_apRange[i], fields[i], kMinPositive, kMaxPositive, values[i])
                 : !ReadAnyNumber(m_apRange[i], fields[i], values[i]))
            return false;
    }
    int steps = 0, duration = 0;
    double frequency = 0.0;
    // The frequency may be 0 here, as the lower bound is inclusive; steps and duration share their
    // limits with the frequency sweep dialog.
    if (!ReadInteger(m_pSteps, Text("steps"), kMinSteps, kMaxSteps, steps) ||
        !ReadInteger(m_pDuration, Text("duration"), kMinDurationMs, kMaxDurationMs, duration) ||
        !ReadNumber(m_pFrequency, Text("Frequency"), 0.0, kMaxFrequency, frequency))
        return false;
    // The fixed indices undo the flattening made in the constructor; a change of the order there
    // has to be repeated here and in TransferDataToWindow.
    m_nUnit = unit;
    m_dStartDb = values[0];
    m_dStopDb = values[1];
    m_dStartVolt = values[2];
    m_dStopVolt = values[3];
    m_dStartWatt = values[4];
    m_dStopWatt = values[5];
    m_nSteps = steps;
    m_nDurationMs = duration;
    m_dFrequency = frequency;
    return true;
}

// The seven edits go into m_apEdit in a fixed order: frequency start, stop and steps, then level
// start, stop and steps, then duration. The other two methods address them by that index only.
CSweep2DSettingsDlg::CSweep2DSettingsDlg(wxWindow* parent)
    : wxDialog(parent, kTemplate, "Frequency/Level 2D sweep settings")
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_apEdit[0] = AddEdit(this, grid, kIdStartFrequency, "Frequency start [Hz]");
    m_apEdit[1] = AddEdit(this, grid, kIdStopFrequency, "Frequency stop [Hz]");
    m_apEdit[2] = AddEdit(this, grid, kIdFrequencySteps, "Frequency steps");
    m_pLogarithmic = new wxCheckBox(this, kIdLogarithmic, WxText("logarithmic"));
    grid->Add(m_pLogarithmic);
    // The check box takes just one cell of the two-column grid; the spacer fills the second, so
    // the next label starts a new row instead of sliding into the edit column.
    grid->AddSpacer(0);
    m_apEdit[3] = AddEdit(this, grid, kIdStartLevel, "Level start [dB]");
    m_apEdit[4] = AddEdit(this, grid, kIdStopLevel, "Level stop [dB]");
    m_apEdit[5] = AddEdit(this, grid, kIdLevelSteps, "Level steps");
    // The label is created by hand because it carries an id of its own, kIdDurationLabel.
    grid->Add(new wxStaticText(this, kIdDurationLabel, "Duration"), 0, wxALIGN_CENTER_VERTICAL);
    m_apEdit[6] = new wxTextCtrl(this, kIdDuration, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
    grid->Add(m_apEdit[6]);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
    // Its controls alone leave it narrower than its title.
    ShowWholeTitle(this);
}

bool CSweep2DSettingsDlg::TransferDataToWindow()
{
    // All seven values are doubles, the step counts and the duration included, which lets one loop
    // and one number format serve them all.
    const std::array<double, 7> values = {m_dStartFrequency, m_dStopFrequency, m_dFrequencySteps,
                                          m_dStartLevel,     m_dStopLevel,     m_dLevelSteps,
                                          m_dDurationMs};
    for (std::size_t i = 0; i < values.size(); ++i)
        SetNumber(m_apEdit[i], values[i]);
    m_pLogarithmic->SetValue(m_bLogarithmic);
    return true;
}

bool CSweep2DSettingsDlg::TransferDataFromWindow()
{
    struct Range
    {
        const char* field;
        double minimum, maximum;
    };
    // Each entry limits the edit with the same index, so the rows must stay in the order of
    // m_apEdit. Index 3, level start, accepts -300 to 300, wider than the -150 to 0 of the
    // frequency sweep's dB level. Step counts may be anything from 0 to 100.
    const std::array<Range, 7> ranges = {{{"Frequency start", 0.0, kMaxFrequency},
                                          {"Frequency stop", 0.0, kMaxFrequency},
                                          {"Frequency steps", 0.0, k2DMaxSteps},
                                          {"Level start", -k2DLevelLimit, k2DLevelLimit},
                                          {"Level stop", -k2DLevelLimit, k2DLevelLimit},
                                          {"Level steps", 0.0, k2DMaxSteps},
                                          {"Duration", 0.0, k2DMaxDurationMs}}};
    std::array<double, 7> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!ReadNumber(m_apEdit[i], ranges[i].field, ranges[i].minimum, ranges[i].maximum, values[i]))
            return false;
    // Reached only when all seven fields were accepted; a failure at index 6 still leaves the
    // first six members as they were.
    m_dStartFrequency = values[0];
    m_dStopFrequency = values[1];
    m_dFrequencySteps = values[2];
    m_dStartLevel = values[3];
    m_dStopLevel = values[4];
    m_dLevelSteps = values[5];
    m_dDurationMs = values[6];
    m_bLogarithmic = m_pLogarithmic->GetValue();
    return true;
}
