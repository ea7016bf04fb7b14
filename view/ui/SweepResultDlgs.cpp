/*
 * Lets the user edit sweep plot options and export settings in two modal dialogs, and supplies the
 * window functions that run them. Data travels as one value struct: the window function copies the
 * caller's struct into the dialog's m_values, wxWidgets calls TransferDataToWindow when the dialog
 * opens and TransferDataFromWindow on OK, and the struct is copied back only when ShowModal
 * returns wxID_OK. A cancelled dialog therefore leaves the caller's values as they were. The
 * archive question works differently: it takes a preset answer or shows a file dialog directly.
 */
#include "view/ui/SweepResultDlgs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "display/ui/DialogEntries.h"
#include "dsp/ThdResults.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ReplaceQuestion.h"
#include "texts/TextTable.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/DialogFields.h"
#include "view/ui/SndViewWindow.h"

using namespace dialog_fields;

namespace
{

// m_nOptions packs three settings: bit 0 is the measured-frequency flag, bits 1 to 4 hold the x
// unit, and the measured-level flag starts at bit 5. With both flags set and Watt (2) chosen the
// value is 1 + 4 + 32 = 37; reading it back, 37 >> 1 masked with 0xF gives 2 and 37 >> 5 gives 1.
// Both transfer methods must use the same shifts.
constexpr int kMeasuredLevelShift = 5;
constexpr int kXUnitShift = 1;

// Takes the bytes as UTF-8; wxWidgets returns an empty string when they are not valid UTF-8.
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// "Plot results"

CPlotSweepResultsDlg::CPlotSweepResultsDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, WxText("results"))
{
    m_units.m_strUnit = " [V]";
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, 708, WxText("type")), 0, wxALIGN_CENTER_VERTICAL);
    m_pType = new wxChoice(this, kIdType);
    // Entries are appended in index order without gaps, so a selection position can be passed
    // straight to GetTypeByIndex when the dialog is read.
    for (int i = 0; i < CThdResults::GetTypeCount(); ++i)
        m_pType->Append(Wx(CThdResults::GetCaption(CThdResults::GetTypeByIndex(i))));
    grid->Add(m_pType, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, 711, WxText("mode")), 0, wxALIGN_CENTER_VERTICAL);
    m_pUnit = new wxChoice(this, kIdUnit);
    // The same rule holds here: the position in the choice is the index that GetUnitCode expects.
    for (int i = 0; i < m_units.GetCount(); ++i)
        m_pUnit->Append(Wx(m_units.GetLabel(m_units.GetUnitCode(i))));
    grid->Add(m_pUnit, 1, wxEXPAND);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);

    sizer->Add(new wxStaticText(this, 709, WxText("Frequency sweep")), 0, wxLEFT | wxRIGHT, 8);
    m_pMeasuredFrequency =
        new wxCheckBox(this, kIdMeasuredFrequency, WxText("use measured") + " " + WxText("Frequency"));
    sizer->Add(m_pMeasuredFrequency, 0, wxALL, 8);
    sizer->Add(new wxStaticText(this, 707, WxText("Level sweep")), 0, wxLEFT | wxRIGHT, 8);
    // The order of these three entries is part of the stored format: positions 0, 1 and 2 go into
    // m_nOptions as the x unit.
    m_pXUnit = new wxChoice(this, kIdXUnit);
    m_pXUnit->Append("dB");
    m_pXUnit->Append("Volt");
    m_pXUnit->Append("Watt");
    sizer->Add(m_pXUnit, 0, wxALL, 8);
    m_pMeasuredLevel = new wxCheckBox(this, kIdMeasuredLevel, WxText("use measured") + " " + WxText("Level"));
    sizer->Add(m_pMeasuredLevel, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* scale = new wxButton(this, kIdScale, WxText("scale"));
    scale->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnScale(); });
    sizer->Add(scale, 0, wxLEFT | wxRIGHT, 8);
    FinishDialog(this, sizer);
}

bool CPlotSweepResultsDlg::TransferDataToWindow()
{
    // Entry 0 is selected first so that a stored type the list doesn't contain still leaves a
    // valid selection.
    m_pType->SetSelection(0);
    for (int i = 0; i < CThdResults::GetTypeCount(); ++i)
        if (CThdResults::GetTypeByIndex(i) == m_values.m_nType)
            m_pType->SetSelection(i);
    // The four-bit field can hold up to 15 but the choice has three entries, so a stored 5, for
    // example, is clamped to 2 and shows Watt.
    m_pXUnit->SetSelection(std::clamp((m_values.m_nOptions >> kXUnitShift) & 0xF, 0, 2));
    m_pUnit->SetSelection(0);
    for (int i = 0; i < m_units.GetCount(); ++i)
        if (m_units.GetUnitCode(i) == m_values.m_nUnitMode)
            m_pUnit->SetSelection(i);
    m_pMeasuredFrequency->SetValue((m_values.m_nOptions & 1) != 0);
    // Only a field value of exactly 1 checks the box; a 2 or 3 in these four bits shows it
    // cleared.
    m_pMeasuredLevel->SetValue(((m_values.m_nOptions >> kMeasuredLevelShift) & 0xF) == 1);
    return true;
}

