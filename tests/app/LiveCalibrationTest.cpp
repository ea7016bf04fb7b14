// Sound-level calibration on the real input path: a 1 kHz sine read through ALSA's `file` device in a
// temporary home, calibrated through the Channel Matrix's "C" > "Sound level" of the live window.
// The window's level readout then shows dB SPL, follows a signal 6.02 dB lower, and keeps the
// calibration through a saved workspace and through "calibration.ini". The loudness of calibrated
// tones and pink noise, and the tonality of a tone in noise, are read at 44.1 and 48 kHz.
#include "app/AdvancedSettingDlg.h"
#include "app/ChannelMatrixDlg.h"
#include "app/MainFrame.h"
#include "app/ReportCommands.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/SoundLevelStatisticsDlg.h"
#include "dsp/Loudness.h"
#include "engine/AudioInWave.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/LoopedFifo.h"
#include "tests/support/PinkNoise.h"
#include "view/EngineDisplayObjects.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ui/CalibrationDlgs.h"
#include "view/ui/FftPropertiesDlg.h"
#include "view/ui/LevelCalibrationDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using testsupport::FillAndConfirm;

constexpr int kRate = 48000;
// The pink noise's period, band and RMS value (full scale 1): 60 dB in every third octave once the
// 1 kHz sine of "tessarin_full" reads 80 dB.
constexpr int kPinkPeriod = 1 << 16;
constexpr double kPinkLow = 11.0;
constexpr double kPinkHigh = 22000.0;
const double kPinkRms =
    std::pow(10.0, -46.0 / 20.0) / std::sqrt(2.0) * std::sqrt(3.0 * std::log2(kPinkHigh / kPinkLow));

using testsupport::ClickButton;
using testsupport::SetEditText;

// One second (whole periods) of a 1 kHz sine at `rate` whose peaks lie `dbfs` below full scale,
// stereo 16 bit.
std::string SineBytes(double dbfs, int rate)
{
    const int kFrames = rate;
    const double amplitude = 32768.0 * std::pow(10.0, dbfs / 20.0);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i)
    {
        const auto value =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        samples[static_cast<std::size_t>(i) * 2] = value;
        samples[static_cast<std::size_t>(i) * 2 + 1] = value;
    }
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(std::int16_t));
}

// One period (full scale 1), stereo 16 bit.
std::string NoiseBytes(const std::vector<float>& period)
{
    const int frames = static_cast<int>(period.size());
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const auto value =
            static_cast<std::int16_t>(std::lround(32768.0 * period[static_cast<std::size_t>(i)]));
        samples[static_cast<std::size_t>(i) * 2] = value;
        samples[static_cast<std::size_t>(i) * 2 + 1] = value;
    }
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(std::int16_t));
}

// The tone in noise of the tonality test: white noise of RMS kToneNoiseRms and a sine on the line of
// an FFT of kTonalityFftSize nearest 1 kHz, with whole periods in kTonalPeriod frames.
constexpr int kTonalityFftSize = 8192;
constexpr int kTonalPeriod = 1 << 18;
constexpr double kToneNoiseRms = 0.05;
// The level difference the tone is given against the noise of its critical band.
constexpr double kToneLevelDifference = 7.5;

// The frequency of the tone: the FFT line nearest 1 kHz.
double TonalFrequency(int rate)
{
    const double spacing = static_cast<double>(rate) / kTonalityFftSize;
    return std::round(1000.0 / spacing) * spacing;
}

// The tone's RMS value that puts its level kToneLevelDifference above the masking noise of its
// critical band (white noise: its power density times the critical bandwidth) and the masking index.
double TonalToneRms(int rate)
{
    const double f = TonalFrequency(rate);
    const double bandwidth = 25.0 + 75.0 * std::pow(1.0 + 1.4 * (f / 1000.0) * (f / 1000.0), 0.69);
    const double maskingIndex = -2.0 - std::log10(1.0 + std::pow(f / 502.0, 2.5));
    const double density = kToneNoiseRms * kToneNoiseRms / (rate / 2.0);
    return std::sqrt(density * bandwidth * std::pow(10.0, 0.1 * (kToneLevelDifference + maskingIndex)));
}

