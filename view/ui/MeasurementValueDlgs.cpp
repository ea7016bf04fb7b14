/*
 * Builds the small value dialogs and carries their values between public members and controls.
 * Each constructor creates its controls, puts them in sizers and hands the result to FinishDialog.
 * wxWidgets calls TransferDataToWindow when a dialog is shown, so the opener must set the members
 * before that, and TransferDataFromWindow on OK, where false keeps the dialog open. Dialogs with
 * more than one number read into locals first and write their members only after the last check,
 * so a refused entry leaves the earlier values whole.
 */
#include "view/ui/MeasurementValueDlgs.h"

#include "dsp/BandFilterTables.h"
#include "view/MeasurementSettingsRules.h"
#include "view/ui/DialogFields.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <span>

using namespace dialog_fields;

namespace
{

// Decodes explicitly as UTF-8: a plain conversion from char text may use the current locale's
// encoding and spoil characters such as "ä" or "²".
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

// ----- Datalogger -----

CDataloggerDlg::CDataloggerDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, WxText("Datalogger"))
{
    // Two columns, with 6 pixels between rows and 8 between columns. No row count is given, so the
    // grid grows with each field added.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pRate = AddEdit(this, grid, kIdRate, WxText("measurements per minute"));
    m_pDuration = AddEdit(this, grid, kIdDuration, WxText("duration in minutes"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CDataloggerDlg::TransferDataToWindow()
{
    SetNumber(m_pRate, m_dPerMinute);
    SetNumber(m_pDuration, m_dMinutes);
    return true;
}

// The || stops at the first refused field, so the second is not read after a failure. With a rate
// of 600, above the limit of 500, neither m_dPerMinute nor m_dMinutes changes, even if the
// duration was edited to a good value.
bool CDataloggerDlg::TransferDataFromWindow()
{
    double rate = 0.0;
    double minutes = 0.0;
    if (!ReadNumber(m_pRate, Text("measurements per minute"), 0.001, 500.0, rate) ||
        !ReadNumber(m_pDuration, Text("duration in minutes"), 0.01, 1e8, minutes))
        return false;
    m_dPerMinute = rate;
    m_dMinutes = minutes;
    return true;
}

// ----- Reverberation properties -----

namespace
{
// One edit of the reverberation dialog: its control id, label key and accepted limits. A row's
// position matters as much as its content, because the transfer methods address rows and edits by
// the same index.
struct ReverbField
{
    int id;
    const char* label;
    double minimum;
    double maximum;
};
// Start level beside edit 197 and stop level beside edit 204, as their defaults (-3 and -15 dB) say.
constexpr ReverbField kReverbFields[7] = {
    {CReverbPropertiesDlg::kIdAveragePoints, "average points", 2, 128},
    {CReverbPropertiesDlg::kIdStartLevel, "start level", -60, 0},
    {CReverbPropertiesDlg::kIdStopLevel, "stop level", -60, 0},
    {CReverbPropertiesDlg::kIdTargetLevel, "target level", -60, 0},
    {CReverbPropertiesDlg::kIdTimeWindow, "time window", 0, 10000},
    {CReverbPropertiesDlg::kIdMinFrequency, "frequency range", 1e-10, 1e8},
    {CReverbPropertiesDlg::kIdMaxFrequency, "frequency range", 1e-10, 1e8},
};
// Runs parallel to kReverbFields and is appended to the label both in the window and in messages.
// The two rows labelled "frequency range" can be told apart only by their " min" and " max"
// suffixes.
constexpr const char* kReverbUnits[7] = {"", " [dB]", " [dB]", " [dB]", " [ms]", " min [Hz]", " max [Hz]"};
}  // namespace

CReverbPropertiesDlg::CReverbPropertiesDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, WxText("settings"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Filling m_edits in table order is what makes index i mean the same field in m_edits,
    // kReverbFields and kReverbUnits. A new row in the middle shifts the fixed indexes used in
    // both transfer methods.
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i] =
            AddEdit(this, grid, kReverbFields[i].id, WxText(kReverbFields[i].label) + kReverbUnits[i]);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, WxText("slope Selection")), 0, wxLEFT | wxTOP, 10);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CReverbPropertiesDlg::TransferDataToWindow()
{
    SetInteger(m_edits[0], m_nAveragePoints);
    // The doubles start at the second edit, so values[i] belongs to m_edits[i + 1]: the time
    // window is values[3] and goes into m_edits[4]. TransferDataFromWindow unpacks the same order.
    const double values[6] = {m_dStartLevel,   m_dStopLevel,    m_dTargetLevel,
                              m_dTimeWindowMs, m_dMinFrequency, m_dMaxFrequency};
    for (std::size_t i = 0; i < 6; ++i)
        SetNumber(m_edits[i + 1], values[i]);
    return true;
}

bool CReverbPropertiesDlg::TransferDataFromWindow()
{
    int points = 0;
    // The point count is a whole number and is read apart from the others. Its limits are written
    // here as integers, so a change to the first table row has to be repeated here.
    if (!ReadInteger(m_edits[0], Text(kReverbFields[0].label), 2, 128, points))
        return false;
    double values[6] = {};
    for (std::size_t i = 0; i < 6; ++i)
    {
        const ReverbField& field = kReverbFields[i + 1];
        if (!ReadNumber(m_edits[i + 1], Text(field.label) + kReverbUnits[i + 1], field.minimum, field.maximum,
                        values[i]))
            return false;
    }
    // A range whose ends are swapped or equal holds no decay and no band: it is refused as a whole,
    // nothing of it is taken.
    const auto label = [](std::size_t i) { return Text(kReverbFields[i].label) + kReverbUnits[i]; };
    // The stop level must lie below the start level, and the minimum frequency below the maximum.
    // The defaults pass with -15 below -3 and 20 below 20000; a start of -15 with a stop of -3 is
    // refused. The target level is compared with neither.
    if (!CheckBelow(m_edits[2], label(2), values[1], label(1), values[0]) ||
        !CheckBelow(m_edits[5], label(5), values[4], label(6), values[5]))
        return false;
    m_nAveragePoints = points;
    m_dStartLevel = values[0];
    m_dStopLevel = values[1];
    m_dTargetLevel = values[2];
    m_dTimeWindowMs = values[3];
    m_dMinFrequency = values[4];
    m_dMaxFrequency = values[5];
    return true;
}

// ----- Bands per octave -----

CSelectBandsDlg::CSelectBandsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, WxText("bars") + " " + WxText("per") + " " + WxText("Octave"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The title is reused as the noun of the label, so the text looked up for "number of %s" has
    // to keep exactly one %s.
    m_pBands = AddEdit(this, grid, kIdBands, wxString::Format(WxText("number of %s"), GetTitle()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CSelectBandsDlg::TransferDataToWindow()
{
    SetInteger(m_pBands, m_nBands);
    return true;
}

bool CSelectBandsDlg::TransferDataFromWindow()
{
    // With a single field there is nothing to keep in step, so ReadInteger gets the member itself
    // as its target. The title serves as the field's name.
    return ReadInteger(m_pBands, GetTitle().utf8_string(), 1, 32, m_nBands);
}

// ----- Frequency band -----

CSelectFrequencyBandDlg::CSelectFrequencyBandDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, WxText("frequency band"))
{
    // wxRB_GROUP opens a group that the next two radio buttons join by being created after it.
    // Creating them in another order, or giving one of them the flag too, would break the mutual
    // exclusion.
    m_pOctave = new wxRadioButton(this, kIdOctave, "1/1 " + WxText("Octave"), wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    m_pThird = new wxRadioButton(this, kIdThird, "1/3 " + WxText("Octave"));
    m_pOff = new wxRadioButton(this, kIdOff, WxText("Off"));
    m_pOctaveList = new wxChoice(this, kIdOctaveList);
    // Entries are appended in table order, so a selection index is also an index into the table.
    // Sorting the list would make TransferDataFromWindow pick the wrong centre. The formatted
    // text, such as "1000.00", is for display and is not parsed back.
    for (double centre : kOctaveCentres)
        m_pOctaveList->Append(wxString::Format("%3.2f", centre));
    m_pThirdList = new wxChoice(this, kIdThirdList);
    for (double centre : kThirdOctaveCentres)
        m_pThirdList->Append(wxString::Format("%3.2f", centre));
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(m_pOctave, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pOctaveList, 0, wxEXPAND);
    grid->Add(m_pThird, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pThirdList, 0, wxEXPAND);
    grid->Add(m_pOff, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
    // Its controls alone leave it narrower than its title.
    ShowWholeTitle(this);
}

bool CSelectFrequencyBandDlg::TransferDataToWindow()
{
    // Both lists are set from the one stored frequency whatever the kind, so the list of the kind
    // not in use is looked up as well.
    m_pOctaveList->SetSelection(settings_rules::FindBandCentreIndex(kOctaveCentres, m_dFrequency));
    m_pThirdList->SetSelection(settings_rules::FindBandCentreIndex(kThirdOctaveCentres, m_dFrequency));
    // Any other kind leaves no radio chosen.
    m_pOctave->SetValue(m_nKind == 1);
    m_pThird->SetValue(m_nKind == 3);
    // A negative kind is shown as off and therefore comes back as 0 after OK.
    m_pOff->SetValue(m_nKind <= 0);
    return true;
}

bool CSelectFrequencyBandDlg::TransferDataFromWindow()
{
    // If no radio is chosen, the kind keeps the value the opener gave it.
    if (m_pOctave->GetValue())
        m_nKind = 1;
    else if (m_pThird->GetValue())
        m_nKind = 3;
    else if (m_pOff->GetValue())
        m_nKind = 0;
    // An empty selection is -1 and must not index the table, so the old frequency then stays. Off
    // leaves the frequency alone too, and the last band is still there when the dialog is opened
    // again.
    if (m_nKind == 1 && m_pOctaveList->GetSelection() >= 0)
        m_dFrequency = kOctaveCentres[m_pOctaveList->GetSelection()];
    else if (m_nKind == 3 && m_pThirdList->GetSelection() >= 0)
        m_dFrequency = kThirdOctaveCentres[m_pThirdList->GetSelection()];
    return true;
}

// ----- Intermodulation -----

CImdSettingsDlg::CImdSettingsDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Intermodulation")
{
    m_pAutoDetect = new wxCheckBox(this, kIdAutoDetect, "Auto detect");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pFrequency1 = AddEdit(this, grid, kIdFrequency1, "Frequency #1 [Hz]");
    m_pFrequency2 = AddEdit(this, grid, kIdFrequency2, "Frequency #2 [Hz]");
    auto* orders = new wxBoxSizer(wxHORIZONTAL);
    // Index i stands for order i + 2: m_bOrders[0] belongs to "Order #2" and m_bOrders[3] to
    // "Order #5".
    for (std::size_t i = 0; i < m_pOrders.size(); ++i)
    {
        m_pOrders[i] =
            new wxCheckBox(this, kIdOrderFirst + static_cast<int>(i), wxString::Format("Order #%zu", i + 2));
        orders->Add(m_pOrders[i], 0, wxRIGHT, 8);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pAutoDetect, 0, wxALL, 10);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(orders, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CImdSettingsDlg::TransferDataToWindow()
{
    // The flags are integers: anything other than 0 shows as ticked and is stored as 1 on the way
    // back.
    m_pAutoDetect->SetValue(m_bAutoDetect != 0);
    SetNumber(m_pFrequency1, m_dFrequency1);
    SetNumber(m_pFrequency2, m_dFrequency2);
    for (std::size_t i = 0; i < m_pOrders.size(); ++i)
        m_pOrders[i]->SetValue(m_bOrders[i] != 0);
    return true;
}

bool CImdSettingsDlg::TransferDataFromWindow()
{
    double f1 = 0.0;
    double f2 = 0.0;
    // Both frequencies are checked even when "Auto detect" is ticked, so OK needs valid numbers in
    // either case. They are not compared with each other, and the first may be the higher one.
    if (!ReadNumber(m_pFrequency1, "Frequency #1", 0.1, 1e9, f1) ||
        !ReadNumber(m_pFrequency2, "Frequency #2", 0.1, 1e9, f2))
        return false;
    m_bAutoDetect = m_pAutoDetect->GetValue() ? 1 : 0;
    m_dFrequency1 = f1;
    m_dFrequency2 = f2;
    for (std::size_t i = 0; i < m_pOrders.size(); ++i)
        m_bOrders[i] = m_pOrders[i]->GetValue() ? 1 : 0;
    return true;
}

// ----- Signal type -----

CSignalTypeDlg::CSignalTypeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Signal Typ", wxPoint(kPinnedPosition, kPinnedPosition))
{
    // The order fixes the meaning of m_nType: label i goes with kIds[i] and type i.
    const char* labels[3] = {"Impulsantwort", "Abklingkurve aus abgeschaltetem Rauschen",
                             "Energiezerfallskurve"};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (std::size_t i = 0; i < m_pTypes.size(); ++i)
    {
        m_pTypes[i] = new wxRadioButton(this, kIds[i], Utf8(labels[i]), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        sizer->Add(m_pTypes[i], 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    // The third button stays in the group although it cannot be seen. A type of 2 set by the
    // opener is therefore kept through OK unless the user picks one of the visible buttons.
    m_pTypes[2]->Hide();
    FinishDialog(this, sizer);
    // Every move puts it back in its place.
    Move(kPinnedPosition, kPinnedPosition);
    // Moving the dialog from its own move handler can raise another move event. The position test
    // ends that chain, since the next event finds the dialog already in place. Skip lets the
    // normal handling of the event go on.
    Bind(wxEVT_MOVE,
         [this](wxMoveEvent& event)
         {
             if (GetPosition() != wxPoint(kPinnedPosition, kPinnedPosition))
                 Move(kPinnedPosition, kPinnedPosition);
             event.Skip();
         });
}

bool CSignalTypeDlg::TransferDataToWindow()
{
    // The initial type of -1 equals no index, so no button is set.
    for (std::size_t i = 0; i < m_pTypes.size(); ++i)
        m_pTypes[i]->SetValue(static_cast<int>(i) == m_nType);
    return true;
}

bool CSignalTypeDlg::TransferDataFromWindow()
{
    // With no button chosen m_nType is left as it was and OK still succeeds, so the opener has to
    // be ready for -1.
    for (std::size_t i = 0; i < m_pTypes.size(); ++i)
        if (m_pTypes[i]->GetValue())
            m_nType = static_cast<int>(i);
    return true;
}

// ----- Sound power -----

CSoundPowerDlg::CSoundPowerDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, Utf8("Schallleistung"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pSurface = AddEdit(this, grid, kIdSurface, Utf8("Messfläche S [m²]"));
    m_pThree = new wxRadioButton(this, kIdThree, "3", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pSix = new wxRadioButton(this, kIdSix, "6");
    auto* microphones = new wxBoxSizer(wxHORIZONTAL);
    microphones->Add(new wxStaticText(this, wxID_ANY, "Mikrofone"), 0, wxRIGHT, 8);
    microphones->Add(m_pThree, 0, wxRIGHT, 8);
    microphones->Add(m_pSix);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(microphones, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

bool CSoundPowerDlg::TransferDataToWindow()
{
    SetNumber(m_pSurface, m_dSurface);
    // m_nMicrophones is a code and not a count: 0 selects "3", 1 selects "6", and -1 selects
    // neither.
    m_pThree->SetValue(m_nMicrophones == 0);
    m_pSix->SetValue(m_nMicrophones == 1);
    return true;
}

bool CSoundPowerDlg::TransferDataFromWindow()
{
    double surface = 0.0;
    if (!ReadNumber(m_pSurface, "S", kMinSurface, kMaxSurface, surface))
        return false;
    m_dSurface = surface;
    // Reached only with a valid surface. Without a choice the code keeps its value, and the dialog
    // still closes.
    if (m_pThree->GetValue())
        m_nMicrophones = 0;
    else if (m_pSix->GetValue())
        m_nMicrophones = 1;
    return true;
}

// ----- Attenuation frequency range -----

CAttenuationRangeDlg::CAttenuationRangeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Konfiguration")
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pFrom = AddEdit(this, grid, kIdFrom, "von [Hz]");
    m_pTo = AddEdit(this, grid, kIdTo, "bis [Hz]");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CAttenuationRangeDlg::TransferDataToWindow()
{
    SetNumber(m_pFrom, m_dFrom);
    SetNumber(m_pTo, m_dTo);
    return true;
}

bool CAttenuationRangeDlg::TransferDataFromWindow()
{
    double from = 0.0;
    double to = 0.0;
    // Each end is checked on its own against 0 to 100000 and the two are not compared, so a reader
    // of the members cannot take m_dFrom to be below m_dTo.
    if (!ReadNumber(m_pFrom, "von", 0.0, 100000.0, from) || !ReadNumber(m_pTo, "bis", 0.0, 100000.0, to))
        return false;
    m_dFrom = from;
    m_dTo = to;
    return true;
}

// ----- Date and time -----

namespace
{
// Same order as kIds, m_edits and the values arrays of the transfer methods. The first five are
// whole numbers; the second comes last because it is a double and may carry a fraction.
constexpr const char* kDateTimeLabels[6] = {"year", "month", "day", "hour", "minute", "second"};
}

CDateTimeDlg::CDateTimeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, WxText("Time"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i] = AddEdit(this, grid, kIds[i], WxText(kDateTimeLabels[i]));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CDateTimeDlg::TransferDataToWindow()
{
    const int values[5] = {m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute};
    for (std::size_t i = 0; i < 5; ++i)
        SetInteger(m_edits[i], values[i]);
    SetNumber(m_edits[5], m_dSecond);
    return true;
}

bool CDateTimeDlg::TransferDataFromWindow()
{
    int values[5] = {};
    // The limits are wide because the fields may hold a duration as well as a date. An hour of 36
    // or a month of 13 passes here, and no calendar rule is applied before the opener converts the
    // values.
    for (std::size_t i = 0; i < 5; ++i)
        if (!ReadInteger(m_edits[i], Text(kDateTimeLabels[i]), -1000000, 1000000, values[i]))
            return false;
    double second = 0.0;
    if (!ReadNumber(m_edits[5], Text(kDateTimeLabels[5]), -1e9, 1e9, second))
        return false;
    // By now all six fields have been read, so the members change together or not at all.
    m_nYear = values[0];
    m_nMonth = values[1];
    m_nDay = values[2];
    m_nHour = values[3];
    m_nMinute = values[4];
    m_dSecond = second;
    return true;
}
