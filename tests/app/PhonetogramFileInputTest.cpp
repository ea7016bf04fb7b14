// The phonetogram on a file as the live input: a quiet start and then a 220 Hz tone, played through
// the file input, give voice points at 220 Hz in the measurement window's phonetogram curve and in
// its pitch window; switching the phonetogram on turns the capture volume of the preferred
// microphone full on its ALSA control. A sung, voice-like G3 after the default background time
// gives points and single tones at its pitch.
#include "app/AnalyzerApp.h"
#include "app/MainFrame.h"
#include "display/Plot.h"
#include "dsp/Phonetogram.h"
#include "engine/FileInputSource.h"
#include "engine/SoundIn.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/TestWaveFile.h"
#include "view/SndView.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace
{

class PhonetogramFileInputTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        testsupport::EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration";
    }
    // File > Analyze wave file... on `wave`, chosen in the file dialog.
    void AnalyzeWaveFile(const std::filesystem::path& wave)
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                auto* files = dynamic_cast<wxFileDialog*>(&dialog);
                if (!files)
                    return false;
                files->SetPath(wxString::FromUTF8(wave.string()));
                return true;
            });
        RunCommand(command_id::kAnalyzeWaveFile);
        EXPECT_EQ(answer.m_shown, 1);
    }
    // Lets the engine analyse until `count` voice points (pitch above 0) are stored, then stops the
    // phonetogram.
    ::testing::AssertionResult CollectVoicePoints(int count, int ms)
    {
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        const CPhonetogram& phonetogram = m_engine.m_phonetogram;
        const auto voicePoints = [&phonetogram]
        {
            int n = 0;
            for (int i = CPhonetogram::kFirstVoicePoint; i < phonetogram.m_pointCount; ++i)
                n += phonetogram.m_points[i].m_pitch > 0.0f ? 1 : 0;
            return n;
        };
        const bool collected = PumpUntil([&] { return voicePoints() >= count; }, ms);
        m_engine.m_phonetogram.m_active.store(0);
        if (collected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "voice points: " << voicePoints() << ", points: " << phonetogram.m_pointCount;
    }
};

TEST_F(PhonetogramFileInputTest, A220HzToneThroughTheFileInputGivesPointsAt220HzWithTheCaptureVolumeFull)
{
    // The preferred microphone as the capture device list shows it, with a control device of the
    // same name on the test plugin.
    const std::filesystem::path alsa = m_home.File("alsa");
    std::filesystem::create_directories(alsa);
    const std::filesystem::path state = alsa / "microphone.state";
    testsupport::AlsaTestConfig config(alsa);
    std::string text = "ctl_type.tessarin_test { lib \"" TESSARIN_ALSA_TEST_PLUGIN "\" }\n";
    text += "pcm.\"USB Studio Microphone\" { type null hint { show on } }\n";
    text += "ctl.\"USB Studio Microphone\" { type tessarin_test state \"" + state.string() + "\" }\n";
    config.AddText(text);
    config.Apply();

    // 0.6 s of faint noise for the background, then 2 s of a 220 Hz tone.
    constexpr int kRate = 44100;
    const std::filesystem::path wave = m_home.File("voice 220.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(wave, 1, kRate, kRate * 26 / 10,
                                            [](int, long i)
                                            {
                                                if (i < kRate * 6 / 10)
                                                    return 1e-4 * ((i * 7919 % 200) - 100) / 100.0;
                                                return 0.5 *
                                                       std::sin(2.0 * std::numbers::pi * 220.0 * i / kRate);
                                            }));

    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    m_engine.SetInputDevice(CSoundIn::kInputFile, std::make_unique<CFileInputSource>());
    CPhonetogram& phonetogram = m_engine.m_phonetogram;
    phonetogram.m_backgroundTime = 0.4;

    view->OnCommand(view_command::kPhonetogram);
    EXPECT_EQ(view->GetViewMode(), 288);
    std::ifstream in(state);
    long left = 0, right = 0;
    ASSERT_TRUE(in >> left >> right) << "the capture volume was set on the microphone's control";
    EXPECT_EQ(left, 65535);
    EXPECT_EQ(right, 65535);

    // File > Analyze wave file... on the tone; its questions answered OK.
    platform::ui::ScopedMessageBoxResponder noQuestions([](const platform::ui::MessageBoxRequest&)
                                                        { return wxID_OK; });
    AnalyzeWaveFile(wave);
    ASSERT_EQ(m_engine.m_nInputMode, CSoundIn::kInputFile);
    EXPECT_EQ(m_engine.m_nSampleRate, kRate);
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    EXPECT_EQ(phonetogram.m_active.load(), 1);

    ASSERT_TRUE(CollectVoicePoints(10, 15000));

    // The two background markers, then the voice points at 220 Hz.
    EXPECT_FLOAT_EQ(phonetogram.m_points[0].m_pitch, 40.0f);
    EXPECT_FLOAT_EQ(phonetogram.m_points[1].m_pitch, 2000.0f);
    for (int i = CPhonetogram::kFirstVoicePoint; i < phonetogram.m_pointCount; ++i)
        EXPECT_NEAR(phonetogram.m_points[i].m_pitch, 220.0, 4.0) << "point " << i;

    // The window's curve holds the same points over its x table.
    Pump(300);
    const CPlot& plot = view->GetPlot();
    ASSERT_GE(plot.GetPointCount(), 2 + 10);
    ASSERT_NE(plot.GetXTable(), nullptr);
    EXPECT_EQ(plot.m_bPhonetogram, 1);
    for (int i = CPhonetogram::kFirstVoicePoint; i < plot.GetPointCount(); ++i)
        EXPECT_NEAR(plot.GetXTable()[i], 220.0, 4.0) << "curve point " << i;

    // The pitch window: 220 Hz is A3, off by no more than the lag step of the pitch search
    // (44100 / 200 = 220.5 Hz, 3.9 cents).
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetPhonetogramPitchWindow(), nullptr);
    EXPECT_TRUE(window->GetPhonetogramPitchWindow()->IsShown());
    EXPECT_NEAR(window->GetPhonetogramPitchWindow()->GetMeter().dValue, 0.0, 10.0);
    EXPECT_NE(window->GetPhonetogramDisplayWindow()->GetMeter().strValueText.find("A3"), std::string::npos)
        << window->GetPhonetogramDisplayWindow()->GetMeter().strValueText;
}

