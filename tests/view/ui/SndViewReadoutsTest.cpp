// The "Measurements" readout windows of a live measurement window on the simulated 1 kHz sine,
// checked against the figures of the same 16-bit samples computed here by a plain DFT of one period.
#include "display/settings/ViewSettings.h"
#include "dsp/FftWindow.h"
#include "engine/AudioInSim.h"
#include "engine/SoundIn.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/ViewDocument.h"
#include "view/ViewTexts.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

namespace
{

// The figures of the simulated input's sine, from one period of its 16-bit samples (48 samples of
// 1 kHz at 48 kHz; the input truncates sin x 32767 and the engine scales by 1/32768).
struct SineFigures
{
    double fundamentalPower = 0.0;  // mean square of the 1 kHz component
    double totalPower = 0.0;        // mean square of everything but DC
    double harmonicPower = 0.0;     // harmonics 2 to 6
};

SineFigures ComputeSineFigures()
{
    constexpr int kPeriod = 48;
    std::array<double, kPeriod> x{};
    const double step = 2.0 * std::numbers::pi * 1000.0 / 48000.0;
    for (int n = 0; n < kPeriod; ++n)
        x[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(std::sin(n * step) * 32767.0) / 32768.0;
    SineFigures figures;
    for (int k = 1; k < kPeriod / 2; ++k)
    {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < kPeriod; ++n)
        {
            re += x[static_cast<std::size_t>(n)] * std::cos(2.0 * std::numbers::pi * k * n / kPeriod);
            im -= x[static_cast<std::size_t>(n)] * std::sin(2.0 * std::numbers::pi * k * n / kPeriod);
        }
        // A real line of amplitude A has |X| = A N / 2 and a mean square of A^2 / 2.
        const double amplitude = 2.0 * std::hypot(re, im) / kPeriod;
        const double power = amplitude * amplitude / 2.0;
        figures.totalPower += power;
        if (k == 1)
            figures.fundamentalPower = power;
        else if (k <= 6)
            figures.harmonicPower += power;
    }
    return figures;
}

// The distortion figures' source: 1 kHz at amplitude 0.5 with 1 % second and 0.3 % third harmonic.
struct DistortedSine
{
    static constexpr double kAmplitude = 0.5;
    static constexpr double kSecond = 0.01;
    static constexpr double kThird = 0.003;
};

// A tone of an amplitude with white noise of an RMS value.
struct ToneSignal
{
    const char* name;
    double frequency;
    double amplitude;
    double noise;
};

class SndViewReadoutsTest : public ::testing::Test, public viewtest::LiveViewParts
{
protected:
    // The measurement started afresh on the signal at an FFT size and window, with 32-bit samples,
    // once it has refreshed the given number of times.
    ::testing::AssertionResult StartSignal(const ToneSignal& signal, int size, int window, int refreshes)
    {
        View().OnStop();
        m_engine.StopInput();
        m_engine.SetInputDevice(CSoundIn::kInputSimulated,
                                std::make_unique<viewtest::ToneInput>(signal.frequency, signal.amplitude, 0.0,
                                                                      0.0, signal.noise));
        if (!m_engine.SetFftSize(size))
            return ::testing::AssertionFailure() << "FFT size " << size << " refused";
        m_engine.m_nWindowType = window;
        m_engine.m_nBitsPerSample = 32;
        View().OnCommand(view_command::kStart);
        if (!WaitForRefreshes(refreshes))
            return ::testing::AssertionFailure() << "no refresh";
        return ::testing::AssertionSuccess();
    }

    static constexpr int kHanning = 3;  // interpolated peak level and position

    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(OpenLiveView(16384, kHanning));
    }

    void TearDown() override { CloseLiveView(); }

    std::string Shown(int curve, int id) const
    {
        return m_window->GetReadoutWindow(curve)->GetControlText(id).utf8_string();
    }
};

double Decibels(double power)
{
    return 10.0 * std::log10(power);
}

// How one block's windowed power estimate scatters: sqrt(sum w^4) / sum w^2 (Gaussian white noise
// of power n reads n with the standard deviation sqrt(2) n times this).
double WindowedEstimateScatter(int size, int window)
{
    std::vector<float> w(static_cast<std::size_t>(size));
    CFftWindow table;
    table.Generate(w.data(), size, window);
    double squares = 0.0;
    double fourth = 0.0;
    for (const float v : w)
    {
        const double square = static_cast<double>(v) * v;
        squares += square;
        fourth += square * square;
    }
    return squares > 0.0 ? std::sqrt(fourth) / squares : 1.0;
}

