/*
 * Shows an owner-filled plot across the whole client area of a dialog, with a zoom button lying on
 * top of it. OnPaint draws the plot at the current client size, so each resize moves the button
 * and repaints everything. Zooming goes through EditPlotRange, which works on any CPlotRange and
 * changes it only once the entered values pass CheckZoomRanges.
 */
#include "display/ui/PlotDlg.h"

#include "display/PlotRange.h"
#include "display/ui/DispPropSheet.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/MessageBoxService.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kButtonMargin = 8;
}  // namespace

std::function<bool(CDispProp_zoom& page)> CPlotDlg::s_fnZoomAnswer;

CPlotDlg::CPlotDlg(wxWindow* parent)
    : wxDialog(parent, kTemplateId, "Dialog", wxDefaultPosition, wxSize(640, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The last x label stands centred on the plot's right edge: room for its right half.
    m_plot.m_nRightMargin = m_plot.RightLabelRoom();
    // "Preview" and "Refresh" exist but stay hidden.
    (new wxButton(this, kIdPreview, "Preview"))->Hide();
    auto* refresh = new wxButton(this, kIdRefresh, "Refresh");
    refresh->Hide();
    refresh->Bind(wxEVT_BUTTON, &CPlotDlg::OnRefresh, this);
    m_pZoom = new wxButton(this, kIdZoom, "Zoom");
    m_pZoom->Bind(wxEVT_BUTTON, &CPlotDlg::OnZoomButton, this);
    Bind(wxEVT_PAINT, &CPlotDlg::OnPaint, this);
    // OnSize uses m_pZoom, so it is bound only after the button exists.
    Bind(wxEVT_SIZE, &CPlotDlg::OnSize, this);
    // Escape closes the window as its close box does: it has no Cancel button that would take it.
    Bind(wxEVT_CHAR_HOOK,
         [this](wxKeyEvent& event)
         {
             if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE)
             {
                 // The hook sees keys before the focused control does; without Skip they would not
                 // reach it.
                 event.Skip();
                 return;
             }
             Close();
         });
    PlaceZoomButton();
}

// Keeps the button in the lower right corner: a client width of 640 and a button width of 80 give
// x = 640 - 80 - 8 = 552. In a window too small for it the position stops at 0.
void CPlotDlg::PlaceZoomButton()
{
    const wxSize client = GetClientSize();
    const wxSize button = m_pZoom->GetSize();
    m_pZoom->Move(std::max(0, client.x - button.x - kButtonMargin),
                  std::max(0, client.y - button.y - kButtonMargin));
}

void CPlotDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    PlaceZoomButton();
    Refresh();
    // The button lies over the plot, so it is repainted as well.
    m_pZoom->Refresh();
}

void CPlotDlg::OnRefresh(wxCommandEvent&)
{
    Refresh();
}

void CPlotDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    gfx::WxCanvas canvas(dc);
    const wxSize client = GetClientSize();
    m_plot.Draw(canvas, 0, 0, client.x, client.y);
}

void CPlotDlg::OnZoomButton(wxCommandEvent&)
{
    OnZoom();
}

// The page belongs to the sheet and is used only while the sheet lives. It keeps refused values,
// so the next round shows them again for correction; `answer` is likewise asked again after each
// refusal. `range` is written only after the loop, so cancelling leaves it untouched even after
// failed attempts.
bool EditPlotRange(wxWindow* parent, CPlotRange& range,
                   const std::function<bool(CDispProp_zoom& page)>& answer)
{
    CDispProp_sheet sheet(DisplayPropertiesCaption(), parent);
    CDispProp_zoom* page = AddPlotDialogPages(sheet);
    page->m_bXLog = range.m_bXLog != 0;
    // The page's logarithmic y axis stands for the range's decibel flag, here and on the way back.
    page->m_bYLog = range.m_bDecibel != 0;
    page->m_dYMax = range.m_dYMax;
    page->m_dYMin = range.m_dYMin;
    page->m_dXMin = range.m_dXMin;
    page->m_dXMax = range.m_dXMax;
    for (;;)
    {
        const bool ok = answer ? answer(*page) : sheet.ShowModal() == wxID_OK;
        if (!ok)
            return false;
        const std::vector<std::string> messages =
            CheckZoomRanges(page->m_bXLog, page->m_dYMin, page->m_dYMax, page->m_dXMin, page->m_dXMax);
        for (const std::string& message : messages)
            platform::ui::ShowMessageBox(message, "Tessarin", wxOK | wxICON_EXCLAMATION, parent);
        if (messages.empty())
            break;
    }
    range.m_bXLog = page->m_bXLog ? 1 : 0;
    range.m_bDecibel = page->m_bYLog ? 1 : 0;
    range.m_dYMax = page->m_dYMax;
    range.m_dYMin = page->m_dYMin;
    range.m_dXMin = page->m_dXMin;
    range.m_dXMax = page->m_dXMax;
    return true;
}

void CPlotDlg::OnZoom()
{
    if (EditPlotRange(this, m_plot.m_viewRange, s_fnZoomAnswer))
    {
        // The plot takes over the changed range before the redraw is requested.
        m_plot.ApplySettings();
        m_plot.ForceRedraw();
    }
    Refresh();
}
