// The measurement window's pulse histogram, bar graph and spectrogram as a person meets them:
// Tessarin measuring known signals from ALSA's file device, the pictures switched on through the X
// server (Plug-Ins > Histogram, the toolbar's "Bar graph analyzer" and "Spectrogram analyzer"), and
// what the window shows read from its measurement readout and compared with the signal fed.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMain = "Halvek - ";
constexpr const char* kLive = "Measurement V:1 Ch#1";
constexpr int kRate = 44100;

// A readout's value ("1000.0Hz", "-13.02dB") as a number; NaN while it reads none.
double Number(const std::string& text)
{
    double value = std::nan("");
    std::sscanf(text.c_str(), "%lf", &value);
    return value;
}

class AnalyserPicturesDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    double Readout(const char* group, const char* label) { return Number(ReadoutValue(kLive, group, label)); }
    bool WaitReadout(const char* group, const char* label, const std::function<bool(double)>& holds)
    {
        return DesktopSession::WaitUntil([&] { return holds(Readout(group, label)); }, 20s);
    }
    void SavePicture(const char* name)
    {
        m_desktop.Screenshot(std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / name);
    }
};

// Rectangular pulses of 0.2 of full scale (inside the histogram's level window of 0.05 to 0.3 peak
// to peak), 100 samples high in every 441 (10 ms at 44.1 kHz).
class PulseHistogramDesktopTest : public AnalyserPicturesDesktopTest
{
protected:
    static constexpr int kPeriod = 441;
    static constexpr int kWidth = 100;

    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        const std::filesystem::path input = m_home.File("pulses.raw");
        {
            std::ofstream out(input, std::ios::binary);
            const auto high = static_cast<std::int16_t>(std::lround(0.2 * 32767));
            for (int frame = 0; frame < kRate * 120; ++frame)
            {
                const std::int16_t sample = frame % kPeriod < kWidth ? high : 0;
                out.write(reinterpret_cast<const char*>(&sample), 2);
                out.write(reinterpret_cast<const char*>(&sample), 2);
            }
            ASSERT_TRUE(out.good());
        }
        m_alsa.AddFileDevice("!default", input, {});
        TessarinDesktopFixture::SetUp();
    }
    // Waits until the histogram shown holds its largest bin at `bin` (the window draws the bins, one
    // sample period wide, along its frequency axis, one bin per FFT line of `binWidth`), then checks
    // that the bin holds all counts (a fraction of 1, 0 dB) and keeps the picture.
    void ExpectAllCountsIn(int bin, double binWidth, const char* picture)
    {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(
            WaitReadout("Peak", "Frequency", [&](double hz) { return std::lround(hz / binWidth) == bin; }))
            << ReadoutValue(kLive, "Peak", "Frequency");
        m_desktop.Settle(1000ms);
        EXPECT_NEAR(Readout("Peak", "Frequency") / binWidth, bin, 0.01);
        EXPECT_NEAR(Readout("Peak", "Value"), 0.0, 0.05)
            << "all counts in one bin, shown as " << ReadoutValue(kLive, "Peak", "Value");
        SavePicture(picture);
    }
};

// Every pulse of the signal falls into one bin of each histogram: the bin of its active duration and
// the bin of its period, each holding all (100 %, 0 dB) of the counts. The detector counts the
// sample on which a pulse rises into the pulse and into both periods it divides, and the sample on
// which it falls into the pulse: a pulse of 100 samples every 441 fills bin 101 and bin 442.
TEST_F(PulseHistogramDesktopTest, EachHistogramHoldsAllPulsesInTheBinOfTheirDurationAndPeriod)
{
    ASSERT_TRUE(Launch().has_value());
    // 2048 lines of 10.77 Hz: room for a period of 442 samples.
    ASSERT_TRUE(ChooseFftSize("512", "4096"));
    const double binWidth = kRate / 4096.0;
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Histogram", "On"}, kMain));

    // The active duration is the histogram shown first.
    ExpectAllCountsIn(kWidth + 1, binWidth, "histogram-active-duration.png");

    // Mode: the period.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Histogram", "Mode"}, kMain));
    const auto dialog = m_desktop.WaitFocusedWindow("Histogram curve select");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(m_desktop.ClickControl("Period", dialog->title));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    ExpectAllCountsIn(kPeriod + 1, binWidth, "histogram-period.png");
    EXPECT_TRUE(m_desktop.Assertions().empty());
}

// A 1 kHz tone at 0.316 of full scale: 20 log10(0.316 / sqrt 2) = -13.0 dB.
class ToneDesktopTest : public AnalyserPicturesDesktopTest
{
protected:
    static constexpr double kPeak = 0.316;
    const double m_dLevel = 20.0 * std::log10(kPeak / std::sqrt(2.0));

