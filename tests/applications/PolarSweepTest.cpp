#include "applications/PolarSweep.h"
#include "dsp/Fft.h"
#include "dsp/FftWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/applications/FakeMeasurementHost.h"
#include "tests/support/FakeIoPort.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/TempHome.h"

namespace
{

const std::string kDeg = "\xC2\xB0";

CPolar_sweep_settings Sweep(double start, double stop, double step, double offset = 0.0)
{
    CPolar_sweep_settings s;
    PolarStartAngle(s) = start;
    PolarStopAngle(s) = stop;
    PolarStepSize(s) = step;
    PolarOffsetAngle(s) = offset;
    return s;
}

std::vector<double> Angles(const CPolar_sweep_results& results)
{
    std::vector<double> angles;
    for (int i = 0; i < results.m_nAngleCount; ++i)
        angles.push_back(results.GetAngle(i));
    return angles;
}

TEST(PolarSweepAngles, ListsEveryPositionFromStartToStop)
{
    struct Case
    {
        CPolar_sweep_settings settings;
        std::vector<double> angles;
    };
    const Case cases[] = {
        {Sweep(0, 90, 10), {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {Sweep(90, 0, 10), {90, 80, 70, 60, 50, 40, 30, 20, 10, 0}},
        {Sweep(0, 10, 2.5), {0, 2.5, 5, 7.5, 10}},
        {Sweep(0, 90, 25), {0, 25, 50, 75}},  // the stop is not reached by a whole step
        {Sweep(0, 20, 10, 5), {5, 15, 25}},   // the offset labels the angles
        {Sweep(180, 90, 45, -180), {0, -45, -90}},
    };
    for (const Case& c : cases)
    {
        CPolar_sweep_results results;
        PreparePolarResults(results, c.settings, 16, 32, 48000.0, 1);
        EXPECT_EQ(Angles(results), c.angles);
    }
    EXPECT_EQ(PolarAngleCount(Sweep(0, 350, 10)), 36);
    EXPECT_EQ(PolarAngleCount(Sweep(0, 360, 10)), 37);
    EXPECT_EQ(PolarAngleCount(Sweep(0, 360, 0)), 0);
    // 2.5 degree steps land exactly on multiples of 2.5 all the way round.
    CPolar_sweep_results fine;
    fine.m_settings = Sweep(0, 360, 2.5);
    for (int i = 0; i <= 144; ++i)
        EXPECT_EQ(fine.GetAngle(i), i * 2.5);
}

TEST(PolarSweepSettings, StepSizeRoundsToTheTurntableStep)
{
    struct Case
    {
        double step;
        double rounded;
        std::string message;
    };
    const Case cases[] = {
        {11.0, 10.0, "Stepsize has been set to 10.0" + kDeg},
        {10.0, 10.0, ""},
        {10.0005, 10.0, ""},  // within the tolerance: no message
        {3.75, 5.0, "Stepsize has been set to 5.0" + kDeg},
        {13.6, 12.5, "Stepsize has been set to 12.5" + kDeg},
    };
    for (const Case& c : cases)
    {
        CPolar_sweep_settings s = Sweep(0, 90, c.step);
        EXPECT_EQ(RoundPolarStepSize(s, 2.5), c.message) << c.step;
        EXPECT_DOUBLE_EQ(PolarStepSize(s), c.rounded) << c.step;
    }
}

TEST(PolarSweepSettings, ChecksNameEveryFailedLimit)
{
    const CTurntable_settings table;  // 0..360 degrees, 2.5 degree steps
    struct Case
    {
        CPolar_sweep_settings settings;
        double duration;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {Sweep(0, 90, 10), 1000, {}},
        {Sweep(-10, 90, 10), 1000, {"Start angle must be larger than minimum angle of 0" + kDeg}},
        {Sweep(0, -5, 2.5), 1000, {"Stop angle must be larger than minimum angle of 0" + kDeg}},
        {Sweep(370, 0, 10), 1000, {"Start angle must be less than maximum angle of 360" + kDeg}},
        {Sweep(0, 400, 10), 1000, {"Stop angle must be less than maximum angle of 360" + kDeg}},
        {Sweep(0, 90, 10), 19, {"Duration must be larger than 20ms"}},
        {Sweep(0, 90, 10), 20, {}},
        {Sweep(0, 5, 10), 1000, {"Stepsize must be less than sweep range of 5.000000" + kDeg}},
        {Sweep(0, 90, 1), 1000, {"Stepsize must be larger than 2.500000" + kDeg}},
        {Sweep(-10, 400, 1),
         5,
         {"Start angle must be larger than minimum angle of 0" + kDeg,
          "Stop angle must be less than maximum angle of 360" + kDeg, "Duration must be larger than 20ms",
          "Stepsize must be larger than 2.500000" + kDeg}},
    };
    for (const Case& c : cases)
    {
        CPolar_sweep_settings s = c.settings;
        PolarDuration(s) = c.duration;
        EXPECT_EQ(CheckPolarSweepSettings(s, table), c.messages);
    }
}

// Results of `channels` curves whose value at angle i, channel c, bin k is i + c / 10 + k / 1000.
CPolar_sweep_results Numbered(int channels, int angles, int points)
{
    CPolar_sweep_results results;
    PreparePolarResults(results, Sweep(0, 10.0 * (angles - 1), 10), points, 2 * points, 48000.0, channels);
    results.m_nSpare = 7;
    results.m_dFrequency = 2500.0;
    PolarDuration(results.m_settings) = 250.0;
    PolarOffsetAngle(results.m_settings) = -90.0;
    PolarDevice(results.m_settings) = 0;
    for (int i = 0; i < angles; ++i)
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < points; ++k)
                results.m_data[i][k + c * points] = static_cast<float>(i + c / 10.0 + k / 1000.0);
    return results;
}

std::int32_t IntAt(const std::string& bytes, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(PolarResultsFile, HasTheDocumentedSizeAndLayoutAndReadsBack)
{
    testsupport::TempHome home;
    const CPolar_sweep_results saved = Numbered(1, 37, 2048);
    const std::string path = (home.Root() / "turn.plr").string();
    ASSERT_EQ(saved.SaveToFile(path), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 1036u + 37u * 2048u * 4u);
    const std::string bytes = testsupport::ReadBytes(path);
    EXPECT_EQ(IntAt(bytes, 0), 1024);
    EXPECT_EQ(IntAt(bytes, 48), 0);                // device
    EXPECT_EQ(IntAt(bytes, 84), 7);                // spare
    EXPECT_EQ(IntAt(bytes, 104), 1);               // channels
    EXPECT_EQ(IntAt(bytes, 108), 4096);            // FFT length
    EXPECT_EQ(IntAt(bytes, 112), 37);              // angles
    EXPECT_EQ(IntAt(bytes, 116), 2048);            // points
    EXPECT_EQ(IntAt(bytes, 1028), 37 * 2048 * 4);  // data bytes
    EXPECT_EQ(IntAt(bytes, 1032), 1);
    float first = 0.0f;
    std::memcpy(&first, bytes.data() + 1036 + 2048 * 4 + 4, 4);
    EXPECT_FLOAT_EQ(first, 1.001f);  // angle 1, bin 1

    CPolar_sweep_results loaded;
    ASSERT_EQ(loaded.LoadFromFile(path), 0);
    EXPECT_EQ(loaded.FileBytes(), bytes);
    EXPECT_EQ(loaded.m_data, saved.m_data);
    EXPECT_DOUBLE_EQ(PolarOffsetAngle(loaded.m_settings), -90.0);
    EXPECT_DOUBLE_EQ(PolarDuration(loaded.m_settings), 250.0);
    EXPECT_DOUBLE_EQ(loaded.m_dFrequency, 2500.0);
    EXPECT_EQ(Angles(loaded), Angles(saved));

    // Several channels keep their order inside each angle.
    const CPolar_sweep_results stereo = Numbered(2, 3, 5);
    CPolar_sweep_results again;
    ASSERT_TRUE(again.FromFileBytes(stereo.FileBytes(), nullptr));
    EXPECT_EQ(again.m_data, stereo.m_data);
    EXPECT_FLOAT_EQ(again.m_data[2][5 + 3], 2.103f);
}

TEST(PolarResultsFile, ABadFileChangesNothing)
{
    const std::string good = Numbered(2, 3, 5).FileBytes();
    auto with = [&](std::size_t at, std::int32_t value)
    {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    auto withDouble = [&](std::size_t at, double value)
    {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 8);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"empty", "", "too short"},
        {"header only", good.substr(0, 1035), "too short"},
        {"wrong length prefix", with(0, 1000), "header block"},
        {"one value short", good.substr(0, good.size() - 4), "shorter than its counts"},
        {"one byte more", good + "x", "longer than its counts"},
        {"negative channels", with(104, -1), "channel count"},
        {"too many channels", with(104, 65), "channel count"},
        {"negative FFT length", with(108, -4), "FFT length"},
        {"negative angles", with(112, -3), "angle count"},
        {"huge angles", with(112, 0x7fffffff), "angle count"},
        {"huge points", with(116, 0x7fffffff), "point count"},
        {"counts whose product overflows 32 bits", with(116, 1 << 22), "shorter than its counts"},
        {"no sample rate", withDouble(96, 0.0), "sample rate"},
        {"sample rate not a number", withDouble(96, std::nan("")), "not a number"},
        {"step not a number", withDouble(32, std::nan("")), "not a number"},
    };
    CPolar_sweep_results results = Numbered(1, 4, 6);
    const std::string before = results.FileBytes();
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(results.FromFileBytes(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(results.FileBytes(), before) << c.what;
    }
    std::string error;
    EXPECT_EQ(results.LoadFromFile("/nonexistent/turn.plr", &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(results.SaveToFile("/nonexistent/turn.plr", &error), -1);
    EXPECT_EQ(results.FileBytes(), before);
}

TEST(PolarResultsExport, WritesTheTableByteForByte)
{
    testsupport::DecimalCommaLocale comma;  // numbers in the table keep their points
    CPolar_sweep_results results;
    PreparePolarResults(results, Sweep(0, 10, 10, 0.25), 3, 4, 8.0, 2);
    results.m_data[0] = {-1.5f, 2.0f, 0.25f, 9.0f, 9.0f, 9.0f};
    results.m_data[1] = {3.0f, -4.0f, 0.001f, 9.0f, 9.0f, 9.0f};
    const std::string expected =
        "Angle\t0.2\xB0\t10.2\xB0\n"
        "0.000000e+00Hz\t-1.500000e+00\t3.000000e+00\n"
        "2.000000e+00Hz\t2.000000e+00\t-4.000000e+00\n"
        "4.000000e+00Hz\t2.500000e-01\t1.000000e-03\n";
    EXPECT_EQ(results.ExportTextBytes(), expected);
    testsupport::TempHome home;
    const std::string path = (home.Root() / "polar_data.log").string();
    ASSERT_EQ(results.ExportText(path), 0);
    EXPECT_EQ(testsupport::ReadBytes(path), expected);
    EXPECT_EQ(results.ExportText("/nonexistent/polar_data.log"), -1);
}

// Values that are no measurement: the missing value, and the floor of the logarithm of silence
// (-379.3 dB) that files of earlier sweeps hold. Such a file still loads byte for byte; its floor
// reads as missing, and the table writes no number for it.
TEST(PolarResultsLevel, AFloorOrMissingValueIsNoLevelInTheResultsOrTheTable)
{
    constexpr float kFloorOfSilence = -379.2978f;
    CPolar_sweep_results earlier;
    PreparePolarResults(earlier, Sweep(0, 20, 10), 2, 2, 4.0, 1);
    earlier.m_dFrequency = 0.0;
    earlier.m_data[0] = {kFloorOfSilence, -12.5f};
    earlier.m_data[1] = {-20.0f, CPolar_sweep_results::kMissingValue};
    earlier.m_data[2] = {std::nanf(""), kFloorOfSilence};
    const std::string bytes = earlier.FileBytes();

    CPolar_sweep_results loaded;
    std::string error;
    ASSERT_TRUE(loaded.FromFileBytes(bytes, &error)) << error;
    EXPECT_EQ(loaded.FileBytes(), bytes);
    EXPECT_EQ(loaded.GetLevel(0, 0), CPolar_sweep_results::kMissingValue);
    EXPECT_EQ(loaded.GetLevel(1, 0), -20.0f);
    EXPECT_EQ(loaded.GetLevel(2, 0), CPolar_sweep_results::kMissingValue);
    for (float value : {kFloorOfSilence, CPolar_sweep_results::kMissingValue, std::nanf("")})
        EXPECT_TRUE(CPolar_sweep_results::IsMissing(value)) << value;
    for (float value : {-299.9f, -120.0f, 0.0f, 3.5f})
        EXPECT_FALSE(CPolar_sweep_results::IsMissing(value)) << value;
    EXPECT_EQ(loaded.ExportTextBytes(),
              "Angle\t0.0\xB0\t10.0\xB0\t20.0\xB0\n"
              "0.000000e+00Hz\t--\t-2.000000e+01\t--\n"
              "2.000000e+00Hz\t-1.250000e+01\t--\t--\n");
}

TEST(PolarResultsLevel, ReadsTheFrequencysBinClampedToTheCurve)
{
    CPolar_sweep_results results = Numbered(2, 2, 2049);  // FFT length 4098, 48 kHz
    results.m_nFftLength = 4096;
    struct Case
    {
        double frequency;
        int bin;
    };
    const Case cases[] = {{1000.0, 85},    {0.0, 0},        {-5.0, 0},
                          {23990.0, 2047}, {24000.0, 2048}, {96000.0, 2048}};
    for (const Case& c : cases)
    {
        results.m_dFrequency = c.frequency;
        EXPECT_EQ(results.FrequencyBin(), c.bin) << c.frequency;
        EXPECT_FLOAT_EQ(results.GetLevel(1, 1), 1.1f + c.bin / 1000.0f) << c.frequency;
    }
    EXPECT_EQ(results.GetLevel(2, 0), CPolar_sweep_results::kMissingValue);
    EXPECT_EQ(results.GetLevel(0, 2), CPolar_sweep_results::kMissingValue);
}

// A window's spectrum in dB of a 1 kHz sine of RMS level `sineDb` between two bins (FFT 512 at
// 44.1 kHz: bin 11.61), a sine 20 dB louder at 2.5 kHz (17 bins above) and a noise floor, through
// the engine's window and power spectrum, shown 94 dB up (a calibration's offset).
constexpr double kToneRate = 44100.0;
constexpr int kToneFft = 512;
constexpr double kCalibrationDb = 94.0;
std::vector<float> ToneSpectrumDb(double sineDb, int windowType)
{
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, sineDb / 20.0);
    std::vector<float> x(kToneFft);
    std::uint32_t state = 7;
    for (int i = 0; i < kToneFft; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = 1e-5 * ((state >> 8) / 16777216.0 - 0.5);
        const double t = i / kToneRate;
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * t + 0.4) +
                               10.0 * amplitude * std::sin(2.0 * M_PI * 2500.0 * t) + noise);
    }
    CFftWindow window;
    window.Set(kToneFft, windowType);
    window.Apply(x.data());
    ComputePowerSpectrum(x.data(), kToneFft);
    x.resize(kToneFft / 2);
    for (float& value : x)
        value = static_cast<float>(10.0 * std::log10(std::max(value, 1e-30f)) + kCalibrationDb);
    return x;
}

// The level at an angle is the sine's at the frequency, whichever window took the spectra and
// wherever the sine falls between two bins (the bin below 1 kHz reads less by the window's scalloping), and
// the louder sine 17 bins away is no part of it. A saved file keeps the window, so the loaded results read
// the same; a file without it reads the bin as before.
TEST(PolarResultsLevel, IsTheLevelOfTheSineAtTheFrequency)
{
    const double sineDb[] = {-9.03, -15.05, -21.07};
    for (const int windowType :
         {kFftWindowHanning, kFftWindowBlackman, kFftWindowBlackmanHarris, kFftWindowFlatTop})
    {
        SCOPED_TRACE(FftWindowName(windowType));
        CPolar_sweep_results results;
        PreparePolarResults(results, Sweep(0, 20, 10), kToneFft / 2, kToneFft, kToneRate, 1, windowType);
        for (int i = 0; i < 3; ++i)
            results.m_data[static_cast<std::size_t>(i)] = ToneSpectrumDb(sineDb[i], windowType);
        results.m_dFrequency = 1000.0;
        CPolar_sweep_results loaded;
        ASSERT_TRUE(loaded.FromFileBytes(results.FileBytes(), nullptr));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(results.GetLevel(i, 0), sineDb[i] + kCalibrationDb, 0.1) << "angle " << i;
            EXPECT_FLOAT_EQ(loaded.GetLevel(i, 0), results.GetLevel(i, 0)) << "angle " << i;
        }
        // The louder sine reads its own level at its own frequency.
        results.m_dFrequency = 2500.0;
        EXPECT_NEAR(results.GetLevel(0, 0), sineDb[0] + 20.0 + kCalibrationDb, 0.1);
        // Where the spectrum holds no value at the frequency's bin, there is no level.
        results.m_data[1][11] = CPolar_sweep_results::kMissingValue;
        results.m_dFrequency = 1000.0;
        EXPECT_EQ(results.GetLevel(1, 0), CPolar_sweep_results::kMissingValue);

        // The file of a program that did not note the window: the frequency's bin.
        std::string earlier = results.FileBytes();
        std::memset(earlier.data() + 120, 0, 4);
        ASSERT_TRUE(loaded.FromFileBytes(earlier, nullptr));
        EXPECT_EQ(loaded.m_nWindowType, CPolar_sweep_results::kUnknownWindow);
        EXPECT_FLOAT_EQ(loaded.GetLevel(0, 0), results.m_data[0][11]);
    }
}

// A window whose curves show a cardioid source, (1 + cos angle) / 2, at the angle of a simulated
// turntable: the stepper's fake port, or the angle the operator was last asked to set.
class TurntableHost : public CFakeMeasurementHost
{
public:
    std::function<double()> angle;
    int curves = 2;
    int points = 64;
    std::vector<std::string> statuses;
    std::function<void(int percent)> onProgress;