TEST_F(SndViewReadoutsTest, ShowLevelFrequencyAndDistortionOfTheSimulatedSineInEachMode)
{
    using R = CReadoutTexts;
    const SineFigures sine = ComputeSineFigures();
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(4));

    // The first window opens with the view; its title names the view and the curve.
    ASSERT_NE(m_window->GetReadoutWindow(0), nullptr);
    EXPECT_TRUE(m_window->GetReadoutWindow(0)->IsShown());
    EXPECT_FALSE(m_window->GetReadoutWindow(1)->IsShown());
    EXPECT_EQ(m_window->GetReadoutWindow(0)->GetTitle().utf8_string(), "Measurement V:1 Ch#1");

    // Spectrum: peak at 1 kHz at the fundamental's level, the in-band level of everything in the
    // band, THD+N and THD as the DFT of one period gives them.
    double peakFrequency = 0.0;
    double peakLevel = 0.0;
    ASSERT_EQ(std::sscanf(Shown(0, R::kPeakPosition).c_str(), "%lfHz", &peakFrequency), 1)
        << Shown(0, R::kPeakPosition);
    ASSERT_EQ(std::sscanf(Shown(0, R::kPeakValue).c_str(), "%lfdB", &peakLevel), 1)
        << Shown(0, R::kPeakValue);
    EXPECT_NEAR(peakFrequency, 1000.0, 0.15);
    EXPECT_NEAR(peakLevel, Decibels(sine.fundamentalPower), 0.02);

    double level = 0.0;
    char volts[64] = {};
    ASSERT_EQ(std::sscanf(Shown(0, R::kLevelValue).c_str(), "%lfdB/%63s", &level, volts), 2)
        << Shown(0, R::kLevelValue);
    EXPECT_NEAR(level, Decibels(sine.totalPower), 0.06);
    double millivolts = 0.0;
    ASSERT_EQ(std::sscanf(volts, "%lfmV", &millivolts), 1) << volts;
    EXPECT_NEAR(millivolts, 1000.0 * std::sqrt(sine.totalPower), 1.0);
    EXPECT_EQ(Shown(0, R::kLevelLabel), "Inband level");

    // The sine's own distortion lies below what a windowed spectrum resolves; the lines are there,
    // THD with the distortion display ("Distortion").
    EXPECT_EQ(Shown(0, R::kFirstLineLabel), "THD+N");
    EXPECT_EQ(Shown(0, R::kSecondLineLabel), "");
    View().OnCommand(view_command::kDistortion);
    ASSERT_TRUE(WaitForRefreshes(2));
    EXPECT_EQ(Shown(0, R::kFirstLineLabel), "THD+N");
    EXPECT_EQ(Shown(0, R::kSecondLineLabel), "THD");

    // The published record carries the same figures for the sweeps and the logger.
    const CReadoutRecord& record = View().GetPublishedRecord();
    EXPECT_NEAR(record.m_adPeakPosition[0], 1000.0, 0.15);

    // Oscilloscope: the largest sample is 32767/32768 of full scale; no level or distortion lines.
    View().OnCommand(view_command::kOscilloscope);
    ASSERT_TRUE(WaitForRefreshes(4));
    double peakAmplitude = 0.0;
    ASSERT_EQ(std::sscanf(Shown(0, R::kPeakValue).c_str(), "%lf", &peakAmplitude), 1)
        << Shown(0, R::kPeakValue);
    EXPECT_NEAR(peakAmplitude, 32767.0 / 32768.0, 1e-4);
    EXPECT_EQ(Shown(0, R::kFirstLineValue), "");
    EXPECT_EQ(Shown(0, R::kSecondLineValue), "");
    EXPECT_EQ(Shown(0, R::kPeakXLabel), "Time");

    // The second window shows curve 1 once it is opened.
    View().OnCommand(view_command::kMeasurementsCurve2);
    EXPECT_TRUE(m_window->GetReadoutWindow(1)->IsShown());
    EXPECT_EQ(m_window->GetReadoutWindow(1)->GetTitle().utf8_string().rfind("Measurement V:1 ", 0), 0u);
}

// The second readout shows curve 1; with one channel shown there is no such curve, and its peak
// and in-band level are no value, and so is the peak's place (they read "0.0Hz", "0.0000dB" and
// "0.0dB" as if measured).
TEST_F(SndViewReadoutsTest, TheSecondReadoutOfACurveNotShownHasNoFigures)
{
    using R = CReadoutTexts;
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(4));
    View().OnCommand(view_command::kMeasurementsCurve2);
    ASSERT_TRUE(WaitForRefreshes(2));
    const CPlot& plot = View().GetPlot();
    ASSERT_FALSE(plot.GetCurveOfChannel(1) >= 0 && plot.m_abDisplayed[1]) << "a second channel is shown";
    EXPECT_EQ(Shown(1, R::kPeakValue), "no value");
    EXPECT_EQ(Shown(1, R::kLevelValue), "no value");
    EXPECT_EQ(Shown(1, R::kPeakPosition), "no value");
    EXPECT_NE(Shown(0, R::kPeakValue), "no value");
    EXPECT_NE(Shown(0, R::kPeakPosition), "no value");
    EXPECT_NE(Shown(0, R::kLevelValue), "no value");
}

