// Where the measurement applications find the level logger behind an analyser's logger port: the
// program's owner of the loggers installs itself here, and the commands ask it instead of casting the
// engine's port. Without an owner, or for a port that is none of its loggers, there is no logger.
//
// Threads: user-interface thread.
#pragma once

class CLevelLogger;
class CLevelLoggerPort;

class CLevelLoggerDirectory
{
public:
    virtual ~CLevelLoggerDirectory() = default;
    // The owner's logger whose port this is, or null.
    virtual CLevelLogger* FindOwned(const CLevelLoggerPort* port) const = 0;

    // Installs the owner (null: none); an owner that goes uninstalls itself.
    static void Install(const CLevelLoggerDirectory* directory);
    static const CLevelLoggerDirectory* Installed();
    // The installed owner's logger whose port this is, or null.
    static CLevelLogger* Find(const CLevelLoggerPort* port);
};
