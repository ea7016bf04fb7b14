#include "platform/ui/GlyphLine.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

#include "platform/ui/ToolkitFunction.h"

namespace platform::ui
{
namespace
{

// The calls of Pango and cairo that measure and draw glyphs, looked up once in the running program.
struct GlyphCalls
{
    using NewLayout = void* (*)(void* context);
    using SetFont = void (*)(void* layout, const void* description);
    using SetText = void (*)(void* layout, const char* text, int length);
    using GetSize = void (*)(void* layout, int* width, int* height);
    using GetBaseline = int (*)(void* layout);
    using LoadFont = void* (*)(void* context, const void* description);
    using ScaledFontOf = void* (*)(void* font);
    using ReferenceScaled = void* (*)(void* scaledFont);
    using DropScaled = void (*)(void* scaledFont);
    using SetScaledFont = void (*)(void* cairo, const void* scaledFont);
    using ShowGlyphs = void (*)(void* cairo, const GlyphLine::Glyph* glyphs, int count);
    using OnContext = void (*)(void* cairo);
    using Translate = void (*)(void* cairo, double x, double y);
    using Unref = void (*)(void* object);
    // What tells whether the font substitutes glyphs (ligatures, contextual forms) among characters.
    using HbFontOf = void* (*)(void* font);
    using ContextLanguage = void* (*)(void* context);
    using LanguageText = const char* (*)(void* language);
    using HbLanguage = void* (*)(const char* text, int length);
    using NewBuffer = void* (*)();
    using OnBuffer = void (*)(void* buffer);
    using BufferTag = void (*)(void* buffer, std::uint32_t value);
    using BufferLanguage = void (*)(void* buffer, void* language);
    using AddUtf32 = void (*)(void* buffer, const std::uint32_t* text, int length, unsigned offset,
                              int count);
    using NewSet = void* (*)();
    using OnSet = void (*)(void* set);
    using AddToSet = void (*)(void* set, std::uint32_t value);
    using SetsEqual = int (*)(const void* one, const void* other);
    using Closure = void (*)(void* font, void* buffer, const void* features, unsigned count, void* glyphs);
    using NominalGlyph = int (*)(void* font, std::uint32_t code, std::uint32_t* glyph);
    using Advance = std::int32_t (*)(void* font, std::uint32_t glyph);
    using Shape = void (*)(void* font, void* buffer, const void* features, unsigned count);
    // HarfBuzz's glyph and its position after shaping (their layouts are part of its interface).
    struct ShapedGlyph
    {
        std::uint32_t glyph;
        std::uint32_t mask;
        std::uint32_t cluster;
        std::uint32_t reserved[2];
    };
    struct ShapedPosition
    {
        std::int32_t xAdvance;
        std::int32_t yAdvance;
        std::int32_t xOffset;
        std::int32_t yOffset;
        std::uint32_t reserved;
    };
    using ShapedGlyphs = ShapedGlyph* (*)(void* buffer, unsigned* length);
    using ShapedPositions = ShapedPosition* (*)(void* buffer, unsigned* length);

