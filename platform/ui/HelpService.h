// The program's help, reached from code that may not know the application: a box with a Help
// button asks here for the topic of its help context. The application installs the handler that
// opens its help at start-up; without one there is no help, and boxes show no Help button.
//
// Threads: the handler is installed by the program's (or a test's) main thread and called on the
// user-interface thread.
#pragma once

#include <functional>
#include <string>

namespace platform::ui
{

using HelpHandler = std::function<void(unsigned long context)>;

// Installs a handler (an empty one removes it); returns the one it replaces.
HelpHandler SetHelpHandler(HelpHandler handler);
// True while a handler is installed.
bool HasHelp();
// Opens the help at the context; false when there is no handler.
bool ShowHelp(unsigned long context);
// An information box with OK and, while there is help, a Help button that opens the help at
// `context` and shows the box again; returns once the user pressed OK. Any thread (as
// ShowMessageBox).
void ShowInformationWithHelp(const std::string& text, const std::string& caption, unsigned long context);

// Installs a handler for the lifetime of the object; the previous one comes back afterwards.
class ScopedHelpHandler
{
public:
    explicit ScopedHelpHandler(HelpHandler handler);
    ~ScopedHelpHandler();
    ScopedHelpHandler(const ScopedHelpHandler&) = delete;
    ScopedHelpHandler& operator=(const ScopedHelpHandler&) = delete;

private:
    HelpHandler m_previous;
};

}  // namespace platform::ui
