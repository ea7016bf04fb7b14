// The average curve of the measurement window on the engine's simulated steady sine: its three
// states, and an average that equals the live spectrum at every FFT size and window. And the live
// rows of one FFT size are never drawn on the frequency scale of another.
#include "ViewFixture.h"
#include "dsp/FftWindow.h"
#include "engine/AudioInSim.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{

namespace cmd = view_command;

class SndViewAverage : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        m_engine.m_nSampleRate = 48000;
    }

    // Refreshes the window until the engine has analysed `blocks` more blocks; false after 20 s.
    bool RunBlocks(CSndView& view, int blocks)
    {
        const std::int64_t target = m_engine.m_nAnalysisCounter.load() + blocks;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit)
        {
            view.OnTimer(CSndView::kTimerRefresh);
            if (m_engine.m_nAnalysisCounter.load() >= target)
            {
                view.OnTimer(CSndView::kTimerRefresh);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

double Db(float power)
{
    return 10.0 * std::log10(std::max(static_cast<double>(power), 1e-30));
}

TEST_F(SndViewAverage, PressesCycleLiveAndAverageThenAverageAloneThenOff)
{
    ASSERT_TRUE(m_engine.SetFftSize(4096));
    CSndView& view = MakeView();
    Window(0).m_bPaint = true;
    view.OnCommand(cmd::kStart);
    ASSERT_TRUE(RunBlocks(view, 2));
    const CPlot& plot = view.GetPlot();
    ASSERT_EQ(plot.GetCurveCount(), 1);
    EXPECT_FALSE(view.IsCommandChecked(cmd::kAverage));

    struct State
    {
        int curves;
        bool checked;
        bool averageCurve;
    } const states[] = {{2, true, true}, {1, true, true}, {1, false, false}};
    for (int round = 0; round < 2; ++round)
        for (const State& state : states)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << state.curves << " curves");
            view.OnCommand(cmd::kAverage);
            ASSERT_TRUE(RunBlocks(view, 3));
            EXPECT_EQ(view.IsCommandChecked(cmd::kAverage), state.checked);
            EXPECT_EQ(m_engine.m_bDisplayAveraging != 0, state.averageCurve);
            ASSERT_EQ(plot.GetCurveCount(), state.curves);
            const int last = plot.GetCurveCount() - 1;
            EXPECT_EQ(plot.GetCurveMathFunction(last), state.averageCurve ? CPlot::kMathAverage : -1);
            ASSERT_NE(plot.GetCurveData(last), nullptr);
            // Whatever is shown reads the sine: the readout's peak is at 1 kHz.
            const CReadoutTexts& texts = view.GetReadoutTexts(0);
            double position = 0.0;
            double level = 0.0;
            ASSERT_EQ(std::sscanf(texts.Text(CReadoutTexts::kPeakPosition).c_str(), "%lfHz", &position), 1)
                << texts.Text(CReadoutTexts::kPeakPosition);
            ASSERT_EQ(std::sscanf(texts.Text(CReadoutTexts::kPeakValue).c_str(), "%lfdB", &level), 1)
                << texts.Text(CReadoutTexts::kPeakValue);
            EXPECT_NEAR(position, 1000.0, 1.0);
            EXPECT_NEAR(level, -3.0, 1.0);
        }
}

// Switched on while the measurement is stopped, the average has taken no block: it draws no curve
// (its zeros would lie at -379 dB along the plot's bottom) until Start brings blocks.
TEST_F(SndViewAverage, AnAverageSwitchedOnWhileStoppedDrawsNothingUntilBlocksArrive)
{
    CSndView& view = MakeView();
    const CPlot& plot = view.GetPlot();
    view.OnCommand(cmd::kAverage);
    ASSERT_TRUE(view.IsCommandChecked(cmd::kAverage));
    for (int tick = 0; tick < 3; ++tick)
        view.OnTimer(CSndView::kTimerRefresh);
    const int last = plot.GetCurveCount() - 1;
    ASSERT_EQ(plot.GetCurveMathFunction(last), CPlot::kMathAverage);
    {
        std::lock_guard lock(m_engine.m_displayLock);
        EXPECT_EQ(plot.GetCurveData(last), nullptr) << "an average of no block is drawn";
    }
    view.OnCommand(cmd::kStart);
    ASSERT_TRUE(RunBlocks(view, 3));
    std::lock_guard lock(m_engine.m_displayLock);
    EXPECT_NE(plot.GetCurveData(plot.GetCurveCount() - 1), nullptr);
}

