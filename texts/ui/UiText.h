// A text of the table in the current language, as the toolkit's string: what a window shows.
#pragma once

#include "texts/TextTable.h"

#include <wx/string.h>

inline wxString UiText(int id)
{
    return wxString::FromUTF8(GetText(id));
}
