// The plug-in analyses of a measurement window on the engine's simulated 1 kHz sine with the input
// dither as its noise: tonality with its text and markers, and the specific loudness over bark. The
// pictures are saved for a look.
#include "display/Annotation.h"
#include "display/settings/ViewSettings.h"
#include "dsp/FftWindow.h"
#include "dsp/TonalityAnalyzer.h"
#include "engine/SoundIn.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/ViewModes.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace
{

const bool g_fontsPinned = [] { return setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0; }();

class SndViewPlugInsTest : public ::testing::Test, public viewtest::LiveViewParts
{
protected:
    static constexpr int kFftSize = 16384;
    static constexpr int kHanning = 3;

    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_engine.m_bInputDither = 1;
        ASSERT_TRUE(OpenLiveView(OpenedFftSize(), kHanning));
    }

    void TearDown() override { CloseLiveView(); }

    virtual int OpenedFftSize() const { return kFftSize; }

    void SavePicture(const std::string& name)
    {
        const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(folder);
        wxImage image = m_window->RenderImage();
        EXPECT_TRUE(image.SaveFile((folder / ("view-window-" + name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }

    // Runs the events until the condition holds; false after 20 s.
    bool WaitUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit)
        {
            wxTheApp->Yield(true);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

TEST_F(SndViewPlugInsTest, TonalityShowsItsAdjustmentAndMarkers)
{
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    EXPECT_FALSE(View().IsCommandChecked(view_command::kTonality));
    View().OnCommand(view_command::kTonality);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kTonality));
    EXPECT_EQ(m_engine.m_nWindowType, kHanning);
    EXPECT_EQ(m_engine.m_nWeightingType, 1);
    ASSERT_TRUE(WaitUntil([&] { return View().GetTonalityResult().hasData; }));
    ASSERT_TRUE(WaitForRefreshes(2));
    const CTonalityResult& result = View().GetTonalityResult();
    // A full-scale tone over the dither of a 16-bit input: far above any limit of the adjustment.
    EXPECT_EQ(result.adjustment, 6);
    EXPECT_GT(result.levelDifference, 12.0);
    EXPECT_GT(result.uncertainty, 0.0);
    EXPECT_NEAR(result.lineSpacing, 48000.0 / kFftSize, 1e-9);
    const double binWidth = 48000.0 / kFftSize;
    EXPECT_TRUE(std::any_of(result.tones.begin(), result.tones.end(),
                            [&](float f) { return std::abs(f - 1000.0) <= binWidth; }));
    EXPECT_EQ(View().GetTonalityText().rfind("Tonzuschlag 6dB (", 0), 0u) << View().GetTonalityText();
    int visibleTones = 0;
    for (const auto& member : View().GetSettings()->m_Annotations.GetMembers())
        if (member->m_nKey == 10 && member->m_bVisible)
            ++visibleTones;
    EXPECT_GE(visibleTones, 1);
    SavePicture("tonality");

    // Off again: the markers are hidden at the next paint.
    View().OnCommand(view_command::kTonality);
    ASSERT_TRUE(WaitForRefreshes(2));
    for (const auto& member : View().GetSettings()->m_Annotations.GetMembers())
        EXPECT_EQ(member->m_bVisible, 0);
}

// Tonality judges the input's spectrum over frequency. Left on while the window shows the specific
// loudness over bark it neither takes the bark range for frequencies nor writes its line and markers
// there; back on the spectrum it judges the tone again.
TEST_F(SndViewPlugInsTest, TonalityRestsWhileTheWindowShowsNoSpectrum)
{
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    View().OnCommand(view_command::kTonality);
    ASSERT_TRUE(WaitUntil([&] { return View().GetTonalityResult().hasData; }));
    const double spectrumTop = View().GetTonalityResult().highestFrequency;
    EXPECT_GT(spectrumTop, 10000.0);

    View().OnCommand(view_command::kSpecificLoudness);
    ASSERT_EQ(View().GetViewMode(), 160);
    ASSERT_TRUE(WaitForRefreshes(4));
    // Runs started before the switch have finished and been taken over by now.
    EXPECT_TRUE(WaitUntil([&] { return View().GetTonalityAnalyzer().m_runState.load() != 1; }));
    ASSERT_TRUE(WaitForRefreshes(2));
    EXPECT_EQ(View().GetTonalityAnalyzer().m_highestFrequency, spectrumTop)
        << "the analyser was given the bark axis as its frequency range";
    for (const auto& member : View().GetSettings()->m_Annotations.GetMembers())
        EXPECT_EQ(member->m_bVisible, 0) << "a tonality marker shows on the bark plot";
    SavePicture("tonality-over-bark");

    View().OnCommand(view_command::kFftAnalyzer);
    ASSERT_EQ(View().GetViewMode(), 0);
    ASSERT_TRUE(WaitForRefreshes(4));
    ASSERT_TRUE(WaitUntil([&] { return View().GetTonalityResult().adjustment == 6; }));
    EXPECT_GT(View().GetTonalityResult().highestFrequency, 10000.0);
}

// The loudness views analyse through a Hamming window; leaving them gives back the window the user
// had (before, the engine kept the Hamming window, and tonality, whose correction is Hanning's,
// then read about 0.4 dB high). A window the user chose while in a loudness view stays.
TEST_F(SndViewPlugInsTest, LeavingALoudnessViewGivesBackTheWindowTheUserHad)
{
    struct Case
    {
        const char* name;
        int enabled;
        int type;
        std::vector<int> commands;  // the last one leaves the loudness view
        int chosenMeanwhile;        // a window the user picks in the loudness view, -1 none
    };
    const Case cases[] = {
        {"Hanning, specific loudness, FFT analyzer",
         1,
         kHanning,
         {view_command::kSpecificLoudness, view_command::kFftAnalyzer},
         -1},
        {"Flat-top, loudness on and off",
         1,
         kFftWindowFlatTop,
         {view_command::kLoudness, view_command::kLoudness},
         -1},
        {"Bartlett, loudness, specific loudness, FFT analyzer",
         1,
         kFftWindowBartlett,
         {view_command::kLoudness, view_command::kSpecificLoudness, view_command::kFftAnalyzer},
         -1},
        {"Hanning, Blackman chosen in the specific loudness",
         1,
         kHanning,
         {view_command::kSpecificLoudness, view_command::kFftAnalyzer},
         kFftWindowBlackman},
    };
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_engine.m_bWindowEnable = c.enabled;
        m_engine.m_nWindowType = c.type;
        for (std::size_t i = 0; i + 1 < c.commands.size(); ++i)
            View().OnCommand(c.commands[i]);
        EXPECT_EQ(m_engine.m_bWindowEnable, 1);
        EXPECT_EQ(m_engine.m_nWindowType, kFftWindowHamming);
        ASSERT_TRUE(WaitForRefreshes(2));
        if (c.chosenMeanwhile >= 0)
            m_engine.m_nWindowType = c.chosenMeanwhile;
        View().OnCommand(c.commands.back());
        ASSERT_TRUE(WaitForRefreshes(2));
        EXPECT_EQ(View().GetViewMode(), 0);
        EXPECT_EQ(m_engine.m_bWindowEnable, c.chosenMeanwhile >= 0 ? 1 : c.enabled);
        EXPECT_EQ(m_engine.m_nWindowType, c.chosenMeanwhile >= 0 ? c.chosenMeanwhile : c.type);
    }
}

// The engine computes the specific loudness only while a window shows it: whichever command leaves
// that view (another view, the loudness in sone, a remote mode change) clears the engine's flag
// (before, it stayed set and the engine went on computing the pattern for nobody).
TEST_F(SndViewPlugInsTest, LeavingTheSpecificLoudnessStopsTheEnginesPattern)
{
    struct Case
    {
        const char* name;
        int leave;  // the command that leaves the view
    };
    const Case cases[] = {
        {"FFT analyzer", view_command::kFftAnalyzer},
        {"spectrogram", view_command::kSpectrogram},
        {"bar graph", view_command::kBarGraph},
        {"loudness in sone", view_command::kLoudness},
    };
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().OnCommand(view_command::kSpecificLoudness);
        ASSERT_TRUE(WaitForRefreshes(2));
        ASSERT_EQ(View().GetViewMode(), viewmode::kSpecificLoudness);
        ASSERT_EQ(m_engine.m_bSpecificLoudness, 1);
        View().OnCommand(c.leave);
        ASSERT_TRUE(WaitForRefreshes(2));
        EXPECT_NE(View().GetViewMode(), viewmode::kSpecificLoudness);
        EXPECT_EQ(m_engine.m_bSpecificLoudness, 0);
        if (m_engine.m_bLoudness)
            View().OnCommand(view_command::kLoudness);
    }
    // A mode set by its code (as a remote command or a wizard does it) leaves the view as well.
    View().OnCommand(view_command::kSpecificLoudness);
    ASSERT_TRUE(WaitForRefreshes(2));
    View().SetViewMode(viewmode::kSpectrum);
    EXPECT_EQ(m_engine.m_bSpecificLoudness, 0);
}

// The loudness in sone likewise: another view leaves it off, so that its menu item is no longer
// ticked and its next press switches it on again (before, the flag stayed set, the item ticked, and
// the press switched the loudness off).
TEST_F(SndViewPlugInsTest, LeavingTheLoudnessViewSwitchesTheLoudnessOff)
{
    const struct
    {
        const char* name;
        int leave;
    } cases[] = {
        {"FFT analyzer", view_command::kFftAnalyzer},
        {"spectrogram", view_command::kSpectrogram},
        {"specific loudness", view_command::kSpecificLoudness},
    };
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().OnCommand(view_command::kLoudness);
        ASSERT_TRUE(WaitForRefreshes(2));
        ASSERT_EQ(m_engine.m_bLoudness, 1);
        View().OnCommand(c.leave);
        ASSERT_TRUE(WaitForRefreshes(2));
        EXPECT_EQ(m_engine.m_bLoudness, 0);
        // The next press shows the loudness again.
        View().OnCommand(view_command::kLoudness);
        ASSERT_TRUE(WaitForRefreshes(2));
        EXPECT_EQ(m_engine.m_bLoudness, 1);
        EXPECT_EQ(View().GetSettings()->m_bBarGraph, 1);
        View().OnCommand(view_command::kLoudness);
        ASSERT_TRUE(WaitForRefreshes(2));
    }
}

