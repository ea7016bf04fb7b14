// A disk that fills up, for tests: while a FileSizeLimit lives, no file this process writes may
// grow beyond the given size. Writes past it fail as on a full disk (the signal the limit raises
// is ignored meanwhile). A program started meanwhile keeps the ignored signal, so that a
// ProgramFileSizeLimit can later fill its disk for a while without ending it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

namespace testsupport
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_bSaved = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_bActive = m_bSaved && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_bSaved)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (the test then proves nothing).
    bool Active() const { return m_bActive; }

private:
    rlimit m_saved{};
    bool m_bSaved = false;
    bool m_bActive = false;
    void (*m_previousHandler)(int) = SIG_DFL;
};

// The same for another program (started while a FileSizeLimit lived): while a
// ProgramFileSizeLimit lives, no file the program writes may grow beyond the given size.
class ProgramFileSizeLimit
{
public:
    ProgramFileSizeLimit(pid_t pid, rlim_t bytes) : m_pid(pid)
    {
        m_bSaved = ::prlimit(m_pid, RLIMIT_FSIZE, nullptr, &m_saved) == 0;
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_bActive = m_bSaved && ::prlimit(m_pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
    }
    ~ProgramFileSizeLimit()
    {
        if (m_bSaved)
            ::prlimit(m_pid, RLIMIT_FSIZE, &m_saved, nullptr);
    }
    ProgramFileSizeLimit(const ProgramFileSizeLimit&) = delete;
    ProgramFileSizeLimit& operator=(const ProgramFileSizeLimit&) = delete;

    // False when the limit could not be set (the test then proves nothing).
    bool Active() const { return m_bActive; }

private:
    pid_t m_pid;
    rlimit m_saved{};
    bool m_bSaved = false;
    bool m_bActive = false;
};

}  // namespace testsupport
