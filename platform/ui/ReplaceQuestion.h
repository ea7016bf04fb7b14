// The question a save asks before it replaces an existing file, for a name that no file dialog
// asked about (typed into a dialog's own field, or completed with a default extension).
//
// Threads: the user-interface thread, as ShowMessageBox.
#pragma once

#include <string>

class wxWindow;

namespace platform::ui
{

// True when no file of that name exists, or when the user answers "Replace"; "Cancel" leaves the
// file as it was.
bool MayReplaceExisting(const std::string& path, wxWindow* parent = nullptr);

}  // namespace platform::ui
