// The reverberation wizards measuring a synthetic room: a live measurement window whose input is
// the generator's output convolved with a room impulse response of known reverberation time plus
// background noise 60 dB below the room's signal. The wizards run unattended (the test answers
// their boxes); their reports hold the room's figures: RT60, D50, C80, STI and RASTI against the
// closed forms of an exponential decay, the octave bands from 125 Hz to 4 kHz, and a complete,
// well-formed file set.
#include "app/ReportCommands.h"
#include "applications/LoggerReportCommands.h"
#include "applications/ReverbWizards.h"
#include "applications/WizardJob.h"
#include "applications/WizardRun.h"
#include "common/ShellHelpers.h"
#include "common/controls/ResultFolderDlg.h"
#include "engine/AudioFileReader.h"
#include "platform/Spawn.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "tests/support/ReportPages.h"
#include "texts/TextTable.h"
#include "view/ViewModes.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace
{

using testsupport::ExpectPicture;
using testsupport::ExpectWellFormedPage;
using testsupport::KeepReport;

// The room's amplitude gain: a 1 kHz sine or the chirp arrives about 10 dB down, so that the sine
// never reaches the wizard's clipping limit whatever the room's response at 1 kHz.
constexpr double kRoomGain = 0.3;
// The background noise: 60 dB below the room's response to the chirp (about -15 dBFS).
constexpr double kNoiseRms = 1.8e-4;

// The direct sound's energy against the reverberant energy.
constexpr double kDirect = 0.1;

// The closed forms of a direct sound of energy kDirect followed by an exponential energy decay of
// energy 1 with the reverberation time t: the reverberant energy after the time s is
// exp(-6 ln 10 s / t).
double Late(double t, double s)
{
    return std::exp(-6.0 * std::log(10.0) * s / t);
}
double D50(double t)
{
    return (kDirect + 1.0 - Late(t, 0.05)) / (kDirect + 1.0);
}
double C80(double t)
{
    return 10.0 * std::log10((kDirect + 1.0 - Late(t, 0.08)) / Late(t, 0.08));
}

// IEC 60268-16's indirect method on that room: at the modulation frequency F the intensity's
// modulation survives as m(F) = |kDirect + 1 / (1 + j 2 pi F t / 13.8)| / (kDirect + 1) in every
// octave band. The STI is the mean transmission index over the 14 frequencies 0.63 ... 12.5 Hz
// (the band weights sum to 1), the RASTI that over 1, 2, 4, 8 Hz and 0.71, 1.41, 2.8, 5.6, 11.2 Hz.
double RoomTransmissionIndex(double t, double f)
{
    const std::complex<double> late =
        1.0 / std::complex<double>(1.0, 2.0 * std::numbers::pi * f * t / (6.0 * std::log(10.0)));
    const double m = std::abs(kDirect + late) / (kDirect + 1.0);
    return std::clamp((10.0 * std::log10(m / (1.0 - m)) + 15.0) / 30.0, 0.0, 1.0);
}
double MeanTransmissionIndex(double t, std::initializer_list<double> frequencies)
{
    double sum = 0.0;
    for (const double f : frequencies)
        sum += RoomTransmissionIndex(t, f);
    return sum / static_cast<double>(frequencies.size());
}
double Sti(double t)
{
    return MeanTransmissionIndex(t,
                                 {0.63, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0, 10.0, 12.5});
}
double Rasti(double t)
{
    return MeanTransmissionIndex(t, {1.0, 2.0, 4.0, 8.0, 0.71, 1.41, 2.8, 5.6, 11.2});
}

// A second-order section (direct form II transposed).
struct Section
{
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double Run(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Butterworth high-pass or low-pass sections of the bilinear transform at f (Hz) with the quality q.
Section Pass(bool high, double f, double rate, double q)
{
    const double w = 2.0 * std::numbers::pi * f / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q),
                 a0 = 1.0 + alpha;
    const double b = (high ? 1.0 + c : 1.0 - c) / 2.0 / a0;
    return {b, high ? -2.0 * b : 2.0 * b, b, -2.0 * c / a0, (1.0 - alpha) / a0};
}

// The reverberation time that interrupted pink noise measures in the room `h` through the band
// [low, high]: by Schroeder's theorem the mean of its noise decays is the backward integral of the
// squared response of the room, the pink noise's colouring and the band filter in a row; the time
// is fitted from -5 to -25 dB. The colouring is a three-pole -3 dB per octave filter (a different
// one from the generator's), the band filters fourth-order Butterworth.
double InterruptedNoiseTime(const std::vector<double>& h, double rate, double low, double high)
{
    constexpr double kPoles[3] = {0.99572754, 0.94790649, 0.53567505};
    constexpr double kZeros[3] = {0.98443604, 0.83392334, 0.07568359};
    std::vector<Section> chain;
    for (int k = 0; k < 3; ++k)
        chain.push_back({1.0, -kZeros[k], 0.0, -kPoles[k], 0.0});
    for (const double q : {0.5411961, 1.3065630})
    {
        chain.push_back(Pass(true, low, rate, q));
        chain.push_back(Pass(false, high, rate, q));
    }
    std::vector<double> response(h.size() + static_cast<std::size_t>(rate));
    for (std::size_t n = 0; n < response.size(); ++n)
    {
        double v = n < h.size() ? h[n] : 0.0;
        for (Section& section : chain)
            v = section.Run(v);
        response[n] = v * v;
    }
    for (std::size_t n = response.size() - 1; n > 0; --n)
        response[n - 1] += response[n];
    const double total = response[0];
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (std::size_t n = 0; n < response.size(); ++n)
    {
        const double level = 10.0 * std::log10(response[n] / total);
        if (level > -5.0)
            continue;
        if (level < -25.0)
            break;
        const double t = n / rate;
        sx += t, sy += level, sxx += t * t, sxy += t * level, count += 1.0;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

// The threads of this process that carry the name.
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error))
    {
        std::string comm = testsupport::ReadBytes(task.path() / "comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        count += comm == name ? 1 : 0;
    }
    return count;
}

// The number after `key` in the text (NaN when it is missing).
double Figure(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// A RIFF WAVE header whose sizes agree with the file: PCM or float, mono, at the rate.
void ExpectWave(const fs::path& path, int rate)
{
    SCOPED_TRACE(path.string());
    const std::string bytes = testsupport::ReadBytes(path);
    ASSERT_GE(bytes.size(), 44u);
    const auto u32 = [&](std::size_t at)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    const auto u16 = [&](std::size_t at) { return u32(at) & 0xFFFFu; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    const std::uint32_t format = u16(20);
    EXPECT_TRUE(format == 1 || format == 3 || format == 0xFFFE) << format;
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), static_cast<std::uint32_t>(rate));
    const std::uint32_t align = u16(32);
    EXPECT_EQ(u32(28), rate * align);
    EXPECT_EQ(align, u16(34) / 8);
    // The chunks after "fmt " follow one another to the end of the file; one is "data".
    std::size_t at = 20 + u32(16);
    std::uint32_t samples = 0;
    while (at + 8 <= bytes.size())
    {
        const std::uint32_t size = u32(at + 4);
        ASSERT_LE(at + 8 + size, bytes.size()) << bytes.substr(at, 4);
        if (bytes.substr(at, 4) == "data")
            samples = size / align;
        at += 8 + size + (size & 1u);
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_GT(samples, 0u);
}

// The samples of a mono WAVE file (empty when it cannot be read).
std::vector<float> ReadMono(const fs::path& path)
{
    CAudioFileReader reader;
    reader.Open(path.string());
    if (!reader.IsOpen() || reader.m_nChannels != 1)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(std::floor(reader.m_dLength)));
    const int got = reader.Read(samples.data(), static_cast<int>(samples.size()), 0);
    samples.resize(static_cast<std::size_t>(std::max(got, 0)));
    return samples;
}

// Mean square of the samples from `from` to `to` seconds, in dB.
double LevelDb(const std::vector<float>& samples, int rate, double from, double to)
{
    const std::size_t begin = std::min(samples.size(), static_cast<std::size_t>(from * rate));
    const std::size_t end = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    double sum = 1e-30;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return 10.0 * std::log10(sum / static_cast<double>(std::max<std::size_t>(end - begin, 1)));
}

// The octave table of the summary (a row of centre frequencies, a row of RT60 values): centre
// frequency (Hz) to RT60 (ms).
std::map<double, double> OctaveTimes(const std::string& summary)
{
    std::map<double, double> times;
    const std::size_t heading = summary.find("in 1/1");
    if (heading == std::string::npos)
        return times;
    const std::size_t end = summary.find("</TABLE>", heading);
    const std::string table = summary.substr(heading, end - heading);
    const auto row = [&](const std::string& caption)
    {
        std::vector<double> values;
        const std::size_t from = table.find(caption);
        if (from == std::string::npos)
            return values;
        const std::string cells = table.substr(from, table.find("</TR>", from) - from);
        const std::regex cell(R"re(<TD[^>]*>\s*([0-9.]+)\s*</TD>)re");
        for (auto it = std::sregex_iterator(cells.begin(), cells.end(), cell); it != std::sregex_iterator();
             ++it)
            values.push_back(std::stod((*it)[1].str()));
        return values;
    };
    const std::vector<double> centres = row("Frequency [Hz]");
    const std::vector<double> rt = row("RT60 [ms]");
    for (std::size_t i = 0; i < centres.size() && i < rt.size(); ++i)
        times[centres[i]] = rt[i];
    return times;
}

// The file set of a finished chirp run, its pages well formed, its pictures and recordings whole,
// and the archive listing every file of the folder.
void ExpectCompleteReport(const fs::path& report)
{
    const std::set<std::string> expected{
        "Room_Report.log", "Room_Reportdetails.htm", "Room_Report.htm", "noise.wav",    "impulse.wav",
        "silence.png",     "SineFFTShort.png",       "SineFFT.png",     "ChirpFFT.png", "ChirpImpulse.png",
        "Schroeder.png",   "FreqResponse.png",       "reverb.png",      "report.zip"};
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(report))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, expected);
    ExpectWellFormedPage(report / "Room_Report.htm");
    ExpectWellFormedPage(report / "Room_Reportdetails.htm");
    for (const std::string& name : expected)
        if (name.ends_with(".png"))
            ExpectPicture(report / name);
    ExpectWave(report / "noise.wav", 48000);
    ExpectWave(report / "impulse.wav", 48000);
    const std::string listing = report.string() + "/listing.txt";
    platform::SpawnRequest list;
    list.argv = {"sh", "-c", "unzip -l \"$0\" > \"$1\"", (report / "report.zip").string(), listing};
    list.mode = platform::SpawnMode::Wait;
    ASSERT_EQ(platform::SpawnProgram(list).exitStatus, 0);
    const std::string names = testsupport::ReadBytes(listing);
    fs::remove(listing);
    for (const std::string& name : expected)
    {
        if (name == "report.zip")
            continue;
        EXPECT_NE(names.find(name), std::string::npos) << name << " missing in report.zip:\n" << names;
    }
}

