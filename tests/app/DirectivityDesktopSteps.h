// The steps a person takes through the directivity measurement's menu on the test's desktop: an
// item of Plug-Ins > Polar / Directivity, and a path typed into the file dialog that it opens.
#pragma once

#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport
{

inline constexpr const char* kPolarMenu = "Polar \u2215 Directivity";

inline void ChoosePolarItem(DesktopSession& desktop, const std::string& item)
{
    ASSERT_TRUE(desktop.ChooseMenu({"Plug-Ins", kPolarMenu, item}, "Halvek - "));
}

// Types the path into the file dialog that shows (titled `title`) and presses Return.
inline void TypeIntoFileDialog(DesktopSession& desktop, const std::string& typed,
                               const std::string& title = "Select a file")
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(desktop.WaitWindow(title).has_value());
    desktop.Settle(500ms);
    desktop.Key("ctrl+l");
    desktop.Type(typed);
    desktop.Key("Return");
    desktop.Settle(800ms);
}

}  // namespace testsupport
