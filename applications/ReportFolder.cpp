#include "applications/ReportFolder.h"

#include <filesystem>
#include <system_error>

#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"

bool FolderHoldsFiles(const std::string& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (!entry->is_directory(error))
            return true;
    return false;
}

std::string FolderInUseQuestion(const std::string& folder)
{
    return InLanguage("Das Verzeichnis\n", "The folder\n") + folder +
           InLanguage(
               "\nenthält bereits Dateien. Der Bericht ersetzt dort die Dateien gleichen Namens.\n\n"
               "Möchten Sie dieses Verzeichnis verwenden?",
               "\nalready holds files. The report replaces the files of the same name there.\n\n"
               "Do you want to use this folder?");
}

std::string AskReportFolder(const std::function<std::string()>& askFolder,
                            const std::function<bool(const std::string& question)>& askYesNo)
{
    for (;;)
    {
        const std::string folder = askFolder();
        if (folder.empty() || !FolderHoldsFiles(folder) || askYesNo(FolderInUseQuestion(folder)))
            return folder;
    }
}