    static float Cardioid(double degrees)
    {
        const double gain = (1.0 + std::cos(degrees * M_PI / 180.0)) / 2.0;
        return static_cast<float>(20.0 * std::log10(std::max(gain, 1e-5)));
    }
    std::vector<float> CurveDisplayValues(int curve, int count) override
    {
        // Curve 1 stands 6 dB below curve 0; only half of it has points.
        std::vector<float> values(static_cast<std::size_t>(curve == 0 ? count : count / 2),
                                  Cardioid(angle()));
        for (float& v : values)
            v -= 6.0f * curve;
        return values;
    }
    int CurveCount() override { return curves; }
    int CurvePointCount(int) override { return points; }
    void SetPlotStatus(const std::string& text) override { statuses.push_back(text); }
    void SetProgress(int percent) override
    {
        CFakeMeasurementHost::SetProgress(percent);
        if (onProgress)
            onProgress(percent);
    }
    // Called after every sleep of the run (the time has passed then).
    std::function<void()> onSleep;
    void Sleep(int milliseconds) override
    {
        CFakeMeasurementHost::Sleep(milliseconds);
        if (onSleep)
            onSleep();
    }
};

class PolarSweepRun : public ::testing::Test
{
protected:
    PolarSweepRun()
    {
        auto port = std::make_unique<CFakeIoPort>();
        m_port = port.get();
        m_port->m_nPositionSteps = 17;  // where the table stands is unknown at first
        m_table = std::make_unique<CTurntable>(std::move(port));
        m_table->Stepper().m_sleep = [](int) {};
        m_host.angle = [this] { return m_port->Angle(); };
        m_log = (m_home.Root() / "polar_data.log").string();
    }

