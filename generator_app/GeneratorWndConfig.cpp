// The generator program's INI configuration: the generator's keys and the frame's placement.
#include "common/IniFile.h"
#include "generator_app/GeneratorWnd.h"
#include "platform/FileReplace.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The accessor refuses such paths; the user is told instead of the file going elsewhere.
bool TakePath(CIniFile& ini, const std::filesystem::path& path, CEngineNotifications& notes)
{
    // A refused path leaves nothing to go on with, so both callers return before they read or
    // write anything. An empty path never gets here: they return false for it without a message.
    if (ini.SetFileName(path.string()))
        return true;
    notes.ShowMessage("The path of the configuration file is too long (" +
                      std::to_string(platform::CountCharacters(path.string())) + " characters; at most " +
                      std::to_string(CIniFile::kMaxPathCharacters - 1) + ").");
    return false;
}

}  // namespace

bool CGeneratorWnd::SaveConfig(const std::filesystem::path& path, CWindow_settings& mainframe,
                               const std::function<bool(const CIniFile& file)>& more)
{
    CIniFile ini;
    if (path.empty() || !TakePath(ini, path, *m_pNotifications))
        return false;
    // Looked up before anything is written, since the failure message mentions the kept file only
    // if there was one.
    const bool existed = platform::IsRegularFile(path);
    // Cleared so that a reason left by some earlier call is not reported as the cause of a failed
    // load.
    errno = 0;
    // The sections this save does not write stay as the file has them.
    bool ok = ini.LoadBatch();
    int error = errno;
    if (ok)
    {
        const CSigGen_settings record = CurrentRecord();
        ok = record.WriteProfile(ini, kConfigSection);
        // The call stands left of "&& ok" so that the placement is written into the batch even
        // after the generator's keys have failed; `more` below runs on the same terms.
        ok = mainframe.WriteProfile(ini, kMainframeSection) && ok;
        if (more)
            ok = more(ini) && ok;
        // The commit runs only if every section succeeded. If one failed, error becomes 0 here and
        // the message gives no reason in brackets; if the commit itself fails, its errno is the
        // reason shown.
        errno = 0;
        ok = ok && ini.CommitBatch();
        error = errno;
    }
    // Reached on success and failure alike, so the batch is ended whichever step went wrong.
    ini.EndBatch();
    if (!ok)
        Tell("The configuration \"" + path.string() + "\" cannot be written" +
             (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()) + "." +
             (existed ? " The file that was there is kept as it was." : ""));
    return ok;
}

bool CGeneratorWnd::LoadConfig(const std::filesystem::path& path, CWindow_settings& mainframe)
{
    CIniFile ini;
    if (path.empty() || !TakePath(ini, path, *m_pNotifications))
        return false;
    // Starts from the settings in force, so whatever the reading leaves untouched is applied again
    // unchanged.
    CSigGen_settings record = CurrentRecord();
    std::vector<std::string> refused;
    std::vector<std::string> adjusted;
    if (!record.ReadProfile(path.string(), kConfigSection, &refused, &adjusted))
    {
        Tell("The file \"" + path.string() +
             "\" is not a generator configuration; the settings stay as they are.");
        return false;
    }
    // Applied before the user is told of unusable values, so the message describes settings
    // already in force.
    ApplyLoadedRecord(record);
    // Everything the load could not take as it stands, in one message.
    std::string message;
    if (!refused.empty())
    {
        std::string values;
        for (const std::string& value : refused)
            values += (values.empty() ? "" : ", ") + value;
        message = "The configuration \"" + path.string() + "\" holds a value that cannot be used (" + values +
                  "); it stays as it was.";
    }
    if (!adjusted.empty())
    {
        // With refused values A and B and an adjusted C, the text runs "(A, B); it stays as it
        // was. Also:" and then C on its own line; without refused values this branch names the
        // file itself.
        message += message.empty() ? "The configuration \"" + path.string() +
                                         "\" holds values that cannot be used "
                                         "as they stand:"
                                   : " Also:";
        for (const std::string& value : adjusted)
            message += "\n" + value + ".";
    }
    if (!message.empty())
        Tell(message);
    mainframe.ReadProfile(ini, kMainframeSection);
    mainframe.Restore(mainframe.m_window);
    return true;
}
