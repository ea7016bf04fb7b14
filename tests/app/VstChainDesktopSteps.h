// The steps a person takes in the plug-in chain dialog ("Configure VST Plug-Ins") on the test's
// desktop: our gain plug-in picked in the file dialog of the first row's "Browse".
#pragma once

#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport
{

inline constexpr const char* kVstChainTitle = "Configure VST Plug-Ins";
// The gain plug-in's name: its row in the chain and the title of its parameter dialog.
inline constexpr const char* kTestGainPlugIn = "Test Gain";

// Loads the gain plug-in built beside the program into the chain dialog's first row and waits
// until the row shows its name.
inline void LoadTestGainIntoFirstRow(DesktopSession& desktop)
{
    const auto browse = desktop.WaitControl("Browse", kVstChainTitle);
    ASSERT_TRUE(browse.has_value());
    desktop.Click(browse->CenterX(), browse->CenterY());
    const std::filesystem::path plugin =
        std::filesystem::path(TESSARIN_BINARY).parent_path() / "test_vst_plugin.so";
    ASSERT_NO_FATAL_FAILURE(TypeIntoFileDialog(desktop, plugin.string()));
    ASSERT_TRUE(desktop.WaitWindowGone("Select a file"));
    ASSERT_TRUE(WaitText(desktop, kTestGainPlugIn).has_value());
}

}  // namespace testsupport
