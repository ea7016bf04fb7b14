// The reverberation-time assistant measuring a synthetic room through the device under test: the
// generator's output comes back through a room whose modes lie every 200 Hz and all decay by 60 dB
// in 1.0 s (a feedback comb: every tone of the assistant is one of its modes, so that a tone's
// decay is as smooth as the noise's; a tone through a diffuse room decays irregularly, its envelope
// being a random sum of the response's tail). The generator program the window starts here does not take the
// window's records in time: the window's generator commands, the mutes among them, must still reach the
// engine's own generators, which play into the device.
#include "applications/LoggerReportCommands.h"
#include "applications/LoudnessWizard.h"
#include "applications/MeasurementWizardStarters.h"
#include "applications/ReverbAssistant.h"
#include "common/ShellHelpers.h"
#include "engine/GeneratorLink.h"
#include "engine/SigGenSettings.h"
#include "platform/Ipc.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/WizardPrompts.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/SanitizedBuild.h"
#include "texts/TextTable.h"
#include "view/ParamViewManager.h"
#include "view/SndView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

struct Decay
{
    double start = 0.0;
    std::vector<std::pair<double, double>> rows;  // (t, level)
};

// The decays of the assistant's log, in their order.
std::vector<Decay> ReadDecays(const std::string& log)
{
    std::vector<Decay> decays;
    std::istringstream lines(log);
    std::string line;
    const std::regex start(R"(Start level (-?[0-9.]+)dB)");
    const std::regex row(R"(time ([0-9.]+)s level (-?[0-9.]+)dB)");
    std::smatch match;
    while (std::getline(lines, line))
    {
        if (std::regex_search(line, match, start))
            decays.push_back({std::stod(match[1].str()), {}});
        else if (std::regex_search(line, match, row) && !decays.empty())
            decays.back().rows.emplace_back(std::stod(match[1].str()), std::stod(match[2].str()));
    }
    return decays;
}

// A room of modes every `period` samples' worth of frequency, each decaying by 60 dB in t60 (s):
// y[n] = gain x[n] + g y[n - period].
testsupport::DutStage CombRoom(double t60, int period, double gain, double sampleRate)
{
    const double g = std::pow(10.0, -3.0 * period / (t60 * sampleRate));
    auto line = std::make_shared<std::vector<double>>(static_cast<std::size_t>(period), 0.0);
    auto at = std::make_shared<std::size_t>(0);
    return [=](const float* in, float* out, int frames)
    {
        std::vector<double>& delay = *line;
        for (int n = 0; n < frames; ++n)
        {
            const double y = gain * in[n] + g * delay[*at];
            delay[*at] = y;
            out[n] = static_cast<float>(y);
            *at = (*at + 1) % delay.size();
        }
    };
}

// The reverberation time from the straight line through the rows 5 to 25 dB below the start.
double DecayTime(const Decay& decay)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [t, level] : decay.rows)
        if (level <= decay.start - 5.0 && level >= decay.start - 25.0)
        {
            n += 1;
            sx += t;
            sy += level;
            sxx += t * t;
            sxy += t * level;
        }
    if (n < 3)
        return 0.0;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

class MeasurementWizardLiveTest : public testsupport::LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("wizard_live_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    void TearDown() override
    {
        LiveMeasurementFixture::TearDown();
        fs::current_path(m_previous);
        std::error_code error;
        fs::remove_all(m_work, error);
    }
    // Runs the attenuation wizard from its menu entry with its report in `report` (made here) over
    // 100 Hz to 10 kHz, up to its end; false when it did not start or end.
    bool RunAttenuationWizard(CSndView& view, const fs::path& report)
    {
        fs::create_directories(report);
        testsupport::FillAndConfirm prompts = testsupport::AnswerWizardPrompts(report, 0.0, 100.0, 10000.0);
        RunCommand(kAttenuationWizardCommand);
        if (!IsReportRunning(view))
            return false;
        const bool ended = PumpUntil([&] { return !IsReportRunning(view); }, 90000);
        Pump(300);
        return ended;
    }
    fs::path m_previous;
    fs::path m_work;
};