// Opening a workspace stops the input and takes the stored FFT size without opening the input
// again: the rows measured before belong to the old size. Drawn with the new size's bin width, the
// 1 kHz sine would read 8 kHz (4096 rows on a 512 scale) or be cut short (512 rows on a 4096 scale).
TEST_F(SndViewAverage, RowsOfAnEarlierFftSizeAreNotDrawnOnTheNewScale)
{
    CSndView& view = MakeView();
    Window(0).m_bPaint = true;
    const CPlot& plot = view.GetPlot();
    for (const auto& [measured, loaded] : {std::pair{4096, 512}, std::pair{512, 4096}})
    {
        SCOPED_TRACE(testing::Message() << "measured at " << measured << ", loaded " << loaded);
        ASSERT_TRUE(m_engine.SetFftSize(measured));
        view.OnCommand(cmd::kStart);
        ASSERT_TRUE(RunBlocks(view, 3));
        view.OnCommand(cmd::kStop);
        m_engine.StopInput();
        ASSERT_TRUE(m_engine.SetFftSize(loaded));
        view.OnTimer(CSndView::kTimerRefresh);
        std::lock_guard lock(m_engine.m_displayLock);
        EXPECT_EQ(plot.GetCurveData(0), nullptr) << "rows of " << measured << " points drawn at " << loaded;
        const std::string peak = view.GetReadoutTexts(0).Text(CReadoutTexts::kPeakPosition);
        double position = 0.0;
        // No curve reads 0 Hz; a curve reads the sine where it is.
        if (std::sscanf(peak.c_str(), "%lfHz", &position) == 1 && position != 0.0)
        {
            EXPECT_NEAR(position, 1000.0, 50.0) << peak;
        }
    }
}

TEST_F(SndViewAverage, AverageOfASteadySineEqualsTheLiveSpectrum)
{
    CSndView& view = MakeView();
    const CPlot& plot = view.GetPlot();
    for (int fftSize : {512, 4096, 32768})
        for (int window = kFftWindowRectangular; window <= kFftWindowLastType; window += 4)
        {
            SCOPED_TRACE(testing::Message() << "FFT " << fftSize << ", window " << window);
            view.OnCommand(cmd::kStop);
            m_engine.StopInput();
            ASSERT_TRUE(m_engine.SetFftSize(fftSize));
            m_engine.m_nWindowType = window;
            view.OnCommand(cmd::kStart);
            if (!view.IsCommandChecked(cmd::kAverage))
                view.OnCommand(cmd::kAverage);
            ASSERT_TRUE(RunBlocks(view, 6));
            ASSERT_EQ(plot.GetCurveCount(), 2);
            std::lock_guard lock(m_engine.m_displayLock);
            const float* live = plot.GetCurveData(0);
            const float* average = plot.GetCurveData(1);
            ASSERT_NE(live, nullptr);
            ASSERT_NE(average, nullptr);
            const int points = plot.GetPointCount();
            ASSERT_EQ(points, fftSize / 2);
            // The 1 kHz line: the same strongest bin at the same level. (Its neighbours move with
            // the sine's phase in each block, the more so without a window.)
            const int line = static_cast<int>(std::lround(1000.0 * fftSize / 48000.0));
            int liveTop = line;
            int averageTop = line;
            for (int i = std::max(0, line - 2); i <= std::min(points - 1, line + 2); ++i)
            {
                liveTop = live[i] > live[liveTop] ? i : liveTop;
                averageTop = average[i] > average[averageTop] ? i : averageTop;
            }
            EXPECT_EQ(averageTop, liveTop);
            // Without a window, the tone's image at -1 kHz leaks into the line, and with the sine's
            // phase its level moves by up to ±20 log10(1 + |W(f + f0)| / |W(f - f0)|): ±0.13 dB at
            // FFT 512, where 1 kHz lies a third of a bin off a line. One block and the average of several
            // may differ by that much; with a window, or at larger sizes, the leak is far below 0.1 dB.
            const double tolerance = window == kFftWindowRectangular && fftSize == 512 ? 0.2 : 0.1;
            EXPECT_NEAR(Db(average[averageTop]), Db(live[liveTop]), tolerance);
            EXPECT_GT(Db(live[liveTop]), -12.0);
        }
}

}  // namespace