class ReverbWizardEndToEndTest : public testsupport::LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        g_strOpenProgram = "true";
    }
    void TearDown() override
    {
        LiveMeasurementFixture::TearDown();
        g_strOpenProgram.clear();
    }

    // The room of reverberation time t60 on input 1, with the bang injector before it.
    void BuildRoom(double t60)
    {
        m_room = testsupport::RoomResponse(t60, kLiveRate, 1.4 * t60, kDirect);
        for (double& v : m_room)
            v *= kRoomGain;
        m_dut->SetInput(0, testsupport::FromOutput(0),
                        testsupport::Chain({testsupport::InjectStage(m_bang), testsupport::FirStage(m_room),
                                            testsupport::NoiseStage(kNoiseRms, 11)}));
    }

    fs::path Folder(const std::string& name) const
    {
        return fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kReverberation)) / name;
    }

    // Starts the wizard of `command` into the folder `name` and waits (up to `limitMs`) for its
    // end. `onBox` sees every box's text on the window's thread and gives the answer.
    bool RunWizard(CSndView& view, int command, const std::string& name, int limitMs,
                   std::function<int(const std::string&, bool question)> onBox = {})
    {
        platform::ui::ScopedMessageBoxResponder answers{
            [&](const platform::ui::MessageBoxRequest& request)
            {
                const bool question = (request.style & wxYES_NO) != 0;
                {
                    std::lock_guard guard(m_lock);
                    m_boxes.push_back(request.text);
                }
                if (onBox)
                    return onBox(request.text, question);
                return static_cast<int>(question ? wxID_NO : wxID_OK);
            }};
        testsupport::FillAndConfirm folder(
            [name](wxDialog& dialog)
            {
                if (auto* prompt = dynamic_cast<CResultFolderDlg*>(&dialog))
                    dynamic_cast<wxTextCtrl*>(prompt->FindWindow(CResultFolderDlg::kIdName))
                        ->SetValue(wxString::FromUTF8(name));
            });
        RunCommand(command);
        if (!IsReportRunning(view))
            return false;
        const bool ended = PumpUntil(
            [&]
            {
                if (m_onPump)
                    m_onPump();
                // A window that the test closed is gone with its wizard.
                return m_bWindowClosed || !IsReportRunning(view);
            },
            limitMs);
        Pump(300);
        return ended;
    }

    void MeasureRoomWithChirp(double t60, int chirpSize, const std::string& folder);
    void MeasureRoomWithInterruptedNoise(double t60, const std::string& folder, int silentStartFrames = 0,
                                         std::function<int(const std::string&, bool question)> onBox = {});

    std::vector<double> m_room;
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
    std::function<void()> m_onPump;
    bool m_bWindowClosed = false;
    std::shared_ptr<testsupport::SignalInjector> m_bang = std::make_shared<testsupport::SignalInjector>();
};

