/*
 * Lets the user edit the histogram's settings and pick one of four curves. The settings dialog's
 * number edits work on double members, so ToWindow spreads the stored point count and capture time
 * over them, and FromWindow checks them and puts them together again. The curve dialog carries its
 * choice in m_nCurve, which the radio buttons take on opening and give back on OK.
 */
#include "engine/ui/HistogramDlgs.h"

#include "common/controls/CaptionRoom.h"
#include "platform/ui/MessageBoxService.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cmath>

namespace
{

// 3.0 passes and 2.5 fails; nan fails as well, since it equals nothing.
bool Whole(double value)
{
    return value == std::floor(value);
}

}  // namespace

CHistogramSettingsDlg::CHistogramSettingsDlg(wxWindow* parent)
    : CGeneratorDialogBase(parent, "Histogram Settings")
{
    AddNumber("Auto scale factor", &m_dAutoScaleFactor, 0.0, 1.0, "%g")->SetId(598);
    AddNumber("Points", &m_dPoints, 128.0, 65536.0, "%.0f")->SetId(215);
    AddNumber("Abs. RMS threshold", &m_dAbsRmsThreshold, 0.0, 1.0, "%g")->SetId(342);
    AddNumber("Time window [ms]", &m_dTimeWindowMs, 0.0, 9999999.0, "%g")->SetId(220);
    AddNumber("Capture time/Countdown :h", &m_dHours, 0.0, 999999.0, "%.0f")->SetId(352);
    AddNumber(":min", &m_dMinutes, 0.0, 99999.0, "%.0f")->SetId(357);
    AddNumber(":sec", &m_dSeconds, 0.0, 999999.0, "%g")->SetId(360);
    Finish();
}

void CHistogramSettingsDlg::SplitCaptureTime(double seconds, int& hours, int& minutes, double& rest)
{
    // Negative, infinite and undefined times count as 0, which also keeps the integer casts below
    // in range.
    const double whole = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds) : 0.0;
    // 3725 s gives 1 hour, leaves 125 s, and so 2 minutes and 5 s. Whatever the caps hold back
    // moves on to the next smaller field, so the parts still add up to the whole.
    hours = static_cast<int>(std::min(whole / 3600.0, 999999.0));
    const double left = whole - hours * 3600.0;
    minutes = static_cast<int>(std::min(std::floor(left / 60.0), 99999.0));
    rest = left - minutes * 60.0;
}

double CHistogramSettingsDlg::JoinCaptureTime(int hours, int minutes, double seconds)
{
    // Computed in double, as 999999 hours in seconds would overflow an int. Fields need not be
    // normalised: 90 minutes and 30 s make 5430 s, which SplitCaptureTime shows as 1:30:30.
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

void CHistogramSettingsDlg::ToWindow()
{
    int hours = 0;
    int minutes = 0;
    SplitCaptureTime(m_dCaptureTime, hours, minutes, m_dSeconds);
    m_dHours = hours;
    m_dMinutes = minutes;
    m_dPoints = m_nPoints;
    // The number edits were filled before these values were split: fill them again.
    m_numbers.ToWindow();
}

bool CHistogramSettingsDlg::FromWindow()
{
    // Checked before anything is stored, so a refusal leaves m_nPoints and m_dCaptureTime
    // unchanged. Seconds are exempt and may have a fraction.
    if (!Whole(m_dPoints) || !Whole(m_dHours) || !Whole(m_dMinutes))
    {
        platform::ui::ShowMessageBox("Points, hours and minutes must be whole numbers.", "Histogram Settings",
                                     wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    m_nPoints = static_cast<int>(m_dPoints);
    m_dCaptureTime = JoinCaptureTime(static_cast<int>(m_dHours), static_cast<int>(m_dMinutes), m_dSeconds);
    return true;
}

CHistogramCurveSelectDlg::CHistogramCurveSelectDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Histogram curve select")
{
    // The order fixes the meaning of m_nCurve, from 0 for "Oscilloscope" to 3 for "Differentiate";
    // the same index also gives each button's id.
    const char* names[] = {"Oscilloscope", "Period", "Active duration", "Differentiate"};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int k = 0; k < 4; ++k)
    {
        // Only the first button opens a group; the others join it, so choosing one clears the
        // rest.
        m_pCurves[static_cast<std::size_t>(k)] = new wxRadioButton(
            this, kIdFirstCurve + k, names[k], wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        sizer->Add(m_pCurves[static_cast<std::size_t>(k)], 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
    // Its controls alone leave it narrower than its title.
    ShowWholeCaption(*this);
}

bool CHistogramCurveSelectDlg::TransferDataToWindow()
{
    // An m_nCurve outside 0..3 matches no button.
    for (int k = 0; k < 4; ++k)
        m_pCurves[static_cast<std::size_t>(k)]->SetValue(k == m_nCurve);
    return true;
}

bool CHistogramCurveSelectDlg::TransferDataFromWindow()
{
    // If no button is chosen, m_nCurve keeps its previous value.
    for (int k = 0; k < 4; ++k)
        if (m_pCurves[static_cast<std::size_t>(k)]->GetValue())
            m_nCurve = k;
    return true;
}