TEST_F(SndViewReadoutsTest, ShowTheDistortionOfADistortedSine)
{
    using R = CReadoutTexts;
    View().OnStop();
    m_engine.StopInput();
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<viewtest::ToneInput>(
                                                           1000.0, DistortedSine::kAmplitude,
                                                           DistortedSine::kSecond, DistortedSine::kThird));
    m_engine.m_nBitsPerSample = 32;
    View().OnCommand(view_command::kDistortion);
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(4));

    using Input = DistortedSine;
    const double fundamental = Input::kAmplitude * Input::kAmplitude / 2.0;
    const double harmonics = fundamental * (Input::kSecond * Input::kSecond + Input::kThird * Input::kThird);
    const double ratio = std::sqrt(harmonics / fundamental);  // THD and THD+N alike: nothing else
    struct Line
    {
        int label;
        const char* name;
        int value;
    };
    for (const Line& line : {Line{R::kFirstLineLabel, "THD+N", R::kFirstLineValue},
                             Line{R::kSecondLineLabel, "THD", R::kSecondLineValue}})
    {
        double percent = 0.0;
        double decibels = 0.0;
        EXPECT_EQ(Shown(0, line.label), line.name);
        ASSERT_EQ(std::sscanf(Shown(0, line.value).c_str(), "%lf%%=%lfdB", &percent, &decibels), 2)
            << Shown(0, line.value);
        EXPECT_NEAR(percent, 100.0 * ratio, 0.01 * 100.0 * ratio) << line.name;
        EXPECT_NEAR(decibels, 20.0 * std::log10(ratio), 0.1) << line.name;
    }
    double level = 0.0;
    ASSERT_EQ(std::sscanf(Shown(0, R::kLevelValue).c_str(), "%lfdB", &level), 1) << Shown(0, R::kLevelValue);
    EXPECT_NEAR(level, Decibels(fundamental + harmonics), 0.06);
    double peakLevel = 0.0;
    ASSERT_EQ(std::sscanf(Shown(0, R::kPeakValue).c_str(), "%lfdB", &peakLevel), 1);
    EXPECT_NEAR(peakLevel, Decibels(fundamental), 0.05);

    // The parameter windows' distortion components: K1 the second harmonic, K2 the third, relative
    // to the fundamental; K3 (the absent fourth) lies far below them.
    const std::array<float, 10>& components = m_engine.m_ParamResults.m_afDistortion;
    EXPECT_NEAR(20.0 * std::log10(components[0]), 20.0 * std::log10(Input::kSecond), 0.1);
    EXPECT_NEAR(20.0 * std::log10(components[1]), 20.0 * std::log10(Input::kThird), 0.1);
    EXPECT_LT(components[2], 1e-4f);
}

// The level and frequency readouts of a steady tone at every FFT size and both usual rates, with
// the program's default window: the peak level and the in-band level within 0.1 dB of the tone's,
// the frequency within a tenth of a bin. A tone too close to 0 Hz for one spectrum to give its level
// or frequency says so in all three places instead of showing a wrong number.
TEST_F(SndViewReadoutsTest, LevelAndFrequencyHoldAtEveryFftSizeAndRate)
{
    using R = CReadoutTexts;
    constexpr double kLevelDb = -23.0;
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, kLevelDb / 20.0);
    constexpr int kBlackman = 2;
    constexpr int kLobeBins = 3;
    for (const int rate : {44100, 48000})
        for (int size = 512; size <= 65536; size *= 2)
            for (const double tone : {31.5, 63.0, 125.0, 1000.0, 12500.0})
            {
                const std::string where = std::to_string(rate) + " Hz, FFT " + std::to_string(size) + ", " +
                                          std::to_string(tone) + " Hz";
                View().OnStop();
                m_engine.StopInput();
                m_engine.SetInputDevice(CSoundIn::kInputSimulated,
                                        std::make_unique<viewtest::ToneInput>(tone, amplitude));
                m_engine.m_nSampleRate = rate;
                ASSERT_TRUE(m_engine.SetFftSize(size));
                m_engine.m_nWindowType = kBlackman;
                m_engine.m_nBitsPerSample = 32;
                View().OnCommand(view_command::kStart);
                ASSERT_TRUE(WaitForRefreshes(2)) << where;
                const double bin = static_cast<double>(rate) / size;
                ASSERT_NEAR(View().GetPublishedRecord().m_dXStep, bin, 1e-6 * bin) << where;
                const std::string position = Shown(0, R::kPeakPosition);
                const std::string peak = Shown(0, R::kPeakValue);
                const std::string inband = Shown(0, R::kLevelValue);
                if (tone / bin < kLobeBins)
                {
                    const std::string unresolved = "< " + std::to_string(kLobeBins) + " bins";
                    EXPECT_EQ(position, unresolved) << where;
                    EXPECT_EQ(peak, unresolved) << where;
                    EXPECT_EQ(inband, unresolved) << where;
                    continue;
                }
                double frequency = 0.0;
                double peakLevel = 0.0;
                double inbandLevel = 0.0;
                ASSERT_EQ(std::sscanf(position.c_str(), "%lfHz", &frequency), 1) << where << ": " << position;
                ASSERT_EQ(std::sscanf(peak.c_str(), "%lfdB", &peakLevel), 1) << where << ": " << peak;
                ASSERT_EQ(std::sscanf(inband.c_str(), "%lfdB", &inbandLevel), 1) << where << ": " << inband;
                // The readout prints a tenth of a hertz.
                EXPECT_NEAR(frequency, tone, 0.1 * bin + 0.05) << where;
                EXPECT_NEAR(peakLevel, kLevelDb, 0.1) << where;
                EXPECT_NEAR(inbandLevel, kLevelDb, 0.1) << where;
            }
}

