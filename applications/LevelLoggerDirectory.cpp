#include "applications/LevelLoggerDirectory.h"

namespace
{
const CLevelLoggerDirectory* g_installed = nullptr;
}  // namespace

void CLevelLoggerDirectory::Install(const CLevelLoggerDirectory* directory)
{
    g_installed = directory;
}

const CLevelLoggerDirectory* CLevelLoggerDirectory::Installed()
{
    return g_installed;
}

CLevelLogger* CLevelLoggerDirectory::Find(const CLevelLoggerPort* port)
{
    return g_installed && port ? g_installed->FindOwned(port) : nullptr;
}
