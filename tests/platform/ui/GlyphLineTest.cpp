// A line placed glyph by glyph draws as the text engine's own layout of it draws, pixel for pixel and
// of the same size, in several fonts; what the engine sets otherwise than side by side (a kerned
// pair) or in another font is left to it.
#include "platform/ui/GlyphLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/ToolkitFunction.h"
#include "tests/support/WxEnvironment.h"

namespace
{

using platform::ui::ToolkitFunction;

// The text engine's and cairo's calls the test draws with, from the running toolkit.
struct DrawCalls
{
    using NewImage = void* (*)(int format, int width, int height);
    using OnSurface = void (*)(void* surface);
    using ImageData = unsigned char* (*)(void* surface);
    using ImageStride = int (*)(void* surface);
    using NewCairo = void* (*)(void* surface);
    using OnCairo = void (*)(void* cairo);
    using SourceRgb = void (*)(void* cairo, double red, double green, double blue);
    using MoveTo = void (*)(void* cairo, double x, double y);
    using NewContext = void* (*)(void* cairo);
    using NewLayout = void* (*)(void* context);
    using SetFont = void (*)(void* layout, const void* description);
    using SetText = void (*)(void* layout, const char* text, int length);
    using PixelSize = void (*)(void* layout, int* width, int* height);
    using ShowLayout = void (*)(void* cairo, void* layout);
    using Unref = void (*)(void* object);
    using FontFromString = void* (*)(const char* text);
    using DropFont = void (*)(void* description);

