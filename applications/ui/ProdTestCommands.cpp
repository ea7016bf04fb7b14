#include "applications/ui/ProdTestCommands.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "applications/ProdTestRun.h"
#include "applications/ui/ProdTestDlgs.h"
#include "common/controls/FilePrompts.h"
#include "display/Plot.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ProdTestItems.h"
#include "view/SndView.h"

namespace
{

constexpr int kTextNoGenerator = 1000077;
constexpr const char* kCaption = "Production Test";

class CSndViewProdTestStation : public CProdTestStation
{
public:
    CSndViewProdTestStation(CSndView& view, wxWindow* parent) : m_view(view), m_parent(parent) {}

    void ShowMessage(const std::string& text, bool error) override
    {
        platform::ui::ShowMessageBox(text, error ? "Error" : kCaption,
                                     wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), m_parent);
    }
    std::string AskLogPath() override { return AskSaveFileName("Log files", "log"); }
    void ShowVerdict(bool passed, const std::string& title, const std::string& details) override
    {
        CPassFailDlg window(m_parent, passed, title, details);
        window.ShowModal();
    }
    void AppendToLog(const std::string& text) override
    {
        const std::string& path = m_view.m_prodTest.logPath;
        std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
        bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file)
            written = std::fclose(file) == 0 && written;
        if (!written && !m_logReported)
        {
            m_logReported = true;
            ShowMessage("The log cannot be written: " + path, true);
        }
    }
    void Wait(int milliseconds) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (wxTheApp)
                wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    CSndView& m_view;
    wxWindow* m_parent;
    bool m_logReported = false;
};

// A copy of the main plot's curves, taken under the display lock.
struct PlotCopy
{
    std::vector<float> power;
    ProdMlsData data;
};

PlotCopy CopyMlsResponse(const CPlot& plot)
{
    PlotCopy copy;
    std::unique_lock<std::mutex> lock;
    if (plot.m_pDisplayLock)
        lock = std::unique_lock<std::mutex>(*plot.m_pDisplayLock);
    const int points = plot.GetPointCount();
    const int channels = plot.m_nChannels;
    if (plot.m_pData == nullptr || points < 1 || channels < 1)
        return copy;
    const int stride = plot.m_nStride > 0 ? plot.m_nStride : points;
    copy.power.resize(static_cast<std::size_t>(channels) * points);
    for (int c = 0; c < channels; ++c)
        std::copy_n(plot.m_pData + static_cast<std::size_t>(c) * stride, points,
                    copy.power.begin() + static_cast<std::ptrdiff_t>(c) * points);
    copy.data = {copy.power, channels, points, plot.m_dBinWidth};
    return copy;
}

}  // namespace

void OnProductionTestPanel(CSndView&, wxWindow* mainWindow, const std::function<void(int)>& postCommand)
{
    CProdTestBarDlg panel(mainWindow);
    if (panel.ShowModal() == CProdTestBarDlg::kResultRun && postCommand)
        postCommand(kProductionTestRunCommand);
}

void OnProductionTestRun(CSndView& view, wxWindow* mainWindow)
{
    if (view.EnsureGeneratorProgram(1) == 0)
    {
        platform::ui::ShowMessageBox(GetText(kTextNoGenerator), "Error", wxOK | wxICON_ERROR, mainWindow);
        return;
    }
    CSndViewProdTestStation station(view, mainWindow);
    const PlotCopy mls = CopyMlsResponse(view.GetPlot());
    if (!BeginProductionRun(view.m_prodTest, GetProdTestItems(), mls.data, station))
        return;
    // The frequency sweep and its evaluation follow the checks; this window cannot sweep yet.
    station.ShowMessage("The frequency sweep of the production test is not available in this program yet.",
                        false);
}
