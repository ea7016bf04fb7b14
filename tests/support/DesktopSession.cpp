#include "tests/support/DesktopSession.h"

#include "tests/support/FileBytes.h"
#include "tests/support/ProcessSettle.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

struct DesktopSession::Impl
{
    Display* display = nullptr;
    Window root = 0;
    std::map<std::string, Atom> atoms;

    Atom Intern(const std::string& name)
    {
        auto found = atoms.find(name);
        if (found != atoms.end())
            return found->second;
        const Atom atom = XInternAtom(display, name.c_str(), False);
        atoms[name] = atom;
        return atom;
    }
    // A window property's items as Xlib hands them (32-bit items as longs); false when missing.
    template <class Use>
    bool Property(Window window, const std::string& name, Atom type, int wantedFormat, Use use)
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, Intern(name), 0, 4096, False, type, &actualType, &format,
                               &count, &after, &data) != Success ||
            !data)
            return false;
        if (format == wantedFormat)
            use(data, count);
        XFree(data);
        return format == wantedFormat;
    }
    std::vector<unsigned long> Longs(Window window, const std::string& name, Atom type)
    {
        std::vector<unsigned long> values;
        Property(window, name, type, 32,
                 [&](const unsigned char* data, unsigned long count)
                 {
                     const auto* items = reinterpret_cast<const unsigned long*>(data);
                     values.assign(items, items + count);
                 });
        return values;
    }
    std::string Text(Window window, const std::string& name, Atom type)
    {
        std::string text;
        Property(window, name, type, 8,
                 [&](const unsigned char* data, unsigned long count)
                 { text.assign(reinterpret_cast<const char*>(data), count); });
        return text;
    }
};

