// A spin field's typed text that is not one of its whole numbers. Left alone, the toolkit puts the
// nearest bound in its place (11 becomes 10 in a field for 1 to 10, a word becomes the lowest
// number) as soon as the field loses the focus or its value is read, without a word. A field
// given KeepTypedSpinText keeps such a text and the number it had, so that its dialog reads the
// text and refuses it; the arrows step on from that number and show theirs.
//
// Threads: user-interface thread only.
#pragma once

class wxSpinCtrl;

namespace platform::ui
{

void KeepTypedSpinText(wxSpinCtrl& spin);

// The whole number the text stands for (blanks around it ignored); false for any other text.
bool ParseSpinText(const char* text, long long& value);

}  // namespace platform::ui
