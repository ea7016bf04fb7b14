#include "view/ui/SndViewPrintout.h"

#include <cmath>
#include <string>
#include <utility>

#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/modalhook.h>
#if defined(__WXGTK__) && wxUSE_GTKPRINT
#include <wx/gtk/print.h>
#endif

#include "display/settings/ViewSettings.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/ToolkitFunction.h"
#include "view/SndView.h"
#include "view/ui/PageCanvas.h"

namespace
{

// The plot's own text and title fonts, so that the page's additions match its lettering.
const gfx::Font kTextFont{"Arial", 12, false};
const gfx::Font kTitleFont{"Arial", 16, true};

constexpr double kPlotWidthShare = 0.82;
constexpr double kPlotHeightShare = 0.59;
// The title starts this share of the page width in from the plot's corner.
constexpr double kTitleInset = 0.02;

}  // namespace

SndViewPagePlacement PlacePlotOnPage(int pageWidth, int pageHeight)
{
    const double base = pageWidth / std::sqrt(1.1);
    SndViewPagePlacement place;
    place.width = static_cast<int>(kPlotWidthShare * base);
    place.height = static_cast<int>(kPlotHeightShare * base);
    place.originX = (pageWidth - place.width) / 2;
    place.originY = (pageHeight - place.height) / 2;
    return place;
}

CSndViewPrintout::CSndViewPrintout(CSndView& view, const wxString& title) : wxPrintout(title), m_view(view) {}

wxRect CSndViewPrintout::PaperOnSurface(const wxDC& dc) const
{
    // The paper's rectangle is given in the printer's pixels relative to the printable area's
    // corner. A printer's surface has the page's size in those pixels; the preview draws into a
    // bitmap of the page at its zoom, a fraction of that size, so the rectangle shrinks with it.
    const wxRect paper = GetPaperRectPixels();
    int pageWidth = 0;
    int pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    if (pageWidth <= 0 || pageHeight <= 0)
        return paper;
    const wxSize surface = dc.GetSize();
    const double scaleX = static_cast<double>(surface.x) / pageWidth;
    const double scaleY = static_cast<double>(surface.y) / pageHeight;
    return {static_cast<int>(std::lround(paper.x * scaleX)), static_cast<int>(std::lround(paper.y * scaleY)),
            static_cast<int>(std::lround(paper.width * scaleX)),
            static_cast<int>(std::lround(paper.height * scaleY))};
}

void CSndViewPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = 1;
    *pageFrom = 1;
    *pageTo = 1;
}

void CSndViewPrintout::OnBeginPrinting()
{
    m_view.OnBeginPrinting();
}

void CSndViewPrintout::OnEndPrinting()
{
    m_view.OnEndPrinting();
}

bool CSndViewPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (page != 1 || dc == nullptr || !dc->IsOk())
        return false;
    CPlot& plot = m_view.GetPlot();
    m_view.m_bRendering = 1;
    // The frame and axes are laid out anew for the page's rectangle.
    plot.ForceRedraw();

    const wxRect paper = PaperOnSurface(*dc);
    const SndViewPagePlacement place = PlacePlotOnPage(paper.width, paper.height);
    constexpr int kWidth = SndViewPagePlacement::kLogicalWidth;
    constexpr int kHeight = SndViewPagePlacement::kLogicalHeight;
    dc->SetMapMode(wxMM_TEXT);
    dc->SetUserScale(static_cast<double>(place.width) / kWidth, static_cast<double>(place.height) / kHeight);
    dc->SetDeviceOrigin(paper.x + place.originX, paper.y + place.originY);

    PageCanvas canvas(*dc);
    // The toolkit's printer context loses a text's position when it fills the text's box first
    // (every text lands in the paper's corner), so texts are drawn without their box; on the page
    // they stand on the frame's own colour anyway.
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    m_view.PassLevelData();
    const gfx::Color frame = plot.m_colorScheme.GetColor(CColorScheme::RoleFrameBackground);
    canvas.FillRect({0, 0, kWidth, kHeight}, frame);
    plot.DrawFrame(canvas, 0, 0, kWidth, kHeight);
    plot.DrawCurves(canvas, 0, 0, kWidth, kHeight);

    canvas.SetFont(kTextFont);
    canvas.SetTextColor(plot.m_colorScheme.GetColor(CColorScheme::RoleText));
    canvas.SetTextBackground(frame);
    const int addressWidth = canvas.TextWidth(CSndView::kMakerAddress);
    const int addressHeight = canvas.TextHeight(CSndView::kMakerAddress);
    const int addressLeft = (kWidth - addressWidth) / 2;
    canvas.FillRect({addressLeft, -addressHeight, addressLeft + addressWidth, 0}, frame);
    canvas.DrawText(CSndView::kMakerAddress, {0, -addressHeight, kWidth, 0}, gfx::Align::Centre);

    const CViewSettings* settings = m_view.GetSettings();
    if (settings != nullptr && settings->m_bPrintAnnotation && !settings->m_strPrintAnnotation.empty())
    {
        // The annotation stands below the plot, one printed line per line of its text.
        wxString text = wxString::FromUTF8(settings->m_strPrintAnnotation);
        text.Replace("\r\n", "\n");
        int top = kHeight + addressHeight / 2;
        for (const wxString& line : wxSplit(text, '\n', '\0'))
        {
            const int lineHeight = addressHeight;
            canvas.DrawText(line.utf8_string(), {0, top, kWidth, top + lineHeight}, gfx::Align::Left);
            top += lineHeight;
        }
    }

    const int inset = static_cast<int>(kTitleInset * paper.width);
    dc->SetDeviceOrigin(paper.x + place.originX + inset, paper.y + place.originY + inset);
    if (settings != nullptr && !settings->m_strWindowTitle.empty())
    {
        canvas.SetFont(kTitleFont);
        const int titleHeight = canvas.TextHeight(settings->m_strWindowTitle);
        canvas.DrawText(settings->m_strWindowTitle, {0, 0, kWidth, titleHeight}, gfx::Align::Left);
    }
    plot.ForceRedraw();
    return true;
}