namespace
{

// GTK's menus ignore a release this soon after the press that opened them (their own guard is
// 500 ms of the X server's time, which may run behind the test's on a busy machine).
constexpr std::chrono::milliseconds kMenuReleaseGuard(700);

// Windows come and go while they are asked about: their errors are expected and ignored.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class IgnoreErrors
{
public:
    explicit IgnoreErrors(Display* display) : m_display(display), m_previous(XSetErrorHandler(&IgnoreXError))
    {
    }
    ~IgnoreErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoreErrors(const IgnoreErrors&) = delete;
    IgnoreErrors& operator=(const IgnoreErrors&) = delete;

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*);
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& output, int passFd = -1, int asFd = -1)
{
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = env;
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = output.empty() ? std::string("/dev/null") : output.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
    // Its own process group, so that what it starts ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

// Ends a child: SIGTERM to its group, then SIGKILL after the wait. Its exit code, or -1.
// Whether a child that is not the session's program still runs (an ended one is reaped).
bool StillRunning(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

int EndChild(pid_t pid, std::chrono::milliseconds wait, bool* exited = nullptr)
{
    if (pid <= 0)
        return -1;
    ::kill(pid, SIGTERM);
    const auto limit = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (std::chrono::steady_clock::now() < limit)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            if (exited)
                *exited = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::vector<std::string> Environment(const std::vector<std::string>& overrides)
{
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    values.erase("WAYLAND_DISPLAY");
    for (const std::string& text : overrides)
    {
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : values)
        env.push_back(name + "=" + value);
    return env;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row)
        png_write_row(png, rgb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    return text;
}

// A control the toolkit has laid out: before its first layout GTK gives it one pixel.
bool Allocated(const DesktopControl& control)
{
    return control.width > 1 && control.height > 1;
}

// The path the program is started by. While the test runs a JACK server of its own, a link named
// after the program and this process ("Tessarin.4711"): the program names its JACK client after
// the name it was started by, and the JACK library puts a client's notification socket at
// /dev/shm/jack_<client>_<uid>_0 whatever its server, so the programs of two tests opening their
// clients at once, each on a server of its own, take each other's socket and one server refuses
// its client ("Cannot open Tessarin client"). The toolkit names the program after the link's stem,
// so its captions stay as they are; it finds its files through /proc/self/exe.
std::filesystem::path LaunchedName(const std::filesystem::path& program, const std::filesystem::path& folder)
{
    if (!std::getenv("JACK_DEFAULT_SERVER"))
        return program;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(program, error);
    const std::filesystem::path link =
        folder / (program.filename().string() + "." + std::to_string(getpid()));
    if (error)
        return program;
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(target, link, error);
    return error ? program : link;
}

}  // namespace

DesktopSession::DesktopSession() : m_impl(new Impl) {}

DesktopSession::~DesktopSession()
{
    const std::vector<std::string> assertions = Assertions();
    for (std::size_t i = m_assertionsTaken; i < assertions.size(); ++i)
        ADD_FAILURE() << "toolkit assertion: " << assertions[i];
    if (m_impl->display && ::testing::Test::HasFailure())
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "desktop";
        std::replace(name.begin(), name.end(), '/', '_');
        std::error_code error;
        const std::filesystem::path folder = ArtifactFolder();
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path picture = folder / (name + ".png");
        if (Screenshot(picture))
            std::printf("screen at the failure: %s\n", picture.c_str());
        const std::filesystem::path log = folder / (name + ".log");
        WriteBytes(log, ProgramOutput());
        std::printf("program output: %s\n", log.c_str());
    }
    if (m_pid > 0 && !m_exited)
        EndChild(m_pid, std::chrono::milliseconds(5000));
    for (const Launched& earlier : m_launched)
        if (earlier.pid != m_pid && StillRunning(earlier.pid))
            EndChild(earlier.pid, std::chrono::milliseconds(5000));
    if (m_impl->display)
        XCloseDisplay(m_impl->display);
    ResumeManager();
    EndChild(m_manager, std::chrono::milliseconds(2000));
    EndChild(m_server, std::chrono::milliseconds(5000));
    delete m_impl;
    if (!m_folder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
}

std::filesystem::path DesktopSession::ArtifactFolder()
{
    if (const char* folder = std::getenv("TESSARIN_TEST_ARTIFACTS"); folder && *folder)
        return folder;
    return std::filesystem::current_path() / "desktop-failures";
}

bool DesktopSession::Start(int width, int height)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessarin-desktop-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
    {
        m_error = "cannot create a temporary folder";
        return false;
    }
    m_folder = pattern;
    XvfbServer server = StartXvfb(width, height, m_folder / "xvfb.log", m_error);
    m_server = server.pid;
    if (server.display < 0)
        return false;
    m_display = server.display;
    m_impl->display = XOpenDisplay(DisplayName().c_str());
    if (!m_impl->display)
    {
        m_error = "cannot open display " + DisplayName();
        return false;
    }
    m_impl->root = DefaultRootWindow(m_impl->display);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_impl->display, &event, &error, &major, &minor))
    {
        m_error = "the server has no XTEST extension";
        return false;
    }
    m_manager =
        Spawn({"openbox", "--sm-disable"}, Environment({"DISPLAY=" + DisplayName()}), m_folder / "wm.log");
    if (m_manager <= 0)
    {
        m_error = "openbox cannot be started (is the openbox package installed?)";
        return false;
    }
    const bool managed = WaitUntil(
        [this]
        {
            IgnoreErrors quiet(m_impl->display);
            const auto check = m_impl->Longs(m_impl->root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
            return !check.empty() && check[0] != 0;
        },
        Duration(15000));
    if (!managed)
    {
        m_error = "the window manager did not come up: " + ReadBytes(m_folder / "wm.log");
        return false;
    }
    return true;
}

bool DesktopSession::PauseManager()
{
    if (m_manager <= 0 || m_managerPaused || ::kill(m_manager, SIGSTOP) != 0)
        return false;
    m_managerPaused = true;
    return true;
}

bool DesktopSession::ResumeManager()
{
    if (m_manager <= 0 || !m_managerPaused || ::kill(m_manager, SIGCONT) != 0)
        return false;
    m_managerPaused = false;
    return true;
}

