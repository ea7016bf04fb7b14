// GlyphLine: a line of plain Latin text (printable characters of Latin-1: figures, letters, signs)
// placed glyph by glyph as the toolkit's text engine places it, without a layout of each text. A
// readout's values are made of a few dozen characters: each character is measured once by the text
// engine, each pair of neighbours shaped once by the engine's shaper to see that it sets them side by
// side (no kerning, no ligature), and a new text is then the sum of its characters' advances, drawn with the
// engine's own font. A character is placed only where the font's substitutions (ligatures, contextual forms)
// make no other glyph of it and the characters placed before, in any order. A text with a character it has
// not got in that font, or with a pair the engine sets otherwise, is left to the text engine (Place returns
// false).
//
// What it learnt holds for one font on one text context as it is: after a change of either, Reset.
// What is measured of a font is kept for the program's run and shared by all lines in that font.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace platform::ui
{

class GlyphLine
{
public:
    GlyphLine() = default;
    ~GlyphLine();
    GlyphLine(const GlyphLine&) = delete;
    GlyphLine& operator=(const GlyphLine&) = delete;

    // Leaves the font: the next text takes the font anew from its context.
    void Reset();
    // Places `text` in the font `description` (a Pango font description) of the Pango context
    // `context`, and gives its size in pixels as the text engine's layout of it has it. False where
    // the text engine must lay it out; nothing is placed then.
    bool Place(void* context, const void* description, const wxString& text, wxSize& size);
    // Draws the text placed last on the cairo context `cairo` in its present source, the top left
    // corner of its line at (x, y).
    void Draw(void* cairo, int x, int y);

    // The cairo glyph (its layout is part of cairo's interface).
    struct Glyph
    {
        unsigned long index;
        double x;
        double y;
    };

    // What is measured of one font as the text engine sets it: shared by all lines in that font.
    class Font;

private:
    std::shared_ptr<Font> m_pFont;
    bool m_bBegun = false;
    // The last text's glyphs, in pixels from the start of the line's baseline.
    std::vector<Glyph> m_placed;
};

}  // namespace platform::ui