// The in-band level is the power of the spectrum's lines in the shown band: a part of the signal's
// total power, never more. Tones,
// white noise and both, with every window the program offers, at a short and a long FFT, while
// the measurement runs and after Stop with the input closed (the engine has let its window table
// go; the readouts are computed again for the spectrum still shown), over the whole band and zoomed
// to an octave about the tone.
TEST_F(SndViewReadoutsTest, InbandLevelIsAPartOfTheTotalPower)
{
    const ToneSignal signals[] = {{"1 kHz tone", 1000.0, 0.3, 0.0},
                                  {"white noise", 1000.0, 0.0, 0.1},
                                  {"tone in noise", 3150.0, 0.3, 0.05}};
    CViewSettings& settings = *View().GetSettings();
    for (const ToneSignal& signal : signals)
        for (const int size : {512, 8192})
            for (int window = 0; window <= kFftWindowLastType; ++window)
            {
                const std::string where = std::string(signal.name) + ", FFT " + std::to_string(size) +
                                          ", window " + std::to_string(window);
                ASSERT_TRUE(StartSignal(signal, size, window, 2)) << where;
                const auto inband = [&] { return View().GetPublishedRecord().m_adInbandLevel[0]; };
                const double running = inband();
                // The band shown holds the tone and at least the noise's share of the shown band of
                // the band to half the rate, at most all of it (the window's lobe reaches past the
                // band's edges): a tone's power within what the phase of a short block changes in
                // its mean square, the noise's within four standard deviations of one block's
                // windowed estimate: for Gaussian noise of power n beside a tone of power t that is
                // sqrt(2 n^2 + 4 n t) sqrt(sum w^4) / sum w^2 (a fixed 0.8 dB at 512 points failed
                // now and then with the narrow windows).
                const CPlotRange& shown = View().GetPlot().m_viewRange;
                const double share =
                    (std::min(shown.m_dXMax, kRate / 2.0) - std::max(shown.m_dXMin, 0.0)) / (kRate / 2.0);
                const double tone = 0.5 * signal.amplitude * signal.amplitude;
                const double noise = signal.noise * signal.noise;
                const double deviation = 4.0 * WindowedEstimateScatter(size, window) *
                                         std::sqrt(2.0 * noise * noise + 4.0 * noise * tone);
                const double least = tone + share * noise;
                constexpr double kToneSpread = 0.12;
                EXPECT_LE(running, 10.0 * std::log10(tone + noise + deviation) + kToneSpread) << where;
                EXPECT_GE(running, 10.0 * std::log10(std::max(least - deviation, 0.1 * least)) - kToneSpread)
                    << where;
                // Stopped, and the input closed as a change of the settings or of the device closes
                // it: the spectrum still shown reads as it did.
                View().OnCommand(view_command::kStop);
                m_engine.StopInput();
                View().UpdateReadouts();
                EXPECT_NEAR(inband(), running, 0.01) << where << ", stopped";
                // Zoomed to an octave about the tone: no more than the whole band.
                const double xMin = settings.m_Axes.m_dXMin;
                const double xMax = settings.m_Axes.m_dXMax;
                settings.m_Axes.m_dXMin = signal.frequency / std::sqrt(2.0);
                settings.m_Axes.m_dXMax = signal.frequency * std::sqrt(2.0);
                View().RestartDisplay();
                View().UpdateReadouts();
                const double zoomed = inband();
                EXPECT_LE(zoomed, running + 0.01) << where << ", zoomed";
                if (signal.noise == 0.0)
                {
                    EXPECT_NEAR(zoomed, running, 0.1) << where << ", zoomed";
                }
                settings.m_Axes.m_dXMin = xMin;
                settings.m_Axes.m_dXMax = xMax;
            }
}

// The RTA's bands and the sonagram are no line spectrum: their windows show no THD, THD+N or
// in-band line (which would be nonsense there), while the plain spectrum shows them again.
TEST_F(SndViewReadoutsTest, RtaAndSonagramShowOnlyWhatTheyCanCompute)
{
    using R = CReadoutTexts;
    View().OnStop();
    m_engine.StopInput();
    m_engine.SetInputDevice(
        CSoundIn::kInputSimulated,
        std::make_unique<viewtest::ToneInput>(1000.0, std::sqrt(2.0) * std::pow(10.0, -23.0 / 20.0)));
    CViewSettings& settings = *View().GetSettings();
    // With the distortion display on, whose THD line the spectrum shows and the others do not.
    settings.m_bHarmonicMarkers = 1;
    struct Case
    {
        const char* name;
        int mode;
        int bands;
        int spectrogram;
    };
    for (const Case c : {Case{"RTA", 32, 3, 0}, Case{"sonagram", 6, 0, 1}, Case{"spectrum", 0, 0, 0}})
    {
        View().OnStop();
        settings.m_nBandsPerOctave = c.bands;
        settings.m_bBarGraph = c.bands > 0 ? 1 : 0;
        settings.m_bSpectrogram = c.spectrogram;
        m_engine.m_nBandAnalyzerMode = c.bands;
        View().OnCommand(view_command::kStart);
        ASSERT_EQ(View().GetViewMode(), c.mode) << c.name;
        ASSERT_TRUE(WaitForRefreshes(3)) << c.name;
        const bool spectrum = c.mode == 0;
        for (const int id : {R::kLevelValue, R::kFirstLineValue, R::kSecondLineValue})
            EXPECT_EQ(Shown(0, id).empty(), !spectrum) << c.name << " " << id << ": " << Shown(0, id);
        EXPECT_FALSE(Shown(0, R::kPeakValue).empty()) << c.name;
    }
}