    void SetUp() override
    {
        SetUpWithSine({.file = "tone.raw",
                       .rate = kRate,
                       .seconds = 120,
                       .frequency = m_dFrequency,
                       .peak = kPeak * 32768.0});
    }
    double m_dFrequency = 1000.0;
};

// A tone of 1300 Hz lies in the third-octave band of 1250 Hz (1122 to 1413 Hz) and in the octave
// band of 1000 Hz (707 to 1414 Hz). "Bar graph analyzer" pressed three times: third-octave bars,
// octave bars, the spectrum again. In each bar graph the loudest band is the tone's and holds its
// level; the 8192-point spectrum behind the bars keeps the tone's lines inside that band.
class BarGraphDesktopTest : public ToneDesktopTest
{
protected:
    void SetUp() override
    {
        m_dFrequency = 1300.0;
        ToneDesktopTest::SetUp();
    }
};

TEST_F(BarGraphDesktopTest, EachPressShowsTheToneInItsBandAtItsLevel)
{
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(ChooseFftSize("512", "8192"));
    const struct
    {
        double band;
        const char* picture;
    } steps[] = {{1250.0, "bars-third-octave.png"}, {1000.0, "bars-octave.png"}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.picture);
        ASSERT_TRUE(m_desktop.ClickControl("Bar graph analyzer", kMain));
        ASSERT_TRUE(WaitReadout("Peak", "Frequency", [&](double hz) { return hz == step.band; }))
            << ReadoutValue(kLive, "Peak", "Frequency");
        ASSERT_TRUE(WaitReadout("Peak", "Value", [&](double db) { return std::fabs(db - m_dLevel) < 0.3; }))
            << ReadoutValue(kLive, "Peak", "Value") << " against " << m_dLevel;
        SavePicture(step.picture);
    }
    // Off: the spectrum's peak lies at the tone.
    ASSERT_TRUE(m_desktop.ClickControl("Bar graph analyzer", kMain));
    ASSERT_TRUE(
        WaitReadout("Peak", "Frequency", [&](double hz) { return std::fabs(hz - m_dFrequency) < 3.0; }))
        << ReadoutValue(kLive, "Peak", "Frequency");
    EXPECT_TRUE(m_desktop.Assertions().empty());
}

// A tone on a line of the 512-point spectrum (line 12, 1033.6 Hz) rises up the spectrogram as a
// column of one colour; the level read back from the colour under the mouse is the tone's level
// within the colour scale's steps (110 dB in 256 colours, read back as their lower edge), and the
// colour two octaves above it reads far lower.
class SpectrogramDesktopTest : public ToneDesktopTest
{
protected:
    static constexpr double kBin = kRate / 512.0;
    void SetUp() override
    {
        m_dFrequency = m_dLine * kBin;
        ToneDesktopTest::SetUp();
    }
    // The tone's line of the 512-point spectrum (12.5: halfway between two lines).
    double m_dLine = 12.0;

    // Options > Settings, the window function's radio button, OK.
    bool ChooseWindowFunction(const char* name)
    {
        const auto dialog = OpenSettingsDialog();
        return dialog && m_desktop.ClickControl(name, dialog->title) &&
               m_desktop.ClickControl("OK", dialog->title) && m_desktop.WaitWindowGone(dialog->title);
    }
    // The readout's peak value once its frequency is the tone's and its value the tone's level
    // (or, failing that, what it reads after the wait).
    double TonePeak()
    {
        EXPECT_TRUE(
            WaitReadout("Peak", "Frequency", [&](double hz) { return std::fabs(hz - m_dFrequency) < 0.5; }))
            << ReadoutValue(kLive, "Peak", "Frequency") << " against " << m_dFrequency;
        WaitReadout("Peak", "Value", [&](double db) { return std::fabs(db - m_dLevel) < 0.05; });
        return Readout("Peak", "Value");
    }
    // The spectrogram's peak reads the tone's level, 20 log10(peak / sqrt 2), as the spectrum's
    // does, through Blackman (the program's first window) and through Hamming, whose gains fit a
    // tone only roughly (0.43 and 0.25 dB low on a line, 1.5 and 2.0 dB between two). Starts and
    // ends in the running spectrogram.
    void ExpectSpectrogramPeakReadsTheTone()
    {
        const double blackman = TonePeak();
        EXPECT_NEAR(blackman, m_dLevel, 0.05) << "spectrogram, Blackman";
        // The spectrum's readout of the same tone.
        ASSERT_TRUE(m_desktop.ClickControl("Spectrogram analyzer", kMain));
        const double spectrum = TonePeak();
        EXPECT_NEAR(spectrum, m_dLevel, 0.05) << "spectrum, Blackman";
        EXPECT_NEAR(blackman, spectrum, 0.03) << "spectrogram against spectrum, Blackman";
        ASSERT_TRUE(ChooseWindowFunction("Hamming"));
        const double spectrumHamming = TonePeak();
        EXPECT_NEAR(spectrumHamming, m_dLevel, 0.05) << "spectrum, Hamming";
        ASSERT_TRUE(m_desktop.ClickControl("Spectrogram analyzer", kMain));
        ASSERT_TRUE(m_desktop.ClickControl("Start", kMain));
        const double hamming = TonePeak();
        EXPECT_NEAR(hamming, m_dLevel, 0.05) << "spectrogram, Hamming";
        EXPECT_NEAR(hamming, spectrumHamming, 0.03) << "spectrogram against spectrum, Hamming";
    }
    // The cursor readout's frequency and level with the mouse at the point (it follows at the
    // window's next paint).
    std::pair<double, double> ReadAt(int x, int y)
    {
        m_desktop.MoveTo(x, y);
        m_desktop.Settle(1000ms);
        return {Readout("Cursor", "Frequency"), Readout("Cursor", "Value")};
    }
    // The x of `hz` on the row y of the logarithmic frequency axis: the pixels per decade from the
    // frequencies read at two points of it, then steps towards `hz` from what the readout reads.
    int XOf(double hz, int x1, int x2, int y)
    {
        const double f1 = ReadAt(x1, y).first;
        const double f2 = ReadAt(x2, y).first;
        if (!(f1 > 0.0 && f2 > f1))
            return x1;
        const double perDecade = (x2 - x1) / std::log10(f2 / f1);
        int x = x1 + static_cast<int>(std::lround(perDecade * std::log10(hz / f1)));
        for (int step = 0; step < 3; ++step)
        {
            const double f = ReadAt(x, y).first;
            if (!(f > 0.0))
                break;
            x += static_cast<int>(std::lround(perDecade * std::log10(hz / f)));
        }
        return x;
    }
};