// The chirp wizard in the room of `t60` with chirps of `chirpSize` points: its folder checked file
// by file, its figures against the closed forms.
void ReverbWizardEndToEndTest::MeasureRoomWithChirp(double t60, int chirpSize, const std::string& folder)
{
    BuildRoom(t60);
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    m_engine.m_reverbWizard.chirpSize = chirpSize;
    ASSERT_TRUE(RunWizard(*view, kReverbChirpWizardCommand, folder, 180000));

    const fs::path report = Folder(folder);
    const std::string summary = testsupport::ReadBytes(report / "Room_Report.htm");
    EXPECT_EQ(summary.find(GetText(1000076)), std::string::npos) << "no failure";
    EXPECT_NEAR(Figure(summary, "RT60=") / 1000.0, t60, 0.05 * t60);
    EXPECT_NEAR(Figure(summary, "D50=") / 100.0, D50(t60), 0.05);
    EXPECT_NEAR(Figure(summary, "C80="), C80(t60), 0.5);
    // The STI of one synthetic decay strays from the closed form as its octaves' envelopes
    // fluctuate, by about 0.01.
    EXPECT_NEAR(Figure(summary, "<TD>STI</TD><TD>"), Sti(t60), 0.03);
    EXPECT_NEAR(Figure(summary, "<TD>RASTI</TD><TD>"), Rasti(t60), 0.03);
    const std::map<double, double> octaves = OctaveTimes(summary);
    // One synthetic decay fluctuates in narrow bands: ISO 3382-2 puts the standard uncertainty of
    // one T20 at 0.88 T sqrt(2.9 / (B T)) with B the bandwidth, about 23 % at 125 Hz and 0.5 s.
    // The bands from 500 Hz on are held to 10 %, the two lowest to three times that uncertainty.
    for (const double band : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0})
    {
        SCOPED_TRACE(band);
        ASSERT_EQ(octaves.count(band), 1u);
        const double uncertainty = 0.88 * std::sqrt(2.9 / (band / std::sqrt(2.0) * t60));
        const double tolerance = band >= 500.0 ? 0.1 : 3.0 * uncertainty;
        EXPECT_NEAR(octaves.at(band) / 1000.0, t60, tolerance * t60);
    }
    ExpectCompleteReport(report);
    KeepReport(report, TESSARIN_TEST_OUTPUT_DIR, "reverb-room-" + folder.substr(5));
}