// The spectrogram's readout reads the spectrum behind its picture as the spectrum's own readout
// does: a tone on a line or halfway between two reads its level and frequency through every window
// with a fitted peak correction, and the in-band level that the parameter windows get is the tone's
// power. The largest line alone read a tone on a line 0.43 dB low through Blackman (whose gain fits
// a sine only roughly) and one between lines 1.5 dB low; the plain sum of the lines counted the
// window's power in (1.9 dB high through Blackman).
TEST_F(SndViewReadoutsTest, SpectrogramReadsTheSpectrumsPeakAndLevel)
{
    using R = CReadoutTexts;
    constexpr double kLevelDb = -23.0;
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, kLevelDb / 20.0);
    constexpr int kRate = 44100;
    constexpr int kSize = 512;
    constexpr double kBin = static_cast<double>(kRate) / kSize;
    constexpr int kHamming = 1;
    constexpr int kBlackman = 2;
    CViewSettings& settings = *View().GetSettings();
    for (const int window : {kHamming, kBlackman, kHanning})
        for (const double line : {12.0, 12.5})
        {
            const std::string where = "window " + std::to_string(window) + ", line " + std::to_string(line);
            double spectrumPeak = 0.0;
            for (const int spectrogram : {0, 1})
            {
                SCOPED_TRACE(where + (spectrogram ? ", spectrogram" : ", spectrum"));
                View().OnStop();
                settings.m_bSpectrogram = spectrogram;
                m_engine.m_nSampleRate = kRate;
                ASSERT_TRUE(StartSignal({"tone", line * kBin, amplitude, 0.0}, kSize, window, 3));
                ASSERT_EQ(View().GetViewMode(), spectrogram ? 6 : 0);
                double frequency = 0.0;
                double peak = 0.0;
                ASSERT_EQ(std::sscanf(Shown(0, R::kPeakPosition).c_str(), "%lfHz", &frequency), 1)
                    << Shown(0, R::kPeakPosition);
                ASSERT_EQ(std::sscanf(Shown(0, R::kPeakValue).c_str(), "%lfdB", &peak), 1)
                    << Shown(0, R::kPeakValue);
                EXPECT_NEAR(peak, kLevelDb, 0.1);
                EXPECT_NEAR(frequency, line * kBin, 0.05 * kBin);
                EXPECT_NEAR(View().GetPublishedRecord().m_adInbandLevel[0], kLevelDb, 0.1);
                if (spectrogram)
                {
                    EXPECT_NEAR(peak, spectrumPeak, 0.02);
                }
                spectrumPeak = peak;
            }
        }
    settings.m_bSpectrogram = 0;
}

// The spectrogram draws the first channel, and the second readout window still shows curve 1: a
// tone that changed since the spectrum was shown reads its new frequency and level in both windows.
// The second window kept the spectrum's last figures of its channel (2000 Hz at -9.03 dB for a
// tone of 1 kHz at -23 dB).
TEST_F(SndViewReadoutsTest, BothReadoutsOfTheSpectrogramFollowTheInput)
{
    using R = CReadoutTexts;
    constexpr double kLevelDb = -23.0;
    constexpr int kBlackman = 2;
    CViewSettings& settings = *View().GetSettings();
    View().OnStop();
    m_engine.m_nSampleRate = 44100;
    ASSERT_TRUE(StartSignal({"2 kHz", 2000.0, 0.5, 0.0}, 512, kBlackman, 3));
    View().OnCommand(view_command::kDualChannel);
    View().OnCommand(view_command::kMeasurementsCurve2);
    ASSERT_TRUE(WaitForRefreshes(3));
    ASSERT_EQ(Shown(1, R::kPeakPosition), "2000.0Hz");
    View().OnStop();
    settings.m_bSpectrogram = 1;
    ASSERT_TRUE(StartSignal({"1 kHz", 1000.0, std::sqrt(2.0) * std::pow(10.0, kLevelDb / 20.0), 0.0}, 512,
                            kBlackman, 3));
    ASSERT_EQ(View().GetViewMode(), 6);
    const CPlot& plot = View().GetPlot();
    ASSERT_TRUE(plot.m_abDisplayed[0] && plot.m_abDisplayed[1]);
    for (const int window : {0, 1})
    {
        SCOPED_TRACE(window == 0 ? "first window" : "second window");
        double frequency = 0.0;
        double peak = 0.0;
        ASSERT_EQ(std::sscanf(Shown(window, R::kPeakPosition).c_str(), "%lfHz", &frequency), 1)
            << Shown(window, R::kPeakPosition);
        ASSERT_EQ(std::sscanf(Shown(window, R::kPeakValue).c_str(), "%lfdB", &peak), 1)
            << Shown(window, R::kPeakValue);
        EXPECT_NEAR(frequency, 1000.0, 1.0);
        EXPECT_NEAR(peak, kLevelDb, 0.1);
    }
    settings.m_bSpectrogram = 0;
}

