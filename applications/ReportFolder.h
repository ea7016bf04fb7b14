// A report folder the user chose: whether a report there could replace files, and the question
// that asks before it does.
#pragma once

#include <functional>
#include <string>

// Whether the folder holds anything but folders: what a report could replace there.
bool FolderHoldsFiles(const std::string& folder);
// The question for a chosen folder that holds files, in the user's language.
std::string FolderInUseQuestion(const std::string& folder);
// Asks for a report folder until the user cancels (empty) or takes one: a folder that holds files
// already is taken only after a Yes to FolderInUseQuestion, and No asks for the folder again.
std::string AskReportFolder(const std::function<std::string()>& askFolder,
                            const std::function<bool(const std::string& question)>& askYesNo);