// The 0.5 s room with chirps of 32768 points: the room's response has fallen by 80 dB within one
// period, and the run takes half as long as with the default 65536.
TEST_F(ReverbWizardEndToEndTest, TheChirpWizardMeasuresTheRoomsReverberationTime)
{
    MeasureRoomWithChirp(0.5, 32768, "Raum 05");
}

// The 1.5 s room at the default 65536 points: the room rings longer than a period (1.37 s), so
// that the response of the first block after the start, which lacks the reverberation of the
// period before it, decays too early; the wizard takes a later block.
TEST_F(ReverbWizardEndToEndTest, TheChirpWizardMeasuresALongReverberationAtTheDefaultChirpSize)
{
    MeasureRoomWithChirp(1.5, 65536, "Raum 15");
}

// The impulsive-source wizard on the 0.5 s room: once the wizard waits for the bang, the test
// makes one (a 10 ms burst in the room); the trigger captures its decay.
TEST_F(ReverbWizardEndToEndTest, TheImpulsiveSourceWizardFindsABangAndMeasuresTheRoom)
{
    BuildRoom(0.5);
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    m_engine.m_reverbWizard.chirpSize = 65536;
    std::atomic<bool> waiting{false};
    std::chrono::steady_clock::time_point since;
    int bangs = 0;
    m_onPump = [&]
    {
        if (!waiting.load() || std::chrono::steady_clock::now() - since < std::chrono::milliseconds(1500))
            return;
        waiting.store(false);
        std::mt19937 random(static_cast<unsigned>(++bangs));
        std::normal_distribution<float> noise(0.0f, 1.0f);
        std::vector<float> bang(480);
        for (float& v : bang)
            v = 4.0f * noise(random);
        m_bang->Play(bang);
    };
    const auto onBox = [&](const std::string& text, bool question)
    {
        // The wizard waits for the bang after its prompt; a retry question asks for another.
        if (text.find("Knall") != std::string::npos || question)
        {
            since = std::chrono::steady_clock::now();
            waiting.store(true);
        }
        return static_cast<int>(question ? wxID_YES : wxID_OK);
    };
    ASSERT_TRUE(RunWizard(*view, kImpulseSourceWizardCommand, "Knall", 120000, onBox));
    const fs::path report = Folder("Knall");
    KeepReport(report, TESSARIN_TEST_OUTPUT_DIR, "reverb-bang");
    const std::string summary = testsupport::ReadBytes(report / "Room_Report.htm");
    EXPECT_EQ(summary.find(GetText(1000076)), std::string::npos)
        << testsupport::ReadBytes(report / "Room_Report.log");
    EXPECT_GE(bangs, 1);
    EXPECT_NEAR(Figure(summary, "RT60=") / 1000.0, 0.5, 0.1 * 0.5);
    ExpectWave(report / "impulse.wav", kLiveRate);
    // The block opens on the room's background noise 40 ms before the trigger, which fires while
    // the bang sounds: the bang's onset and the whole decay are in it.
    const std::vector<float> impulse = ReadMono(report / "impulse.wav");
    EXPECT_GT(LevelDb(impulse, kLiveRate, 0.02, 0.09) - LevelDb(impulse, kLiveRate, 0.0, 0.015), 40.0);
}

