// The prompts through which the program asks the user for a file or for the name of a result
// folder. The file prompts go through the message-box service's file dialog, so a test answers
// them with a responder; each returns the chosen full path, or an empty string for Cancel.
// User-interface thread only (a worker's file prompt is shown on that thread while it waits).
#pragma once

#include <string>

// The toolkit's wildcard of one description and extension (without dot):
// "description (*.ext)|*.ext;*.EXT" (the pattern in both cases, where they differ).
std::string FilePromptWildcard(const std::string& description, const std::string& extension);

// A file to open or to save under; a name without an extension gets "." + extension. The save
// dialog asks before an existing file is replaced (also the one a bare name comes to mean; its No
// is Cancel); the open dialog does not require the file to exist. The save dialog opens in `folder`
// (empty: where the toolkit opens it).
std::string AskOpenFileName(const std::string& description, const std::string& extension);
std::string AskSaveFileName(const std::string& description, const std::string& extension,
                            const std::string& folder = {});
// A file to save to that the program adds to rather than replaces (a log that grows, a file whose
// sections several saves fill): the save dialog of AskSaveFileName without its question.
std::string AskAppendFileName(const std::string& description, const std::string& extension,
                              const std::string& folder = {});
// A wave or MP3 file; a name without an extension gets ".wav".
std::string AskOpenAudioFileName();

// A folder chosen in the folder browser, titled with `title` (the caller's text in the current
// language) and opened on `initialFolder`; empty for Cancel. `flags` are the browser's (0 plain
// choice).
std::string BrowseForFolder(const std::string& title, const std::string& initialFolder, unsigned flags);

// Shows the result folder dialog titled `caption`, with `prompt` (both in the user's language), an
// empty name and the path the name makes below `baseFolder`; on OK creates base folder + "/" + the
// name with every level of it ("/" and "\" separate levels) and returns that path (a folder that
// exists already is used as it is). Cancel, or a folder that cannot be created, gives an empty
// string (the failure goes to the debug output).
std::string AskResultFolder(const std::string& prompt, const std::string& baseFolder,
                            const std::string& caption = "Ergebnisse");
