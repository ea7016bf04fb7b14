/*
 * Lets the user calibrate one input channel, by a sound level or by a voltage, while the measured
 * values refresh on a timer. The channel dialog opens one of two timed dialogs, hands it copies of
 * source, channel and factor, and takes the new factor back when it ends with OK. The shared base
 * class remembers the factor at opening, runs the timer and sends both "Set" and OK to OnSet of
 * the derived dialog. The fields must be filled between construction and ShowModal, which reads
 * them.
 */
#include "view/ui/CalibrationDlgs.h"

#include "display/settings/ChannelSettings.h"
#include "platform/ui/MessageBoxService.h"
#include "view/ui/DialogFields.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>

using namespace dialog_fields;

namespace
{

constexpr int kTimerId = 1;

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The channel counts from 0 inside and from 1 on screen, so channel 0 is reported as 1. Callers
// leave their factor untouched in this case.
void TellNoSignal(wxWindow* parent, int channel)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s %i: %s", Text("Channel").c_str(), channel + 1,
                  Text("no usable signal, the calibration factor is left as it was.").c_str());
    platform::ui::ShowMessageBox(text, Text("Calibration"), wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

CTimedCalibrationDlg::CTimedCalibrationDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title), m_timer(this, kTimerId)
{
    // Both handlers call overridden methods when the event arrives, so the base constructor can
    // bind them before the derived dialog has built its controls.
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { RefreshReadings(); }, kTimerId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSet(); }, kIdSet);
}

int CTimedCalibrationDlg::ShowModal()
{
    // Must precede the first refresh and any Set: the readings are related to this factor
    // throughout, even after m_dFactor changes.
    m_dFactorAtOpening = m_dFactor;
    TransferDataToWindow();
    RefreshReadings();
    if (!m_timer.Start(kRefreshMs))
    {
        platform::ui::ShowMessageBox("Not enough timers available for this window.", Text("Calibration"),
                                     wxOK | wxICON_EXCLAMATION, this);
        // Without a timer the readings would stand still, so the dialog isn't shown at all;
        // callers see an ordinary cancel and keep their factor.
        return wxID_CANCEL;
    }
    const int result = wxDialog::ShowModal();
    // The dialog object outlives the modal loop, so the timer is stopped here to end the
    // refreshing.
    m_timer.Stop();
    return result;
}

bool CTimedCalibrationDlg::TransferDataFromWindow()
{
    // OK calibrates as "Set" does; a refused calibration keeps the dialog open.
    return OnSet();
}

