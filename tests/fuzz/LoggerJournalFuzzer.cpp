// Feeds arbitrary bytes to the level logger's journal recovery: the input's first part is the
// journal's header (an INI file), the second its blocks. The target closes every whole block of the
// second part with its checksum, as the writer does, so that the mutations reach the records; a third
// part is appended as it is, a torn tail. Whatever the journal holds, the recovery ends, and a set it
// writes reads back.
#include "FuzzFiles.h"
#include "PrivateHome.h"
#include "applications/LevelLogger.h"
#include "common/IniFile.h"
#include "dsp/LevelRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-journal-fuzz"), true);
    (void)home;
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-journal-fuzz");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove(entry.path(), error);
    const auto parts = fuzzfiles::Split(data, size, 3);
    constexpr int kChannel = 1;
    const std::string base = (folder / CLevelLogger::JournalName(kChannel)).string();
    fuzzfiles::Write(base + ".ini", parts[0]);

    std::string journal(parts[1]);
    {
        CLevelLogger header;
        header.m_startWriterThread = false;
        header.m_journalOn = false;
        CIniFile ini;
        ini.AttachBatch(std::string(parts[0]));
        if (header.ReadProfile(ini, " info"))
        {
            const std::size_t perBlock =
                static_cast<std::size_t>(std::max(0, header.m_widebandCount + header.GetLoggedBandCount()));
            const std::size_t blockBytes = 8 + perBlock * CLevelRecord::kRawSize + 8;
            auto* bytes = reinterpret_cast<unsigned char*>(journal.data());
            for (std::size_t at = 0; at + blockBytes <= journal.size(); at += blockBytes)
            {
                std::uint64_t sum = CLevelLogger::JournalChecksum(bytes + at, blockBytes - 8);
                for (int i = 0; i < 8; ++i, sum >>= 8)
                    bytes[at + blockBytes - 8 + static_cast<std::size_t>(i)] =
                        static_cast<unsigned char>(sum);
            }
        }
    }
    journal += parts[2];
    fuzzfiles::Write(base + ".jnl", journal);

    std::string failure;
    const std::string name = CLevelLogger::RecoverJournal(folder.string(), kChannel, &failure);
    if (!name.empty())
    {
        CLevelLogger reader;
        reader.m_startWriterThread = false;
        reader.m_journalOn = false;
        std::string reason;
        if (!reader.ReadDataFile((folder / name).string(), "", &reason))
            std::abort();
    }
    return 0;
}