// One period (kTonalPeriod frames) of the tone in white noise, stereo 16 bit.
std::string TonalBytes(int rate)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, kToneNoiseRms);
    const double amplitude = TonalToneRms(rate) * std::sqrt(2.0);
    const double f = TonalFrequency(rate);
    std::vector<float> period(static_cast<std::size_t>(kTonalPeriod));
    for (int i = 0; i < kTonalPeriod; ++i)
        period[static_cast<std::size_t>(i)] =
            static_cast<float>(noise(random) + amplitude * std::sin(2.0 * M_PI * f * i / rate));
    return NoiseBytes(period);
}

class LiveCalibrationTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "the ALSA configuration files are not installed";
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_alsa = std::make_unique<testsupport::AlsaTestConfig>(m_home.Root());
        // Pink noise from 11 Hz to 22 kHz whose every third octave holds the power of a sine 20 dB
        // below the 1 kHz sine of "tessarin_full": 3 log2(2000) bands of that power.
        const std::vector<float> pink =
            testsupport::PinkPeriod(kPinkPeriod, Rate(), kPinkLow, kPinkHigh, kPinkRms);
        for (const auto& [name, bytes] :
             {std::pair<std::string, std::string>{"tessarin_full", SineBytes(-26.0, Rate())},
              std::pair<std::string, std::string>{"tessarin_less", SineBytes(-26.0 - 6.0206, Rate())},
              std::pair<std::string, std::string>{"tessarin_pink", NoiseBytes(pink)},
              std::pair<std::string, std::string>{"tessarin_tonal", TonalBytes(Rate())}})
        {
            // Given again and again for as long as the device reads.
            const auto infile = m_home.File(name + ".raw");
            std::filesystem::create_directories(infile.parent_path());
            m_inputs.push_back(std::make_unique<testsupport::LoopedFifo>(infile, bytes));
            ASSERT_TRUE(m_inputs.back()->Ok());
            m_alsa->AddText("pcm." + name + " {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n" +
                            "  file \"/dev/null\"\n  infile \"" + infile.string() +
                            "\"\n  hint {\n    show on\n    description \"" + name + "\"\n  }\n}\n");
        }
        m_alsa->Apply();
        m_engine.SetInputDevice(CSoundIn::kInputWave, std::make_unique<CAudioIn_Wave>());
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        m_frame->SetSize(1100, 760);
        // What the program's start-up installs: the first window's sound-level statistics.
        InstallSoundLevelStatistics(*m_app);
        ASSERT_TRUE(m_app->OnFileNew());
        wxTheApp->Yield(true);
    }
    void TearDown() override
    {
        EngineFrameFixture::TearDown();
        CSndViewWindow::SetOwnedWindowFactory({});
        m_inputs.clear();
        m_alsa.reset();
    }
    // The sample rate the signals are made for and the engine runs at.
    virtual int Rate() const { return kRate; }
    // Reopens the engine on the named device at Rate(), through the settings dialogs; with an FFT
    // size given, that size too.
    void Listen(const std::string& name, const std::string& fftSize = {})
    {
        std::vector<std::string> devices;
        EnumWaveInDevices(devices);
        std::string listed;
        for (const std::string& device : devices)
            if (device.find("(" + name + ")") != std::string::npos)
                listed = device;
        ASSERT_FALSE(listed.empty()) << name;
        {
            FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(CAdvancedSettingDlg::kIdDevice));
                    ASSERT_NE(choice, nullptr);
                    ASSERT_TRUE(choice->SetStringSelection(wxString::FromUTF8(listed)));
                });
            RunCommand(command_id::kAdvancedSettings);
        }
        {
            FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    SetEditText(dialog, CFftPropertiesDlg::kIdSampleRate, std::to_string(Rate()));
                    if (fftSize.empty())
                        return;
                    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(CFftPropertiesDlg::kIdFftSize));
                    ASSERT_NE(choice, nullptr);
                    ASSERT_TRUE(choice->SetStringSelection(fftSize));
                });
            RunCommand(command_id::kSettings);
        }
        ASSERT_TRUE(m_engine.IsRunning());
        ASSERT_FALSE(m_engine.IsInputFallback());
        ASSERT_EQ(m_engine.m_nSampleRate, Rate());
    }
    CSndView& View() { return *m_frame->GetActiveView(); }
    // The first channel's level readout in dB (NaN when it shows no number).
    double Readout()
    {
        const std::string& text = View().GetReadoutTexts(0).Text(CReadoutTexts::kLevelValue);
        double level = NAN;
        if (std::sscanf(text.c_str(), "%lf", &level) != 1)
            return NAN;
        return level;
    }
    // Waits until the readout settles within 0.1 dB of `expected` and returns what it shows.
    double ReadoutNear(double expected)
    {
        PumpUntil([&] { return std::abs(Readout() - expected) <= 0.1; }, 8000);
        Pump(600);
        return Readout();
    }
    // "C" > "Sound level" of the first row with the reference level, on the live window.
    void CalibrateFirstChannel(const std::string& referenceDb)
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int showing)
            {
                if (showing == 0)
                    ClickButton(dialog, CChannelMatrixDlg::kIdCalibrate + 0);
                else if (showing == 1)
                    ClickButton(dialog, CLevelCalibrationChannelDlg::kIdSoundLevel);
                else
                    SetEditText(dialog, CSoundLevelCalibrationDlg::kIdReferenceLevel, referenceDb);
                return true;
            });
        RunCommand(view_command::kChannelConfiguration);
        EXPECT_EQ(answer.m_shown, 3);
        EXPECT_EQ(answer.m_refused, 0);
    }
    // Runs Options > Calibrate levels and presses one button of it.
    void LevelCalibrationButton(int id)
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                ClickButton(dialog, id);
                return false;
            });
        RunCommand(view_command::kCalibrateLevels);
        EXPECT_EQ(answer.m_shown, 1);
    }
    double ScaleDb() const { return GetEngineDisplayObjects().m_channels.GetChannel(0).m_dScaleDb; }
    // The first window's sound-level statistics window (null when it is not open).
    static CSoundLevelStatisticsDlg* StatisticsWindow()
    {
        CSoundLevelStatisticsDlg* statistics = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<CSoundLevelStatisticsDlg*>(window))
                statistics = found;
        return statistics;
    }
    // The uncalibrated 1 kHz sine on the live input, with the band analysers beside the spectrum (as
    // the presets have them) feeding the statistics window; that window, null when it is not open.
    CSoundLevelStatisticsDlg* ListenWithStatistics()
    {
        m_engine.m_nBandAnalyzerMode = 3;
        Listen("tessarin_full");
        EXPECT_NEAR(ReadoutNear(-29.01), -29.0, 0.15);
        return StatisticsWindow();
    }
    // The LAeq the statistics window shows (NaN when it shows none).
    static double ShownLaeq(CSoundLevelStatisticsDlg& statistics)
    {
        double level = NAN;
        std::sscanf(statistics.GetControlText(CSoundLevelStatisticsDlg::kIdLaeq).utf8_string().c_str(), "%lf",
                    &level);
        return level;
    }

    std::unique_ptr<testsupport::AlsaTestConfig> m_alsa;
    std::vector<std::unique_ptr<testsupport::LoopedFifo>> m_inputs;
    std::vector<std::string> m_messages;
    platform::ui::ScopedMessageBoxResponder m_responder{[this](const platform::ui::MessageBoxRequest& request)
                                                        {
                                                            m_messages.push_back(request.text);
                                                            return wxID_OK;
                                                        }};
};

