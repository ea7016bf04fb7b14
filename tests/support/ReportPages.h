// Checks of the HTML pages that the reports and wizards write, and of their pictures.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/ReportText.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace testsupport
{

// The picture decodes and shows more than a blank area.
inline void ExpectPicture(const std::filesystem::path& path)
{
    SCOPED_TRACE(path.string());
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.GetHeight(); y += 3)
        for (int x = 0; x < picture.GetWidth(); x += 3)
            colours.insert((picture.GetRed(x, y) << 16) | (picture.GetGreen(x, y) << 8) |
                           picture.GetBlue(x, y));
    EXPECT_GT(colours.size(), 3u);
}

// A copy of the report in the tests' output folder `output`, to be looked at.
inline void KeepReport(const std::filesystem::path& report, const std::filesystem::path& output,
                       const std::string& name)
{
    std::error_code error;
    const std::filesystem::path kept = output / name;
    std::filesystem::remove_all(kept, error);
    std::filesystem::copy(report, kept, std::filesystem::copy_options::recursive, error);
}

}  // namespace testsupport
