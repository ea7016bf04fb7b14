// The measurement archive (".mta"): the window's sweep result table in a binary file behind a fixed
// header, and the "Save results" / "Load results" commands.
#include "view/SndView.h"

#include <filesystem>

#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "platform/Places.h"
#include "view/MeasurementArchive.h"
#include "view/ViewFrame.h"

namespace
{

constexpr const char* kNotAnArchiveMessage = "This file is not a valid measurement archive";
constexpr const char* kSweepRunningMessage =
    "A sweep measurement is running in this window. Its results can be replaced once it has finished.";
// The largest archive a reader takes in: far beyond any sweep the program makes.
constexpr std::uintmax_t kMaxArchiveBytes = 256u * 1024 * 1024;

// True, with the message in the window's frame, while a sweep of the window measures.
bool RefuseWhileSweeping(const CSndView& view, CViewFrame* frame)
{
    if (!view.IsSweepRunning())
        return false;
    if (frame)
        frame->ShowMessage(kSweepRunningMessage);
    return true;
}

}  // namespace

int CSndView::SaveMeasurementArchive(const std::string& path)
{
    if (m_thdResults.m_pointCount <= 0)
        return 0;
    const std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(m_thdResults);
    return WriteResultFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
               ? 0
               : -1;
}

int CSndView::LoadMeasurementArchive(const std::string& path)
{
    if (RefuseWhileSweeping(*this, Frame()))
        return -1;
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes, kMaxArchiveBytes) ||
        !DecodeMeasurementArchive(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), m_thdResults))
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kNotAnArchiveMessage);
        return -1;
    }
    if (m_thdResults.m_pointCount > 0)
        ReplotSweepResults();
    return 0;
}

void CSndView::OnSaveResults()
{
    std::string path;
    if (m_pWindow && m_pWindow->AskMeasurementArchive(true, platform::DocumentsFolder().string(), path))
        SaveMeasurementArchive(path);
}

void CSndView::OnLoadResults()
{
    if (RefuseWhileSweeping(*this, Frame()))
        return;
    std::string path;
    if (m_pWindow && m_pWindow->AskMeasurementArchive(false, platform::DocumentsFolder().string(), path))
        LoadMeasurementArchive(path);
}