    void Prepare(const CPolar_sweep_settings& settings, int channels = 2)
    {
        PreparePolarResults(m_results, settings, m_host.points, 128, 48000.0, channels);
        m_table->m_nDevice = PolarDevice(settings);
        m_table->SetEnabled(true);
    }

    // A manual sweep from 0 to 90 degrees in steps of 10, 100 ms each, in which the user is asked
    // whether to abort just before the second angle: the turntable holds its prompts, and
    // `answer` answers the question once the held prompt has waited ten times.
    PolarSweepOutcome AskToAbortDuringAManualSweep(const std::function<void()>& answer)
    {
        CPolar_sweep_settings s = Sweep(0, 90, 10);
        PolarDevice(s) = kPolarManualDevice;
        PolarDuration(s) = 100;
        Prepare(s);
        m_host.onProgress = [this](int percent)
        {
            if (percent == 10)
                m_table->HoldPrompts(true);
        };
        int waits = 0;
        m_host.onSleep = [&]
        {
            if (m_table->ArePromptsHeld() && ++waits == 10)
                answer();
        };
        const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
        EXPECT_EQ(waits, 10);
        m_host.onSleep = nullptr;
        return outcome;
    }

    testsupport::TempHome m_home;
    CFakeIoPort* m_port = nullptr;
    std::unique_ptr<CTurntable> m_table;
    TurntableHost m_host;
    CPolar_sweep_results m_results;
    std::string m_log;
};

TEST_F(PolarSweepRun, AStepperSweepRecordsTheCardioidAtEveryAngle)
{
    CPolar_sweep_settings s = Sweep(0, 350, 10);
    PolarDuration(s) = 120;
    Prepare(s);
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
    EXPECT_EQ(outcome.measured, 36);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_TRUE(outcome.logWritten);
    EXPECT_EQ(PolarSweepFinishedText(outcome), "Directivity measurement finished\nData saved.");
    EXPECT_DOUBLE_EQ(m_port->Angle(), 350.0);
    EXPECT_TRUE(m_host.told.empty());
    EXPECT_EQ(m_host.elapsedMs, 36 * 120);
    ASSERT_EQ(m_host.progress.size(), 36u);
    EXPECT_EQ(m_host.progress[18], 50);
    EXPECT_EQ(m_host.statuses.front(), "Directivity ...0.0  1/36 ");
    EXPECT_EQ(m_host.statuses[35], "Directivity ...350.0  36/36 ");
    EXPECT_EQ(m_host.statuses.back(), "");
    for (int i = 0; i < 36; ++i)
    {
        const double expected =
            20.0 * std::log10(std::max((1.0 + std::cos(i * 10.0 * M_PI / 180.0)) / 2.0, 1e-5));
        EXPECT_NEAR(m_results.GetLevel(i, 0), expected, 1e-4) << i;
        EXPECT_NEAR(m_results.GetLevel(i, 1), expected - 6.0, 1e-4) << i;
        // Curve 1 had only half its points: the rest keeps the missing value.
        EXPECT_EQ(m_results.m_data[i][64 + 40], CPolar_sweep_results::kMissingValue);
    }
    EXPECT_EQ(testsupport::ReadBytes(m_log), m_results.ExportTextBytes());
}

TEST_F(PolarSweepRun, AManualSweepAsksForEveryAngleInOrder)
{
    CPolar_sweep_settings s = Sweep(90, 0, 30);
    PolarDevice(s) = kPolarManualDevice;
    Prepare(s);
    double set = -1.0;
    m_host.angle = [&]
    {
        // The operator turned the table to the angle of the last prompt.
        const std::string& prompt = m_host.told.back();
        set = std::stod(prompt.substr(prompt.find(" to ") + 4));
        return set;
    };
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
    EXPECT_EQ(outcome.measured, 4);
    EXPECT_EQ(m_host.told,
              (std::vector<std::string>{
                  "Please set the turntable to 90.0degree", "Please set the turntable to 60.0degree",
                  "Please set the turntable to 30.0degree", "Please set the turntable to 0.0degree"}));
    EXPECT_EQ(m_port->m_nOpens, 0);
    EXPECT_NEAR(m_results.GetLevel(0, 0), TurntableHost::Cardioid(90.0), 1e-6);
    EXPECT_NEAR(m_results.GetLevel(3, 0), 0.0, 1e-6);
}

// The user is asked whether to abort while the first angle settles: the turntable holds its
// prompts, and the prompt for the next angle waits until the question is answered, Yes here. It is
// not shown then, and the sweep ends before that angle.
TEST_F(PolarSweepRun, APromptHeldByTheAbortQuestionIsDroppedWhenTheAnswerIsYes)
{
    const PolarSweepOutcome outcome = AskToAbortDuringAManualSweep(
        [this]
        {
            m_table->SetEnabled(false);
            m_table->HoldPrompts(false);
        });
    EXPECT_EQ(m_host.told, (std::vector<std::string>{"Please set the turntable to 0.0degree"}));
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.measured, 1);
    EXPECT_EQ(PolarSweepFinishedText(outcome),
              "Directivity measurement aborted after 1 of 10 angles\nThe angles measured so far are "
              "kept.\nData saved.");
}

