// Every test program runs in a home of its own, made when it starts and removed when it ends: a
// setting that one test stores (the language, a window's place) reaches neither the home of the
// person running the tests nor the test programs running beside it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class OwnHome
{
public:
    OwnHome()
    {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        std::string pattern =
            ((error ? std::filesystem::path("/tmp") : folder) / "tessarin-test-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        m_maker = ::getpid();
        ::setenv("HOME", m_root.c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
            ::unsetenv(name);
    }
    ~OwnHome()
    {
        std::error_code error;
        // A child forked by a test that leaves through exit() must not take the home with it.
        if (!m_root.empty() && ::getpid() == m_maker)
            std::filesystem::remove_all(m_root, error);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    std::filesystem::path m_root;
    pid_t m_maker = 0;
};

const OwnHome g_ownHome;

}  // namespace