TEST_F(MeasurementWizardLiveTest, TheAssistantsEightDecaysOfARoomOfOneSecondEachGiveItsTime)
{
    // Modes every 200 Hz; the peaks' gain of about 30 dB is taken off before.
    m_dut->SetInput(0, testsupport::FromOutput(0), CombRoom(1.0, kLiveRate / 200, 0.03, kLiveRate));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    RunCommand(kReverbAssistantCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 150000));
    Pump(300);
    // The report goes to the user's data folder, wherever the program was started from.
    const fs::path report = fs::path(GetUserDataFolder()) / kAssistantFolder;
    EXPECT_FALSE(fs::exists(m_work / kAssistantFolder));
    const std::string log = testsupport::ReadBytes(report / "reportReverberation.log");
    const std::vector<Decay> decays = ReadDecays(log);
    ASSERT_EQ(decays.size(), 8u) << log;
    for (std::size_t i = 0; i < decays.size(); ++i)
    {
        SCOPED_TRACE(kAssistantBands[i]);
        const std::vector<std::pair<double, double>>& rows = decays[i].rows;
        ASSERT_FALSE(rows.empty());
        // Measured on a sounding source that is then silenced. The table's time counts from the
        // switch-off command; the decay begins when the silence has come through the output's and
        // the input's buffers (0.01 to 0.06 s here, up to 0.4 s on a loaded machine).
        EXPECT_GT(decays[i].start, -60.0);
        const auto onset = std::find_if(rows.begin(), rows.end(),
                                        [&](const std::pair<double, double>& row)
                                        { return row.second < decays[i].start - 1.0; });
        ASSERT_NE(onset, rows.end()) << "the level never fell";
        EXPECT_LT(onset->first, kAssistantDecaySeconds);
        // The room falls 60 dB a second, less than 60 dB in the half second: the table follows the
        // decay for a half second from its beginning however late it came, 30 dB of it.
        EXPECT_GE(rows.back().first, onset->first + 0.49);
        EXPECT_LT(rows.back().second, decays[i].start - 25.0);
        const double t = DecayTime(decays[i]);
        std::printf("band %zu (%.0f Hz): start %.1f dB, decay from %.3f s to %.1f dB, T %.3f s\n", i,
                    kAssistantBands[i], decays[i].start, onset->first, rows.back().second - decays[i].start,
                    t);
        EXPECT_NEAR(t, 1.0, 0.1);
    }
    std::error_code error;
    fs::remove_all(fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-assistant-room", error);
    fs::copy(report, fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-assistant-room",
             fs::copy_options::recursive, error);
}

}  // namespace

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A generator program that takes every record at once, for the wizards that need one but do not
// measure what it plays: the window's records then never wait on a program that is slow to answer.
std::unique_ptr<platform::CopyDataListener> AnsweringGeneratorProgram()
{
    return platform::CopyDataListener::Listen(
        kGeneratorProgramTitle, [](std::uint64_t, std::span<const std::byte>) { return 1; },
        kSigGenWireBytes);
}

// The sound at the microphone, whatever the generator plays: a 94 dB calibrator, quiet, a 1 kHz
// tone or pink noise, changed by the test while the device runs.
struct SoundField
{
    enum Source
    {
        kCalibrator,
        kQuiet,
        kTone,
        kPink
    };
    static constexpr double kCalibratorPeak = 0.5;  // 94 dB SPL
    std::atomic<int> source{kCalibrator};
    double tonePeak = 0.0;
    std::vector<float> pink;  // one period, already at its level
};

// The peak (or RMS) that gives `spl` once the calibrator's peak reads 94 dB.
double AtLevel(double spl, double calibrator)
{
    return calibrator * std::pow(10.0, (spl - 94.0) / 20.0);
}

testsupport::DutStage MicrophoneStage(std::shared_ptr<SoundField> field, double sampleRate)
{
    auto at = std::make_shared<long long>(0);
    return [field, at, sampleRate](const float*, float* out, int frames)
    {
        const int source = field->source.load();
        for (int i = 0; i < frames; ++i, ++*at)
        {
            const double t = static_cast<double>(*at) / sampleRate;
            double y = 0.0;
            if (source == SoundField::kCalibrator)
                y = SoundField::kCalibratorPeak * std::sin(2.0 * kPi * 1000.0 * t);
            else if (source == SoundField::kTone)
                y = field->tonePeak * std::sin(2.0 * kPi * 1000.0 * t);
            else if (source == SoundField::kPink && !field->pink.empty())
                y = field->pink[static_cast<std::size_t>(*at % static_cast<long long>(field->pink.size()))];
            out[i] = static_cast<float>(y);
        }
    };
}