TEST_F(LiveCalibrationTest, SoundLevelCalibrationMakesTheReadoutReadDecibelsSpl)
{
    Listen("tessarin_full");
    const double uncalibrated = ReadoutNear(-29.01);
    // A sine 26 dB below full scale has an RMS level 3.01 dB lower still.
    EXPECT_NEAR(uncalibrated, -29.0, 0.15);

    for (const double reference : {94.0, 114.0})
    {
        SCOPED_TRACE(reference);
        Listen("tessarin_full");
        CalibrateFirstChannel(platform::FormatC("%.1f", reference));
        EXPECT_EQ(GetEngineDisplayObjects().m_channels.GetChannel(0).m_bCalibrated, 1);
        EXPECT_NEAR(ReadoutNear(reference), reference, 0.1);
        if (reference == 94.0)
        {
            // The picture with the y axis fitted to the calibrated levels.
            RunCommand(view_command::kYAutoScale);
            Pump(1500);
            EXPECT_TRUE(m_frame->SaveScreenshot(
                (std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / "calibrated-spectrum.png").string()));
        }
        // The signal 6.02 dB lower reads 6.02 dB lower.
        Listen("tessarin_less");
        EXPECT_NEAR(ReadoutNear(reference - 6.02), reference - 6.02, 0.1);

        // Through a saved workspace: another calibration, then the saved one comes back.
        const std::string workspace = m_home.File("calibrated.wst").string();
        ASSERT_TRUE(m_app->SaveWorkspaceAs(workspace));
        LevelCalibrationButton(CLevelCalibrationDlg::kIdInputReset);
        EXPECT_EQ(ScaleDb(), 0.0);
        ASSERT_TRUE(m_app->OpenDocumentFile(workspace));
        wxTheApp->Yield(true);
        Listen("tessarin_full");
        EXPECT_NEAR(ReadoutNear(reference), reference, 0.1);

        // Through "calibration.ini": saved, reset, loaded.
        LevelCalibrationButton(CLevelCalibrationDlg::kIdSave);
        const double saved = ScaleDb();
        LevelCalibrationButton(CLevelCalibrationDlg::kIdInputReset);
        EXPECT_NEAR(ReadoutNear(-29.01), -29.0, 0.15);
        LevelCalibrationButton(CLevelCalibrationDlg::kIdLoad);
        EXPECT_NEAR(ScaleDb(), saved, 1e-6);
        EXPECT_NEAR(ReadoutNear(reference), reference, 0.1);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();

        // The next reference starts from an uncalibrated channel.
        LevelCalibrationButton(CLevelCalibrationDlg::kIdInputReset);
    }
}

