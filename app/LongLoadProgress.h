// The program's side of a load that may take long (see view/LongLoad.h): a progress window with a
// Cancel button, shown once the load has run for a moment, over windows that go on drawing. The
// progress window is modal for the program: the other windows take no input until the load ends,
// and a request to end (SIGTERM) is carried out once it has ended or been cancelled.
//
// Threads: user-interface thread.
#pragma once

#include "view/LongLoad.h"

#include <string>

class wxWindow;

// How long a load runs before its progress window shows: a quick load shows none.
inline constexpr int kLongLoadShowAfterMs = 300;

// Runs the work on a worker while the progress window (caption and text as given, parent the
// given window) follows it; its Cancel asks the work to stop. False when it was cancelled.
bool RunLongLoadWithProgress(wxWindow* parent, const std::string& caption, const std::string& text,
                             const LongLoadWork& work);
// Installs RunLongLoadWithProgress, over the program's top window and with the given caption, as
// the long-load runner.
void InstallLongLoadProgress(const std::string& caption);