// The loudness of the wizard's summary ("Sone=..."), or -1.
double ReportedSone(const fs::path& report)
{
    const std::string summary = testsupport::ReadBytes(report / "Sone_Report.htm");
    std::smatch match;
    static const std::regex sone(R"(Sone=([0-9.]+))");
    return std::regex_search(summary, match, sone) ? std::stod(match[1].str()) : -1.0;
}

// The loudness wizard measures sources through the live window: first a 40 dB tone after the quick
// calibration with a 94 dB calibrator, then (calibrated now, so asked for no calibrator) pink noise
// whose third-octave bands all lie at 60 dB. The loudness procedure's own figures: 1.0 sone for the
// tone, 31.94 sone for 28 bands at 60 dB.
TEST_F(MeasurementWizardLiveTest, TheLoudnessWizardReportsACalibratedToneAndPinkNoiseInSone)
{
    auto field = std::make_shared<SoundField>();
    field->tonePeak = AtLevel(40.0, SoundField::kCalibratorPeak);
    // Pink noise from 11 Hz to 22 kHz: 3 log2(2000) third octaves of 60 dB each.
    const double pinkSpl = 60.0 + 10.0 * std::log10(3.0 * std::log2(22000.0 / 11.0));
    field->pink = testsupport::PinkPeriod(1 << 16, kLiveRate, 11.0, 22000.0,
                                          AtLevel(pinkSpl, SoundField::kCalibratorPeak / std::sqrt(2.0)));
    m_dut->SetInput(0, testsupport::FromOutput(0), MicrophoneStage(field, kLiveRate));
    const auto program = AnsweringGeneratorProgram();
    ASSERT_NE(program, nullptr);
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    m_engine.m_bCalibration = 0;
    m_engine.m_fCalibrationOffset = 0.0f;
    std::atomic<int> source{SoundField::kTone};
    std::mutex lock;
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        std::lock_guard guard(lock);
                                                        boxes.push_back(request.text);
                                                        // As a person does, OK only once the meters
                                                        // show the calibrator.
                                                        if (request.text == kCalibratorPrompt)
                                                            Pump(1500);
                                                        else if (request.text == kAmbientNoisePrompt)
                                                            field->source.store(SoundField::kQuiet);
                                                        else if (request.text == kSourcePrompt)
                                                            field->source.store(source.load());
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    const fs::path reports = m_work / "reports";
    const auto measure = [&](const std::string& folder)
    {
        fs::create_directories(reports / folder);
        testsupport::FillAndConfirm prompts =
            testsupport::AnswerWizardPrompts(reports / folder, 1.0, 0.0, 0.0);
        RunCommand(kLoudnessWizardCommand);
        EXPECT_TRUE(IsReportRunning(*view));
        // A sanitised build runs its steps several times slower.
        EXPECT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); },
                              testsupport::kSanitizedBuild ? 240000 : 60000));
        Pump(300);
        return ReportedSone(reports / folder);
    };
    const double tone = measure("Ton 40 dB");
    EXPECT_NEAR(tone, 1.0, 0.05) << testsupport::ReadBytes(reports / "Ton 40 dB" / "Sone_Reportdetails.htm");
    // The quick calibration made the calibrator read 94 dB; the wizard kept that offset.
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    const float offset = m_engine.m_fCalibrationOffset;

    source.store(SoundField::kPink);
    field->source.store(SoundField::kCalibrator);
    const double pink = measure("Rosa Rauschen");
    EXPECT_NEAR(pink, 31.94, 0.05 * 31.94)
        << testsupport::ReadBytes(reports / "Rosa Rauschen" / "Sone_Reportdetails.htm");
    EXPECT_FLOAT_EQ(m_engine.m_fCalibrationOffset, offset);
    {
        std::lock_guard guard(lock);
        // The calibrator was asked for once: the second run found the engine calibrated.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), std::string(kCalibratorPrompt)), 1);
    }
    std::printf("loudness: tone %.3f sone, pink noise %.3f sone, calibration offset %.2f dB\n", tone, pink,
                offset);
    for (const char* folder : {"Ton 40 dB", "Rosa Rauschen"})
    {
        std::error_code error;
        const fs::path kept = fs::path(TESSARIN_TEST_OUTPUT_DIR) / (std::string("loudness-live-") + folder);
        fs::remove_all(kept, error);
        fs::copy(reports / folder, kept, fs::copy_options::recursive, error);
    }
}