    NewLayout newLayout = ToolkitFunction<NewLayout>("pango_layout_new");
    SetFont setFont = ToolkitFunction<SetFont>("pango_layout_set_font_description");
    SetText setText = ToolkitFunction<SetText>("pango_layout_set_text");
    GetSize getSize = ToolkitFunction<GetSize>("pango_layout_get_size");
    GetBaseline getBaseline = ToolkitFunction<GetBaseline>("pango_layout_get_baseline");
    LoadFont loadFont = ToolkitFunction<LoadFont>("pango_context_load_font");
    ScaledFontOf scaledFontOf = ToolkitFunction<ScaledFontOf>("pango_cairo_font_get_scaled_font");
    ReferenceScaled referenceScaled = ToolkitFunction<ReferenceScaled>("cairo_scaled_font_reference");
    DropScaled dropScaled = ToolkitFunction<DropScaled>("cairo_scaled_font_destroy");
    SetScaledFont setScaledFont = ToolkitFunction<SetScaledFont>("cairo_set_scaled_font");
    ShowGlyphs showGlyphs = ToolkitFunction<ShowGlyphs>("cairo_show_glyphs");
    OnContext save = ToolkitFunction<OnContext>("cairo_save");
    Translate translate = ToolkitFunction<Translate>("cairo_translate");
    OnContext restore = ToolkitFunction<OnContext>("cairo_restore");
    Unref unref = ToolkitFunction<Unref>("g_object_unref");
    HbFontOf hbFontOf = ToolkitFunction<HbFontOf>("pango_font_get_hb_font");
    ContextLanguage contextLanguage = ToolkitFunction<ContextLanguage>("pango_context_get_language");
    LanguageText languageText = ToolkitFunction<LanguageText>("pango_language_to_string");
    HbLanguage hbLanguage = ToolkitFunction<HbLanguage>("hb_language_from_string");
    NewBuffer newBuffer = ToolkitFunction<NewBuffer>("hb_buffer_create");
    OnBuffer dropBuffer = ToolkitFunction<OnBuffer>("hb_buffer_destroy");
    OnBuffer clearBuffer = ToolkitFunction<OnBuffer>("hb_buffer_clear_contents");
    BufferTag setDirection = ToolkitFunction<BufferTag>("hb_buffer_set_direction");
    BufferTag setScript = ToolkitFunction<BufferTag>("hb_buffer_set_script");
    BufferLanguage setLanguage = ToolkitFunction<BufferLanguage>("hb_buffer_set_language");
    AddUtf32 addUtf32 = ToolkitFunction<AddUtf32>("hb_buffer_add_utf32");
    NewSet newSet = ToolkitFunction<NewSet>("hb_set_create");
    OnSet dropSet = ToolkitFunction<OnSet>("hb_set_destroy");
    OnSet clearSet = ToolkitFunction<OnSet>("hb_set_clear");
    AddToSet addToSet = ToolkitFunction<AddToSet>("hb_set_add");
    SetsEqual setsEqual = ToolkitFunction<SetsEqual>("hb_set_is_equal");
    Closure closure = ToolkitFunction<Closure>("hb_ot_shape_glyphs_closure");
    NominalGlyph nominalGlyph = ToolkitFunction<NominalGlyph>("hb_font_get_nominal_glyph");
    Advance advance = ToolkitFunction<Advance>("hb_font_get_glyph_h_advance");
    Shape shape = ToolkitFunction<Shape>("hb_shape");
    ShapedGlyphs shapedGlyphs = ToolkitFunction<ShapedGlyphs>("hb_buffer_get_glyph_infos");
    ShapedPositions shapedPositions = ToolkitFunction<ShapedPositions>("hb_buffer_get_glyph_positions");

    // HarfBuzz's values (stable in its interface): left to right; the Latin script and the one of
    // figures and signs, which the text engine gives a text of those alone.
    static constexpr std::uint32_t kLeftToRight = 4;
    static constexpr std::uint32_t kScriptLatin = 0x4C61746E;   // 'Latn'
    static constexpr std::uint32_t kScriptCommon = 0x5A797979;  // 'Zyyy'

    // Pango units in a pixel.
    static constexpr int kScale = 1024;

