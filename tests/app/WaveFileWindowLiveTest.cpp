// The wave-file window of a measurement window while File > Analyze wave file plays a file: its
// length and time, the slider that moves the analysis in the file (clicked through the X server)
// and the "monitor" switch that stops and starts the file's playback on ALSA's default device.
#include "app/CommandHandlers.h"
#include "engine/FileInputSource.h"
#include "engine/SoundIn.h"
#include "engine/ui/PianoDlg.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestWaveFile.h"
#include "view/ui/SndViewWindow.h"
#include "view/ui/WaveFileInfoDlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace
{

constexpr int kRate = 16000;
constexpr long kFrames = 4 * kRate;
// The first half of the file is a soft 1 kHz tone, the second a tone 20 dB louder at 440 Hz (the
// piano's key 9, A above middle C).
constexpr long kChange = kFrames / 2;
constexpr double kLoud = 0.5;
constexpr double kSoft = 0.05;

// Notes a slider's value when its change comes from the user, before any handler runs: later the
// slider follows the analysis and no longer shows where it was clicked.
class SliderChangeFilter : public wxEventFilter
{
public:
    explicit SliderChangeFilter(wxSlider& slider) : m_slider(slider) { wxEvtHandler::AddFilter(this); }
    ~SliderChangeFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SLIDER && event.GetEventObject() == &m_slider)
            m_value = m_slider.GetValue();
        return Event_Skip;
    }
    std::optional<int> m_value;

private:
    wxSlider& m_slider;
};

std::int16_t FileSample(long frame)
{
    const bool second = frame >= kChange;
    const double value = (second ? kLoud : kSoft) *
                         std::sin(2.0 * std::numbers::pi * (second ? 440.0 : 1000.0) * frame / kRate);
    return static_cast<std::int16_t>(std::lround(value * 32767.0));
}

class WaveFileWindowLiveTest : public testsupport::FileInputFrameFixture
{
protected:
    void AnalyzeFile(const std::string& path)
    {
        testsupport::ChooseFilePath answer(path);
        RunCommand(command_id::kAnalyzeWaveFile);
    }
    // The level of the newest analysed block in dB of full scale (power).
    double Level()
    {
        const double meanSquare = m_engine.GetPublishedBlockStatistics(0).meanSquare;
        return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) : -999.0;
    }
    static bool NearLevel(double level, double amplitude)
    {
        return std::fabs(level - 20.0 * std::log10(amplitude / std::sqrt(2.0))) < 0.5;
    }
    // A click through the X server at a point of a window's client area.
    void ClickAt(wxWindow& window, const wxPoint& point)
    {
        window.GetParent()->Raise();
        Pump(200);
        wxUIActionSimulator simulator;
        simulator.MouseMove(window.ClientToScreen(point));
        Pump(100);
        simulator.MouseClick();
        Pump(200);
    }
};