// A person who looked at the loudness bars (Plug-Ins > Loudness (sone)) and then starts the loudness
// wizard: its noise and source levels are those of the calibrated sound, not the in-band sum of the
// spectrum behind the bars (which counts the analysis window's power in: 71.09 dB for this tone).
TEST_F(MeasurementWizardLiveTest, TheLoudnessWizardReadsTheCalibratedLevelAfterTheLoudnessBars)
{
    auto field = std::make_shared<SoundField>();
    field->tonePeak = AtLevel(70.0, SoundField::kCalibratorPeak);
    m_dut->SetInput(0, testsupport::FromOutput(0), MicrophoneStage(field, kLiveRate));
    const auto program = AnsweringGeneratorProgram();
    ASSERT_NE(program, nullptr);
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    // Calibrated already: the calibrator's peak reads 94 dB.
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset =
        static_cast<float>(94.0 - 20.0 * std::log10(SoundField::kCalibratorPeak / std::sqrt(2.0)));
    field->source.store(SoundField::kTone);
    RunCommand(view_command::kLoudness);
    ASSERT_EQ(m_engine.m_bLoudness, 1);
    Pump(2000);
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        if (request.text == kAmbientNoisePrompt)
                                                            field->source.store(SoundField::kQuiet);
                                                        else if (request.text == kSourcePrompt)
                                                            field->source.store(SoundField::kTone);
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    const fs::path report = m_work / "bars";
    fs::create_directories(report);
    testsupport::FillAndConfirm prompts = testsupport::AnswerWizardPrompts(report, 1.0, 0.0, 0.0);
    RunCommand(kLoudnessWizardCommand);
    ASSERT_TRUE(
        PumpUntil([&] { return !IsReportRunning(*view); }, testsupport::kSanitizedBuild ? 240000 : 60000));
    Pump(300);
    const std::string details = testsupport::ReadBytes(report / "Sone_Reportdetails.htm");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(details, match, std::regex(R"(Signal level (-?[0-9.]+)dB)"))) << details;
    EXPECT_NEAR(std::stod(match[1].str()), 70.0, 0.2) << details;
}

// y = g (s + wz) / (s + wp) by the bilinear transform: 30 dB of attenuation at low frequencies
// rising to 50 dB at high ones (a wall's).
struct Shelf
{
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    explicit Shelf(double sampleRate)
    {
        const double g = std::pow(10.0, -50.0 / 20.0);
        const double wp = 2.0 * kPi * 300.0;
        const double wz = 10.0 * wp;
        const double k = 2.0 * sampleRate;
        b0 = g * (k + wz) / (k + wp);
        b1 = g * (wz - k) / (k + wp);
        a1 = (wp - k) / (k + wp);
    }
    // The attenuation in dB of white noise over the band from f1 to f2.
    double Attenuation(double f1, double f2, double sampleRate) const
    {
        double sum = 0.0;
        constexpr int kSteps = 400;
        for (int i = 0; i < kSteps; ++i)
        {
            const double f = f1 + (f2 - f1) * (i + 0.5) / kSteps;
            const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f / sampleRate);
            sum += std::norm((b0 + b1 * z) / (1.0 + a1 * z));
        }
        return -10.0 * std::log10(sum / kSteps);
    }
};

// The (frequency, attenuation) rows of the details page's band tables, table by table.
std::vector<std::vector<std::pair<double, double>>> BandTables(const std::string& page)
{
    std::vector<std::vector<std::pair<double, double>>> tables;
    const std::regex row(R"(<TD> (-?[0-9.]+) </TD>\s*<TD> (-?[0-9.]+) </TD>)");
    for (std::size_t at = page.find("Frequency [Hz]"); at != std::string::npos;
         at = page.find("Frequency [Hz]", at + 1))
    {
        const std::size_t end = page.find("</TABLE>", at);
        const std::string table = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
        tables.emplace_back();
        for (std::sregex_iterator it(table.begin(), table.end(), row), last; it != last; ++it)
            tables.back().emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
    }
    return tables;
}