#if defined(__WXGTK__) && wxUSE_GTKPRINT
namespace
{

// The few functions of the toolkit's print operation that its wrapper does not offer, taken from
// the toolkit library that is loaded already (no build needs the toolkit's development headers).
struct GtkExportFunctions
{
    using SetSettings = void (*)(GtkPrintOperation*, GtkPrintSettings*);
    using SetExportFile = void (*)(GtkPrintOperation*, const char*);
    using Run = int (*)(GtkPrintOperation*, int, void*, void*);

    SetSettings setSettings =
        platform::ui::ToolkitFunction<SetSettings>("gtk_print_operation_set_print_settings");
    SetExportFile setExportFile =
        platform::ui::ToolkitFunction<SetExportFile>("gtk_print_operation_set_export_filename");
    Run run = platform::ui::ToolkitFunction<Run>("gtk_print_operation_run");

    bool Available() const { return setSettings && setExportFile && run; }
};

const GtkExportFunctions& ExportFunctions()
{
    static const GtkExportFunctions functions;
    return functions;
}

// Values of the toolkit's print-operation enumerations.
constexpr int kActionExport = 3;
constexpr int kResultApply = 1;

}  // namespace

class PdfFileExport::Hook : public wxModalDialogHook
{
public:
    explicit Hook(std::string path) : m_path(std::move(path)) { Register(); }
    ~Hook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* printDialog = dynamic_cast<wxGtkPrintDialog*>(dialog);
        if (printDialog == nullptr)
            return wxID_NONE;
        // The printer has put its print operation into the native data it shares with the dialog.
        wxPrintData data = printDialog->GetPrintDialogData().GetPrintData();
        auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
        const GtkExportFunctions& gtk = ExportFunctions();
        if (native == nullptr || native->GetPrintJob() == nullptr || !gtk.Available())
            return wxID_NO;
        data.ConvertToNative();
        GtkPrintOperation* operation = native->GetPrintJob();
        // Paper size and orientation come from the settings.
        gtk.setSettings(operation, native->GetPrintConfig());
        gtk.setExportFile(operation, m_path.c_str());
        return gtk.run(operation, kActionExport, nullptr, nullptr) == kResultApply ? wxID_OK : wxID_NO;
    }
    void Exit(wxDialog*) override {}

private:
    std::string m_path;
};

PdfFileExport::PdfFileExport(const wxPrintData& data)
{
    if (data.GetPrintMode() == wxPRINT_MODE_FILE && !data.GetFilename().empty())
        m_pHook = std::make_unique<Hook>(data.GetFilename().utf8_string());
}

bool SetPrintToPdfFile(wxPrintData& data, const std::filesystem::path& pdf)
{
    if (pdf.empty() || dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData()) == nullptr ||
        !ExportFunctions().Available())
        return false;
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(wxString::FromUTF8(std::filesystem::absolute(pdf).string()));
    return true;
}

namespace
{

// The main-loop, print-preview and drawing functions of the toolkit that the preview button's
// handling needs, taken from the libraries loaded already.
struct GtkPreviewFunctions
{
    using IdleAdd = unsigned (*)(int (*function)(void*), void* data);
    using EndPreview = void (*)(void* preview);
    using GetCairo = void* (*)(void* context);
    using SetCairo = void (*)(void* context, void* cairo, double dpiX, double dpiY);
    using SurfaceCreate = void* (*)(int format, int width, int height);
    using CairoCreate = void* (*)(void* surface);
    using Destroy = void (*)(void* object);

