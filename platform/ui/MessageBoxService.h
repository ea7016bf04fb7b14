// The one way the program asks the user a question or tells them something in a box, and asks for
// a file name. Every box goes through ShowMessageBox and every file dialog through ShowFileDialog,
// so a test installs a responder and runs every branch unattended.
//
// Threads: ShowMessageBox may be called from any thread; a worker's box is shown on the
// user-interface thread while the worker waits. The responder is called on the user-interface
// thread; installing one is done by the test's (or program's) main thread.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace platform::ui
{

struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    long style = 0;  // wxOK, wxYES_NO, wxCANCEL, wxNO_DEFAULT, wxICON_...
    // Labels of the Yes and No buttons where the question needs words of its own ("Save").
    std::string yesLabel;
    std::string noLabel;
};

// Returns the button pressed: wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;

// Installs a responder (an empty one brings back the real box); returns the one it replaces.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// Shows the box (or asks the responder) and returns the button pressed. Without a running
// toolkit, or while the user interface is closing, nothing is shown and the answer is wxID_CANCEL
// for boxes with a Cancel button, wxID_NO for Yes/No boxes and wxID_OK otherwise.
int ShowMessageBox(const std::string& text, const std::string& caption, long style,
                   wxWindow* parent = nullptr);
int ShowMessageBox(const MessageBoxRequest& request, wxWindow* parent = nullptr);
// Whether a box shows now (or a responder answers one). A worker's box that must not come over
// another one asks this on the user-interface thread and waits its turn while it holds.
// User-interface thread only.
bool IsBoxShown();
// The running program's name, the caption of the boxes of windows that both programs show (the
// generator's): "Tessarin" or "Pulvera".
std::string ProgramCaption();

// Ends every message box and modal dialog shown now, each answered as a box nobody saw (Cancel,
// No or OK), and shows no further box (a dialog opened later ends at once, cancelled): for a program
// that is asked to end (SIGTERM). The code
// that opened them goes on from where they were shown.
void EndAllBoxes();
// Undoes EndAllBoxes: boxes and dialogs are shown again. For a test process that goes on after a
// program in it was asked to end.
void ShowBoxesAgain();

// Installs a responder for the lifetime of the object; the previous one comes back afterwards.
class ScopedMessageBoxResponder
{
public:
    explicit ScopedMessageBoxResponder(MessageBoxResponder responder);
    ~ScopedMessageBoxResponder();
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder&) = delete;
    ScopedMessageBoxResponder& operator=(const ScopedMessageBoxResponder&) = delete;

private:
    MessageBoxResponder m_previous;
};

// A file dialog: open or save, its title, the toolkit's wildcard ("description|pattern;pattern|..."),
// the folder and file it starts with.
struct FileDialogRequest
{
    bool save = false;
    // The dialog's title; empty: the toolkit's own.
    std::string title;
    // Whether the save dialog asks before an existing file is chosen to be replaced. Off only where
    // the program adds to the chosen file rather than replacing it (a log that grows, a file whose
    // sections several saves fill).
    bool askBeforeReplacing = true;
    // The extension (without its dot) that a chosen name without one gets ("take" comes back as
    // "take.wav"); empty: the name comes back as chosen.
    std::string defaultExtension;
    std::string wildcard;
    std::string folder;
    std::string file;
};

// Returns the chosen path, or an empty string for Cancel.
using FileDialogResponder = std::function<std::string(const FileDialogRequest&)>;

// Installs a responder (an empty one brings back the real dialog); returns the one it replaces.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// Shows the dialog (or asks the responder) on the user-interface thread and returns the chosen
// path, completed with the request's default extension; empty when cancelled, or without a running
// toolkit. The save dialog asks before it takes an existing file (the toolkit's question; No keeps
// the dialog open) unless the request says it need not. A bare name that the default extension
// turns into an existing file's name is a file the dialog could not ask about: it is asked about
// then, once ("Replace", or Cancel, which gives no path). The open dialog does not require the file
// to exist.
std::string ShowFileDialog(const FileDialogRequest& request, wxWindow* parent = nullptr);

class ScopedFileDialogResponder
{
public:
    explicit ScopedFileDialogResponder(FileDialogResponder responder);
    ~ScopedFileDialogResponder();
    ScopedFileDialogResponder(const ScopedFileDialogResponder&) = delete;
    ScopedFileDialogResponder& operator=(const ScopedFileDialogResponder&) = delete;

private:
    FileDialogResponder m_previous;
};

}  // namespace platform::ui
