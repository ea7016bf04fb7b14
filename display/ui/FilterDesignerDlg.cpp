/*
 * Edits one designed filter's settings in a modal dialog and plots the response that the typed
 * values give. The constructor copies the settings and builds the controls and the plot;
 * TransferDataToWindow fills the controls and draws the first curve. UpdatePreview reads the
 * controls into a temporary copy, designs a filter from it and hands the curve to m_plot, so
 * refreshing or zooming leaves m_settings alone. Only TransferDataFromWindow, after its checks,
 * stores the entries in m_settings, where Edit or the opener picks them up. The plot holds a
 * pointer into m_response, so the two have to be updated together.
 */
#include "display/ui/FilterDesignerDlg.h"

#include "display/ColorPalette.h"
#include "display/PlotRange.h"
#include "display/ui/PlotDlg.h"
#include "platform/NumberFormat.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

std::function<bool(CDispProp_zoom& page)> CFilterDesignerDlg::s_fnZoomAnswer;

namespace
{

constexpr int kPreviewWidth = 460;
constexpr int kPreviewHeight = 300;

// The current-language text whose English text is `english`, its first letters capitalised.
wxString Label(const char* english, bool capitalise = true)
{
    // A negative id (text not found) and an empty translation both fall back to the English words,
    // so the control still gets a label.
    const int id = FindTextId(english, -1, -1, LANGUAGE_ENGLISH);
    std::string text = id >= 0 ? GetText(id) : std::string();
    if (text.empty())
        text = english;
    wxString result = wxString::FromUTF8(text);
    if (capitalise)
    {
        // A letter is raised at the start and after each space: "passband ripple" becomes
        // "Passband Ripple".
        bool start = true;
        for (std::size_t i = 0; i < result.length(); ++i)
        {
            if (start && wxIsalpha(result[i]))
                result[i] = wxToupper(result[i]);
            start = result[i] == ' ';
        }
    }
    return result;
}

// Accepts the field only when its whole trimmed text is one finite number; otherwise `value` keeps
// what it held. A comma is taken as the decimal point: "0,5" goes to strtod as "0.5", while
// "1,000.5" becomes "1.000.5" and is refused, because reading stops at the second point.
bool ParseNumber(const wxTextCtrl* edit, double& value)
{
    std::string text = edit->GetValue().Strip(wxString::both).utf8_string();
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // make a good number fail.
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || errno != 0 || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// ChangeValue, unlike SetValue, sends no text event, so filling a field does not look like typing.
void SetNumber(wxTextCtrl* edit, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    edit->ChangeValue(text);
}

}  // namespace

CFilterDesignerDlg::CFilterDesignerDlg(wxWindow* parent, const CDesignedFilterSettings& settings,
                                       double sampleRate)
    : wxDialog(parent, 10, Label("filter") + " " + Label("designer")),
      m_settings(settings),
      m_dSampleRate(sampleRate)
{
    m_pEnable = new wxCheckBox(this, kIdEnable, Label("enable"));
    m_pType = new wxChoice(this, kIdType);
    m_pType->Append("Butterworth");
    m_pType->Append("Chebychev");
    m_pType->Append("Elliptic");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Fills one row of the two-column grid, label then field, so the order of the calls is the
    // order on screen.
    const auto addEdit = [&](int id, const wxString& label)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
        grid->Add(edit);
        return edit;
    };
    grid->Add(new wxStaticText(this, 708, Label("type")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pType);
    m_pOrder = addEdit(kIdOrder, Label("order"));
    m_pLower = addEdit(kIdLower, Label("lower") + " " + Label("frequency") + " [Hz]");
    m_pUpper = addEdit(kIdUpper, Label("upper") + " " + Label("frequency") + " [Hz]");
    m_pRipple = addEdit(kIdRipple, Label("passband ripple") + " [dB]");
    m_pStopBand = new wxCheckBox(this, kIdStopBand, Label("stopband filter"));
    m_pCascade = new wxCheckBox(this, kIdCascade, Label("cascade"));
    m_pCopyAsOverlay = new wxCheckBox(this, kIdCopyAsOverlay, Label("copy curve as overlay"));
    // Stays disabled until OfferCopyAsOverlay; the tick counts only while the box is enabled.
    m_pCopyAsOverlay->Disable();

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pEnable, 0, wxBOTTOM, 8);
    left->Add(grid, 0, wxBOTTOM, 8);
    left->Add(m_pStopBand, 0, wxBOTTOM, 4);
    left->Add(m_pCascade, 0, wxBOTTOM, 4);
    left->Add(m_pCopyAsOverlay, 0, wxBOTTOM, 8);
    auto* refresh = new wxButton(this, kIdRefresh, Label("refresh"));
    auto* zoom = new wxButton(this, kIdZoom, Label("zoom"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(refresh, 0, wxRIGHT, 6);
    buttons->Add(zoom);
    left->Add(buttons);

    auto* previewBox = new wxBoxSizer(wxVERTICAL);
    previewBox->Add(new wxStaticText(this, wxID_ANY, Label("preview")), 0, wxBOTTOM, 4);
    m_pPreview = new wxPanel(this, kIdPreview, wxDefaultPosition, wxSize(kPreviewWidth, kPreviewHeight));
    // wxAutoBufferedPaintDC in OnPaintPreview needs this background style.
    m_pPreview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    previewBox->Add(m_pPreview, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxALL, 10);
    row->Add(previewBox, 1, wxEXPAND | wxALL, 10);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 1, wxEXPAND);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    // Relabelled before SetSizerAndFit, so that the fit allows for the width of the translated
    // text.
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->SetLabel(Label("Cancel", false));
    SetSizerAndFit(sizer);
    CentreOnParent();

    // The preview: 10 Hz to 21 kHz logarithmic, -70 to +5 dB; the curve red and wide on grey.
    m_plot.m_nChannels = 1;
    m_plot.m_dataRange.m_nPoints = kPreviewPoints;
    m_plot.m_dataRange.m_bDecibel = 1;
    // The responses are linear magnitudes, hence 20 * log10: a response of 0.5 is drawn at about
    // -6 dB.
    m_plot.m_dataRange.m_dLogFactor = 20.0;
    m_plot.m_viewRange.m_bXLog = 1;
    m_plot.m_viewRange.m_dXMin = 10.0;
    m_plot.m_viewRange.m_dXMax = 21000.0;
    m_plot.m_viewRange.m_dYMin = -70.0;
    m_plot.m_viewRange.m_dYMax = 5.0;
    m_plot.m_strXTitle = wxString::Format("%s [Hz]", Label("Frequency", false)).utf8_string();
    m_plot.m_strYTitle = "[dB]";
    // The last x label ("20k") stands centred near the plot's right edge: room for its right half.
    m_plot.m_nRightMargin = m_plot.RightLabelRoom();
    m_plot.m_colorScheme.SetColor(64, RgbColor(255, 0, 0));
    m_plot.m_colorScheme.SetColor(CColorScheme::RolePlotBackground, RgbColor(180, 180, 180));
    m_plot.m_arrStyles[0].m_nWidth = 2;
    m_plot.m_arrStyles[0].m_nColorIndex = FindNearestPaletteColor(RgbColor(255, 0, 0));
    m_plot.RecreatePens();

    refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { UpdatePreview(); });
    zoom->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnZoom(); });
    m_pPreview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintPreview(); });
}