// The attenuation wizard between the room with the source (the first input: the generator's output)
// and the room behind a wall (the second input: the first through the wall's known attenuation):
// every third-octave band of both its measurements, white noise and chirp, within 1 dB of the wall.
TEST_F(MeasurementWizardLiveTest, TheAttenuationWizardReportsAWallsAttenuationPerThirdOctave)
{
    const Shelf wall(kLiveRate);
    m_dut->SetInput(1, testsupport::FromInput(0),
                    testsupport::BiquadStage(wall.b0, wall.b1, 0.0, wall.a1, 0.0));
    const auto program = AnsweringGeneratorProgram();
    ASSERT_NE(program, nullptr);
    CSndView* view = StartLiveWindow(2);
    ASSERT_NE(view, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    const fs::path report = m_work / "Wand A";
    ASSERT_TRUE(RunAttenuationWizard(*view, report));
    const std::string details = testsupport::ReadBytes(report / "Room_Reportdetails.htm");
    const auto tables = BandTables(details);
    ASSERT_EQ(tables.size(), 2u) << details;
    const char* names[] = {"white noise", "chirp"};
    for (std::size_t t = 0; t < tables.size(); ++t)
    {
        SCOPED_TRACE(names[t]);
        EXPECT_GE(tables[t].size(), 19u);
        for (const auto& [centre, attenuation] : tables[t])
        {
            const double expected = wall.Attenuation(centre * std::pow(2.0, -1.0 / 6.0),
                                                     centre * std::pow(2.0, 1.0 / 6.0), kLiveRate);
            std::printf("%s %7.1f Hz: %5.1f dB (wall %5.2f dB)\n", names[t], centre, attenuation, expected);
            EXPECT_NEAR(attenuation, expected, 1.0) << centre << " Hz";
        }
    }
    std::error_code error;
    const fs::path kept = fs::path(TESSARIN_TEST_OUTPUT_DIR) / "attenuation-live";
    fs::remove_all(kept, error);
    fs::copy(report, kept, fs::copy_options::recursive, error);
}

// Both meters the attenuation wizard shows while the operator sets the loudspeaker's volume read
// their own channel: the receiving room's microphone, 20 dB below the sending room's, reads 20 dB
// less on the second meter, each meter as the levels the report gives for the two channels.
TEST_F(MeasurementWizardLiveTest, TheAttenuationWizardsTwoMetersEachShowTheirOwnChannel)
{
    // Noise in the sending room whatever the generator plays; the receiving room hears it 20 dB lower.
    m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::NoiseStage(0.05, 7));
    m_dut->SetInput(1, testsupport::FromInput(0), testsupport::GainStage(0.1));
    const auto program = AnsweringGeneratorProgram();
    ASSERT_NE(program, nullptr);
    CSndView* view = StartLiveWindow(2);
    ASSERT_NE(view, nullptr);
    const std::string volumePrompt = GetText(31);  // set the loudspeaker's volume carefully
    std::vector<std::string> titles;
    std::vector<std::string> readings;
    std::vector<double> values;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        if (request.text == volumePrompt && readings.empty())
                                                        {
                                                            // As a person does: look at the meters a moment
                                                            // before answering.
                                                            Pump(1500);
                                                            CParamViewManager& meters = view->GetParamViews();
                                                            for (int i = 0; i < meters.GetCount(); ++i)
                                                            {
                                                                const CParamViewState& meter =
                                                                    meters.GetState(i);
                                                                titles.push_back(meter.strTitle);
                                                                readings.push_back(meter.meter.strValueText);
                                                                values.push_back(meter.meter.dValue);
                                                            }
                                                        }
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    const fs::path report = m_work / "Wand B";
    ASSERT_TRUE(RunAttenuationWizard(*view, report));
    const std::string log = testsupport::ReadBytes(report / "Room_Report.log");
    std::smatch match;
    const std::regex silence(R"(Silence level #1 (-?[0-9.]+)dB  #2 (-?[0-9.]+)dB)");
    ASSERT_TRUE(std::regex_search(log, match, silence)) << log;
    const double first = std::stod(match[1].str());
    const double second = std::stod(match[2].str());
    EXPECT_NEAR(first - second, 20.0, 0.2);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(titles[0].substr(0, 2), "1:") << titles[0];
    EXPECT_EQ(titles[1].substr(0, 2), "2:") << titles[1];
    EXPECT_NEAR(std::stod(readings[0]), first, 0.5) << readings[0];
    EXPECT_NEAR(std::stod(readings[1]), second, 0.5) << readings[1];
    EXPECT_NEAR(values[0] - values[1], 20.0, 0.5);
}

}  // namespace
