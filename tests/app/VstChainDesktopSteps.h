// The steps a person takes in the plug-in chain dialog ("Configure VST Plug-Ins") on the test's
// desktop: our gain plug-in picked in the file dialog of the first row's "Browse".
#pragma once

#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Types the gain into the gain plug-in's parameter dialog (its one edit) and applies it.
inline void ApplyTestGain(DesktopSession& desktop, const std::string& gain)
{
    const auto dialog =
        desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == kTestGainPlugIn; });
    ASSERT_TRUE(dialog.has_value());
    std::vector<DesktopControl> edits;
    for (const DesktopControl& control : desktop.Controls())
        if (control.window == kTestGainPlugIn && control.type == "wx:wxTextCtrl")
            edits.push_back(control);
    ASSERT_EQ(edits.size(), 1u);
    desktop.Click(edits[0].CenterX(), edits[0].CenterY());
    desktop.Key("ctrl+a");
    desktop.Type(gain);
    ASSERT_TRUE(desktop.ClickControl("Apply", kTestGainPlugIn));
}

}  // namespace testsupport