// The caller's settings are written only after OK. Neither OfferCopyAsOverlay nor
// RefuseUnusableDesign is called here; an opener that wants them has to create the dialog itself
// and call them before ShowModal.
bool CFilterDesignerDlg::Edit(wxWindow* parent, CDesignedFilterSettings& settings, double sampleRate)
{
    CFilterDesignerDlg dialog(parent, settings, sampleRate);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    settings = dialog.GetSettings();
    return true;
}

bool CFilterDesignerDlg::TransferDataToWindow()
{
    m_pEnable->SetValue(m_settings.m_bEnabled != 0);
    // Kinds count from 1, list entries from 0. A kind outside 1 to 3 shows the nearest entry, so 0
    // selects Butterworth.
    m_pType->SetSelection(std::clamp(static_cast<int>(m_settings.m_nDesignKind), 1, 3) - 1);
    m_pOrder->ChangeValue(wxString::Format("%i", static_cast<int>(m_settings.m_nOrder)));
    SetNumber(m_pLower, m_settings.m_dLowCorner);
    SetNumber(m_pUpper, m_settings.m_dHighCorner);
    SetNumber(m_pRipple, m_settings.m_dRippleDb);
    m_pStopBand->SetValue(m_settings.m_bBandStop != 0);
    m_pCascade->SetValue(m_settings.m_bTwice != 0);
    // Has to come last: the preview is designed from the controls filled above.
    UpdatePreview();
    return true;
}

// Reads order, lower, upper and ripple in that order and stops at the first that is no number.
// Fields read before it are already stored by then, except the order, which is stored with the
// check boxes and the kind only when all four parse. With an unreadable upper frequency, for
// example, `settings` has the new lower one and otherwise its former values.
bool CFilterDesignerDlg::ReadControls(CDesignedFilterSettings& settings) const
{
    double order = 0.0;
    if (!ParseNumber(m_pOrder, order) || !ParseNumber(m_pLower, settings.m_dLowCorner) ||
        !ParseNumber(m_pUpper, settings.m_dHighCorner) || !ParseNumber(m_pRipple, settings.m_dRippleDb))
        return false;
    // Converting a double beyond the integer's range is undefined, so it is limited first; the
    // preview may get here with any typed number.
    settings.m_nOrder = static_cast<std::int32_t>(std::clamp(order, -1e9, 1e9));
    settings.m_bEnabled = m_pEnable->GetValue() ? 1 : 0;
    // Without a selection the list returns -1, which counts as the first entry, kind 1.
    settings.m_nDesignKind = std::max(0, m_pType->GetSelection()) + 1;
    settings.m_bBandStop = m_pStopBand->GetValue() ? 1 : 0;
    settings.m_bTwice = m_pCascade->GetValue() ? 1 : 0;
    return true;
}

