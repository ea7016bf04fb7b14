#include "view/ui/PolarDlgs.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "view/ui/DialogFields.h"

using namespace dialog_fields;

CPolarSweepSettingsDlg::CPolarSweepSettingsDlg(wxWindow* parent, const PolarSweepSettingsValues& values)
    : wxDialog(parent, wxID_ANY, "Polar sweep settings"), m_values(values)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pStartAngle = AddEdit(this, grid, kStartAngle, wxString::FromUTF8("Start angle [\xC2\xB0]"));
    m_pStopAngle = AddEdit(this, grid, kStopAngle, wxString::FromUTF8("Stop angle [\xC2\xB0]"));
    m_pStepSize = AddEdit(this, grid, kStepSize, wxString::FromUTF8("Step size [\xC2\xB0]"));
    m_pDuration = AddEdit(this, grid, kDuration, "duration per step [ms]");
    m_pOffsetAngle = AddEdit(this, grid, kOffsetAngle, wxString::FromUTF8("Offset angle [\xC2\xB0]"));
    grid->Add(new wxStaticText(this, wxID_ANY, "Device"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDevice = new wxChoice(this, kDevice);
    m_pDevice->Append("Manual");
    m_pDevice->Append("Outline");
    m_pDevice->SetName("Device");
    grid->Add(m_pDevice, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    FinishDialog(this, sizer);
}

bool CPolarSweepSettingsDlg::TransferDataToWindow()
{
    SetNumber(m_pStartAngle, m_values.startAngle);
    SetNumber(m_pStopAngle, m_values.stopAngle);
    SetNumber(m_pStepSize, m_values.stepSize);
    SetNumber(m_pDuration, m_values.duration);
    SetNumber(m_pOffsetAngle, m_values.offsetAngle);
    m_pDevice->SetSelection(m_values.device >= 0 && m_values.device < 2 ? m_values.device : 1);
    return true;
}

bool CPolarSweepSettingsDlg::TransferDataFromWindow()
{
    PolarSweepSettingsValues values;
    if (!ReadAnyNumber(m_pStartAngle, "Start angle", values.startAngle) ||
        !ReadAnyNumber(m_pStopAngle, "Stop angle", values.stopAngle) ||
        !ReadAnyNumber(m_pStepSize, "Step size", values.stepSize) ||
        !ReadAnyNumber(m_pDuration, "duration per step", values.duration) ||
        !ReadAnyNumber(m_pOffsetAngle, "Offset angle", values.offsetAngle))
        return false;
    values.device = m_pDevice->GetSelection() >= 0 ? m_pDevice->GetSelection() : 1;
    m_values = values;
    return true;
}

CDirectivityPlotSettingsDlg::CDirectivityPlotSettingsDlg(wxWindow* parent, double frequency,
                                                         bool enablePolarPlot)
    : wxDialog(parent, wxID_ANY, "Directivity plot settings"),
      m_dFrequency(frequency),
      m_bEnablePolarPlot(enablePolarPlot)
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    m_pFrequency = AddEdit(this, grid, kFrequency, "Frequency [Hz]");
    m_pEnablePolarPlot = new wxCheckBox(this, kEnablePolarPlot, "Enable polar plot");
    m_pEnablePolarPlot->SetName("Enable polar plot");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(m_pEnablePolarPlot, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    FinishDialog(this, sizer);
    // Its controls alone leave it narrower than its title.
    ShowWholeTitle(this);
}

bool CDirectivityPlotSettingsDlg::TransferDataToWindow()
{
    SetNumber(m_pFrequency, m_dFrequency);
    m_pEnablePolarPlot->SetValue(m_bEnablePolarPlot);
    return true;
}

bool CDirectivityPlotSettingsDlg::TransferDataFromWindow()
{
    double frequency = 0.0;
    if (!ReadNumber(m_pFrequency, "Frequency", 0.0, 1.0e6, frequency))
        return false;
    m_dFrequency = frequency;
    m_bEnablePolarPlot = m_pEnablePolarPlot->GetValue();
    return true;
}