// ISO 3382-2's standard deviation of T20 from n decays of interrupted noise at one position, relative
// to T: 0.88 sqrt((1 + 1.90 / n) / (B T)) with B the bandwidth. The 1 is the room's own part (its
// modes, here the random room response), 1.90 / n that of the noise decays.
double RoomTimeSpread(double bandwidth, double t60)
{
    return 0.88 * std::sqrt(1.0 / (bandwidth * t60));
}
double DecayTimeSpread(double bandwidth, double t60, int decays)
{
    return 0.88 * std::sqrt(1.90 / decays / (bandwidth * t60));
}
// The standard deviations within which each of seven normally scattering figures lies, all seven
// together with 99.73 % (each with 1 - 0.0027 / 7).
constexpr double kJointDeviations = 3.55;

// The interrupted-noise wizard in the room of `t60`: the generator's pink noise fills the room, the
// wizard switches it off, and the trigger captures the falling edge with the steady noise before it
// (the cut comes 0.3 to 0.4 s into the block in both rooms).
//
// The room is one fixed room: the room's part of the standard's spread is not drawn anew in each run
// but lies in the mean of the room's own noise decays in each band, computed here from its response
// (in the 0.5 s room 627 ms at 125 Hz, +25 %). That figure is held to T by three standard
// deviations of the room's part (at least 10 %).
//
// The wizard measures one decay, as its users do: its figure scatters about the room's own by the
// standard's spread of one decay (n = 1), 16 % at 125 Hz in the 0.5 s room. Over 57 runs of that
// room and 4 of the 1.5 s room, 24 of them beside four busy loops, the 427 figures lay about the
// room's own with the standard's spread or less (0.8 to 1.0 of it in each band of the 0.5 s room),
// normally distributed (none beyond 3 of its standard deviations, 4 beyond 2.6). Held to T with both
// parts as if the room were drawn anew, 3 of the 57 runs fell outside at 125 Hz (886, 895 and
// 899 ms against 838 allowed). Each run holds seven such figures; each is held to the room's own by
// kJointDeviations standard deviations, so that a whole run stays within them as often as one
// figure within three (99.7 %). The evaluation itself adds nothing: over 100 simulated decays its
// mean in every octave lay within 2 % of T and its spread was the standard's (dsp tests).
void ReverbWizardEndToEndTest::MeasureRoomWithInterruptedNoise(
    double t60, const std::string& folder, int silentStartFrames,
    std::function<int(const std::string&, bool question)> onBox)
{
    BuildRoom(t60);
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    m_input->SetSilentStart(silentStartFrames);
    m_engine.m_reverbWizard.chirpSize = 65536;
    ASSERT_TRUE(RunWizard(*view, kNoiseDecayWizardCommand, folder, 120000, std::move(onBox)));
    const fs::path report = Folder(folder);
    KeepReport(report, TESSARIN_TEST_OUTPUT_DIR, "reverb-noise-decay-" + folder.substr(9));
    const std::string summary = testsupport::ReadBytes(report / "Room_Report.htm");
    EXPECT_EQ(summary.find(GetText(1000076)), std::string::npos)
        << testsupport::ReadBytes(report / "Room_Report.log");
    const auto check =
        [&](const std::string& what, double measured, double low, double high, double bandwidth)
    {
        SCOPED_TRACE(what);
        const double room = InterruptedNoiseTime(m_room, kLiveRate, low, high);
        const double roomTolerance = std::max(0.1, 3.0 * RoomTimeSpread(bandwidth, t60));
        const double decayTolerance = kJointDeviations * DecayTimeSpread(bandwidth, room, 1);
        std::printf(
            "interrupted noise, %.1f s room, %s: room's own %.1f ms (%+.1f %%, allowed %.1f %%), "
            "wizard %.1f ms (%+.1f %% of the room's own, allowed %.1f %%)\n",
            t60, what.c_str(), 1000.0 * room, 100.0 * (room / t60 - 1.0), 100.0 * roomTolerance,
            1000.0 * measured, 100.0 * (measured / room - 1.0), 100.0 * decayTolerance);
        EXPECT_NEAR(room, t60, roomTolerance * t60);
        EXPECT_NEAR(measured, room, decayTolerance * room);
    };
    const double low = m_engine.m_reverbWizard.minFrequency / 1.1;
    const double high = 1.1 * m_engine.m_reverbWizard.maxFrequency;
    // The room under pink noise over the wizard's band decays with its T (518 and 1536 ms).
    EXPECT_NEAR(InterruptedNoiseTime(m_room, kLiveRate, low, high), t60, 0.05 * t60);
    check("broadband", Figure(summary, "RT60=") / 1000.0, low, high,
          std::pow(std::log(high / low), 2.0) / (1.0 / low - 1.0 / high));
    const std::map<double, double> octaves = OctaveTimes(summary);
    for (const double band : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0})
    {
        ASSERT_EQ(octaves.count(band), 1u) << band;
        check(std::to_string(static_cast<int>(band)) + " Hz", octaves.at(band) / 1000.0,
              band / std::sqrt(2.0), band * std::sqrt(2.0), band / std::sqrt(2.0));
    }
    ExpectWave(report / "NoiseDecay.wav", kLiveRate);
    const std::vector<float> decay = ReadMono(report / "NoiseDecay.wav");
    ASSERT_GE(decay.size(), static_cast<std::size_t>(kLiveRate));
    // The block opens on the steady noise and ends far below it: 0.7 s after the cut at the latest,
    // in the background noise or 28 dB down the 1.5 s decay.
    EXPECT_NEAR(LevelDb(decay, kLiveRate, 0.0, 0.1), LevelDb(decay, kLiveRate, 0.1, 0.2), 1.5);
    EXPECT_GT(LevelDb(decay, kLiveRate, 0.0, 0.2) - LevelDb(decay, kLiveRate, 1.1, 1.3),
              std::min(40.0, 60.0 * 0.7 / t60));
}