    // The compiler checks neither the name in the string nor its signature, so an alias and the
    // name it is looked up by must be changed together.
    NewImage newImage = ToolkitFunction<NewImage>("cairo_image_surface_create");
    OnSurface dropSurface = ToolkitFunction<OnSurface>("cairo_surface_destroy");
    OnSurface flush = ToolkitFunction<OnSurface>("cairo_surface_flush");
    ImageData data = ToolkitFunction<ImageData>("cairo_image_surface_get_data");
    ImageStride stride = ToolkitFunction<ImageStride>("cairo_image_surface_get_stride");
    NewCairo newCairo = ToolkitFunction<NewCairo>("cairo_create");
    OnCairo dropCairo = ToolkitFunction<OnCairo>("cairo_destroy");
    OnCairo paint = ToolkitFunction<OnCairo>("cairo_paint");
    SourceRgb sourceRgb = ToolkitFunction<SourceRgb>("cairo_set_source_rgb");
    MoveTo moveTo = ToolkitFunction<MoveTo>("cairo_move_to");
    NewContext newContext = ToolkitFunction<NewContext>("pango_cairo_create_context");
    NewLayout newLayout = ToolkitFunction<NewLayout>("pango_layout_new");
    SetFont setFont = ToolkitFunction<SetFont>("pango_layout_set_font_description");
    SetText setText = ToolkitFunction<SetText>("pango_layout_set_text");
    PixelSize pixelSize = ToolkitFunction<PixelSize>("pango_layout_get_pixel_size");
    ShowLayout showLayout = ToolkitFunction<ShowLayout>("pango_cairo_show_layout");
    Unref unref = ToolkitFunction<Unref>("g_object_unref");
    FontFromString fontFromString = ToolkitFunction<FontFromString>("pango_font_description_from_string");
    DropFont dropFont = ToolkitFunction<DropFont>("pango_font_description_free");
};

// Both drawings of a text share this size, so their byte vectors have equal length and can be
// compared directly. What reaches beyond 400 pixels is clipped in both and is not compared.
constexpr int kWidth = 400;
constexpr int kHeight = 60;
// The value of cairo's CAIRO_FORMAT_RGB24, given as a plain int because no cairo header is
// included here.
constexpr int kFormatRgb24 = 1;

// A picture in memory with a cairo context and a text context on it.
class Canvas
{
public:
    // Only a reference to the calls is kept, so they must outlive the canvas; the destructor still
    // uses them.
    explicit Canvas(const DrawCalls& calls) : m_calls(calls)
    {
        // Each object is made from the one before it: the surface, the cairo context on it, then
        // the text context.
        m_pSurface = calls.newImage(kFormatRgb24, kWidth, kHeight);
        m_pCairo = calls.newCairo(m_pSurface);
        m_pContext = calls.newContext(m_pCairo);
    }
    ~Canvas()
    {
        // Released in the reverse order of creation. The text context is a GObject and takes
        // g_object_unref, while cairo's objects have destroy calls of their own.
        m_calls.unref(m_pContext);
        m_calls.dropCairo(m_pCairo);
        m_calls.dropSurface(m_pSurface);
    }
    // Paints the whole surface white and leaves black as the source colour, which the next drawing
    // then uses. Without this before each drawing, the previous text would remain in the picture.
    void Clear()
    {
        m_calls.sourceRgb(m_pCairo, 1.0, 1.0, 1.0);
        m_calls.paint(m_pCairo);
        m_calls.sourceRgb(m_pCairo, 0.0, 0.0, 0.0);
    }
    // Copies the picture out, so that a later Clear does not change a result already taken. The
    // flush comes first because cairo may still hold drawing back from the memory. The length goes
    // by the stride, not the width: at 4 bytes a pixel a row takes at least 1600 bytes, and 60
    // rows 96000.
    std::vector<std::uint8_t> Pixels()
    {
        m_calls.flush(m_pSurface);
        const unsigned char* data = m_calls.data(m_pSurface);
        return {data, data + static_cast<std::size_t>(m_calls.stride(m_pSurface)) * kHeight};
    }
    void* Cairo() const { return m_pCairo; }
    void* Context() const { return m_pContext; }

private:
    const DrawCalls& m_calls;
    void* m_pSurface = nullptr;
    void* m_pCairo = nullptr;
    void* m_pContext = nullptr;
};

// Provides the reference drawing that the tests compare with, and skips them where no toolkit
// could be started.
class GlyphLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
    }

    // The text engine's layout of `text` drawn at (3, 2), and its size.
    std::vector<std::uint8_t> DrawnByLayout(Canvas& canvas, const void* font, const std::string& text,
                                            int& width, int& height)
    {
        // The layout is made anew for each text and released once it is shown, since its drawing
        // is by then on the surface. The length of -1 lets Pango read up to the terminating zero.
        void* layout = m_calls.newLayout(canvas.Context());
        m_calls.setFont(layout, font);
        m_calls.setText(layout, text.c_str(), -1);
        m_calls.pixelSize(layout, &width, &height);
        canvas.Clear();
        m_calls.moveTo(canvas.Cairo(), 3, 2);
        m_calls.showLayout(canvas.Cairo(), layout);
        m_calls.unref(layout);
        return canvas.Pixels();
    }

    // Filled when the fixture is constructed, thus before SetUp, and destroyed after the canvases
    // local to the test bodies.
    DrawCalls m_calls;
};