    bool Available() const
    {
        return newLayout && setFont && setText && getSize && getBaseline && loadFont && scaledFontOf &&
               referenceScaled && dropScaled && setScaledFont && showGlyphs && save && translate && restore &&
               unref && hbFontOf && contextLanguage && languageText && hbLanguage && newBuffer &&
               dropBuffer && clearBuffer && setDirection && setScript && setLanguage && addUtf32 && newSet &&
               dropSet && clearSet && addToSet && setsEqual && closure && nominalGlyph && advance && shape &&
               shapedGlyphs && shapedPositions;
    }
};

const GlyphCalls& Calls()
{
    static const GlyphCalls calls;
    return calls;
}

// The printable characters of Latin-1 other than the soft hyphen, which the text engine hides.
bool IsPlain(std::uint32_t code)
{
    return (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF && code != 0xAD);
}

// Appends the UTF-8 bytes of a character of Latin-1.
void AppendUtf8(std::string& utf8, std::uint32_t code)
{
    if (code < 0x80)
        utf8 += static_cast<char>(code);
    else
    {
        utf8 += static_cast<char>(0xC0 | (code >> 6));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int PixelsUp(int units)
{
    return (units + GlyphCalls::kScale - 1) / GlyphCalls::kScale;
}

}  // namespace

class GlyphLine::Font
{
public:
    // Takes over a reference to `font`, the text engine's font of `description` in `context`.
    Font(void* font, void* context, const void* description);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool IsFor(const void* font) const { return m_pFont == font; }
    bool IsUsable() const { return m_bUsable; }
    // Appends the glyphs of `text` on the baseline from x (Pango units) on and advances x; false where
    // a character or a pair of them is the text engine's.
    bool Append(const wxString& text, std::vector<Glyph>& glyphs, int& x);
    void* ScaledFont() const { return m_pScaledFont; }
    int Height() const { return m_nHeight; }
    int Baseline() const { return m_nBaseline; }

private:
    struct Character
    {
        enum class State : std::uint8_t
        {
            Unknown,
            Placed,  // measured: a glyph of the font with its advance
            Refused  // the text engine's (another font, several glyphs, none)
        };
        State state = State::Unknown;
        std::uint32_t glyph = 0;
        int advance = 0;  // Pango units
    };

    const Character& Learn(std::uint32_t code);
    bool SideBySide(std::uint32_t first, std::uint32_t second);
    // Fills the shaping buffer with `codes` in `script`, left to right in the context's language.
    void Fill(std::uint32_t script, const std::vector<std::uint32_t>& codes);
    // Whether the font's substitutions (ligatures, contextual forms) leave the glyphs of the placed
    // characters as they are, whatever their order.
    bool Unsubstituted();
    // The text engine's logical width and height of `utf8`, Pango units.
    void Measure(const char* utf8, int& width, int& height);

    void* m_pFont = nullptr;        // the font the text engine draws in, held
    void* m_pScaledFont = nullptr;  // its cairo face at the context's size, held
    void* m_pHbFont = nullptr;      // its shaping font (the text engine's)
    void* m_pLayout = nullptr;      // measures characters
    void* m_pLanguage = nullptr;    // the context's language, for the shaping
    void* m_pBuffer = nullptr;      // what the substitutions are looked for in
    void* m_pNominal = nullptr;     // the placed characters' own glyphs
    void* m_pClosure = nullptr;     // all glyphs the font's substitutions may make of them
    bool m_bUsable = false;
    int m_nHeight = 0;    // Pango units
    int m_nBaseline = 0;  // Pango units below the top
    std::array<Character, 256> m_characters{};
    // The characters placed so far and their glyphs.
    std::vector<std::uint32_t> m_placedCodes;
    std::vector<std::uint32_t> m_placedGlyphs;
    // Pairs looked at, and found set side by side, by first * 256 + second.
    std::bitset<65536> m_seenPairs;
    std::bitset<65536> m_sideBySide;
};

GlyphLine::Font::Font(void* font, void* context, const void* description) : m_pFont(font)
{
    const GlyphCalls& calls = Calls();
    void* scaled = calls.scaledFontOf(m_pFont);
    if (!scaled)
        return;
    m_pScaledFont = calls.referenceScaled(scaled);
    m_pHbFont = calls.hbFontOf(m_pFont);
    m_pLayout = calls.newLayout(context);
    void* language = calls.contextLanguage(context);
    m_pLanguage = calls.hbLanguage(language ? calls.languageText(language) : "", -1);
    m_pBuffer = calls.newBuffer();
    m_pNominal = calls.newSet();
    m_pClosure = calls.newSet();
    if (!m_pHbFont || !m_pLayout || !m_pBuffer || !m_pNominal || !m_pClosure)
        return;
    calls.setFont(m_pLayout, description);
    // The line's height and baseline, as a text of the font's own characters has them.
    int width = 0;
    Measure("0", width, m_nHeight);
    m_nBaseline = calls.getBaseline(m_pLayout);
    m_bUsable = m_nHeight > 0;
}

GlyphLine::Font::~Font()
{
    const GlyphCalls& calls = Calls();
    for (void* object : {m_pLayout, m_pFont})
        if (object)
            calls.unref(object);
    if (m_pScaledFont)
        calls.dropScaled(m_pScaledFont);
    if (m_pBuffer)
        calls.dropBuffer(m_pBuffer);
    for (void* set : {m_pNominal, m_pClosure})
        if (set)
            calls.dropSet(set);
}

void GlyphLine::Font::Measure(const char* utf8, int& width, int& height)
{
    const GlyphCalls& calls = Calls();
    calls.setText(m_pLayout, utf8, -1);
    calls.getSize(m_pLayout, &width, &height);
}

const GlyphLine::Font::Character& GlyphLine::Font::Learn(std::uint32_t code)
{
    Character& character = m_characters[code];
    if (character.state != Character::State::Unknown)
        return character;
    character.state = Character::State::Refused;
    // The glyph the font's map gives the character (not glyph 0, its sign of a missing one).
    const GlyphCalls& calls = Calls();
    std::uint32_t glyph = 0;
    if (!calls.nominalGlyph(m_pHbFont, code, &glyph) || glyph == 0)
        return character;
    // Its advance as the text engine sets it; a line of another height has it from another font.
    std::string utf8;
    AppendUtf8(utf8, code);
    int width = 0;
    int height = 0;
    Measure(utf8.c_str(), width, height);
    if (height != m_nHeight || width < 0)
        return character;
    m_placedCodes.push_back(code);
    m_placedGlyphs.push_back(glyph);
    if (!Unsubstituted())
    {
        m_placedCodes.pop_back();
        m_placedGlyphs.pop_back();
        return character;
    }
    character = {Character::State::Placed, glyph, width};
    return character;
}

bool GlyphLine::Font::Unsubstituted()
{
    const GlyphCalls& calls = Calls();
    calls.clearSet(m_pNominal);
    for (const std::uint32_t glyph : m_placedGlyphs)
        calls.addToSet(m_pNominal, glyph);
    for (const std::uint32_t script : {GlyphCalls::kScriptLatin, GlyphCalls::kScriptCommon})
    {
        Fill(script, m_placedCodes);
        calls.clearSet(m_pClosure);
        calls.closure(m_pHbFont, m_pBuffer, nullptr, 0, m_pClosure);
        if (!calls.setsEqual(m_pClosure, m_pNominal))
            return false;
    }
    return true;
}

void GlyphLine::Font::Fill(std::uint32_t script, const std::vector<std::uint32_t>& codes)
{
    const GlyphCalls& calls = Calls();
    calls.clearBuffer(m_pBuffer);
    calls.setDirection(m_pBuffer, GlyphCalls::kLeftToRight);
    calls.setScript(m_pBuffer, script);
    calls.setLanguage(m_pBuffer, m_pLanguage);
    const int count = static_cast<int>(codes.size());
    calls.addUtf32(m_pBuffer, codes.data(), count, 0, count);
}

bool GlyphLine::Font::SideBySide(std::uint32_t first, std::uint32_t second)
{
    const std::size_t pair = first * 256 + second;
    if (m_seenPairs.test(pair))
        return m_sideBySide.test(pair);
    // Shaped as the text engine shapes them (in either script it may give them), the two keep their
    // glyphs and their advances: no kerning moves them, no ligature joins them.
    const GlyphCalls& calls = Calls();
    const std::vector<std::uint32_t> codes = {first, second};
    bool sideBySide = true;
    for (const std::uint32_t script : {GlyphCalls::kScriptLatin, GlyphCalls::kScriptCommon})
    {
        Fill(script, codes);
        calls.shape(m_pHbFont, m_pBuffer, nullptr, 0);
        unsigned count = 0;
        unsigned positionCount = 0;
        const GlyphCalls::ShapedGlyph* glyphs = calls.shapedGlyphs(m_pBuffer, &count);
        const GlyphCalls::ShapedPosition* positions = calls.shapedPositions(m_pBuffer, &positionCount);
        sideBySide = sideBySide && glyphs && positions && count == 2 && positionCount == 2;
        for (unsigned i = 0; sideBySide && i < 2; ++i)
        {
            const std::uint32_t glyph = m_characters[codes[i]].glyph;
            const GlyphCalls::ShapedPosition& at = positions[i];
            sideBySide = glyphs[i].glyph == glyph && at.xAdvance == calls.advance(m_pHbFont, glyph) &&
                         at.yAdvance == 0 && at.xOffset == 0 && at.yOffset == 0;
        }
    }
    m_seenPairs.set(pair);
    m_sideBySide.set(pair, sideBySide);
    return sideBySide;
}

bool GlyphLine::Font::Append(const wxString& text, std::vector<Glyph>& glyphs, int& x)
{
    std::uint32_t previous = 0;
    for (const wxUniChar c : text)
    {
        const std::uint32_t code = c.GetValue();
        if (!IsPlain(code))
            return false;
        const Character& character = Learn(code);
        if (character.state != Character::State::Placed || (previous != 0 && !SideBySide(previous, code)))
            return false;
        glyphs.push_back({character.glyph, static_cast<double>(x) / GlyphCalls::kScale, 0.0});
        x += character.advance;
        previous = code;
    }
    return true;
}

namespace
{

// The fonts measured so far, for the program's run (a few: one for each font and screen in use).
// Never destroyed: the text engine may be gone when the program's statics go.
std::vector<std::shared_ptr<GlyphLine::Font>>& Fonts()
{
    static auto* fonts = new std::vector<std::shared_ptr<GlyphLine::Font>>;
    return *fonts;
}

}  // namespace

GlyphLine::~GlyphLine() = default;

void GlyphLine::Reset()
{
    m_pFont.reset();
    m_bBegun = false;
    m_placed.clear();
}

bool GlyphLine::Place(void* context, const void* description, const wxString& text, wxSize& size)
{
    const GlyphCalls& calls = Calls();
    if (!m_bBegun)
    {
        m_bBegun = true;
        void* font =
            calls.Available() && context && description ? calls.loadFont(context, description) : nullptr;
        if (!font)
            return false;
        std::vector<std::shared_ptr<Font>>& fonts = Fonts();
        const auto known = std::find_if(fonts.begin(), fonts.end(),
                                        [&](const std::shared_ptr<Font>& kept) { return kept->IsFor(font); });
        if (known != fonts.end())
        {
            calls.unref(font);
            m_pFont = *known;
        }
        else
        {
            m_pFont = std::make_shared<Font>(font, context, description);
            fonts.push_back(m_pFont);
        }
    }
    if (!m_pFont || !m_pFont->IsUsable())
        return false;
    m_placed.clear();
    int x = 0;
    if (!m_pFont->Append(text, m_placed, x))
    {
        m_placed.clear();
        return false;
    }
    size = wxSize(PixelsUp(x), PixelsUp(m_pFont->Height()));
    return true;
}

void GlyphLine::Draw(void* cairo, int x, int y)
{
    const GlyphCalls& calls = Calls();
    if (!m_pFont || m_placed.empty())
        return;
    calls.save(cairo);
    calls.translate(cairo, x, y + static_cast<double>(m_pFont->Baseline()) / GlyphCalls::kScale);
    calls.setScaledFont(cairo, m_pFont->ScaledFont());
    calls.showGlyphs(cairo, m_placed.data(), static_cast<int>(m_placed.size()));
    calls.restore(cairo);
}

}  // namespace platform::ui
