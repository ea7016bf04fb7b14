#include "tests/support/WxEnvironment.h"

#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{
namespace
{

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << function.utf8_str() << ": "
                                          << condition.utf8_str() << " " << message.utf8_str();
}

// Ends the programs this test program started and left running (a generator program that a
// window or a workspace started): they would hold the test's output open after it ended, so
// the suite would wait for them until its time limit.
void EndStartedPrograms(pid_t keep)
{
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end while it is read (the read then fails with ESRCH): plain reads, which
        // give up quietly where a stream would throw.
        std::string stat;
        if (std::FILE* in = std::fopen((entry.path() / "stat").c_str(), "r"))
        {
            char buffer[512];
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
            stat.assign(buffer, got);
            std::fclose(in);
        }
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        const pid_t parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        const pid_t child = static_cast<pid_t>(std::stol(name));
        if (parent != self || child == keep)
            continue;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (wxTheApp)
            return;
        if (!StartOwnDisplay())
            return;
        // A GUI application object, so that starting initialises the toolkit and not just the base.
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        char name[] = "tessarin_tests";
        char* argv[] = {name, nullptr};
        m_started = wxEntryStart(argc, argv);
        if (!m_started)
            return;
        // The toolkit's messages go to the test's output: a modal log window would wait forever.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
        // A toolkit assertion fails the test that raised it (instead of a box that waits forever).
        wxSetAssertHandler(&FailOnAssert);
    }
    void TearDown() override
    {
        EndStartedPrograms(m_display.pid);
        if (m_started)
            wxEntryCleanup();
        m_started = false;
        StopXvfb(m_display);
        if (!m_runtimeFolder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_runtimeFolder, ignored);
        }
    }
    bool Started() const { return m_started; }

private:
    // A test program whose environment has TESSARIN_TEST_OWN_DISPLAY set runs on an X server of
    // its own, so that it can run beside other window tests. False when that server did not start.
    bool StartOwnDisplay()
    {
        const char* own = std::getenv("TESSARIN_TEST_OWN_DISPLAY");
        if (!own || !*own)
            return true;
        const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                          ("tessarin-test-xvfb-" + std::to_string(::getpid()) + ".log");
        std::string error;
        m_display = StartXvfb(1280, 1024, log, error);
        if (m_display.display < 0)
        {
            ADD_FAILURE() << "no display of the test's own: " << error;
            return false;
        }
        std::error_code ignored;
        std::filesystem::remove(log, ignored);
        ::setenv("DISPLAY", (":" + std::to_string(m_display.display)).c_str(), 1);
        // The windows' sockets are named by their titles in the runtime folder: a folder of the
        // program's own keeps two programs' "Measurement V:1 ..." apart.
        std::string runtime = (std::filesystem::temp_directory_path() / "tessarin-test-run-XXXXXX").string();
        if (::mkdtemp(runtime.data()))
        {
            m_runtimeFolder = runtime;
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        return true;
    }

    bool m_started = false;
    XvfbServer m_display;
    std::filesystem::path m_runtimeFolder;
};

WxEnvironment* const g_environment =
    static_cast<WxEnvironment*>(::testing::AddGlobalTestEnvironment(new WxEnvironment));

}  // namespace

bool WxStarted()
{
    return g_environment->Started();
}

}  // namespace testsupport