    IdleAdd idleAdd = platform::ui::ToolkitFunction<IdleAdd>("g_idle_add");
    EndPreview endPreview =
        platform::ui::ToolkitFunction<EndPreview>("gtk_print_operation_preview_end_preview");
    GetCairo getCairo = platform::ui::ToolkitFunction<GetCairo>("gtk_print_context_get_cairo_context");
    SetCairo setCairo = platform::ui::ToolkitFunction<SetCairo>("gtk_print_context_set_cairo_context");
    SurfaceCreate surfaceCreate = platform::ui::ToolkitFunction<SurfaceCreate>("cairo_image_surface_create");
    CairoCreate cairoCreate = platform::ui::ToolkitFunction<CairoCreate>("cairo_create");
    Destroy cairoDestroy = platform::ui::ToolkitFunction<Destroy>("cairo_destroy");
    Destroy surfaceDestroy = platform::ui::ToolkitFunction<Destroy>("cairo_surface_destroy");

    bool Available() const
    {
        return idleAdd && endPreview && getCairo && setCairo && surfaceCreate && cairoCreate &&
               cairoDestroy && surfaceDestroy;
    }
};

const GtkPreviewFunctions& PreviewFunctions()
{
    static const GtkPreviewFunctions functions;
    return functions;
}

}  // namespace

class PrintDialogPreview::Hook : public wxModalDialogHook
{
public:
    Hook() { Register(); }
    ~Hook() override { Unregister(); }

    bool m_bAsked = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* printDialog = dynamic_cast<wxGtkPrintDialog*>(dialog);
        const GtkPreviewFunctions& gtk = PreviewFunctions();
        if (printDialog == nullptr || !gtk.Available())
            return wxID_NONE;
        wxPrintData data = printDialog->GetPrintDialogData().GetPrintData();
        auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
        if (native == nullptr || native->GetPrintJob() == nullptr)
            return wxID_NONE;
        GtkPrintOperation* operation = native->GetPrintJob();
        using platform::ui::SignalHandler;
        platform::ui::ConnectSignal(operation, "preview", reinterpret_cast<SignalHandler>(&Hook::OnPreview),
                                    this);
        platform::ui::ConnectSignal(operation, "ready", reinterpret_cast<SignalHandler>(&Hook::OnReady),
                                    this);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    // The button was pressed: the preview is taken over here, so the toolkit starts no viewer. It
    // lays the pages out on the print context's drawing surface first, which must be there.
    static int OnPreview(void* /*operation*/, void* /*preview*/, void* context, void* /*parent*/, void* self)
    {
        const GtkPreviewFunctions& gtk = PreviewFunctions();
        if (gtk.getCairo(context) == nullptr)
        {
            constexpr int kFormatRgb24 = 1;
            void* surface = gtk.surfaceCreate(kFormatRgb24, 1, 1);
            void* cairo = gtk.cairoCreate(surface);
            gtk.setCairo(context, cairo, 72.0, 72.0);
            gtk.cairoDestroy(cairo);
            gtk.surfaceDestroy(surface);
        }
        static_cast<Hook*>(self)->m_bAsked = true;
        return 1;
    }
    // The pages are laid out: the preview ends at once (once the toolkit has left its signal),
    // which ends the print run without printing.
    static void OnReady(void* preview, void* /*context*/, void* /*self*/)
    {
        PreviewFunctions().idleAdd(&Hook::EndPreview, preview);
    }
    static int EndPreview(void* preview)
    {
        PreviewFunctions().endPreview(preview);
        return 0;
    }
};

PrintDialogPreview::PrintDialogPreview() : m_pHook(std::make_unique<Hook>()) {}

bool PrintDialogPreview::Asked() const
{
    return m_pHook->m_bAsked;
}
#else
class PdfFileExport::Hook
{
};

class PrintDialogPreview::Hook
{
};

PrintDialogPreview::PrintDialogPreview() {}

bool PrintDialogPreview::Asked() const
{
    return false;
}

PdfFileExport::PdfFileExport(const wxPrintData&) {}

bool SetPrintToPdfFile(wxPrintData&, const std::filesystem::path&)
{
    return false;
}
#endif

PdfFileExport::~PdfFileExport() = default;

bool CSndViewPrintPreview::Print(bool interactive)
{
    const PrintDialogPreview previewButton;
    return wxPrintPreview::Print(interactive) && !previewButton.Asked();
}
PrintDialogPreview::~PrintDialogPreview() = default;
