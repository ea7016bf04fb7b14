#include "view/ui/ResultsDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>

#include "common/controls/Clipboard.h"
#include "common/controls/ResultsGrid.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextAxis = 1000108;
constexpr int kTextCopy = 1000109;
constexpr int kTextTranspose = 1000110;
constexpr int kTextResults = 1000111;
constexpr int kTextCancel = 1000112;

// The grid's place in a window of the first size in English; a wider or taller window widens or heightens
// the grid, the buttons keep their distance to the bottom (and "Cancel" to the right) edge.
const wxRect kGridRect(wxPoint(5, 20), wxPoint(424, 239));
const wxSize kClientSize(430, 282);
const wxPoint kCopyAt(5, 246);
const int kTransposeY = 250;
const int kCancelY = 246;

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

}  // namespace

CResultsDlg::CResultsDlg(wxWindow* parent, const ResultsTable& table, bool decimalComma)
    : wxDialog(parent, wxID_ANY, Wx(GetText(kTextResults)), wxDefaultPosition, wxSize(440, 310),
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER),
      m_table(table),
      m_bDecimalComma(decimalComma)
{
    m_table.curveCount = std::clamp(m_table.curveCount, 0, kMaxResultCurves);
    if (m_table.headers.empty())
        m_table.headers.push_back("");
    m_table.headers[0] = "x-" + GetText(kTextAxis);

    m_pGrid = new CResultsGrid;
    m_pGrid->m_nColumns = m_table.curveCount + 1;
    m_pGrid->m_nRows = std::max(0, m_table.pointCount);
    m_pGrid->m_pTitles = &m_table.headers;
    m_pGrid->m_strNoValue = m_table.noValue;
    m_pGrid->m_pfnValue = &CResultsDlg::CellValue;
    m_pGrid->m_pValueContext = &m_table;
    m_pGrid->Create(kGridRect, this, kIdGrid);
    m_pGrid->SetupColumns();

    // The row below the grid; a longer translation widens its controls, and the window with them.
    m_pCopy = new wxButton(this, kIdCopy, Wx(GetText(kTextCopy)), kCopyAt, wxSize(150, 28));
    m_pCopy->SetSize(std::max(150, m_pCopy->GetBestSize().x), 28);
    m_pTranspose = new wxCheckBox(this, kIdTranspose, Wx(GetText(kTextTranspose)),
                                  wxPoint(m_pCopy->GetRect().GetRight() + 11, kTransposeY));
    m_pCancel = new wxButton(this, wxID_CANCEL, Wx(GetText(kTextCancel)), wxDefaultPosition, wxSize(90, 28));
    const int cancelWidth = std::max(90, m_pCancel->GetBestSize().x);
    m_pCancel->SetSize(cancelWidth, 28);
    m_pCopy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); });
    const wxSize first(std::max(kClientSize.x, m_pTranspose->GetRect().GetRight() + 11 + cancelWidth + 5),
                       kClientSize.y);
    SetClientSize(first);
    LayOut(first);
    SetMinSize(GetSize());
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayOut(GetClientSize()); });
    CentreOnParent();
}

void CResultsDlg::LayOut(const wxSize& client)
{
    const wxSize grow(std::max(0, client.x - kClientSize.x), std::max(0, client.y - kClientSize.y));
    m_pGrid->SetSize(wxRect(kGridRect.GetPosition(), kGridRect.GetSize() + grow));
    m_pGrid->SetWidth(kGridRect.GetWidth() + grow.x);
    m_pCopy->Move(kCopyAt + wxSize(0, grow.y));
    m_pTranspose->Move(m_pTranspose->GetPosition().x, kTransposeY + grow.y);
    m_pCancel->Move(kClientSize.x + grow.x - 5 - m_pCancel->GetSize().x, kCancelY + grow.y);
}

CResultsDlg::~CResultsDlg() = default;

double CResultsDlg::CellValue(void* context, int column, int row)
{
    const auto* table = static_cast<const ResultsTable*>(context);
    return table->value ? table->value(column, row) : 0.0;
}

std::string CResultsDlg::CopyText() const
{
    return BuildResultsText(m_table, m_pTranspose->IsChecked(), m_bDecimalComma);
}

bool CResultsDlg::OnCopy()
{
    const std::string text = CopyText();
    return CopyBufferToClipboard(text.c_str());
}