// A calibration changes the units of every level: the statistics start afresh (LAeq reads the
// calibrated level at once, not a mixture with the levels before), the y axis moves with the
// curve, and the readout names sound pressure level instead of a voltage.
TEST_F(LiveCalibrationTest, CalibrationRestartsTheStatisticsRescalesTheAxisAndReadsDbSpl)
{
    CSoundLevelStatisticsDlg* statistics = ListenWithStatistics();
    ASSERT_NE(statistics, nullptr);
    const auto laeq = [&] { return ShownLaeq(*statistics); };
    // Some seconds of the uncalibrated level in the statistics.
    ASSERT_TRUE(PumpUntil([&] { return statistics->GetStatistics().m_seconds >= 4.0; }, 15000));
    EXPECT_NEAR(laeq(), -29.0, 0.5);
    const double yMin = View().GetSettings()->m_Axes.m_dYMin;
    const double yMax = View().GetSettings()->m_Axes.m_dYMax;
    ASSERT_LT(yMin, -29.0);
    ASSERT_GT(yMax, -29.0);

    CalibrateFirstChannel("94.0");
    const double shift = ScaleDb();
    EXPECT_NEAR(ReadoutNear(94.0), 94.0, 0.1);
    const std::string text = View().GetReadoutTexts(0).Text(CReadoutTexts::kLevelValue);
    EXPECT_NE(text.find("dB SPL"), std::string::npos) << text;
    EXPECT_EQ(text.find('V'), std::string::npos) << text;
    EXPECT_EQ(View().GetSettings()->m_Axes.m_strYUnit, "dB SPL");
    // The axis moved with the curve: the calibrated level is as much in view as the old one was.
    EXPECT_NEAR(View().GetSettings()->m_Axes.m_dYMin, yMin + shift, 1e-6);
    EXPECT_NEAR(View().GetSettings()->m_Axes.m_dYMax, yMax + shift, 1e-6);
    // Right after: the statistics hold only calibrated levels.
    ASSERT_TRUE(
        PumpUntil([&] { return statistics->GetStatistics().m_seconds >= 1.0 && !std::isnan(laeq()); }, 8000));
    EXPECT_LT(statistics->GetStatistics().m_seconds, 4.0);
    EXPECT_NEAR(laeq(), 94.0, 0.3);
}

