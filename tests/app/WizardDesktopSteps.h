// The steps a person takes to reach a wizard's first question on the test's desktop.
#pragma once

#include "tests/support/DesktopSession.h"

#include <chrono>
#include <optional>

namespace testsupport
{

// Starts the reverberation wizard from its menu and answers its welcome: the wizard's folder dialog
// "Results", when it comes.
inline std::optional<DesktopWindow> OpenReverberationWizardsFolderDialog(DesktopSession& desktop)
{
    using namespace std::chrono_literals;
    if (!desktop.ChooseMenu({"Easy Measurements", "Reverberation"}, "Halvek"))
        return std::nullopt;
    const auto welcome = desktop.WaitWindow("Tessarin", 20s);
    if (!welcome)
        return std::nullopt;
    // The generator program the wizard started may put its own box over the welcome box.
    desktop.Activate(welcome->id);
    desktop.Settle(300ms);
    if (!desktop.ClickControl("OK", welcome->title))
        return std::nullopt;
    return desktop.WaitWindow("Results", 20s);
}

}  // namespace testsupport