TEST_F(ReverbWizardEndToEndTest, TheInterruptedNoiseWizardMeasuresTheRoomsDecay)
{
    MeasureRoomWithInterruptedNoise(0.5, "Rauschen 05");
}

TEST_F(ReverbWizardEndToEndTest, TheInterruptedNoiseWizardMeasuresALongReverberation)
{
    MeasureRoomWithInterruptedNoise(1.5, "Rauschen 15");
}

// An input that is silent for a moment each time the analysis starts (a JACK client before the
// server has made its connections): the silence at the start is no falling edge, and the wizard
// still captures the room's decay after it switches the noise off.
TEST_F(ReverbWizardEndToEndTest, TheInterruptedNoiseWizardTakesNoEdgeFromTheSilenceOfAStartingInput)
{
    MeasureRoomWithInterruptedNoise(0.5, "Rauschen Anlauf", 2048);
}

// An analysis that lags 1.5 s behind the capture (a loaded machine, a long block; within the 2 s by
// which the engine's ring outlasts a block): the trigger holds the falling edge at once, but the
// window shows it only once the analysis has taken it. The wizard evaluates the captured decay, not
// what the window showed before it.
TEST_F(ReverbWizardEndToEndTest, TheInterruptedNoiseWizardWaitsForALateAnalysisOfTheFallingEdge)
{
    std::atomic<bool> noiseDetected{false};
    std::atomic<bool> lagged{false};
    std::thread analysisHolder;
    // Once the wizard measures with the trigger, the analysis thread is kept from publishing (it
    // waits for the display lock) until 1.5 s of input after the trigger's block was collected:
    // the trigger's firing clears the collected blocks, the block's end counts one.
    const auto holdAnalysis = [this, &lagged]
    {
        std::lock_guard lock(m_engine.m_displayLock);
        const auto start = std::chrono::steady_clock::now();
        const auto waitFor = [&](auto done)
        {
            while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return done();
        };
        if (!waitFor([&] { return m_engine.m_nCollectedBlocks.load() == 0; }) ||
            !waitFor([&] { return m_engine.m_nCollectedBlocks.load() >= 1; }))
            return;
        const std::int64_t captured = m_engine.m_ring.GetWrittenFrames();
        lagged.store(
            waitFor([&] { return m_engine.m_ring.GetWrittenFrames() >= captured + 3 * kLiveRate / 2; }));
    };
    m_onPump = [&]
    {
        if (noiseDetected.load() && !analysisHolder.joinable() &&
            m_engine.m_nState.load() == CSoundIn::kStateRunning &&
            m_engine.GetAnalyzerMode() == viewmode::kScope)
            analysisHolder = std::thread(holdAnalysis);
    };
    const auto onBox = [&](const std::string& text, bool question)
    {
        if (text.starts_with("Das Signal wurde erkannt"))
            noiseDetected.store(true);
        return static_cast<int>(question ? wxID_NO : wxID_OK);
    };
    MeasureRoomWithInterruptedNoise(0.5, "Rauschen verspaetet", 0, onBox);
    m_onPump = {};
    if (analysisHolder.joinable())
        analysisHolder.join();
    EXPECT_TRUE(lagged.load()) << "the analysis was not held back behind the capture";
}

