// The dialogs of the sweep results and the data export: "Plot results" (the result type, the x
// options and the display unit) and "Export measurement data" (the file and the header flag).
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "display/DisplayUnits.h"
#include "view/ViewFrame.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CPlotSweepResultsDlg : public wxDialog
{
public:
    static constexpr int kIdType = 644;
    static constexpr int kIdXUnit = 646;
    static constexpr int kIdUnit = 710;
    static constexpr int kIdMeasuredFrequency = 588;
    static constexpr int kIdMeasuredLevel = 592;
    static constexpr int kIdScale = 712;

    explicit CPlotSweepResultsDlg(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    PlotSweepResultsValues m_values;

private:
    void OnScale();
    CDisplayUnitList m_units;
    wxChoice* m_pType = nullptr;
    wxChoice* m_pXUnit = nullptr;
    wxChoice* m_pUnit = nullptr;
    wxCheckBox* m_pMeasuredFrequency = nullptr;
    wxCheckBox* m_pMeasuredLevel = nullptr;
};

class CExportDlg : public wxDialog
{
public:
    static constexpr int kIdFile = 452;
    static constexpr int kIdSelectFile = 451;
    static constexpr int kIdHeader = 453;

    explicit CExportDlg(wxWindow* parent);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    ExportValues m_values;

private:
    void OnSelectFile();
    wxTextCtrl* m_pFile = nullptr;
    wxCheckBox* m_pHeader = nullptr;
    std::string m_strConfirmedFile;  // the file dialog's choice, already asked about
};