// Works on a copy, so a refusal at any point leaves m_settings as it was; returning false keeps
// the dialog open.
bool CFilterDesignerDlg::TransferDataFromWindow()
{
    CDesignedFilterSettings settings = m_settings;
    // Returns false so that a refusal can report, set the focus and leave in one statement.
    const auto message = [this](const std::string& text, wxTextCtrl* edit)
    {
        // Both programs show the designer (Pulvera for its free filter): the box bears the running one's
        // name.
        platform::ui::ShowMessageBox(text, platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION, this);
        edit->SetFocus();
        return false;
    };
    // Each field is named in its own refusal, with the focus on it.
    struct Field
    {
        wxTextCtrl* edit;
        wxString label;
        double minimum;
        double maximum;
        bool whole;  // takes whole numbers only
    };
    // The frequencies and the ripple are named as their labels beside the fields show them.
    const Field fields[] = {
        {m_pOrder, Label("order", false), 1, 8, true},
        {m_pLower, Label("lower") + " " + Label("frequency"), 0, 1e9, false},
        {m_pUpper, Label("upper") + " " + Label("frequency"), 0, 1e9, false},
        {m_pRipple, Label("passband ripple"), 0, 100, false},
    };
    for (const Field& field : fields)
    {
        double value = 0.0;
        // ParseNumber stands first because `value` means nothing when it fails. The limits
        // themselves are allowed: an order of 1 or 8 passes, 9 is out of range and 2.5 is not
        // whole.
        if (!ParseNumber(field.edit, value) || value < field.minimum || value > field.maximum ||
            (field.whole && value != std::trunc(value)))
            return message(platform::RangeMessage(field.label.utf8_string(), field.minimum, field.maximum),
                           field.edit);
    }
    // The result can be ignored: the loop has just parsed the same four fields.
    ReadControls(settings);
    // A disabled filter may be stored with an unusable design. The test uses the preview's rate,
    // so it judges the same design that the preview shows.
    if (m_bRefuseUnusable && settings.m_bEnabled != 0 && !IsDesignStableAt(settings, PreviewRate()))
        return message(UnusableDesignMessage(PreviewRate()), m_pLower);
    m_settings = settings;
    m_bCopyAsOverlay = m_pCopyAsOverlay->IsEnabled() && m_pCopyAsOverlay->GetValue();
    return true;
}

double CFilterDesignerDlg::PreviewRate() const
{
    return m_dSampleRate > 0 ? m_dSampleRate : 48000.0;
}

void CFilterDesignerDlg::OfferCopyAsOverlay()
{
    m_pCopyAsOverlay->Enable();
}

// Entry i is i times the bin width, matching m_response index for index; empty until the first
// UpdatePreview.
std::vector<float> CFilterDesignerDlg::GetPreviewFrequencies() const
{
    std::vector<float> frequencies(m_response.size());
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = static_cast<float>(static_cast<double>(i) * m_plot.m_dBinWidth);
    return frequencies;
}

void CFilterDesignerDlg::UpdatePreview()
{
    // Starting from the stored settings gives a value to whatever ReadControls cannot read.
    CDesignedFilterSettings settings = m_settings;
    ReadControls(settings);
    CDesignedFilter filter;
    filter.SetSettings(settings);
    filter.m_dSampleRate = PreviewRate();
    filter.Design();
    // The points run from 0 Hz up to just below the right end of the view: with 21000 Hz the step
    // is 21000 / 2048, about 10.25 Hz, and the last point lies near 20990 Hz.
    const double step = m_plot.m_viewRange.m_dXMax / kPreviewPoints;
    m_response.assign(kPreviewPoints, 0.0f);
    for (int i = 0; i < kPreviewPoints; ++i)
    {
        // The logarithm needs a positive value. The comparison is also false for a NaN, which
        // therefore gets the same floor.
        const double response = filter.GetResponse(i * step);
        // Nothing passes: -300 dB.
        m_response[static_cast<std::size_t>(i)] = response > 0.0 ? static_cast<float>(response) : 1e-15f;
    }
    // Set after assign, which may move the buffer.
    m_plot.m_pData = m_response.data();
    m_plot.m_dBinWidth = step;
    m_plot.ApplySettings();
    m_plot.ForceRedraw();
    m_pPreview->Refresh();
}

void CFilterDesignerDlg::OnPaintPreview()
{
    wxAutoBufferedPaintDC dc(m_pPreview);
    gfx::WxCanvas canvas(dc);
    const wxSize size = m_pPreview->GetClientSize();
    m_plot.Draw(canvas, 0, 0, size.x, size.y);
}

// The range's upper x limit sets the spacing of the points, so an accepted zoom needs the response
// computed anew, not just redrawn. At a limit of 10000 Hz the step becomes about 4.88 Hz.
void CFilterDesignerDlg::OnZoom()
{
    if (EditPlotRange(this, m_plot.m_viewRange, s_fnZoomAnswer))
        UpdatePreview();
}