TEST_F(SpectrogramDesktopTest, TheColourUnderTheMouseReadsTheToneLevel)
{
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Spectrogram analyzer", kMain));
    // The spectrogram does not start the input by itself.
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMain));
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    // The signal statistics window lies over the plot's middle.
    if (const auto statistics = m_desktop.WaitWindow("Signal Statistics"))
    {
        m_desktop.CloseByManager(statistics->id);
        ASSERT_TRUE(m_desktop.WaitWindowGone("Signal Statistics"));
    }
    // The newest line comes in at the bottom of the plot area (which ends about 60 pixels above the
    // window's bottom, over the frequency axis), one line per refresh.
    m_desktop.Settle(6000ms);
    const int y = plot->y + plot->height - 75;
    const int left = plot->x + plot->width / 4;
    const int right = plot->x + plot->width / 2;
    const int x = XOf(m_dFrequency, left, right, y);
    // The tone's column: its brightest pixel in a few either side.
    double loudest = -1000.0;
    double at = 0.0;
    for (int dx = -3; dx <= 3; ++dx)
    {
        const auto [hz, db] = ReadAt(x + dx, y);
        if (db > loudest)
        {
            loudest = db;
            at = hz;
        }
    }
    SavePicture("spectrogram-tone.png");
    // Against the tone: 256 colours over 110 dB, each read back at its lower edge.
    EXPECT_NEAR(loudest, m_dLevel, 1.5) << "at " << at << " Hz";
    // Against the spectrum's line of the tone, which the Blackman window's gain (0.42 x 2.2646)
    // puts 0.43 dB below the tone: at most one colour lower.
    const double line = m_dLevel + 20.0 * std::log10(0.42 * 2.26464430759306);
    EXPECT_LE(loudest, line + 0.01);
    EXPECT_GE(loudest, line - 110.0 / 256.0 - 0.2) << "the spectrum line reads " << line;
    EXPECT_NEAR(at, m_dFrequency, 0.1 * m_dFrequency);
    // Two octaves above, nothing.
    const auto [quietHz, quietDb] = ReadAt(XOf(4.0 * m_dFrequency, left, right, y), y);
    EXPECT_LT(quietDb, m_dLevel - 40.0) << "at " << quietHz << " Hz";
    ExpectSpectrogramPeakReadsTheTone();
    EXPECT_TRUE(m_desktop.Assertions().empty());
}

// Halfway between two lines (1076.7 Hz), the tone that the windows read lowest.
class SpectrogramBetweenLinesDesktopTest : public SpectrogramDesktopTest
{
protected:
    void SetUp() override
    {
        m_dLine = 12.5;
        SpectrogramDesktopTest::SetUp();
    }
};

TEST_F(SpectrogramBetweenLinesDesktopTest, ThePeakReadsTheToneLevel)
{
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Spectrogram analyzer", kMain));
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMain));
    ExpectSpectrogramPeakReadsTheTone();
    EXPECT_TRUE(m_desktop.Assertions().empty());
}

}  // namespace
