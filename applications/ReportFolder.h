// A report folder the user chose: whether a report there could replace files, and the question
// that asks before it does.
#pragma once

#include <string>

// Whether the folder holds anything but folders: what a report could replace there.
bool FolderHoldsFiles(const std::string& folder);
// The question for a chosen folder that holds files, in the user's language.
std::string FolderInUseQuestion(const std::string& folder);