// In the bar graph the peak group names the loudest bar: its centre and the level written on it,
// whatever the FFT behind the bars resolves. A short FFT puts a low tone between its bins (86 Hz
// apart at 512 points and 44.1 kHz), which moved with every block and read a dB low.
TEST_F(SndViewReadoutsTest, BarGraphPeakIsTheLoudestBand)
{
    using R = CReadoutTexts;
    constexpr double kLevelDb = -23.0;
    constexpr int kBlackman = 2;
    struct Case
    {
        const char* name;
        double tone;
        int presses;  // of the bar graph button: third octave, then octave
        double centre;
    };
    const Case cases[] = {{"100 Hz, third octave", 100.0, 1, 100.0},
                          {"1 kHz, third octave", 1000.0, 1, 1000.0},
                          {"100 Hz, octave", 100.0, 2, 125.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().OnStop();
        m_engine.StopInput();
        m_engine.SetInputDevice(
            CSoundIn::kInputSimulated,
            std::make_unique<viewtest::ToneInput>(c.tone, std::sqrt(2.0) * std::pow(10.0, kLevelDb / 20.0)));
        m_engine.m_nSampleRate = 44100;
        ASSERT_TRUE(m_engine.SetFftSize(512));
        m_engine.m_nWindowType = kBlackman;
        m_engine.m_nBitsPerSample = 32;
        View().OnCommand(view_command::kStart);
        for (int i = 0; i < c.presses; ++i)
            View().OnCommand(view_command::kBarGraph);
        ASSERT_EQ(View().GetViewMode(), 32);
        ASSERT_TRUE(WaitForRefreshes(20));
        // Several refreshes in a row: the peak must not wander with the blocks.
        for (int refresh = 0; refresh < 5; ++refresh)
        {
            ASSERT_TRUE(WaitForRefreshes(1));
            const CPlot& plot = View().GetPlot();
            int loudest = 0;
            for (int b = 1; b < plot.m_nBandCount; ++b)
                if (plot.m_afBandValues[static_cast<std::size_t>(b)] >
                    plot.m_afBandValues[static_cast<std::size_t>(loudest)])
                    loudest = b;
            ASSERT_GT(plot.m_nBandCount, 0);
            const double barLevel =
                10.0 * std::log10(plot.m_afBandValues[static_cast<std::size_t>(loudest)]) +
                plot.m_dataRange.m_dLogOffset;
            double frequency = 0.0;
            double level = 0.0;
            ASSERT_EQ(std::sscanf(Shown(0, R::kPeakPosition).c_str(), "%lfHz", &frequency), 1)
                << Shown(0, R::kPeakPosition);
            ASSERT_EQ(std::sscanf(Shown(0, R::kPeakValue).c_str(), "%lfdB", &level), 1)
                << Shown(0, R::kPeakValue);
            EXPECT_NEAR(frequency, c.centre, 0.05) << "refresh " << refresh;
            EXPECT_NEAR(level, barLevel, 0.01) << "refresh " << refresh;
            EXPECT_NEAR(level, kLevelDb, 0.3) << "refresh " << refresh;
            EXPECT_NEAR(View().GetPublishedRecord().m_adPeakPosition[0], c.centre, 0.05)
                << "refresh " << refresh;
        }
        // Back to the plain spectrum for the next case.
        while (View().GetViewMode() == 32)
            View().OnCommand(view_command::kBarGraph);
    }
}

}  // namespace

