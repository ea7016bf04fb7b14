/*
 * Lets the user edit one row of signal-to-noise texts, which exist twice: m_columns holds what the
 * grid shows and edits, m_texts what is exchanged with the caller and with files. The constructor
 * and a successful load copy texts to cells; OK, load and save copy cells to texts. OK and save
 * first run CheckCells, so an unreadable cell stops them before m_texts changes.
 */
#include "applications/ui/StipaNoiseDlg.h"

#include <wx/button.h>

#include <algorithm>

#include "common/controls/FilePrompts.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextTitle = 1000365;
constexpr int kTextCancel = 1000112;
constexpr int kTextLoad = 1000150;
constexpr int kTextSave = 1000151;

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

}  // namespace

CStipaNoiseDlg::CStipaNoiseDlg(wxWindow* parent, const StiSnrTexts& texts)
    : wxDialog(parent, wxID_ANY, Wx(GetText(kTextTitle)), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX),
      m_texts(texts)
{
    new wxButton(this, kIdLoad, Wx(GetText(kTextLoad)), wxPoint(5, 8), wxSize(80, 26));
    new wxButton(this, kIdSave, Wx(GetText(kTextSave)), wxPoint(90, 8), wxSize(80, 26));

    m_titles.push_back("  ");
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        m_titles.push_back(StiSnrBandTitle(band));
    m_columns[0] = {"SNR [dB]"};
    // Every band column needs its one row before CopyTextsToCells and GetCellText index element 0.
    for (int band = 1; band <= CStiBandValues::kFileBands; ++band)
        m_columns[band].assign(1, std::string());
    m_pGrid = new CBandTableGrid(true);
    m_pGrid->Create(this, wxID_ANY, wxRect(5, 40, 405, 90), m_titles, m_columns.data(), 1, 55, 50);

    // OK and Cancel below the table, at its right.
    const wxRect table = m_pGrid->GetRect();
    const int width = std::max(415, table.GetRight() + 6);
    const int top = table.GetBottom() + 10;
    new wxButton(this, wxID_OK, "OK", wxPoint(width - 170, top), wxSize(80, 28));
    new wxButton(this, wxID_CANCEL, Wx(GetText(kTextCancel)), wxPoint(width - 85, top), wxSize(80, 28));
    SetClientSize(width, top + 35);
    SetAffirmativeId(wxID_OK);
    Bind(wxEVT_BUTTON, &CStipaNoiseDlg::OnLoad, this, kIdLoad);
    Bind(wxEVT_BUTTON, &CStipaNoiseDlg::OnSave, this, kIdSave);
    // Comes after the grid is created, because the copy ends by refreshing it.
    CopyTextsToCells();
    CentreOnParent();
}

std::string CStipaNoiseDlg::GetCellText(int band) const
{
    // A band outside the table gives an empty text; band 3 is read from column 4, as column 0 is
    // the row title.
    if (band < 0 || band >= CStiBandValues::kFileBands)
        return {};
    return m_columns[band + 1][0];
}

void CStipaNoiseDlg::CopyCellsToTexts()
{
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        m_texts[band] = m_columns[band + 1][0];
}

void CStipaNoiseDlg::CopyTextsToCells()
{
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        m_columns[band + 1][0] = m_texts[band];
    // The strings were changed behind the grid's back, so it has to be told to redraw them.
    m_pGrid->ForceRefresh();
}

bool CStipaNoiseDlg::CheckCells()
{
    // A cell still being edited counts with what was typed into it.
    if (m_pGrid->IsCellEditControlEnabled())
        m_pGrid->DisableCellEditControl();
    // Stops at the first unreadable cell, so the user gets one message at a time. The parsed value
    // is dropped; only whether the text can be read counts here.
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
    {
        double value = 0.0;
        if (!ParseStiSnr(m_columns[band + 1][0], 0.0, value))
        {
            platform::ui::ShowMessageBox(StiSnrRefusal(band, m_columns[band + 1][0]), "Tessarin",
                                         wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    return true;
}

bool CStipaNoiseDlg::TransferDataFromWindow()
{
    // wxDialog calls this for OK and stays open on false; m_texts then still holds its former
    // contents.
    if (!CheckCells())
        return false;
    CopyCellsToTexts();
    return true;
}

void CStipaNoiseDlg::OnLoad(wxCommandEvent&)
{
    const std::string path = AskOpenFileName(kStiSnrFileDescription, kStiSnrFileExtension);
    if (path.empty())
        return;
    // The texts start from what the table shows, so any band the loading leaves alone keeps its
    // cell's text.
    CopyCellsToTexts();
    std::string refusal;
    if (!LoadStiSnrTexts(path, m_texts, &refusal))
    {
        platform::ui::ShowMessageBox(refusal, "Tessarin", wxOK | wxICON_EXCLAMATION, this);
        // The cells are not refilled after a refusal, so the table keeps what the user had in it.
        return;
    }
    CopyTextsToCells();
}

void CStipaNoiseDlg::OnSave(wxCommandEvent&)
{
    // A cell that is no number would read back as 0 dB: it is named before anything is written.
    if (!CheckCells())
        return;
    // The set goes into its own section of the file, beside the sets saved there before.
    const std::string path = AskAppendFileName(kStiSnrFileDescription, kStiSnrFileExtension);
    if (path.empty())
        return;
    // This changes m_texts even if the dialog is cancelled later, so a caller may use them only
    // after wxID_OK, as EditStiSignalToNoise does.
    CopyCellsToTexts();
    if (!SaveStiSnrTexts(path, m_texts))
        platform::ui::ShowMessageBox("The file " + path + " could not be written.", "Tessarin",
                                     wxOK | wxICON_EXCLAMATION, this);
}
