// A desktop of a whole-program test's own: an Xvfb server on a display number of its own (so that
// tests run side by side, also under the suite's xvfb-run) with the openbox window manager, and
// one program of the suite started on it as a person would start it. The test sends real input
// through the X server (XTest): clicks at controls found by their accessible name or by their
// place, keys, accelerators, right clicks and drags; it finds windows through the window manager
// (their titles, places and stacking order) and reads screen pictures. The program keeps a list
// of its shown controls for the session (the test probe) and writes its toolkit assertions to a
// file instead of raising their dialog: every assertion fails the test when the session ends.
// A test that failed keeps a picture of the screen and the program's output beside its log
// (folder "desktop-failures" in the test's working folder, or TESSARIN_TEST_ARTIFACTS).
//
// Use it with a TempHome made before it (the program gets the home's variables): start, launch,
// wait for the main window, drive, check, and let the destructor end the program and the server.
#pragma once

#include "tests/support/SanitizedBuild.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport
{

// A top-level window the window manager manages (a client window).
struct DesktopWindow
{
    unsigned long id = 0;
    std::string title;
    // The client area on the screen (without the manager's frame).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    pid_t pid = 0;
    // The window it is a transient (dialog) of, 0 for none.
    unsigned long transientFor = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// A control the program shows, as its probe lists it.
struct DesktopControl
{
    std::string type;  // the toolkit's type name ("GtkButton", "GtkMenuItem", "wx:CSndView", ...)
    std::string name;  // its accessible name (a button's or menu item's label, without mnemonics)
    bool sensitive = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string window;  // the title of the window it is in (empty for open menus)
    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

class DesktopSession
{
public:
    using Duration = std::chrono::milliseconds;
    // How long a person waits for a window or control to show. A sanitised program is several
    // times slower, most of all while it builds its windows: it is given three times as long.
    static constexpr Duration kWait{testsupport::kSanitizedBuild ? 45000 : 15000};
    // How long a program is given to show its main window after its start: the test run starts
    // many programs at once, each building its windows at the same time as the others.
    static constexpr Duration kStartWait{3 * kWait};
    // How long a program is given to end on a request (it saves its workspace first). A sanitised
    // program also checks its whole heap for leaks on the way out.
    static constexpr Duration kEndWait{testsupport::kSanitizedBuild ? 40000 : 10000};

    DesktopSession();
    // Ends the program (SIGTERM, then SIGKILL), the window manager and the server. A failed test
    // keeps its screen picture and the program's output first.
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the server (width x height, 24 bits) and the window manager; false with Error() set.
    bool Start(int width = 1280, int height = 1024);
    const std::string& Error() const { return m_error; }
    int DisplayNumber() const { return m_display; }
    std::string DisplayName() const { return ":" + std::to_string(m_display); }

    // Starts the program with the test's environment, DISPLAY set to this desktop and the extra
    // variables ("NAME=value"); its output goes to a log file. False when it cannot be started.
    // From then on it is the session's program (Pid, Terminate, WaitExit). A program launched
    // before that still runs keeps its controls in Controls() and is ended with the session.
    bool Launch(const std::filesystem::path& program, const std::vector<std::string>& variables = {},
                const std::vector<std::string>& args = {});
    pid_t Pid() const { return m_pid; }
    bool Running();
    // Sends SIGTERM and waits for the end; the exit code, or -1 when it had to be killed (or died
    // by a signal).
    int Terminate(Duration wait = kEndWait);
    // Waits for the program to end by itself; the exit code, or nullopt when it still runs.
    std::optional<int> WaitExit(Duration wait);
    // What the program wrote to its standard output and error so far.
    std::string ProgramOutput() const;
    // Waits until the program has done what it began at its start (WaitProcessSettled): a click
    // while it still opens its tool windows can be lost to them (a window that shows and takes the
    // focus closes a menu just opened). False when it is still busy at the end of the wait.
    bool WaitSettled(Duration wait);

    // The client windows in the manager's list, and in its stacking order (bottom first).
    std::vector<DesktopWindow> Windows();
    std::vector<DesktopWindow> Stacking();
    // Whether the window whose title holds `upperPart` lies above the one whose title holds
    // `lowerPart`; false when either does not show.
    bool LiesAbove(const std::string& upperPart, const std::string& lowerPart);
    // The first window whose title contains the text (or matches), waiting for it to appear.
    std::optional<DesktopWindow> WaitWindow(const std::string& titlePart, Duration wait = kWait);
    std::optional<DesktopWindow> WaitWindowWhere(const std::function<bool(const DesktopWindow&)>& match,
                                                 Duration wait = kWait);
    // Waits until no window's title contains the text; false when one is still there.
    bool WaitWindowGone(const std::string& titlePart, Duration wait = kWait);
    // The window the manager calls active, and the window that holds the keyboard focus (its
    // top-level client window); 0 when none.
    unsigned long ActiveWindow();
    unsigned long FocusWindow();
    // Waits until the window is mapped on the screen and holds the keyboard focus, so that keys
    // sent next reach it (a new dialog is listed by the manager before it has the focus); false
    // when it does not within the wait.
    bool WaitFocus(const DesktopWindow& window, Duration wait = kWait);
    // The first window whose title contains the text, once it holds the keyboard focus (see
    // above); nullopt when it does not show or take the focus within the wait.
    std::optional<DesktopWindow> WaitFocusedWindow(const std::string& titlePart, Duration wait = kWait);
    // Closes the window with Escape as a person does, and waits until it is gone: the key once the
    // window holds the keyboard, pressed again while the window is still there and holds the
    // keyboard after a while (a key that came before the window listened for keys, or that went to
    // another window that took the keyboard for a moment, is lost); a window that lost the
    // keyboard gets it back as a click on its title bar gives it. False when it is still there at
    // the end of the wait.
    bool CloseByEscape(const DesktopWindow& window, Duration wait = 2 * kWait);
    // Asks the manager to activate the window (raise and focus), as a click on its title bar would.
    void Activate(unsigned long window);
    // Asks the manager to close the window, as a click on its title bar's close button would.
    void CloseByManager(unsigned long window);
    // The manager's frame of the window (title bar and borders), on the screen.
    DesktopWindow Frame(const DesktopWindow& window);
    // Holds the window manager until ResumeManager (or the session's end), as on a busy machine
    // where it is slow: a window the program shows meanwhile is neither placed nor shown. Give the
    // manager nothing to do while it is held (no clicks on the windows it manages: it takes those
    // first). False when there is no manager to hold or free.
    bool PauseManager();
    bool ResumeManager();

    // The controls the program shows now (see the probe above).
    std::vector<DesktopControl> Controls();
    // The first shown control of that name (and of that window, when given), waiting for it.
    std::optional<DesktopControl> WaitControl(const std::string& name, const std::string& windowPart = {},
                                              Duration wait = kWait);
    // Clicks the control of that name (first button); false when it does not show up.
    bool ClickControl(const std::string& name, const std::string& windowPart = {}, Duration wait = kWait);
    // Opens a menu of the window's menu bar and chooses the items along the path by clicks, for
    // example {"File", "Save config"}; false (with the menu closed) when one is missing or
    // insensitive. A path whose items do not show is tried once more after the program has settled,
    // as a person clicks again once a busy program answers (a menu opened while the program is
    // still building windows may close again at once).
    bool ChooseMenu(const std::vector<std::string>& path, const std::string& windowPart = {});
    // Chooses the program's language as a person does: the menu path (in the window whose title
    // contains windowPart) opens the suite's Language dialog, a click on the language and one on OK
    // close it. A step that fails fails the test (check with ASSERT_NO_FATAL_FAILURE).
    void ChooseLanguage(const std::vector<std::string>& menu, const std::string& windowPart,
                        const std::string& language);

    // Input through the X server.
    void MoveTo(int x, int y);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y);
    void Drag(int x0, int y0, int x1, int y1, int button = 1);
    // The button pressed at the point and held until ReleaseButton, as a person holds a key down.
    void PressButton(int x, int y, int button = 1);
    void ReleaseButton(int button = 1);
    // A key or chord: "Return", "Escape", "a", "A" (with shift), "ctrl+o", "alt+f", "shift+Left",
    // "Page_Up", "F10" (X key symbol names joined by "+"), held down for `hold`.
    void Key(const std::string& chord, Duration hold = Duration(30));
    // Types the text character by character.
    void Type(const std::string& text);
    // Lets the program take the input in and draw (a short pause and a round-trip to the server).
    void Settle(Duration pause = Duration(300));

    // Screen pictures: the whole screen, or the window's client area. False when it cannot be read
    // or written.
    bool Screenshot(const std::filesystem::path& png);
    bool Screenshot(const std::filesystem::path& png, const DesktopWindow& window);
    // One pixel of the screen as 0xRRGGBB.
    unsigned Pixel(int x, int y);
    // The pixels of the window's area on the screen, row by row, each as 0xRRGGBB; empty when the
    // area cannot be read.
    std::vector<unsigned> Pixels(const DesktopWindow& area);

    // The text on the clipboard (the CLIPBOARD selection as UTF-8), as a paste would take it;
    // empty when no program owns it or none answered within the wait.
    std::string ClipboardText(Duration wait = Duration(5000));

    // The toolkit assertions the program raised so far (each "file:line function: condition
    // message"). The destructor fails the test for those not taken by TakeAssertions.
    std::vector<std::string> Assertions();
    std::vector<std::string> TakeAssertions();

    // Waits until the predicate holds (polled); false at the end of the wait.
    static bool WaitUntil(const std::function<bool()>& done, Duration wait = kWait);

    // The folder where failures keep their pictures and logs.
    static std::filesystem::path ArtifactFolder();

private:
    // True once the last item is clicked, false when an item shows but is insensitive, nothing when
    // an item does not show.
    std::optional<bool> TryChooseMenu(const std::vector<std::string>& path, const std::string& windowPart);
    struct Impl;
    Impl* m_impl = nullptr;
    int m_display = -1;
    pid_t m_server = -1;
    pid_t m_manager = -1;
    bool m_managerPaused = false;
    pid_t m_pid = -1;
    int m_exitCode = -1;
    bool m_exited = false;
    std::filesystem::path m_folder;
    // Every program launched, with its control list; the last one is the session's program.
    struct Launched
    {
        pid_t pid = -1;
        std::filesystem::path probe;
    };
    std::vector<Launched> m_launched;
    std::string m_error;
    std::size_t m_assertionsTaken = 0;
    bool m_typing = false;
};

// The pixels of a PNG file the program wrote, row by row, each as 0xRRGGBB; empty when it cannot be
// read.
std::vector<unsigned> ReadPngPixels(const std::filesystem::path& png);

}  // namespace testsupport
