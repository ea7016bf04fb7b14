// Switches the process's LC_NUMERIC to a decimal-comma locale for one test and back to "C"
// afterwards, to show that a text or file does not follow the user's locale.
//
// Many machines have the locale sources but no generated German locale (`locale -a` shows only C
// and POSIX). The locale is then looked for in the build's own locale folder (next to the folder
// of the test programs; CTest names it in LOCPATH), and failing that compiled once per process with
// localedef into a temporary folder that LOCPATH then names. Only when that fails too does a test
// skip.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{

namespace numeric_locale
{

inline constexpr const char* kName = "de_DE.UTF-8";

inline bool HasLocale(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::exists(folder / kName / "LC_NUMERIC", error);
}

// The locale folder the build compiles next to the folder of the test programs; empty when it has
// none.
inline std::filesystem::path BuildLocales()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto folder = program.parent_path().parent_path() / "locales";
    return HasLocale(folder) ? folder : std::filesystem::path();
}

// The locale compiled from the system's sources into a temporary folder, removed when the process
// ends; empty when localedef or the sources are missing.
class CompiledLocale
{
public:
    CompiledLocale()
    {
        char pattern[] = "/tmp/tessarin-locale-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        // localedef reports warnings by its exit code although it writes the locale: what it wrote
        // decides.
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (m_folder / kName).string() + "' >/dev/null 2>&1 </dev/null";
        [[maybe_unused]] const int status = std::system(command.c_str());
        if (!HasLocale(m_folder))
            Remove();
    }
    ~CompiledLocale() { Remove(); }
    CompiledLocale(const CompiledLocale&) = delete;
    CompiledLocale& operator=(const CompiledLocale&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    void Remove()
    {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
        m_folder.clear();
    }

    std::filesystem::path m_folder;
};

// Puts `folder` in front of LOCPATH and tries the locale again.
inline bool SetFrom(const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    const char* previous = std::getenv("LOCPATH");
    std::string path = folder.string();
    if (previous != nullptr && *previous != '\0')
        path += std::string(":") + previous;
    setenv("LOCPATH", path.c_str(), 1);
    return std::setlocale(LC_NUMERIC, kName) != nullptr;
}

inline bool SetDecimalComma()
{
    if (std::setlocale(LC_NUMERIC, kName) != nullptr)
        return true;
    if (SetFrom(BuildLocales()))
        return true;
    static const CompiledLocale compiled;
    return SetFrom(compiled.Folder());
}

}  // namespace numeric_locale

class DecimalCommaLocale
{
public:
    DecimalCommaLocale() : m_active(numeric_locale::SetDecimalComma()) {}
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // False when the locale can be neither found nor compiled; the test should then skip.
    bool Active() const { return m_active; }

private:
    bool m_active;
};

}  // namespace testsupport