TEST_F(WaveFileWindowLiveTest, SliderMovesTheAnalysisAndMonitorSwitchesThePlayback)
{
    const std::filesystem::path played = PlayDefaultIntoFile();
    std::filesystem::create_directories(m_home.File(""));
    const std::filesystem::path path = m_home.File("two tones of the wave-file window test.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(path, 1, kRate, kFrames,
                                            [](int, long frame) { return FileSample(frame) / 32768.0; }));
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    // The windows refresh (the program's start-up allows it once it is up).
    g_bDisplayRestart = 1;
    m_engine.m_bProcessingEnabled.store(1);
    CSndView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    // No file, no window.
    EXPECT_EQ(window->GetWaveFileWindow(), nullptr);

    // The FFT size of the phonetogram below, chosen before the input opens.
    m_engine.m_nFftSize = 4096;
    AnalyzeFile(path.string());
    ASSERT_EQ(m_engine.m_nInputMode, CSoundIn::kInputFile);
    auto* source = dynamic_cast<CFileInputSource*>(m_engine.GetInputDevice(CSoundIn::kInputFile));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] { return window->GetWaveFileWindow() && window->GetWaveFileWindow()->IsShown(); }, 5000));
    CWaveFileInfoDlg& info = *window->GetWaveFileWindow();
    const auto label = [&](int id) { return info.FindWindow(id)->GetLabel().utf8_string(); };
    EXPECT_EQ(label(CWaveFileInfoDlg::kIdLength), "4.00s");
    EXPECT_EQ(label(CWaveFileInfoDlg::kIdRate), "16000Hz");
    EXPECT_EQ(label(CWaveFileInfoDlg::kIdChannels), "1");
    EXPECT_EQ(label(CWaveFileInfoDlg::kIdBits), "16");
    // The last 20 characters of the name.
    EXPECT_EQ(info.GetTitle().utf8_string(), "file window test.wav");
    EXPECT_TRUE(info.GetMonitor()->GetValue());

    // The analysis reads the first half: the soft tone. Then a click at three quarters of the
    // slider moves it to the loud tone of the second half.
    ASSERT_TRUE(PumpUntil([&] { return NearLevel(Level(), kSoft); }, 5000)) << Level();
    WaveFileInfo file;
    std::int64_t position = 0;
    ASSERT_TRUE(source->GetFileState(file, position));
    ASSERT_LT(position, kChange) << "the test needs the analysis in the first half";
    wxSlider& slider = *info.GetSlider();
    SliderChangeFilter moved(slider);
    ClickAt(slider, wxPoint(slider.GetClientSize().x * 3 / 4, slider.GetClientSize().y / 2));
    std::int64_t seenAt = -1;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            if (!NearLevel(Level(), kLoud))
                return false;
            source->GetFileState(file, seenAt);
            return true;
        },
        3000))
        << Level() << " slider " << slider.GetValue();
    // The loud tone is analysed right after the place clicked: the slider's value when it was
    // clicked, within the blocks the analysis needs.
    ASSERT_TRUE(moved.m_value.has_value()) << "the click did not move the slider";
    const int clickedValue = *moved.m_value;
    const double clicked = clickedValue * 0.01 * kFrames;
    EXPECT_GE(clickedValue, 60);
    EXPECT_LE(clickedValue, 90);
    EXPECT_GE(static_cast<double>(seenAt), clicked);
    EXPECT_LT(static_cast<double>(seenAt), clicked + 0.5 * kRate);
    // The slider and the time follow the analysis.
    Pump(300);
    EXPECT_GE(slider.GetValue(), 60);
    const double shownTime = std::stod(label(CWaveFileInfoDlg::kIdTime));
    EXPECT_GE(shownTime, 2.4);

    if (!m_alsa)
        return;
    // "monitor" off: the playback stops, the analysis goes on.
    wxCheckBox& monitor = *info.GetMonitor();
    ClickAt(monitor, wxPoint(8, monitor.GetClientSize().y / 2));
    ASSERT_TRUE(
        PumpUntil([&] { return m_engine.m_bPlayFileWhileAnalysing == 0 && m_engine.IsRunning(); }, 3000));
    Pump(300);
    const auto size = [&]
    { return std::filesystem::exists(played) ? std::filesystem::file_size(played) : 0; };
    const std::uintmax_t silentSize = size();
    const long long blocks = source->GetDeliveredBlocks();
    Pump(600);
    EXPECT_EQ(size(), silentSize);
    EXPECT_GT(source->GetDeliveredBlocks(), blocks);
    // On again: what the device gets is the file's own samples, from where the analysis reads.
    ClickAt(monitor, wxPoint(8, monitor.GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil(
        [&] { return m_engine.m_bPlayFileWhileAnalysing == 1 && size() > silentSize + 2 * kRate; }, 10000));
    EXPECT_TRUE(source->GetPlaybackError().empty()) << source->GetPlaybackError();
    const std::vector<std::int16_t> samples = testsupport::ReadPcm16(played);
    const auto at = [&samples](std::size_t k) { return samples[k]; };
    std::size_t start = silentSize / 2;
    const std::size_t count = samples.size();
    while (start < count && at(start) == 0)
        ++start;
    constexpr std::size_t kCompared = 2000;
    ASSERT_GE(count, start + kCompared + 1);
    ++start;  // past a sample that may be a tone's own 0
    long match = -1;
    for (long k = 0; k < kFrames && match < 0; ++k)
    {
        std::size_t i = 0;
        while (i < kCompared && FileSample((k + static_cast<long>(i)) % kFrames) == at(start + i))
            ++i;
        if (i == kCompared)
            match = k;
    }
    EXPECT_GE(match, 0) << "the played samples are not the file's";

    // The piano shows the measured pitch: the phonetogram (its background taken from the file's
    // soft 1 kHz start, outside the voice band) measures the 440 Hz tone, and the key A lights.
    window->ShowAuxWindow(CSndViewWindow::kAuxPiano, 5);
    ASSERT_NE(window->GetPianoWindow(), nullptr);
    EXPECT_TRUE(window->GetPianoWindow()->IsShown());
    EXPECT_EQ(window->GetPianoWindow()->m_keyboard.m_nSelected, -1);
    m_engine.m_phonetogram.m_backgroundTime = 1.0;
    RunCommand(view_command::kPhonetogram);
    ASSERT_EQ(m_engine.m_phonetogram.m_active.load(), 1);
    EXPECT_TRUE(PumpUntil([&] { return window->GetPianoWindow()->m_keyboard.m_nSelected == 9; }, 5000))
        << window->GetPianoWindow()->m_keyboard.m_nSelected << " points "
        << m_engine.m_phonetogram.m_pointCount << " state " << m_engine.m_phonetogram.m_state << " rate "
        << m_engine.m_phonetogram.m_sampleRate << " bins " << m_engine.m_phonetogram.m_bins << " analyser "
        << m_engine.GetAnalyzerMode() << " time " << m_engine.m_phonetogram.m_time << " running "
        << m_engine.IsRunning() << " mode " << m_engine.m_nInputMode;
}

}  // namespace