namespace
{

// The first readout window opens inside the main window's right edge, below its menu bar and
// toolbar, and moves with the main window.
// A measurement window in a main window with a menu bar and a toolbar, in `language`: its readout
// opens inside the main window's right edge below the toolbar (in another language than English
// it is then given its longest level row), goes with the main window when it moves and is placed
// inside it again when it is made smaller. Gives the readout's width at the end.
int CheckReadoutPlacement(int language, const std::string& name)
{
    // The language choice is stored in the user's settings: a home of the test's own keeps it from
    // the test programs that run beside this one (they would start in French).
    testsupport::TempHome home;
    const int languageBefore = GetLanguage();
    SetLanguage(language);
    g_bDisplayRestart = 1;
    CViewDocument document;
    viewtest::RecordingViewFrame services;
    document.m_pFrame = &services;
    CSoundIn engine;
    engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
    engine.m_nInputMode = CSoundIn::kInputSimulated;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(60, 40), wxSize(1000, 700));
    auto* menuBar = new wxMenuBar;
    auto* menu = new wxMenu;
    menu->Append(wxID_EXIT, "E&xit");
    menuBar->Append(menu, "&File");
    frame->SetMenuBar(menuBar);
    wxToolBar* toolBar = frame->CreateToolBar();
    toolBar->AddTool(wxID_ANY, "Start", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR));
    toolBar->Realize();
    frame->Show();
    wxTheApp->Yield(true);
    auto* window = new CSndViewWindow(frame, document, engine);
    window->GetView().OnInitialUpdate();
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    CMeasurementsDlg* readout = window->GetReadoutWindow(0);
    if (readout == nullptr || !readout->IsShown())
    {
        ADD_FAILURE() << "no readout shown";
        frame->Destroy();
        engine.StopInput();
        SetLanguage(languageBefore);
        return 0;
    }
    const auto check = [&]
    {
        const wxRect owner = frame->GetScreenRect();
        const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        const wxRect placed = readout->GetScreenRect();
        EXPECT_NEAR(placed.GetRight(), client.GetRight() - 10, 1)
            << "its right edge 10 pixels inside the main window's";
        EXPECT_GE(placed.GetTop(), client.GetTop() + 10) << "below the menu bar and the toolbar";
        EXPECT_GE(placed.GetTop(), owner.GetTop() + 84);
        EXPECT_TRUE(owner.Contains(placed)) << "inside the main window";
    };
    check();
    if (language != LANGUAGE_ENGLISH)
    {
        // The level row with its longest value: the readout grows to the left to hold it.
        CReadoutTexts texts;
        texts.m_texts = {{CReadoutTexts::kLevelLabel, GetText(view_text::kInbandLevel)},
                         {CReadoutTexts::kLevelValue, "-100.0dB/10.00uV"}};
        readout->ShowTexts(texts);
        for (int i = 0; i < 20; ++i)
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        check();
    }
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const auto savePicture = [&](const std::string& stage)
    {
        wxTheApp->Yield(true);
        const wxImage picture = platform::ui::CaptureScreen(wxRect(0, 0, 1280, 1024));
        EXPECT_TRUE(picture.IsOk() &&
                    picture.SaveFile((folder / ("readout-placement-" + name + "-" + stage + ".png")).string(),
                                     wxBITMAP_TYPE_PNG));
    };
    savePicture("opened");

    // The main window moves: the readout goes with it.
    const wxPoint before = readout->GetScreenPosition();
    const wxPoint ownerBefore = frame->GetScreenPosition();
    frame->Move(wxPoint(220, 160));
    for (int i = 0; i < 50 && frame->GetScreenPosition() == ownerBefore; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 10; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readout->GetScreenPosition() - before, frame->GetScreenPosition() - ownerBefore);
    check();
    savePicture("moved");

    // Made smaller: the readout stands inside its right edge again.
    const wxSize sizeBefore = frame->GetSize();
    frame->SetSize(wxSize(900, 640));
    for (int i = 0; i < 50 && frame->GetSize() == sizeBefore; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    check();
    savePicture("smaller");
    const int width = readout->GetSize().x;

    frame->Destroy();
    wxTheApp->Yield(true);
    engine.StopInput();
    SetLanguage(languageBefore);
    return width;
}

TEST(SndViewReadoutPlacement, InsideTheRightEdgeBelowTheToolbarsAndFollowingTheMainWindow)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    CheckReadoutPlacement(LANGUAGE_ENGLISH, "en");
}

// In French the readout grows to the left to hold its labels beside their values: it still stands
// at its own place, and follows the main window as before.
TEST(SndViewReadoutPlacement, AReadoutThatGrewForItsTextsStillFollowsTheMainWindow)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    constexpr int kNarrowest = 210;
    EXPECT_GT(CheckReadoutPlacement(LANGUAGE_FRENCH, "fr"), kNarrowest) << "the readout did not grow";
}

}  // namespace

namespace
{

// The in-band level never reads above the total level (the RMS of the same block, which the
// "RMS" parameter window and the sweeps' RMS column show) when both measure the same signal with
// the same weighting (none) and window: a tone, and a tone in noise, at every FFT size from 512 to
// 65536, with the rectangular and four shaped windows. A block that holds no whole number of
// periods once made the block's plain mean square read a 1 kHz tone up to 0.06 dB low at 512
// points while the window-corrected spectrum read it true, and the readouts took the total of a
// later block than the spectrum shown. The tone's total is its power A^2/2 within what the window
// leaves of a block's partial period.
TEST_F(SndViewReadoutsTest, InbandLevelNeverExceedsTheTotalLevelAtAnyFftSize)
{
    const ToneSignal signals[] = {{"1 kHz tone", 1000.0, 0.5, 0.0},
                                  {"3150 Hz tone in noise", 3150.0, 0.3, 0.05}};
    constexpr int kRectangular = 0;
    m_engine.m_nWeightingType = 0;
    for (const ToneSignal& signal : signals)
        for (int size = 512; size <= 65536; size *= 2)
            for (const int window : {kRectangular, 2, 3, 4, 8})
            {
                const std::string where = std::string(signal.name) + ", FFT " + std::to_string(size) +
                                          ", window " + std::to_string(window);
                ASSERT_TRUE(StartSignal(signal, size, window, 3)) << where;
                const CReadoutRecord& record = View().GetPublishedRecord();
                const double inband = record.m_adInbandLevel[0];
                const double total = 20.0 * std::log10(record.m_adRms[0]);
                // The spectrum's float bins against the block's double sum.
                EXPECT_LE(inband, total + 0.001) << where;
                // The band shown (20 Hz or the second bin up to 21.4 kHz) holds the tone and most
                // of the noise.
                EXPECT_GE(inband, total - 0.2) << where;
                if (signal.noise == 0.0)
                {
                    // A block of P periods holds sin^2 with a mean 1/2 +- 1/(4 pi P): the plain mean
                    // square (rectangular window) may miss by that, the shaped windows by far less.
                    const double periods = signal.frequency * size / kRate;
                    const double plainMiss = Decibels(1.0 + 1.0 / (2.0 * std::numbers::pi * periods)) + 0.002;
                    const double tone = Decibels(0.5 * signal.amplitude * signal.amplitude);
                    EXPECT_NEAR(total, tone, window == kRectangular ? plainMiss : 0.01) << where;
                }
            }
}

}  // namespace

