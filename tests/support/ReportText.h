// Checks of the text of the HTML pages that the reports and wizards write (no toolkit needed, so the
// desktop tests read them too).
#pragma once

#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace testsupport
{

// How often `part` occurs in `text`.
inline int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The value cell after a caption cell of a report's two-column table; NaN when the caption is not
// there.
inline double TableValue(const std::string& page, const std::string& caption)
{
    const std::string cell = "<TD> " + caption + " </TD>\n<TD> ";
    const std::size_t at = page.find(cell);
    if (at == std::string::npos)
        return NAN;
    return std::atof(page.c_str() + at + cell.size());
}

// A page is whole: one head and body, its tables and rows closed, and every picture and link it
// names relative and lying in its folder.
inline void ExpectWellFormedPage(const std::filesystem::path& page)
{
    SCOPED_TRACE(page.string());
    const std::string text = ReadBytes(page);
    EXPECT_EQ(CountOf(text, "<HTML>"), 1);
    EXPECT_EQ(CountOf(text, "</HTML>"), 1);
    EXPECT_EQ(CountOf(text, "<BODY>"), 1);
    EXPECT_EQ(CountOf(text, "</BODY>"), 1);
    EXPECT_EQ(CountOf(text, "<TABLE"), CountOf(text, "</TABLE>"));
    EXPECT_EQ(CountOf(text, "<TR>"), CountOf(text, "</TR>"));
    const std::regex reference(R"re((?:SRC|href)="([^"]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator();
         ++it)
    {
        EXPECT_EQ((*it)[1].str().find('/'), std::string::npos) << "not relative: " << (*it)[1].str();
        EXPECT_TRUE(std::filesystem::exists(page.parent_path() / (*it)[1].str())) << (*it)[1].str();
    }
}

}  // namespace testsupport