// No to the question: the waiting prompt comes once it is answered, and the sweep asks for every
// further angle in order.
TEST_F(PolarSweepRun, APromptHeldByTheAbortQuestionComesAfterTheAnswerNo)
{
    std::size_t toldWhileHeld = 0;
    const PolarSweepOutcome outcome = AskToAbortDuringAManualSweep(
        [&]
        {
            toldWhileHeld = m_host.told.size();
            m_table->HoldPrompts(false);
        });
    EXPECT_EQ(toldWhileHeld, 1u);
    std::vector<std::string> expected;
    for (int angle = 0; angle <= 90; angle += 10)
        expected.push_back("Please set the turntable to " + std::to_string(angle) + ".0degree");
    EXPECT_EQ(m_host.told, expected);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(outcome.measured, 10);
    EXPECT_EQ(m_host.elapsedMs, 10 * 100 + 10 * 50);  // ten waits of the held prompt
}

TEST_F(PolarSweepRun, AnAbortKeepsTheMeasuredAnglesMarkedAsAborted)
{
    Prepare(Sweep(0, 90, 10));
    m_host.onProgress = [this](int percent)
    {
        if (percent >= 40)
            m_table->SetEnabled(false);  // the user answered Yes to "... Do you want to abort it?"
    };
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.measured, 4);
    EXPECT_EQ(m_results.m_nAngleCount, 4);
    EXPECT_TRUE(m_results.m_bAborted);
    EXPECT_EQ(Angles(m_results), (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(PolarSweepFinishedText(outcome),
              "Directivity measurement aborted after 4 of 10 angles\nThe angles measured so far are "
              "kept.\nData saved.");
    // The log holds the measured angles only.
    const std::string log = testsupport::ReadBytes(m_log);
    EXPECT_EQ(log.substr(0, log.find('\n')), "Angle\t0.0\xB0\t10.0\xB0\t20.0\xB0\t30.0\xB0");
}

TEST_F(PolarSweepRun, ATurntableThatFailsEndsTheSweepWithItsReason)
{
    Prepare(Sweep(0, 90, 10));
    m_port->m_nPositionSteps = 0;
    m_host.onProgress = [this](int percent)
    {
        if (percent == 20)
            m_port->m_bStuck = true;
    };
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.measured, 2);
    EXPECT_NE(outcome.failure.find("no step pulses"), std::string::npos);
    EXPECT_NE(PolarSweepFinishedText(outcome).find(
                  "aborted after 2 of 10 angles:\nThe turntable gives no step pulses"),
              std::string::npos);
}