bool CPlotSweepResultsDlg::TransferDataFromWindow()
{
    // An index without a type comes back negative and is stored as type 0.
    m_values.m_nType = CThdResults::GetTypeByIndex(m_pType->GetSelection());
    if (m_values.m_nType < 0)
        m_values.m_nType = 0;
    m_values.m_nUnitMode = m_units.GetUnitCode(m_pUnit->GetSelection());
    // GetSelection returns -1 when nothing is selected; raising it to 0 keeps a negative number
    // out of the shift below.
    const int xUnit = std::max(0, m_pXUnit->GetSelection());
    // The options are rebuilt from the controls alone, so bits of the old value outside these
    // three settings are not kept.
    m_values.m_nOptions = (m_pMeasuredFrequency->GetValue() ? 1 : 0) | (xUnit << kXUnitShift) |
                          ((m_pMeasuredLevel->GetValue() ? 1 : 0) << kMeasuredLevelShift);
    return true;
}

// Offset and factor have no controls in this dialog, so they go straight into m_values when the
// inner dialog is confirmed, and TransferDataFromWindow leaves them alone. They still reach the
// caller only if the outer dialog is confirmed too.
void CPlotSweepResultsDlg::OnScale()
{
    CTwoValueDlg dialog(this);
    dialog.m_strTitle = Text("scale");
    dialog.m_rows[0].label = Text("offset");
    dialog.m_rows[0].value = m_values.m_dOffset;
    dialog.m_rows[1].label = Text("factor");
    dialog.m_rows[1].value = m_values.m_dFactor;
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_values.m_dOffset = dialog.m_rows[0].value;
    m_values.m_dFactor = dialog.m_rows[1].value;
}

// ---------------------------------------------------------------------------------------------
// "Export measurement data"

CExportDlg::CExportDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, Wx(GetText(1000139)))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pFile = new wxTextCtrl(this, kIdFile, wxEmptyString, wxDefaultPosition, wxSize(280, -1));
    row->Add(m_pFile, 1, wxRIGHT, 6);
    auto* select = new wxButton(this, kIdSelectFile, Wx(GetText(1000137)));
    select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFile(); });
    row->Add(select);
    sizer->Add(row, 0, wxALL | wxEXPAND, 8);
    m_pHeader = new wxCheckBox(this, kIdHeader, Wx(GetText(1000138)));
    sizer->Add(m_pHeader, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    FinishDialog(this, sizer);
}

bool CExportDlg::TransferDataToWindow()
{
    m_pFile->SetValue(Wx(m_values.m_strFileName));
    m_pHeader->SetValue(m_values.m_bIncludeHeader != 0);
    // A typed name replaces the default.
    m_pFile->SetFocus();
    m_pFile->SelectAll();
    return true;
}

// Returning false keeps the dialog open. The checks run before either value is stored, so a
// refused name or a declined replacement leaves m_values unchanged.
bool CExportDlg::TransferDataFromWindow()
{
    const std::string file = TrimmedEntry(m_pFile);
    if (file.empty())
        return RefuseEntry(m_pFile, "Please enter a file name.");
    // The file dialog asked about the file it chose; a typed name is asked about here.
    if (file != m_strConfirmedFile && !platform::ui::MayReplaceExisting(file, this))
        return false;
    m_values.m_strFileName = file;
    m_values.m_bIncludeHeader = m_pHeader->GetValue() ? 1 : 0;
    return true;
}

void CExportDlg::OnSelectFile()
{
    platform::ui::FileDialogRequest request;
    request.save = true;
    request.title = GetText(1000137);
    request.defaultExtension = "txt";
    request.wildcard = "text files (*.txt)|*.txt";
    request.file = m_pFile->GetValue().utf8_string();
    const std::string path = platform::ui::ShowFileDialog(request, this);
    if (path.empty())
        return;
    // Remembered so that OK doesn't ask about replacing the same file twice. Editing the name
    // afterwards breaks the match with the field text, and the question is asked again.
    m_strConfirmedFile = path;
    m_pFile->SetValue(Wx(path));
}

// ---------------------------------------------------------------------------------------------
// The window's side

std::string CSndViewWindow::s_strArchiveFileAnswer;

bool CSndViewWindow::EditPlotSweepResults(PlotSweepResultsValues& values)
{
    CPlotSweepResultsDlg dialog(wxGetTopLevelParent(this));
    dialog.m_values = values;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values = dialog.m_values;
    return true;
}

bool CSndViewWindow::EditExport(ExportValues& values)
{
    CExportDlg dialog(wxGetTopLevelParent(this));
    dialog.m_values = values;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values = dialog.m_values;
    return true;
}

// Returns false, with path untouched, when the file dialog yields no name.
bool CSndViewWindow::AskMeasurementArchive(bool save, const std::string& folder, std::string& path)
{
    // A preset answer skips the dialog for both saving and opening. It is static, so it applies to
    // every window, and it isn't cleared here, so later calls get it as well.
    if (!s_strArchiveFileAnswer.empty())
    {
        path = s_strArchiveFileAnswer;
        return true;
    }
    platform::ui::FileDialogRequest request;
    request.save = save;
    request.title = save ? "Save" : "Open";
    if (save)
        request.defaultExtension = "mta";
    request.wildcard = "Measurement data (*.mta)|*.mta";
    request.folder = folder;
    const std::string chosen = platform::ui::ShowFileDialog(request, this);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}