// However the calibration offset changes (a point of the plot set to 0 dB, the remote command, a
// wizard's offset and its report's calibration, the FFT settings dialog), the levels come in other
// units from then on: the statistics start afresh (their time and the histogram behind LA95), LAeq
// reads the new units at once, not a mixture with the levels before, and the readout names sound
// pressure levels instead of volts.
TEST_F(LiveCalibrationTest, EveryWayOfSettingTheCalibrationOffsetRestartsTheStatistics)
{
    CSoundLevelStatisticsDlg* statistics = ListenWithStatistics();
    ASSERT_NE(statistics, nullptr);
    std::atomic<int> stop{0};
    const std::unique_ptr<CMeasurementHost> host =
        MakeSndViewHostFactory(View(), m_home.File("reverb").string())(stop);
    ASSERT_NE(host, nullptr);
    const auto fftSettings = [this](double offset)
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto* on = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CFftPropertiesDlg::kIdCalibration));
                ASSERT_NE(on, nullptr);
                on->SetValue(true);
                SetEditText(dialog, CFftPropertiesDlg::kIdOffset, platform::FormatC("%.1f", offset));
            });
        RunCommand(command_id::kSettings);
    };
    const struct
    {
        const char* way;
        std::function<void()> calibrate;
    } ways[] = {
        {"remote command", [&] { View().RemoteSetCalibrationOffset(20.0); }},
        {"wizard offset", [&] { host->SetCalibrationOffset(10.0); }},
        {"report calibration", [&] { host->SetCalibration(true, 30.0); }},
        {"FFT settings", [&] { fftSettings(5.0); }},
        // The 1 kHz sine's point of the spectrum reads 0 dB: the offset moves by its level.
        {"set to 0dB", [&] { View().SetTo0dBAt(1000.0); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.way);
        // Some seconds of levels in the units before.
        ASSERT_TRUE(PumpUntil([&] { return statistics->GetStatistics().m_seconds >= 3.0; }, 15000));
        const double seconds = statistics->GetStatistics().m_seconds;
        const std::uint32_t counted = statistics->GetStatistics().m_total;
        ASSERT_GT(counted, 0U);
        const double before = m_engine.m_bCalibration ? m_engine.m_fCalibrationOffset : 0.0;
        way.calibrate();
        ASSERT_EQ(m_engine.m_bCalibration, 1);
        const double offset = m_engine.m_fCalibrationOffset;
        ASSERT_GT(std::abs(offset - before), 1.0);
        Pump(700);
        EXPECT_LT(statistics->GetStatistics().m_seconds, seconds);
        EXPECT_LT(statistics->GetStatistics().m_total, counted);
        EXPECT_TRUE(
            PumpUntil([&] { return std::abs(ShownLaeq(*statistics) - (-29.01 + offset)) <= 0.3; }, 8000))
            << ShownLaeq(*statistics) << " at the offset " << offset;
        // The readout names the new units at once, not from the next start on.
        const auto level = [&] { return View().GetReadoutTexts(0).Text(CReadoutTexts::kLevelValue); };
        EXPECT_TRUE(PumpUntil([&] { return level().find("dB SPL") != std::string::npos; }, 3000)) << level();
        EXPECT_EQ(level().find('V'), std::string::npos) << level();
    }
}

// The same signals at each sample rate the analyses are used at.
class LiveRateTest : public LiveCalibrationTest, public ::testing::WithParamInterface<int>
{
protected:
    int Rate() const override { return GetParam(); }
};

