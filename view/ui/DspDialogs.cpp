/*
 * Edits the settings of four signal-processing stages: hum filter, channel delay, filterbank and
 * demodulator. Each dialog copies the given values at construction, loads its controls from that
 * copy when it opens and updates the copy on OK, so the opener has to collect the result from the
 * dialog. Where an entry can be refused, the transfer fills a second, local copy and assigns it
 * only after all checks pass, so a refusal leaves the earlier values whole.
 */
#include "view/ui/DspDialogs.h"

#include "view/ui/DialogFields.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace dialog_fields;

namespace
{

// Raises only the first character; the empty test guards the index, since an empty text has no
// character 0.
wxString Capitalised(const std::string& text)
{
    wxString result = wxString::FromUTF8(text);
    if (!result.empty())
        result[0] = wxToupper(result[0]);
    return result;
}

// Gives two decimals, so 1000 becomes "1000.00". The width of 3 never pads a finite number, as
// even "0.00" takes four characters.
wxString Hz(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", value);
    return text;
}

}  // namespace

// ----- hum filter -----

CHumFilterDlg::CHumFilterDlg(wxWindow* parent, const HumFilterValues& values)
    : wxDialog(parent, wxID_ANY, WxText("Hum Filter")), m_values(values)
{
    m_pEnable = new wxCheckBox(this, kIdEnable, WxText("Enable Hum Filter"));
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The unit is added after the lookup, so the key stays the plain English text, the same one
    // that names the field in a range message.
    m_pBase = AddEdit(this, grid, kIdBase, WxText("base frequency") + " [Hz]");
    m_pMaximum = AddEdit(this, grid, kIdMaximum, WxText("maximum frequency") + " [Hz]");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pEnable, 0, wxALL, 10);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

bool CHumFilterDlg::TransferDataToWindow()
{
    m_pEnable->SetValue(m_values.enable != 0);
    SetNumber(m_pBase, m_values.baseFrequency);
    SetNumber(m_pMaximum, m_values.maxFrequency);
    return true;
}

bool CHumFilterDlg::TransferDataFromWindow()
{
    // Both frequencies go into a local copy; if the maximum is refused, an accepted base frequency
    // is dropped with it.
    HumFilterValues values = m_values;
    // The || stops at the first refusal, so the user gets one message at a time.
    if (!ReadNumber(m_pBase, Text("base frequency"), 0.0, 1e9, values.baseFrequency) ||
        !ReadNumber(m_pMaximum, Text("maximum frequency"), 0.0, 1e9, values.maxFrequency))
        return false;
    values.enable = m_pEnable->GetValue() ? 1 : 0;
    // A filter switched on must suppress a line, as a designed filter must be one.
    const std::string noLine = values.enable != 0 ? HumNoLineMessage(values) : std::string();
    // An empty message means that the values are usable. The check is skipped while the filter is
    // off, so frequencies that suppress no line can still be stored then. The focus goes to the
    // base frequency.
    if (!noLine.empty())
        return Refuse(m_pBase, noLine);
    m_values = values;
    return true;
}

// ----- delay -----