CSoundLevelCalibrationDlg::CSoundLevelCalibrationDlg(wxWindow* parent)
    : CTimedCalibrationDlg(parent, WxText("Sound Level Calibration"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pReference = AddEdit(this, grid, kIdReferenceLevel, WxText("Reference level") + " [dB]");
    grid->Add(new wxStaticText(this, wxID_ANY, WxText("Current SPL")), 0, wxALIGN_CENTER_VERTICAL);
    m_pLevel = new wxStaticText(this, kIdCurrentLevel, "-", wxDefaultPosition, wxSize(120, -1));
    grid->Add(m_pLevel);
    m_pFactorLine = new wxStaticText(this, kIdFactorLine, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pFactorLine, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(new wxButton(this, kIdSet, WxText("Set")), 0, wxLEFT | wxBOTTOM, 10);
    FinishDialog(this, sizer);
}

bool CSoundLevelCalibrationDlg::TransferDataToWindow()
{
    SetNumber(m_pReference, m_dReferenceDb);
    return true;
}

void CSoundLevelCalibrationDlg::RefreshReadings()
{
    CCalibrationReading reading;
    // The reading object lives for one call only; the last RMS is handed in before Update and
    // stored afterwards, so that m_dReading carries it from tick to tick.
    reading.m_nChannel = m_nChannel;
    reading.m_dRms = m_dReading;
    reading.Update(m_source);
    m_dReading = reading.m_dRms;
    m_pLevel->SetLabel(Utf8(calibration::LevelLine(m_dReading, m_dFactor, m_dFactorAtOpening)));
    m_pFactorLine->SetLabel(Utf8(calibration::FactorLine(m_dFactor, false)));
}

bool CSoundLevelCalibrationDlg::OnSet()
{
    double reference = 0.0;
    if (!ReadNumber(m_pReference, Text("Reference level"), -200.0, 300.0, reference))
        return false;
    m_dReferenceDb = reference;
    // Takes a new reading first, so the factor doesn't rest on one that is up to a timer period
    // old.
    RefreshReadings();
    double factor = 0.0;
    // Passes the factor at opening, not the current one, so a second Set starts from the same base
    // as the first. The result goes to a local and reaches m_dFactor only on success.
    if (!calibration::SoundLevelFactor(reference, m_dReading, m_dFactorAtOpening, factor))
    {
        TellNoSignal(this, m_nChannel);
        return false;
    }
    m_dFactor = factor;
    RefreshReadings();
    return true;
}

CElectricalCalibrationDlg::CElectricalCalibrationDlg(wxWindow* parent)
    : CTimedCalibrationDlg(parent, WxText("Electrical calibration"))
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pVoltage = AddEdit(this, grid, kIdVoltage, WxText("Voltage") + " [V]");
    const char* names[] = {"RMS", "zero-peak", "peak-peak"};
    const int ids[] = {kIdRms, kIdZeroPeak, kIdPeakToPeak};
    const int valueIds[] = {kIdRmsValue, kIdZeroPeakValue, kIdPeakToPeakValue};
    // The order RMS, zero-peak, peak-peak is shared by these arrays, the values in RefreshReadings
    // and m_nReadingType, which OnSet casts to ReadingType; change it in all of them together.
    for (int k = 0; k < 3; ++k)
    {
        // wxRB_GROUP on the first button opens the group and the next two join it, so selecting
        // one clears the others.
        m_pTypes[k] = new wxRadioButton(this, ids[k], WxText(names[k]), wxDefaultPosition, wxDefaultSize,
                                        k == 0 ? wxRB_GROUP : 0);
        m_pValues[k] = new wxStaticText(this, valueIds[k], "-", wxDefaultPosition, wxSize(140, -1));
        grid->Add(m_pTypes[k], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_pValues[k], 0, wxALIGN_CENTER_VERTICAL);
    }
    m_pFactorLine = new wxStaticText(this, kIdFactorLine, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdSet, WxText("Set")), 0, wxRIGHT, 6);
    auto* reset = new wxButton(this, kIdReset, WxText("Reset"));
    // Reset is bound here because it exists in this dialog alone; Set is already bound by its id
    // in the base class.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
    buttons->Add(reset);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pFactorLine, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(buttons, 0, wxLEFT | wxBOTTOM, 10);
    FinishDialog(this, sizer);
}

void CElectricalCalibrationDlg::RefreshReadings()
{
    m_reading.m_nChannel = m_nChannel;
    m_reading.Update(m_source);
    // Rescales the readings from the factor at opening to the current one: with 2.0 at opening and
    // 3.0 now, r is 1.5 and a reading of 0.4 shows as 0.6. An opening factor of zero or below is
    // replaced by 1.0, which avoids dividing by zero.
    const double r = m_dFactor / (m_dFactorAtOpening > 0.0 ? m_dFactorAtOpening : 1.0);
    const double values[] = {m_reading.m_dRms, m_reading.m_dZeroPeak, m_reading.m_dPeakToPeak};
    for (int k = 0; k < 3; ++k)
        m_pValues[k]->SetLabel(wxString::Format("%f", values[k] * r));
    m_pFactorLine->SetLabel(Utf8(calibration::FactorLine(m_dFactor, true)));
}

