// What the whole-program tests read of a running program: with TESSARIN_TEST_PROBE naming a file,
// the program keeps in it a list of every shown control (its accessible name, type, place on the
// screen and whether it takes input), menus that are open included, so that a test finds a control
// by its name and clicks it through the X server. A window's controls are listed once the X server
// shows the window, at the place the window manager gave it. With TESSARIN_TEST_ASSERTS naming a file, every
// toolkit assertion is appended to it instead of raising its dialog. Without the variables the
// user never meets an assertion: it goes to the debug output only.
//
// Threads: user-interface thread only.
#pragma once

namespace platform::ui
{

// Installs the assertion handler and, when asked for, the probe. Called once the toolkit runs.
void InstallTestProbe();

}  // namespace platform::ui
