#include "tests/support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
void EndStartedPrograms()
{
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        const pid_t parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        if (parent != self)
            continue;
        const pid_t child = static_cast<pid_t>(std::stol(name));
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
        EndStartedPrograms();
        if (m_started)
            wxEntryCleanup();
        m_started = false;
    }
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

WxEnvironment* const g_environment =
    static_cast<WxEnvironment*>(::testing::AddGlobalTestEnvironment(new WxEnvironment));

}  // namespace

bool WxStarted()
{
    return g_environment->Started();
}

}  // namespace testsupport