bool CElectricalCalibrationDlg::TransferDataToWindow()
{
    // The channel is known only after construction, so the title is set here; channel 0 gives
    // "#1".
    SetTitle(wxString::Format("%s #%i", WxText("channel"), m_nChannel + 1));
    // A stored type outside 0 to 2 selects RMS, which also keeps the array index valid.
    m_pTypes[m_nReadingType >= 0 && m_nReadingType < 3 ? m_nReadingType : 0]->SetValue(true);
    SetNumber(m_pVoltage, m_dVoltage);
    return true;
}

bool CElectricalCalibrationDlg::OnSet()
{
    double volts = 0.0;
    if (!ReadNumber(m_pVoltage, Text("Voltage"), 1e-12, 1e9, volts))
        return false;
    m_dVoltage = volts;
    // The voltage is compared with the reading of the selected type, so a peak-to-peak voltage
    // needs the peak-peak button.
    for (int k = 0; k < 3; ++k)
        if (m_pTypes[k]->GetValue())
            m_nReadingType = k;
    m_reading.m_nChannel = m_nChannel;
    m_reading.Update(m_source);
    double factor = 0.0;
    if (!calibration::ElectricalFactor(
            volts, m_reading.Reading(static_cast<CCalibrationReading::ReadingType>(m_nReadingType)),
            m_dFactorAtOpening, factor))
    {
        TellNoSignal(this, m_nChannel);
        return false;
    }
    m_dFactor = factor;
    m_bCalibrated = 1;
    RefreshReadings();
    return true;
}

void CElectricalCalibrationDlg::OnReset()
{
    m_dFactor = 1.0;
    m_bCalibrated = 0;
    RefreshReadings();
}

CLevelCalibrationChannelDlg::CLevelCalibrationChannelDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, WxText("Level calibration channel"))
{
    m_pFactorLine = new wxStaticText(this, kIdFactorLine, wxEmptyString, wxDefaultPosition, wxSize(340, -1));
    auto* soundLevel = new wxButton(this, kIdSoundLevel, WxText("Sound level"));
    auto* electrical = new wxButton(this, kIdElectrical, WxText("Electrical (Volt)"));
    soundLevel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSoundLevel(); });
    electrical->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnElectrical(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(soundLevel, 0, wxRIGHT, 6);
    buttons->Add(electrical);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pFactorLine, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    FinishDialog(this, sizer);
}

int CLevelCalibrationChannelDlg::ShowModal()
{
    // Title and factor line wait until here because the caller sets channel and factor after
    // construction.
    SetTitle(wxString::Format("%s #%i", WxText("Level calibration channel"), m_nChannel + 1));
    ShowFactor();
    return wxDialog::ShowModal();
}

void CLevelCalibrationChannelDlg::ShowFactor()
{
    m_pFactorLine->SetLabel(Utf8(calibration::FactorLine(m_dFactor, true)));
}

void CLevelCalibrationChannelDlg::OnSoundLevel()
{
    CSoundLevelCalibrationDlg dialog(this);
    dialog.m_source = m_source;
    dialog.m_nChannel = m_nChannel;
    dialog.m_dFactor = m_dFactor;
    // The dialog worked on its own copy of the factor, so a Set followed by Cancel is dropped
    // here, and factor, flag and kind stay as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_dFactor = dialog.m_dFactor;
    m_bCalibrated = true;
    m_nKind = Cchannel_settings::kCalibratedSoundLevel;
    ShowFactor();
}

void CLevelCalibrationChannelDlg::OnElectrical()
{
    CElectricalCalibrationDlg dialog(this);
    dialog.m_source = m_source;
    dialog.m_nChannel = m_nChannel;
    dialog.m_dFactor = m_dFactor;
    // The dialog's own methods set the reading's channel but not its kind, so the kind is chosen
    // before ShowModal makes the first Update.
    dialog.m_reading.m_nKind = CCalibrationReading::kInputChannel;
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_dFactor = dialog.m_dFactor;
    m_bCalibrated = true;
    // Records that the factor now comes from a voltage; the sound level path stores its own kind,
    // and the later of the two calibrations replaces both factor and kind.
    m_nKind = Cchannel_settings::kCalibratedVolts;
    ShowFactor();
}