CDelayDlg::CDelayDlg(wxWindow* parent, const DelayValues& values)
    : wxDialog(parent, wxID_ANY, WxText("Delay")), m_values(values)
{
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    grid->Add(new wxStaticText(this, 659, WxText("Channel")), 0, wxALIGN_CENTER_VERTICAL);
    m_pChannel = new wxTextCtrl(this, kIdChannel, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
    grid->Add(m_pChannel);
    // The channel has no unit; without this filler the delay's label would move up into the third
    // column.
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, 658, WxText("Delay")), 0, wxALIGN_CENTER_VERTICAL);
    m_pDelay = new wxTextCtrl(this, kIdDelay, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
    grid->Add(m_pDelay);
    grid->Add(new wxStaticText(this, 657, WxText("samples")), 0, wxALIGN_CENTER_VERTICAL);
    m_pActive = new wxCheckBox(this, kIdActive, WxText("active"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pActive, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

bool CDelayDlg::TransferDataToWindow()
{
    SetInteger(m_pDelay, m_values.delay);
    SetInteger(m_pChannel, m_values.channel);
    m_pActive->SetValue(m_values.active != 0);
    return true;
}

bool CDelayDlg::TransferDataFromWindow()
{
    // The local copy keeps delay and channel together: with a delay of 100 accepted and channel 65
    // refused, the stored delay does not change.
    DelayValues values = m_values;
    // The engine keeps a delay line for each of its 64 input channels.
    if (!ReadInteger(m_pDelay, Text("Delay"), 0, DelayValues::kMaxDelay, values.delay) ||
        !ReadInteger(m_pChannel, Text("Channel"), 1, 64, values.channel))
        return false;
    values.active = m_pActive->GetValue() ? 1 : 0;
    m_values = values;
    return true;
}

// ----- filterbank -----

CFilterbankDlg::CFilterbankDlg(wxWindow* parent, const FilterbankValues& values)
    : wxDialog(parent, wxID_ANY,
               values.thirdOctave ? "1/3 " + WxText("octave filterbank") : WxText("octave filterbank")),
      m_values(values)
{
    m_pCentre = new wxChoice(this, kIdCentre);
    // The entries keep the order of FilterbankCentres, because the selected position itself is
    // stored as the centre index. The list is filled only here, so one dialog stays with the
    // octave or third-octave choice it was constructed with.
    for (double centre : FilterbankCentres(values.thirdOctave != 0))
        m_pCentre->Append(Hz(centre));
    m_pEnable = new wxCheckBox(this, kIdEnable, WxText("enable filterbank"));
    m_pStopBand = new wxCheckBox(this, kIdStopBand, WxText("use stop-band filter"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, 690, WxText("center frequency")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    row->Add(m_pCentre);
    row->Add(new wxStaticText(this, wxID_ANY, "Hz"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL, 10);
    sizer->Add(m_pEnable, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(m_pStopBand, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

bool CFilterbankDlg::TransferDataToWindow()
{
    const int count = static_cast<int>(m_pCentre->GetCount());
    // An index outside the list selects nothing instead of being passed to the control. With 10
    // entries, 0 to 9 select an entry, while -1 and 10 do not.
    m_pCentre->SetSelection(m_values.centreIndex >= 0 && m_values.centreIndex < count ? m_values.centreIndex
                                                                                      : wxNOT_FOUND);
    m_pEnable->SetValue(m_values.enable != 0);
    m_pStopBand->SetValue(m_values.stopBand != 0);
    return true;
}

bool CFilterbankDlg::TransferDataFromWindow()
{
    // With nothing selected the stored index stays, so an index that the list could not show
    // survives OK. No local copy is needed here, since none of these controls can be refused.
    if (m_pCentre->GetSelection() != wxNOT_FOUND)
        m_values.centreIndex = m_pCentre->GetSelection();
    m_values.enable = m_pEnable->GetValue() ? 1 : 0;
    m_values.stopBand = m_pStopBand->GetValue() ? 1 : 0;
    return true;
}

// ----- demodulator -----

CDemodulatorDlg::CDemodulatorDlg(wxWindow* parent, const DemodulatorValues& values)
    : wxDialog(parent, wxID_ANY, WxText("Demodulator")), m_values(values)
{
    // wxRB_GROUP starts a new group that the FM button joins, so choosing one clears the other.
    m_pAm = new wxRadioButton(this, kIdAm, "AM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pFm = new wxRadioButton(this, kIdFm, "FM");
    m_pBandwidth = new wxChoice(this, kIdBandwidth);
    // The position in this list is the bandwidth index, so the entries follow the order of the
    // given bandwidths.
    for (double bandwidth : values.bandwidths)
        m_pBandwidth->Append(Hz(bandwidth));
    m_pOrder = new wxChoice(this, kIdOrder);
    // Entry 0 is order 1, so position and order differ by one. That is why the order is selected
    // and read by its text: choosing "4" gives 4, although its position is 3.
    for (int order = 1; order <= 8; ++order)
        m_pOrder->Append(wxString::Format("%i", order));
    m_pActive = new wxCheckBox(this, kIdActive, WxText("activate Demodulator"));

    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(m_pAm, 0, wxRIGHT, 16);
    radios->Add(m_pFm);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, WxText("input bandwidths") + " [Hz]"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pBandwidth);
    grid->Add(new wxStaticText(this, wxID_ANY, Capitalised(Text("order"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pOrder);
    m_pCentre = AddEdit(this, grid, kIdCentre, WxText("center frequency") + " [Hz]");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pActive, 0, wxALL, 10);
    sizer->Add(radios, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);
}

bool CDemodulatorDlg::TransferDataToWindow()
{
    // Any non-zero value counts as FM. Setting both buttons makes the display follow the stored
    // value whichever was chosen before.
    m_pFm->SetValue(m_values.fm != 0);
    m_pAm->SetValue(m_values.fm == 0);
    const int count = static_cast<int>(m_pBandwidth->GetCount());
    m_pBandwidth->SetSelection(m_values.bandwidthIndex >= 0 && m_values.bandwidthIndex < count
                                   ? m_values.bandwidthIndex
                                   : wxNOT_FOUND);
    // An order outside 1 to 8 matches no entry. In a newly opened dialog nothing is then selected,
    // and OK keeps the stored order unless the user picks one.
    m_pOrder->SetStringSelection(wxString::Format("%i", m_values.filterOrder));
    m_pActive->SetValue(m_values.active != 0);
    SetNumber(m_pCentre, m_values.centreFrequency);
    return true;
}

bool CDemodulatorDlg::TransferDataFromWindow()
{
    DemodulatorValues values = m_values;
    // The centre frequency is the only typed entry and so the only one that can be refused; it is
    // checked before anything else is read.
    if (!ReadNumber(m_pCentre, Text("center frequency"), 0.0, 1000000.0, values.centreFrequency))
        return false;
    if (m_pBandwidth->GetSelection() != wxNOT_FOUND)
        values.bandwidthIndex = m_pBandwidth->GetSelection();
    // The order travels as its text.
    if (m_pOrder->GetSelection() != wxNOT_FOUND)
        values.filterOrder = static_cast<int>(std::atof(m_pOrder->GetStringSelection().utf8_str()));
    // Reading one button is enough, because the two exclude each other: FM off means AM.
    values.fm = m_pFm->GetValue() ? 1 : 0;
    values.active = m_pActive->GetValue() ? 1 : 0;
    m_values = values;
    return true;
}