// Closing the window while a wizard measures ends the wizard within 2 s on its failure path: the
// summary says the measurement failed and the log that it was stopped.
TEST_F(ReverbWizardEndToEndTest, ClosingTheWindowEndsEachWizardAtOnce)
{
    struct Case
    {
        int command;
        const char* folder;
    };
    for (const Case& wizard :
         {Case{kReverbChirpWizardCommand, "Zu Chirp"}, Case{kImpulseSourceWizardCommand, "Zu Knall"},
          Case{kNoiseDecayWizardCommand, "Zu Rauschen"}})
    {
        SCOPED_TRACE(wizard.folder);
        BuildRoom(0.5);
        CSndView* view = StartLiveWindow(1);
        ASSERT_NE(view, nullptr);
        m_engine.m_reverbWizard.chirpSize = 8192;
        const fs::path folder = Folder(wizard.folder);
        // In the middle: the ambient noise is measured and its picture written.
        m_bWindowClosed = false;
        std::chrono::steady_clock::duration took{};
        int running = 0, left = 0;
        m_onPump = [&]
        {
            if (m_bWindowClosed || !fs::exists(folder / "silence.png"))
                return;
            m_bWindowClosed = true;
            running = ThreadsNamed(kWizardThreadName);
            const auto start = std::chrono::steady_clock::now();
            DestroyFrame();
            took = std::chrono::steady_clock::now() - start;
            left = ThreadsNamed(kWizardThreadName);
        };
        RunWizard(*view, wizard.command, wizard.folder, 60000);
        ASSERT_TRUE(m_bWindowClosed);
        EXPECT_LT(took, std::chrono::seconds(2));
        // The wizard's thread ran until the window closed and is gone when the window is.
        EXPECT_EQ(running, 1);
        EXPECT_EQ(left, 0);
        EXPECT_NE(testsupport::ReadBytes(folder / "Room_Report.htm").find(GetText(1000076)),
                  std::string::npos);
        EXPECT_NE(testsupport::ReadBytes(folder / "Room_Report.log").find(kStoppedLine), std::string::npos);
        m_onPump = {};
        m_engine.StopInput();
        CreateWithEngine();
    }
}

}  // namespace