namespace
{

// In every language each label of a readout window stands clear of its value: the label's text
// ends before the value's (right-aligned) text begins, both lie inside their own controls and the
// window, and the window keeps its right edge where it was placed. The texts are the window's own
// in that language with the longest values it shows (the level with its voltage, "no value").
TEST(SndViewReadoutLayout, NoLabelRunsIntoItsValueInAnyLanguage)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    testsupport::TempHome home;
    const int before = GetLanguage();
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    using R = CReadoutTexts;
    const std::vector<std::pair<int, int>> rows = {
        {R::kCursorXLabel, R::kCursorPosition},     {R::kCursorValueLabel, R::kCursorValue},
        {R::kPeakXLabel, R::kPeakPosition},         {R::kPeakValueLabel, R::kPeakValue},
        {R::kLevelLabel, R::kLevelValue},           {R::kFirstLineLabel, R::kFirstLineValue},
        {R::kSecondLineLabel, R::kSecondLineValue}, {R::kExtraLabel, R::kExtraValue}};
    const char* names[] = {"en", "de", "it", "es", "fr"};
    for (int language = LANGUAGE_ENGLISH; language < LANGUAGE_COUNT; ++language)
    {
        SCOPED_TRACE(names[language]);
        SetLanguage(language);
        CReadoutTexts texts;
        texts.m_strTitle = GetText(view_text::kMeasurement) + " V:1 Ch#1";
        texts.m_texts = {{R::kCursorGroup, GetText(view_text::kCursor)},
                         {R::kCursorXLabel, GetText(view_text::kFrequency)},
                         {R::kCursorPosition, "19999.9Hz"},
                         {R::kCursorValueLabel, GetText(view_text::kValue)},
                         {R::kCursorValue, "-100.00dB"},
                         {R::kPeakGroup, GetText(view_text::kPeak)},
                         {R::kPeakXLabel, GetText(view_text::kFrequency)},
                         {R::kPeakPosition, "19999.9Hz"},
                         {R::kPeakValueLabel, GetText(view_text::kValue)},
                         {R::kPeakValue, GetText(view_text::kNoValue)},
                         {R::kLevelLabel, GetText(view_text::kInbandLevel)},
                         {R::kLevelValue, GetText(view_text::kNoValue)},
                         {R::kFirstLineLabel, "THD+N"},
                         {R::kFirstLineValue, "0.0012% -98.4dB"},
                         {R::kSecondLineLabel, "THD"},
                         {R::kSecondLineValue, "invalid"},
                         {R::kExtraLabel, GetText(view_text::kReverbTime) + " RT60"},
                         {R::kExtraValue, "--"},
                         {R::kProgressLabel, GetText(view_text::kProgress)}};
        const wxRect owner(40, 40, 1000, 700);
        auto* window = new CMeasurementsDlg(0, owner);
        window->Show();
        const auto settle = [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                wxTheApp->Yield(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        settle();
        const int right = window->GetScreenRect().GetRight();
        window->ShowTexts(texts);
        settle();
        // A long level with its voltage comes later.
        texts.m_texts[R::kLevelValue] = "-100.0dB/10.00uV";
        window->ShowTexts(texts);
        settle();
        EXPECT_NEAR(window->GetScreenRect().GetRight(), right, 1) << "the right edge stays";
        const int clientWidth = window->GetClientSize().x;
        for (const auto& [labelId, valueId] : rows)
        {
            wxWindow* label = window->FindWindow(labelId);
            wxWindow* value = window->FindWindow(valueId);
            ASSERT_TRUE(label && value);
            const std::string text = label->GetLabel().utf8_string();
            SCOPED_TRACE(text + " | " + value->GetLabel().utf8_string());
            const wxRect labelRect = label->GetRect();
            const wxRect valueRect = value->GetRect();
            const int labelText = label->GetTextExtent(label->GetLabel()).x;
            const int valueText = value->GetTextExtent(value->GetLabel()).x;
            EXPECT_LE(labelText, labelRect.width) << "the label is cut";
            EXPECT_LE(valueText, valueRect.width) << "the value is cut";
            EXPECT_LT(labelRect.x + labelText, valueRect.x + valueRect.width - valueText)
                << "label and value overlap";
            EXPECT_LE(labelRect.GetRight(), valueRect.x) << "the controls overlap";
            EXPECT_LE(valueRect.GetRight(), clientWidth) << "the value lies outside the window";
        }
        const wxImage picture = platform::ui::CaptureScreen(window->GetScreenRect());
        if (picture.IsOk())
            picture.SaveFile((folder / (std::string("readout-layout-") + names[language] + ".png")).string(),
                             wxBITMAP_TYPE_PNG);
        window->Destroy();
        settle();
    }
    SetLanguage(before);
}

}  // namespace