// Each text is drawn twice on the same canvas, first by the engine's layout and then by GlyphLine.
// Size and bytes must agree whenever Place accepts the text.
TEST_F(GlyphLineTest, PlacedTextsDrawAsTheirLayoutsInEveryFont)
{
    const std::vector<std::string> fonts = {"Sans 9", "Sans Bold 11", "Serif 14", "Monospace 10", "Sans 7.5"};
    // Some literals are split after a hex escape because the escape would otherwise swallow a
    // following hex digit: the 0 after \xB1 and the C after \xB0 would become part of it.
    const std::vector<std::string> texts = {"-23.45dB",
                                            "1.234 kHz",
                                            "12.5%=-18.06dB",
                                            "0.0012%=-58.40dB/1.23mV",
                                            "no value",
                                            "--",
                                            "invalid",
                                            "STI: 0.62 CIS: 0.79 rating:B",
                                            "Measurements V:1 Ch#1",
                                            "\xC2\xB5V \xC2\xB1"
                                            "0.5 \xC2\xB0"
                                            "C",  // µV ±0.5 °C
                                            "Schallpegel L\xC3\xA4ngs",
                                            "AVATAR To Te",
                                            "fi fl ffi"};
    Canvas canvas(m_calls);
    // Counts the accepted texts, because a refused one is passed over without a failure. Two
    // rounds of 13 texts in 5 fonts make 130 attempts, and at least 2 * 5 * 9 = 90 must be placed,
    // so refusing everything cannot pass.
    int placedTexts = 0;
    for (const std::string& name : fonts)
    {
        void* font = m_calls.fontFromString(name.c_str());
        platform::ui::GlyphLine line;
        // The same GlyphLine serves both rounds, so the second one tests what it kept from the
        // first.
        for (int round = 0; round < 2; ++round)  // measured, then known
            for (const std::string& text : texts)
            {
                int width = 0;
                int height = 0;
                const std::vector<std::uint8_t> expected = DrawnByLayout(canvas, font, text, width, height);
                wxSize size;
                if (!line.Place(canvas.Context(), font, wxString::FromUTF8(text), size))
                    continue;
                ++placedTexts;
                EXPECT_EQ(size, wxSize(width, height)) << name << ": " << text;
                canvas.Clear();
                // The position must be the one DrawnByLayout uses, or equal glyphs would land on
                // different pixels.
                line.Draw(canvas.Cairo(), 3, 2);
                EXPECT_TRUE(canvas.Pixels() == expected) << name << ": " << text << " drawn otherwise";
            }
        m_calls.dropFont(font);
    }
    // The readouts' figures and words are placed in every font; some pairs are the engine's.
    EXPECT_GE(placedTexts, 2 * static_cast<int>(fonts.size()) * 9);
}

// First proves that the chosen font kerns, then checks which texts Place accepts and which it
// refuses.
TEST_F(GlyphLineTest, WhatTheEngineSetsOtherwiseIsLeftToIt)
{
    Canvas canvas(m_calls);
    void* font = m_calls.fontFromString("Sans 12");
    platform::ui::GlyphLine line;
    // A kerned pair: the engine's layout of it is narrower than its two characters side by side.
    int pair = 0;
    int first = 0;
    int second = 0;
    int height = 0;
    // Only the widths matter here; the returned pixels are dropped and the height is overwritten
    // by each call.
    DrawnByLayout(canvas, font, "AV", pair, height);
    DrawnByLayout(canvas, font, "A", first, height);
    DrawnByLayout(canvas, font, "V", second, height);
    // A precondition of the "AVG 12" case: in a font without this kerning the refusal expected
    // there would have no ground, so the test ends here.
    ASSERT_LT(pair, first + second) << "the font kerns A and V";
    const struct
    {
        const char* text;
        bool placed;
    } cases[] = {
        {"-12.50", true},
        {"AVG 12", false},          // the kerned pair
        {"100 \xCE\xA9", false},    // Ω: not Latin-1
        {"\xE4\xB8\xAD 1", false},  // a character of another font
        {"a\tb", false},            // a control character
        {"1\xC2\xAD"
         "2",
         false},  // the soft hyphen, which the engine hides
        {"12.5", true},
        {"", true},
    };
    // One GlyphLine goes through all the cases, so a refusal must not spoil later texts: "12.5" is
    // still placed after five refusals.
    for (const auto& c : cases)
    {
        // Starts at an impossible size, so that the width of 0 for the empty text shows that Place
        // has set it.
        wxSize size(-1, -1);
        EXPECT_EQ(line.Place(canvas.Context(), font, wxString::FromUTF8(c.text), size), c.placed) << c.text;
        if (c.placed && c.text[0] == '\0')
        {
            EXPECT_EQ(size.x, 0);
        }
    }
    m_calls.dropFont(font);
}

}  // namespace