bool DesktopSession::Launch(const std::filesystem::path& program, const std::vector<std::string>& variables,
                            const std::vector<std::string>& args)
{
    // A control list of its own: a program launched before may still run and write to its list.
    const std::filesystem::path probe =
        m_folder / ("probe-" + std::to_string(m_launched.size() + 1) + ".txt");
    std::vector<std::string> overrides = {"DISPLAY=" + DisplayName(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                                          "TESSARIN_TEST_PROBE=" + probe.string(),
                                          "TESSARIN_TEST_ASSERTS=" + (m_folder / "asserts.txt").string()};
    overrides.insert(overrides.end(), variables.begin(), variables.end());
    std::vector<std::string> argv{LaunchedName(program, m_folder).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    m_exited = false;
    m_pid = Spawn(argv, Environment(overrides), m_folder / "program.log");
    if (m_pid <= 0)
    {
        m_error = "cannot start " + program.string();
        return false;
    }
    m_launched.push_back({m_pid, probe});
    return true;
}

bool DesktopSession::Running()
{
    if (m_pid <= 0 || m_exited)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
    {
        m_exited = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int DesktopSession::Terminate(Duration wait)
{
    if (!Running())
        return m_exitCode;
    bool exited = false;
    m_exitCode = EndChild(m_pid, wait, &exited);
    m_exited = true;
    return exited ? m_exitCode : -1;
}

std::optional<int> DesktopSession::WaitExit(Duration wait)
{
    if (WaitUntil([this] { return !Running(); }, wait))
        return m_exitCode;
    return std::nullopt;
}

std::string DesktopSession::ProgramOutput() const
{
    return ReadBytes(m_folder / "program.log");
}

std::vector<DesktopWindow> DesktopSession::Windows()
{
    std::vector<DesktopWindow> windows;
    if (!m_impl->display)
        return windows;
    IgnoreErrors quiet(m_impl->display);
    for (const unsigned long id : m_impl->Longs(m_impl->root, "_NET_CLIENT_LIST", XA_WINDOW))
    {
        DesktopWindow window;
        window.id = id;
        window.title = m_impl->Text(id, "_NET_WM_NAME", m_impl->Intern("UTF8_STRING"));
        if (window.title.empty())
            window.title = m_impl->Text(id, "WM_NAME", XA_STRING);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_impl->display, id, &attributes))
            continue;
        Window child = 0;
        XTranslateCoordinates(m_impl->display, id, m_impl->root, 0, 0, &window.x, &window.y, &child);
        window.width = attributes.width;
        window.height = attributes.height;
        const auto pid = m_impl->Longs(id, "_NET_WM_PID", XA_CARDINAL);
        window.pid = pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
        Window owner = 0;
        if (XGetTransientForHint(m_impl->display, id, &owner))
            window.transientFor = owner;
        windows.push_back(window);
    }
    return windows;
}

bool DesktopSession::LiesAbove(const std::string& upperPart, const std::string& lowerPart)
{
    const std::vector<DesktopWindow> stacking = Stacking();
    const auto at = [&](const std::string& part)
    {
        return std::find_if(stacking.begin(), stacking.end(),
                            [&](const DesktopWindow& w) { return w.title.find(part) != std::string::npos; });
    };
    const auto upper = at(upperPart);
    const auto lower = at(lowerPart);
    return upper != stacking.end() && lower != stacking.end() && upper > lower;
}

std::vector<DesktopWindow> DesktopSession::Stacking()
{
    const std::vector<DesktopWindow> all = Windows();
    std::vector<DesktopWindow> stacked;
    if (!m_impl->display)
        return stacked;
    IgnoreErrors quiet(m_impl->display);
    for (const unsigned long id : m_impl->Longs(m_impl->root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        for (const DesktopWindow& window : all)
            if (window.id == id)
                stacked.push_back(window);
    return stacked;
}

std::optional<DesktopWindow> DesktopSession::WaitWindowWhere(
    const std::function<bool(const DesktopWindow&)>& match, Duration wait)
{
    std::optional<DesktopWindow> found;
    WaitUntil(
        [&]
        {
            for (const DesktopWindow& window : Windows())
                if (match(window))
                {
                    found = window;
                    return true;
                }
            return false;
        },
        wait);
    return found;
}

std::optional<DesktopWindow> DesktopSession::WaitWindow(const std::string& titlePart, Duration wait)
{
    return WaitWindowWhere(
        [&](const DesktopWindow& window) { return window.title.find(titlePart) != std::string::npos; }, wait);
}

bool DesktopSession::WaitWindowGone(const std::string& titlePart, Duration wait)
{
    return WaitUntil(
        [&]
        {
            for (const DesktopWindow& window : Windows())
                if (window.title.find(titlePart) != std::string::npos)
                    return false;
            return true;
        },
        wait);
}

unsigned long DesktopSession::ActiveWindow()
{
    if (!m_impl->display)
        return 0;
    IgnoreErrors quiet(m_impl->display);
    const auto active = m_impl->Longs(m_impl->root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : active[0];
}

unsigned long DesktopSession::FocusWindow()
{
    if (!m_impl->display)
        return 0;
    std::vector<unsigned long> clients;
    for (const DesktopWindow& window : Windows())
        clients.push_back(window.id);
    IgnoreErrors quiet(m_impl->display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_impl->display, &focus, &revert);
    // Up the tree to the client window that holds it.
    while (focus != 0 && focus != PointerRoot && focus != m_impl->root)
    {
        if (std::find(clients.begin(), clients.end(), focus) != clients.end())
            return focus;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_impl->display, focus, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        focus = parent;
    }
    return 0;
}

bool DesktopSession::WaitFocus(const DesktopWindow& window, Duration wait)
{
    if (!m_impl->display)
        return false;
    return WaitUntil(
        [&]
        {
            XWindowAttributes attributes{};
            {
                IgnoreErrors quiet(m_impl->display);
                if (!XGetWindowAttributes(m_impl->display, window.id, &attributes))
                    return false;
            }
            return attributes.map_state == IsViewable && FocusWindow() == window.id;
        },
        wait);
}

std::optional<DesktopWindow> DesktopSession::WaitFocusedWindow(const std::string& titlePart, Duration wait)
{
    const auto limit = std::chrono::steady_clock::now() + wait;
    const auto window = WaitWindow(titlePart, wait);
    if (!window)
        return std::nullopt;
    const auto left = std::chrono::duration_cast<Duration>(limit - std::chrono::steady_clock::now());
    if (!WaitFocus(*window, std::max(left, Duration(0))))
        return std::nullopt;
    return window;
}

bool DesktopSession::CloseByEscape(const DesktopWindow& window, Duration wait)
{
    // Long enough for a busy program to take a key it has and close; a window that is still there
    // then did not have the key.
    constexpr Duration kAnswer{5000};
    const auto limit = std::chrono::steady_clock::now() + wait;
    const auto gone = [&]
    {
        for (const DesktopWindow& shown : Windows())
            if (shown.id == window.id)
                return false;
        return true;
    };
    while (!gone())
    {
        const auto left = std::chrono::duration_cast<Duration>(limit - std::chrono::steady_clock::now());
        if (left <= Duration(0))
            return false;
        if (!WaitFocus(window, std::min(left, kAnswer)))
        {
            if (!gone())
                Activate(window.id);
            continue;
        }
        Key("Escape");
        WaitUntil(gone, std::min(left, kAnswer));
    }
    return true;
}

void DesktopSession::Activate(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_impl->Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the manager obeys
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_impl->display, m_impl->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    Settle();
}

void DesktopSession::CloseByManager(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_impl->Intern("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager: the manager obeys
    XSendEvent(m_impl->display, m_impl->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    Settle();
}

DesktopWindow DesktopSession::Frame(const DesktopWindow& window)
{
    DesktopWindow frame = window;
    IgnoreErrors quiet(m_impl->display);
    const auto extents = m_impl->Longs(window.id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4)
    {
        frame.x -= static_cast<int>(extents[0]);
        frame.y -= static_cast<int>(extents[2]);
        frame.width += static_cast<int>(extents[0] + extents[1]);
        frame.height += static_cast<int>(extents[2] + extents[3]);
    }
    return frame;
}

std::vector<DesktopControl> DesktopSession::Controls()
{
    std::vector<DesktopControl> controls;
    // The session's program (also after its end, as it last listed them) and every other program
    // launched on this desktop that still runs.
    std::string lists;
    for (const Launched& launched : m_launched)
        if (launched.pid == m_pid || StillRunning(launched.pid))
            lists += ReadBytes(launched.probe);
    std::istringstream in(lists);
    for (std::string line; std::getline(in, line);)
    {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() < 8)
            continue;
        DesktopControl control;
        control.type = fields[0];
        control.name = fields[1];
        control.sensitive = fields[2] == "1";
        control.x = std::atoi(fields[3].c_str());
        control.y = std::atoi(fields[4].c_str());
        control.width = std::atoi(fields[5].c_str());
        control.height = std::atoi(fields[6].c_str());
        control.window = fields[7];
        controls.push_back(control);
    }
    return controls;
}

std::optional<DesktopControl> DesktopSession::WaitControl(const std::string& name,
                                                          const std::string& windowPart, Duration wait)
{
    std::optional<DesktopControl> found;
    WaitUntil(
        [&]
        {
            for (const DesktopControl& control : Controls())
                if ((control.name == name || Trim(control.name) == Trim(name)) && Allocated(control) &&
                    control.window.find(windowPart) != std::string::npos)
                {
                    found = control;
                    return true;
                }
            return false;
        },
        wait);
    return found;
}

bool DesktopSession::ClickControl(const std::string& name, const std::string& windowPart, Duration wait)
{
    const std::optional<DesktopControl> control = WaitControl(name, windowPart, wait);
    if (!control)
        return false;
    Click(control->CenterX(), control->CenterY());
    return true;
}

bool DesktopSession::ChooseMenu(const std::vector<std::string>& path, const std::string& windowPart)
{
    if (const std::optional<bool> chosen = TryChooseMenu(path, windowPart))
        return *chosen;
    WaitSettled(Duration(30000));
    return TryChooseMenu(path, windowPart).value_or(false);
}

std::optional<bool> DesktopSession::TryChooseMenu(const std::vector<std::string>& path,
                                                  const std::string& windowPart)
{
    const auto isMenuItem = [](const DesktopControl& control)
    { return control.type.find("MenuItem") != std::string::npos; };
    std::optional<DesktopControl> opened;  // the entry chosen at the level before
    std::chrono::steady_clock::time_point pressed;  // when it was clicked
    for (std::size_t level = 0; level < path.size(); ++level)
    {
        std::optional<DesktopControl> item;
        // A submenu's item may have the submenu's own name: it is another item than its entry.
        const auto isOpened = [&](const DesktopControl& control)
        { return opened && control.x == opened->x && control.y == opened->y; };
        const auto find = [&](Duration wait)
        {
            return WaitUntil(
                [&]
                {
                    for (const DesktopControl& control : Controls())
                    {
                        const bool inPlace = level == 0
                                                 ? control.window.find(windowPart) != std::string::npos &&
                                                       !control.window.empty()
                                                 : control.window.empty();
                        if (isMenuItem(control) && inPlace && Allocated(control) && !isOpened(control) &&
                            (control.name == path[level] || Trim(control.name) == Trim(path[level])))
                        {
                            item = control;
                            return true;
                        }
                    }
                    return false;
                },
                wait);
        };
        // A click on a submenu's entry may only select it: the arrow key opens it, as a person
        // would press it.
        if (level >= 2 && !find(Duration(1500)))
            Key("Right");
        if (!item)
            find(Duration(5000));
        if (!item || !item->sensitive)
        {
            for (std::size_t i = 0; i <= level; ++i)
                Key("Escape");
            return item ? std::optional<bool>(false) : std::nullopt;
        }
        // A menu takes a release that comes within half a second of the press that opened it for
        // the end of that press, not for a choice: a person's next click comes later.
        if (level > 0)
            std::this_thread::sleep_until(pressed + kMenuReleaseGuard);
        pressed = std::chrono::steady_clock::now();
        Click(item->CenterX(), item->CenterY());
        opened = item;
    }
    // A busy program can lose the click on the last item: its menu then stays open with the item
    // lit once the program has settled, and a person clicks again.
    const auto shown = [&]
    {
        for (const DesktopControl& control : Controls())
            if (isMenuItem(control) && control.window.empty() && control.name == opened->name &&
                control.x == opened->x && control.y == opened->y && Allocated(control))
                return true;
        return false;
    };
    if (!WaitUntil([&] { return !shown(); }, Duration(3000)) && WaitSettled(Duration(30000)) && shown())
        Click(opened->CenterX(), opened->CenterY());
    return true;
}

bool DesktopSession::WaitSettled(Duration wait)
{
    return Running() && WaitProcessSettled(m_pid, wait);
}

void DesktopSession::ChooseLanguage(const std::vector<std::string>& menu, const std::string& windowPart,
                                    const std::string& language)
{
    ASSERT_TRUE(ChooseMenu(menu, windowPart));
    const auto dialog = WaitWindow("Language - Sprache");
    ASSERT_TRUE(dialog) << "the Language dialog does not open";
    Settle(Duration(500));
    ASSERT_TRUE(ClickControl(language, dialog->title)) << language;
    ASSERT_TRUE(ClickControl("OK", dialog->title));
    ASSERT_TRUE(WaitWindowGone(dialog->title)) << "the Language dialog stays";
}

void DesktopSession::MoveTo(int x, int y)
{
    XTestFakeMotionEvent(m_impl->display, -1, x, y, CurrentTime);
    XFlush(m_impl->display);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

void DesktopSession::Click(int x, int y, int button)
{
    MoveTo(x, y);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(m_impl->display);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), False, CurrentTime);
    Settle();
}

void DesktopSession::DoubleClick(int x, int y)
{
    MoveTo(x, y);
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent(m_impl->display, 1, True, CurrentTime);
        XFlush(m_impl->display);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XTestFakeButtonEvent(m_impl->display, 1, False, CurrentTime);
        XFlush(m_impl->display);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    Settle();
}

void DesktopSession::PressButton(int x, int y, int button)
{
    MoveTo(x, y);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(m_impl->display);
}

void DesktopSession::ReleaseButton(int button)
{
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(m_impl->display);
}

void DesktopSession::Drag(int x0, int y0, int x1, int y1, int button)
{
    MoveTo(x0, y0);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(m_impl->display);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i)
        MoveTo(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    XTestFakeButtonEvent(m_impl->display, static_cast<unsigned>(button), False, CurrentTime);
    Settle();
}

void DesktopSession::Key(const std::string& chord, Duration hold)
{
    Display* display = m_impl->display;
    std::vector<std::string> parts = Split(chord, '+');
    // "ctrl++" names the plus key.
    if (parts.size() >= 2 && parts.back().empty())
    {
        parts.pop_back();
        parts.back() = "plus";
    }
    if (parts.empty())
        return;
    std::vector<KeyCode> modifiers;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    {
        std::string name = parts[i];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        KeySym sym = NoSymbol;
        if (name == "ctrl" || name == "control")
            sym = XK_Control_L;
        else if (name == "shift")
            sym = XK_Shift_L;
        else if (name == "alt")
            sym = XK_Alt_L;
        else if (name == "super")
            sym = XK_Super_L;
        if (sym != NoSymbol)
            modifiers.push_back(XKeysymToKeycode(display, sym));
    }
    const std::string& key = parts.back();
    KeySym sym = XStringToKeysym(key.c_str());
    if (sym == NoSymbol && key.size() == 1)
        sym = static_cast<unsigned char>(key[0]);
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0)
    {
        ADD_FAILURE() << "no key for \"" << key << "\"";
        return;
    }
    // A symbol on the shifted level of its key needs shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != sym && XkbKeycodeToKeysym(display, code, 0, 1) == sym)
        modifiers.push_back(XKeysymToKeycode(display, XK_Shift_L));
    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(hold);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    Settle(Duration(m_typing ? 20 : 150));
}

void DesktopSession::Type(const std::string& text)
{
    m_typing = true;
    for (const char c : text)
    {
        if (c == ' ')
            Key("space");
        else if (c == '\n')
            Key("Return");
        else
            Key(std::string(1, c));
    }
    m_typing = false;
    Settle();
}

void DesktopSession::Settle(Duration pause)
{
    if (m_impl->display)
        XSync(m_impl->display, False);
    std::this_thread::sleep_for(pause);
}

bool DesktopSession::Screenshot(const std::filesystem::path& png)
{
    if (!m_impl->display)
        return false;
    const Screen* screen = DefaultScreenOfDisplay(m_impl->display);
    DesktopWindow whole;
    whole.width = WidthOfScreen(screen);
    whole.height = HeightOfScreen(screen);
    return Screenshot(png, whole);
}

bool DesktopSession::Screenshot(const std::filesystem::path& png, const DesktopWindow& window)
{
    if (!m_impl->display || window.width <= 0 || window.height <= 0)
        return false;
    XImage* image = nullptr;
    {
        IgnoreErrors quiet(m_impl->display);
        image =
            XGetImage(m_impl->display, m_impl->root, window.x, window.y, static_cast<unsigned>(window.width),
                      static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
    }
    if (!image)
        return false;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(window.width) *
                                   static_cast<std::size_t>(window.height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb[at++] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            rgb[at++] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            rgb[at++] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    if (png.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories(png.parent_path(), error);
    }
    return WritePng(png, window.width, window.height, rgb);
}

unsigned DesktopSession::Pixel(int x, int y)
{
    IgnoreErrors quiet(m_impl->display);
    XImage* image = XGetImage(m_impl->display, m_impl->root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<unsigned>(pixel & 0xFFFFFF);
}

std::vector<unsigned> DesktopSession::Pixels(const DesktopWindow& area)
{
    std::vector<unsigned> pixels;
    if (!m_impl->display || area.width <= 0 || area.height <= 0)
        return pixels;
    XImage* image = nullptr;
    {
        IgnoreErrors quiet(m_impl->display);
        image = XGetImage(m_impl->display, m_impl->root, area.x, area.y, static_cast<unsigned>(area.width),
                          static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    }
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            pixels.push_back(static_cast<unsigned>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

std::string DesktopSession::ClipboardText(Duration wait)
{
    Display* display = m_impl->display;
    if (!display)
        return {};
    // The owner answers a conversion request with the text in a property of the asking window.
    const Window requestor = XCreateSimpleWindow(display, m_impl->root, 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = m_impl->Intern("UTF8_STRING");
    const std::string property = "TESSARIN_TEST_PASTE";
    XConvertSelection(display, m_impl->Intern("CLIPBOARD"), utf8, m_impl->Intern(property), requestor,
                      CurrentTime);
    XFlush(display);
    std::string text;
    bool answered = false;
    WaitUntil(
        [&]
        {
            XEvent event{};
            while (!answered && XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event))
            {
                answered = true;
                if (event.xselection.property != None)
                    text = m_impl->Text(requestor, property, utf8);
            }
            return answered;
        },
        wait);
    XDestroyWindow(display, requestor);
    XFlush(display);
    return text;
}

std::vector<std::string> DesktopSession::Assertions()
{
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(m_folder / "asserts.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<std::string> DesktopSession::TakeAssertions()
{
    const std::vector<std::string> all = Assertions();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(m_assertionsTaken, all.size())),
                                   all.end());
    m_assertionsTaken = all.size();
    return fresh;
}

bool DesktopSession::WaitUntil(const std::function<bool()>& done, Duration wait)
{
    const auto limit = std::chrono::steady_clock::now() + wait;
    while (true)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::vector<unsigned> ReadPngPixels(const std::filesystem::path& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return {};
    }
    std::vector<unsigned> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<unsigned>(rgb[3 * i]) << 16) | (static_cast<unsigned>(rgb[3 * i + 1]) << 8) |
                    rgb[3 * i + 2];
    return pixels;
}

}  // namespace testsupport
