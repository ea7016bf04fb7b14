/*
 * Puts the program's file and folder questions on top of shared dialogs. The file prompts differ
 * only in the wildcard, folder and flags they give to Ask, which fills one request for the dialog
 * service and returns its answer. The folder prompts each run a dialog object and turn a cancel
 * into an empty string. AskResultFolder also makes the folder on disk before it returns the path.
 */
#include "common/controls/FilePrompts.h"

#include "common/controls/FolderBrowser.h"
#include "common/controls/ResultFolderDlg.h"
#include "platform/Debug.h"
#include "platform/ui/MessageBoxService.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace
{

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // UTF-8 bytes above 0x7F are where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The patterns of an extension in both cases (GTK compares patterns with case).
std::string Patterns(const std::string& extension)
{
    // "wav" gives "*.wav;*.WAV"; an extension without letters, such as "001", is the same in both
    // cases and gives a single pattern.
    const std::string lower = "*." + Lower(extension);
    const std::string upper = "*." + Upper(extension);
    return lower == upper ? lower : lower + ";" + upper;
}

std::string Ask(bool save, const std::string& wildcard, const std::string& extension,
                const std::string& folder = {}, bool askBeforeReplacing = true)
{
    platform::ui::FileDialogRequest request;
    request.save = save;
    request.askBeforeReplacing = askBeforeReplacing;
    request.defaultExtension = extension;
    request.wildcard = wildcard;
    request.folder = folder;
    return platform::ui::ShowFileDialog(request);
}

}  // namespace

std::string FilePromptWildcard(const std::string& description, const std::string& extension)
{
    return description + " (*." + extension + ")|" + Patterns(extension);
}

std::string AskOpenFileName(const std::string& description, const std::string& extension)
{
    return Ask(false, FilePromptWildcard(description, extension), extension);
}

std::string AskSaveFileName(const std::string& description, const std::string& extension,
                            const std::string& folder)
{
    return Ask(true, FilePromptWildcard(description, extension), extension, folder);
}

std::string AskAppendFileName(const std::string& description, const std::string& extension,
                              const std::string& folder)
{
    return Ask(true, FilePromptWildcard(description, extension), extension, folder, false);
}

std::string AskOpenAudioFileName()
{
    // The bar joins two description and pattern pairs, so the dialog offers two filters with the
    // wave files first.
    return Ask(false, FilePromptWildcard("Wave Files", "wav") + "|" + FilePromptWildcard("MP3 Files", "mp3"),
               "wav");
}

std::string BrowseForFolder(const std::string& title, const std::string& initialFolder, unsigned flags)
{
    CFolderBrowser browser(initialFolder);
    browser.m_nFlags = flags | 0x40;
    browser.m_strTitle = title;
    if (browser.DoModal() == CFolderBrowser::kIdCancel)
        return {};
    return browser.GetFolder();
}

std::string AskResultFolder(const std::string& prompt, const std::string& baseFolder,
                            const std::string& caption)
{
    // Declared outside the block so that the path outlives the dialog, which is destroyed before
    // the disk is touched.
    std::string path;
    {
        CResultFolderDlg dialog(nullptr, caption, prompt, baseFolder);
        dialog.m_strName.clear();
        if (dialog.ShowModal() != wxID_OK)
            return {};
        path = dialog.GetFolderPath();
    }
    // create_directories also returns false for a folder that exists already, so its result is
    // ignored and the is_directory test decides.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
    if (!std::filesystem::is_directory(std::filesystem::path(path), error))
    {
        platform::DebugOutput("result folder \"%s\" could not be created: %s", path.c_str(),
                              error.message().c_str());
        return {};
    }
    return path;
}