// Plug-Ins > Loudness (sone) on the calibrated live input: a 1 kHz tone at 40, 60, 115 and 80 dB
// reads 1, 4, 181 and 16 sone (the loudness level in phon of a 1 kHz tone is its level; ISO 532-1
// gives 4.019 sone at 60 dB; 115 dB once read 0 sone, as every loudness of 100 sone or more did),
// and pink noise with 60 dB in every third octave reads the 31.94 sone of
// the loudness procedure's tables for 28 bands at 60 dB; within 5 % each.
TEST_P(LiveRateTest, LoudnessOfCalibratedTonesAndBandsReadsTheirSone)
{
    // Plot's readout after the loudness line has been drawn a few times.
    const auto loudness = [&]
    {
        Pump(1500);
        return View().GetPlot().m_dLoudness;
    };
    Listen("tessarin_full");
    RunCommand(view_command::kLoudness);
    ASSERT_EQ(m_engine.m_bLoudness, 1);
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
    // 80 dB last: the noise below is read in that calibration.
    for (const auto& row : {std::pair<double, double>{40.0, 1.0}, std::pair<double, double>{60.0, 4.0},
                            std::pair<double, double>{115.0, 181.0}, std::pair<double, double>{80.0, 16.0}})
    {
        // Plain names, not a structured binding: the lambda below reads them.
        const double reference = row.first;
        const double sone = row.second;
        SCOPED_TRACE(reference);
        LevelCalibrationButton(CLevelCalibrationDlg::kIdInputReset);
        // The calibration reads the latest block's level: it must be one measured after the reset
        // (a block of 8192 samples takes 170 ms), else the new offset builds on the old one.
        const std::int64_t counter = m_engine.m_nAnalysisCounter.load();
        ASSERT_TRUE(PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > counter + 1; }, 10000));
        CalibrateFirstChannel(platform::FormatC("%.1f", reference));
        // A slow machine takes several seconds to show the new calibration's loudness.
        PumpUntil([&] { return std::abs(View().GetPlot().m_dLoudness - sone) < 0.05 * sone; }, 30000);
        EXPECT_NEAR(loudness(), sone, 0.05 * sone);
    }
    // The noise's bands lie 20 dB below the 1 kHz sine, which reads 80 dB. The bands measure over
    // one FFT block, here one period of the noise, so that every block reads the whole signal: with
    // blocks of 512 samples the low bands scattered by up to 10 dB from block to block and eight
    // blocks read the A level 0.4 dB high, the same few blocks after every start of the file.
    Listen("tessarin_pink", std::to_string(kPinkPeriod));
    PumpUntil([&] { return std::abs(View().GetPlot().m_dLoudness - 31.94) < 0.05 * 31.94; }, 10000);
    EXPECT_NEAR(loudness(), 31.94, 0.05 * 31.94);
    // The A level of the 21 bands 100 Hz ... 10 kHz as the signal's own lines give it through bands
    // of the loudness bank's shape (their skirts take 0.2 dB more noise than ideal third octaves:
    // 71.93 dB at 48 kHz and 71.92 dB at 44.1 kHz, not the 71.73 dB of 21 bands at exactly 60 dB),
    // read over whole blocks.
    std::array<float, kLoudnessBandCount> bands{};
    const double sinePower = std::pow(10.0, -26.0 / 10.0) / 2.0;
    for (int band = 0; band < kLoudnessBandCount; ++band)
    {
        const double centre = LoudnessBandCentre(band);
        const double power =
            testsupport::PinkPeriodBandPower(kPinkPeriod, Rate(), kPinkLow, kPinkHigh, kPinkRms,
                                             centre * std::pow(10.0, -0.05), centre * std::pow(10.0, 0.05));
        bands[static_cast<std::size_t>(band)] =
            static_cast<float>(80.0 + 10.0 * std::log10(power / sinePower));
    }
    const double expected = ComputeThirdOctaveALevel(bands.data());
    EXPECT_NEAR(expected, 71.925, 0.015);
    for (int blocks = 0; blocks < 3; ++blocks)
    {
        const std::int64_t counter = m_engine.m_nAnalysisCounter.load();
        ASSERT_TRUE(PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > counter + 1; }, 10000));
        Pump(300);
        EXPECT_NEAR(View().GetPlot().m_dALevel, expected, 0.1) << blocks;
        std::printf("Pink noise A level %.3f dB (its lines through the bands: %.3f dB), %.2f sone\n",
                    View().GetPlot().m_dALevel, expected, View().GetPlot().m_dLoudness);
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// Plug-Ins > Tonality (DIN45681) on a tone near 1 kHz in white noise whose level lies 7.5 dB above
// the masking level of its critical band (the noise's power density times the critical bandwidth,
// less the masking index): the window reads a tone adjustment of 4 dB, a level difference of
// 7.5 dB and the tone's frequency, over spectra averaged 32 times.
TEST_P(LiveRateTest, TonalityOfAToneInNoiseReadsItsLevelDifference)
{
    Listen("tessarin_tonal", std::to_string(kTonalityFftSize));
    {
        FillAndConfirm answer([&](wxDialog& dialog)
                              { SetEditText(dialog, CFftPropertiesDlg::kIdAverages, "32"); });
        RunCommand(command_id::kSettings);
    }
    RunCommand(view_command::kTonality);
    ASSERT_TRUE(View().IsCommandChecked(view_command::kTonality));
    // Some seconds for the averages to settle, then the mean of some evaluations.
    Pump(6000);
    const double f = TonalFrequency(Rate());
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < 8; ++i)
    {
        Pump(500);
        const CTonalityResult& result = View().GetTonalityResult();
        ASSERT_TRUE(result.hasData);
        EXPECT_NEAR(result.lineSpacing, Rate() / static_cast<double>(kTonalityFftSize), 1e-6);
        ASSERT_FALSE(result.tones.empty()) << View().GetTonalityText();
        EXPECT_TRUE(std::any_of(result.tones.begin(), result.tones.end(),
                                [&](float tone) { return std::abs(tone - f) <= result.lineSpacing; }))
            << View().GetTonalityText();
        sum += result.levelDifference;
        ++count;
    }
    EXPECT_NEAR(sum / count, kToneLevelDifference, 1.0);
    EXPECT_EQ(View().GetTonalityResult().adjustment, 4) << View().GetTonalityText();
    EXPECT_EQ(View().GetTonalityText().rfind("Tonzuschlag 4dB (", 0), 0u) << View().GetTonalityText();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveRateTest, ::testing::Values(44100, 48000),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::to_string(info.param); });

}  // namespace