// A sung G3 as a person gives it: the default background time of silence, then 3 s of a voice-like
// tone at 48 kHz (196 Hz with ten harmonics falling as 1/k and a vibrato of 5.5 Hz and 15 cents).
// The points lie at 196 Hz within the vibrato and the lag step, the display names G3, and the
// single-tone display shows the sustained note as tones of about 196 Hz behind the two markers.
TEST_F(PhonetogramFileInputTest, ASungToneAfterTheBackgroundGivesPointsAndTonesAtItsPitch)
{
    constexpr int kRate = 48000;
    constexpr double kPitch = 196.0;
    constexpr double kVibratoCents = 15.0;
    constexpr long kQuietFrames = kRate * 45L / 10;
    const std::filesystem::path wave = m_home.File("sung G3.wav");
    double phase = 0.0;
    ASSERT_TRUE(testsupport::WritePcm16Wave(
        wave, 1, kRate, kQuietFrames + 3L * kRate,
        [&phase](int, long i)
        {
            if (i < kQuietFrames)
                return 1e-4 * ((i * 7919 % 200) - 100) / 100.0;
            const double t = static_cast<double>(i - kQuietFrames) / kRate;
            const double f =
                kPitch * std::pow(2.0, kVibratoCents / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
            phase += 2.0 * std::numbers::pi * f / kRate;
            double value = 0.0;
            for (int k = 1; k <= 10; ++k)
                value += 0.25 / k * std::sin(k * phase);
            return value;
        }));

    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    m_engine.SetInputDevice(CSoundIn::kInputFile, std::make_unique<CFileInputSource>());
    CPhonetogram& phonetogram = m_engine.m_phonetogram;
    view->OnCommand(view_command::kPhonetogram);
    platform::ui::ScopedMessageBoxResponder noQuestions([](const platform::ui::MessageBoxRequest&)
                                                        { return wxID_OK; });
    AnalyzeWaveFile(wave);
    ASSERT_EQ(m_engine.m_nSampleRate, kRate);
    // 3 s of blocks of 4096 samples: about 35 points.
    ASSERT_TRUE(CollectVoicePoints(25, 30000));
    ASSERT_FLOAT_EQ(phonetogram.m_points[0].m_pitch, 40.0f);
    // The highest and lowest pitch of the vibrato, widened by a lag step (48000 / 245 = 195.9 Hz).
    const double low = kPitch * std::pow(2.0, -kVibratoCents / 1200.0) - 1.0;
    const double high = kPitch * std::pow(2.0, kVibratoCents / 1200.0) + 1.0;
    for (int i = CPhonetogram::kFirstVoicePoint; i < phonetogram.m_pointCount; ++i)
    {
        EXPECT_GE(phonetogram.m_points[i].m_pitch, low) << "point " << i;
        EXPECT_LE(phonetogram.m_points[i].m_pitch, high) << "point " << i;
    }
    Pump(300);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetPhonetogramDisplayWindow()->GetMeter().strValueText.find("G3"), std::string::npos)
        << window->GetPhonetogramDisplayWindow()->GetMeter().strValueText;

    // Einzeltöne: the markers, then at least two tones of about a second each at the sung pitch.
    view->OnCommand(view_command::kPhonetogramSingleTones);
    EXPECT_TRUE(view->IsCommandChecked(view_command::kPhonetogramSingleTones));
    Pump(500);
    const CPlot& plot = view->GetPlot();
    ASSERT_GE(plot.GetPointCount(), 2 + 2);
    for (int i = CPhonetogram::kFirstVoicePoint; i < plot.GetPointCount(); ++i)
        EXPECT_NEAR(plot.GetXTable()[i], kPitch, 1.5) << "tone " << i;
    for (int t = 0; t < phonetogram.m_toneCount; ++t)
        EXPECT_GT(phonetogram.m_tones[t].m_duration, 1.0f) << "tone " << t;
}

}  // namespace
