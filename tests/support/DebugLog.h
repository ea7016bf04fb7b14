// Catches the program's diagnostic lines for one test: while alive, TESSARIN_DEBUG is set and
// standard error goes to a file; both come back as they were when it ends.
#pragma once

#include "tests/support/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport
{

class CaughtDebugLog
{
public:
    // The lines are kept in `file` (created or emptied).
    explicit CaughtDebugLog(std::filesystem::path file) : m_file(std::move(file))
    {
        if (const char* old = std::getenv("TESSARIN_DEBUG"))
            m_oldValue = old;
        setenv("TESSARIN_DEBUG", "1", 1);
        const int fd = open(m_file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        if (fd < 0)
            return;
        m_savedStderr = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CaughtDebugLog()
    {
        Restore();
        if (m_oldValue)
            setenv("TESSARIN_DEBUG", m_oldValue->c_str(), 1);
        else
            unsetenv("TESSARIN_DEBUG");
    }
    CaughtDebugLog(const CaughtDebugLog&) = delete;
    CaughtDebugLog& operator=(const CaughtDebugLog&) = delete;

    // What was written so far; standard error keeps going to the file.
    std::string Text() const { return ReadBytes(m_file); }

private:
    void Restore()
    {
        if (m_savedStderr < 0)
            return;
        dup2(m_savedStderr, STDERR_FILENO);
        close(m_savedStderr);
        m_savedStderr = -1;
    }

    std::filesystem::path m_file;
    int m_savedStderr = -1;
    std::optional<std::string> m_oldValue;
};

}  // namespace testsupport