TEST_F(SndViewPlugInsTest, SpecificLoudnessShowsThePatternOverBark)
{
    // One sample unit reads 100 dB: the sine lies at 97 dB.
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = 100.0f;
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    View().OnCommand(view_command::kSpecificLoudness);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kSpecificLoudness));
    ASSERT_TRUE(WaitForRefreshes(3));
    const CPlot& plot = View().GetPlot();
    EXPECT_EQ(View().GetViewMode(), 160);
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
    EXPECT_EQ(plot.GetPointCount(), 240);
    EXPECT_EQ(plot.m_strXTitle, "Critical Band Rate (bark)");
    EXPECT_NEAR(plot.m_dBinWidth, 0.1, 1e-6);
    float peak = 0.0f;
    int at = -1;
    for (int i = 0; i < plot.GetPointCount(); ++i)
        if (plot.GetCurvePoint(0, i) > peak)
        {
            peak = plot.GetCurvePoint(0, i);
            at = i;
        }
    // The 1 kHz tone excites the critical bands around 8.5 bark.
    EXPECT_GT(peak, 1.0f);
    EXPECT_NEAR((at + 1) * 0.1, 8.6, 1.0);
    // Value k of the pattern lies at 0.1 (k + 1) bark, 0.1 ... 24.0: the flat top of the 1 kHz band
    // covers its critical band from 7.9 to 9.2 bark, at the points 8.0 ... 9.2.
    EXPECT_NEAR(plot.GetXValue(0), 0.1, 1e-6);
    EXPECT_NEAR(plot.GetXValue(239), 24.0, 1e-4);
    std::vector<double> top;
    for (int i = 0; i < plot.GetPointCount(); ++i)
        if (plot.GetCurvePoint(0, i) == peak)
            top.push_back(plot.GetXValue(i));
    ASSERT_FALSE(top.empty());
    EXPECT_NEAR(top.front(), 8.0, 1e-4);
    EXPECT_NEAR(top.back(), 9.2, 1e-4);
    EXPECT_GT(m_engine.m_fLoudness, 10.0f);
    SavePicture("specific-loudness");

    // Loudness (sone): third-octave bars with the loudness computed, and off again.
    View().OnCommand(view_command::kLoudness);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kLoudness));
    EXPECT_EQ(View().GetSettings()->m_nBandsPerOctave, 3);
    ASSERT_TRUE(WaitForRefreshes(3));
    EXPECT_GT(m_engine.m_fLoudness, 10.0f);
    EXPECT_NEAR(m_engine.m_fLoudnessALevel, 97.0, 2.0);
    View().OnCommand(view_command::kLoudness);
    EXPECT_FALSE(View().IsCommandChecked(view_command::kLoudness));
    EXPECT_EQ(View().GetSettings()->m_nBandsPerOctave, 0);
}

// The analyses that need a longer FFT than the running input was opened with: the input is opened
// again with the longer buffers, and the analysis runs at the analysis's own size.
struct LongerFftCase
{
    const char* name;
    int command;
    int fftSize;
};

class SndViewLongerFftTest : public SndViewPlugInsTest, public ::testing::WithParamInterface<LongerFftCase>
{
protected:
    int OpenedFftSize() const override { return 512; }
};

TEST_P(SndViewLongerFftTest, TheAnalysisRunsAtItsOwnFftSize)
{
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(2));
    View().OnCommand(GetParam().command);
    EXPECT_TRUE(View().IsCommandChecked(GetParam().command));
    ASSERT_TRUE(WaitForRefreshes(3));
    EXPECT_EQ(m_engine.m_nFftSize, GetParam().fftSize);
}

INSTANTIATE_TEST_SUITE_P(Analyses, SndViewLongerFftTest,
                         ::testing::Values(LongerFftCase{"Loudness", view_command::kLoudness, 8192},
                                           LongerFftCase{"SpecificLoudness", view_command::kSpecificLoudness,
                                                         8192},
                                           LongerFftCase{"Phonetogram", view_command::kPhonetogram, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