TEST_F(PolarSweepRun, ARunThatMeasuresNoAngleKeepsTheLastTableAndSaysNothingWasSaved)
{
    // The user aborts before the first angle; the table fails at the first turn.
    for (const bool failing : {false, true})
    {
        SCOPED_TRACE(failing ? "turntable fails" : "aborted");
        Prepare(Sweep(0, 90, 10));
        if (failing)
        {
            m_port->m_nPositionSteps = 0;
            m_port->m_bStuck = true;
        }
        else
            m_table->SetEnabled(false);
        const std::string earlier = "Angle\t0.0\xB0\n1.000000e+03Hz\t-3.000000e+00\n";
        ASSERT_TRUE(testsupport::WriteBytes(m_log, earlier));
        const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
        EXPECT_TRUE(outcome.aborted);
        EXPECT_EQ(outcome.measured, 0);
        EXPECT_FALSE(outcome.logWritten);
        EXPECT_EQ(testsupport::ReadBytes(m_log), earlier);
        const std::string text = PolarSweepFinishedText(outcome);
        EXPECT_EQ(text.rfind("Directivity measurement aborted after 0 of 10 angles", 0), 0u) << text;
        EXPECT_NE(text.find("\nNothing was measured; polar_data.log is unchanged."), std::string::npos)
            << text;
        EXPECT_EQ(text.find("Data saved"), std::string::npos) << text;
        EXPECT_EQ(text.find("kept"), std::string::npos) << text;
        m_port->m_bStuck = false;
    }
}

