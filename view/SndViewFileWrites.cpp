// The window's result files: each replaces an earlier file of its name only once it is written
// whole, and one that cannot be written is told by its name and the reason.
#include "view/SndView.h"

#include <cerrno>

#include "platform/FileReplace.h"
#include "texts/TextTable.h"
#include "view/ViewFrame.h"

void CSndView::TellFileNotWritten(const std::string& path, int error, bool existed, const std::string& text)
{
    if (CViewFrame* frame = Frame())
        frame->ShowMessage(CannotWriteFileText(path, error, existed, text));
}

bool CSndView::WriteResultFile(const std::string& path, const std::function<bool(std::FILE* file)>& write)
{
    const bool existed = platform::IsRegularFile(path);
    errno = 0;
    if (!path.empty() && platform::ReplaceFileThroughStream(path, write))
        return true;
    TellFileNotWritten(path, errno, existed);
    return false;
}

bool CSndView::WriteResultFile(const std::string& path, std::string_view bytes)
{
    const bool existed = platform::IsRegularFile(path);
    errno = 0;
    if (!path.empty() && platform::ReplaceFileAtomically(path, bytes))
        return true;
    TellFileNotWritten(path, errno, existed);
    return false;
}
