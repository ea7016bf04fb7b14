// The questions of the logger report commands as the user sees them: the report folder dialog,
// message boxes and the sound power dialog.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "applications/LoggerReportCommands.h"

class wxWindow;

// The result folder dialog (AskResultFolder) with its caption and `prompt` in the user's language.
std::string ShowResultFolderPrompt(const std::string& prompt, const std::string& baseFolder);

// Prompts over the given parent; new report folders go below `levelFolder`.
ReportPrompts MakeReportPrompts(wxWindow* parent, const std::string& levelFolder);