// A window showing silence gives no level to read (NaN): the sweep records the missing value, and
// its table says "--" where a number would stand.
TEST_F(PolarSweepRun, SilenceIsRecordedAsMissingAndTabledWithoutANumber)
{
    struct SilentHost : TurntableHost
    {
        std::vector<float> CurveDisplayValues(int, int count) override
        {
            return std::vector<float>(static_cast<std::size_t>(count), std::nanf(""));
        }
    };
    SilentHost host;
    host.angle = [this] { return m_port->Angle(); };
    CPolar_sweep_settings s = Sweep(0, 20, 10);
    PolarDuration(s) = 20;
    Prepare(s, 1);
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, host, m_log);
    ASSERT_EQ(outcome.measured, 3);
    for (const std::vector<float>& angle : m_results.m_data)
        for (float value : angle)
            ASSERT_EQ(value, CPolar_sweep_results::kMissingValue);
    const std::string table = testsupport::ReadBytes(m_log);
    EXPECT_EQ(table.find("nan"), std::string::npos);
    EXPECT_NE(table.find("\n0.000000e+00Hz\t--\t--\t--\n"), std::string::npos) << table.substr(0, 200);
}

TEST_F(PolarSweepRun, AWindowWithFewerCurvesLeavesTheirValuesMissing)
{
    Prepare(Sweep(0, 20, 10), 3);
    m_host.curves = 1;  // curves went away during the sweep
    const PolarSweepOutcome outcome = RunPolarSweep(m_results, *m_table, m_host, m_log);
    EXPECT_EQ(outcome.measured, 3);
    EXPECT_NEAR(m_results.GetLevel(1, 0), TurntableHost::Cardioid(10.0), 1e-5);
    EXPECT_EQ(m_results.GetLevel(1, 1), CPolar_sweep_results::kMissingValue);
    EXPECT_EQ(m_results.GetLevel(1, 2), CPolar_sweep_results::kMissingValue);
}

}  // namespace
