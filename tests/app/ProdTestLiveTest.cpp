// The production test measuring units through a device under test: the run checks the polarity,
// sweeps, and judges each channel against the limit files. Good units pass unattended and leave
// one numbered record each in the QC trace; a unit with one channel inverted, or with 3 % distortion
// on one channel, fails that channel on the Pass/Fail window with its message.
#include "applications/LoggerReportCommands.h"
#include "applications/ui/ProdTestDlgs.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/SweepStationFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalSteps.h"
#include "view/ProdTestItems.h"
#include "view/SndView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ClickButton;
using testsupport::On;
using testsupport::ReadLines;

namespace
{

// The level of the sweep: the generator plays it as it stands (a peak of -10 dB, -13 dB RMS).
constexpr double kSweepLevel = -10.0;

// What can be wrong with one channel of a unit; changed between runs while the device runs.
struct ChannelFault
{
    std::atomic<bool> inverted{false};
    std::atomic<double> secondHarmonic{0.0};  // of a sine of the sweep's amplitude
};

// The channel of a unit: a second harmonic of the given ratio for a sine of peak `amplitude`
// (y = x - r (2 x^2 / A - A), no DC), then the polarity.
testsupport::DutStage UnitChannel(std::shared_ptr<ChannelFault> fault, double amplitude)
{
    return [fault, amplitude](const float* in, float* out, int frames)
    {
        const double ratio = fault->secondHarmonic.load();
        const double sign = fault->inverted.load() ? -1.0 : 1.0;
        for (int n = 0; n < frames; ++n)
        {
            const double x = in[n];
            out[n] = static_cast<float>(sign * (x - ratio * (2.0 * x * x / amplitude - amplitude)));
        }
    };
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ProdTestLiveTest : public testsupport::SweepStationFixture
{
protected:
    void SetUp() override
    {
        SweepStationFixture::SetUp();
        if (IsSkipped())
            return;
        // Questions are answered Yes; the run's files ("test.log", "Polarity.dmp") go to the home.
        m_bAnswerYes = true;
        m_savedItems = GetProdTestItems();
        CProdTestItems& items = GetProdTestItems();
        items = CProdTestItems();
        items.m_strLimitFolder = (m_home.Root() / "limits").string();
        fs::create_directories(items.m_strLimitFolder);
        // The limits of a flat unit without distortion playing the sweep at -10 dB (-13 dB RMS),
        // both channels alike.
        const auto write = [&](int code, const char* text)
        { std::ofstream(items.GetLimitFilePath(code)) << text; };
        write(1, "100 1\n10000 1\n");
        write(2, "100 1\n10000 1\n");
        write(3, "1000 -16 -10\n");
        write(4, "100 -1\n10000 -1\n");
        write(5, "100 1\n10000 1\n");
        write(8, "1000 0\n");
        write(9, "1\n");
        write(10, "1000 1\n");
        // The station's settings, which the panel loads before each unit: the FFT of the sweep's
        // advice, and the sweep's three steps (the generator program answers each slowly under the
        // test's X server), which the panel's base settings would otherwise replace.
        std::ofstream(fs::path(items.GetLimitFolder()) / "ProductionTest.ini")
            << "[Settings]\nFFT size=8192\nAverage=1\n"
            << "[Sweep Settings]\nSteps=3\nLog step=1\nStart frequency=300\nStop frequency=3000\n"
            << "Time per step=400\n";
        // The same in the record itself, for a run that starts without the panel.
        TrackingSweepSettings& sweep = GetTrackingSweepSettings();
        sweep.m_nSteps = 3;
        sweep.m_nFlags = 1;
        sweep.m_dStartFrequency = 300.0;
        sweep.m_dStopFrequency = 3000.0;
        sweep.m_dSweepLevel = kSweepLevel;
        sweep.m_dTimePerStep = 400.0;

        const double amplitude = std::pow(10.0, kSweepLevel / 20.0);
        for (int c = 0; c < 2; ++c)
        {
            m_faults[c] = std::make_shared<ChannelFault>();
            m_dut->SetInput(c, testsupport::FromOutput(c), UnitChannel(m_faults[c], amplitude));
        }
    }
    void TearDown() override
    {
        if (!IsSkipped())
            GetProdTestItems() = m_savedItems;
        SweepStationFixture::TearDown();
    }
    CSndView* StartStation()
    {
        CSndView* view = SweepStationFixture::StartStation(2);
        if (!view)
            return nullptr;
        // An FFT that holds several periods of the lowest frequency, as the sweep's advice asks.
        view->RemoteSetFftSize(8192);
        Pump(500);
        return view;
    }
    fs::path Limits() const { return GetProdTestItems().m_strLimitFolder; }
    // Runs a unit interactively through the steps (the operator's answers to its windows), then
    // the operator leaves the panel that comes back: "Analyzer" and the passcode. The number of
    // steps taken.
    std::size_t RunUntilThePanelIsLeft(std::vector<testsupport::ModalStep> steps)
    {
        bool left = false;
        return testsupport::RunWithSteps(
            [&]
            {
                RunCommand(33048);
                PumpUntil([&] { return left; }, 60000);
            },
            AndLeaveThePanel(std::move(steps), left));
    }
    static std::vector<testsupport::ModalStep> AndLeaveThePanel(std::vector<testsupport::ModalStep> steps,
                                                                bool& left)
    {
        steps.push_back(On<CProdTestBarDlg>([](CProdTestBarDlg& panel)
                                            { ClickButton(panel, CProdTestBarDlg::kIdAnalyzer); }));
        steps.push_back(On<CPasscodeDlg>(
            [&left](CPasscodeDlg& dialog)
            {
                testsupport::SetEditText(dialog, CPasscodeDlg::kIdPasscode, "talvoru");
                ClickButton(dialog, wxID_OK);
                left = true;
            }));
        return steps;
    }

    CProdTestItems m_savedItems;
    std::shared_ptr<ChannelFault> m_faults[2];
};

TEST_F(ProdTestLiveTest, GoodUnitsPassUnattendedWithOneRecordEach)
{
    CSndView* view = StartStation();
    ASSERT_NE(view, nullptr);
    // Trace mode, as a window opened with "auto_trace.lim" in the limit folder runs.
    view->m_prodTest.measurementNumber = 1;
    RunCommand(33048);
    const fs::path trace = Limits() / "QC_trace.log";
    // The loop runs unit after unit; the operator stops it as the fourth begins.
    ASSERT_TRUE(
        PumpUntil([&] { return Contains(ReadLines(trace), "Passed::new Measurement #4 *******"); }, 60000))
        << "texts: " << (m_texts.empty() ? "" : m_texts[0]);
    ASSERT_TRUE(IsSweepRunning(*view));
    RunCommand(33048);
    ASSERT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 10000));
    Pump(300);
    ASSERT_EQ(m_texts.size(), 1u) << "only the question whether to stop";
    EXPECT_EQ(m_texts[0], "sweep measurement is already running. Do you want to abort it?");

    const std::vector<std::string> lines = ReadLines(trace);
    int units = 0, summaries = 0;
    for (const std::string& line : lines)
    {
        units += line.rfind("Passed::new Measurement #", 0) == 0 ? 1 : 0;
        summaries += line == "Passed::QC all tests passed" ? 1 : 0;
        EXPECT_EQ(line.rfind("failed::", 0), std::string::npos) << line;
    }
    EXPECT_EQ(units, 4) << "one line per unit: three measured, the fourth stopped";
    EXPECT_EQ(summaries, 3);
    for (int unit = 1; unit <= 4; ++unit)
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Passed::new Measurement #" + std::to_string(unit) + " *******"),
                  1)
            << unit;
    // Each channel's own verdict, in every test.
    for (const char* verdict :
         {"Passed::THD+N CH1: passed", "Passed::THD+N CH2: passed", "Passed::THD CH1: passed",
          "Passed::THD CH2: passed", "Passed::Polarity CH1: passed", "Passed::Polarity CH2: passed",
          "Passed::Sensitivity CH1: passed", "Passed::Sensitivity CH2: passed", "Passed::Balance: passed"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), verdict), 3) << verdict;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Passed::Frequency Response upper CH#1: passed"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Passed::Frequency Response lower CH#2: passed"), 3);
    EXPECT_EQ(view->m_prodTest.measurementNumber, 5);
    // The last unit's sweep log (in the working folder): every step measured the tone it played,
    // on both channels, so the verdicts above judged real readings.
    int rows = 0;
    for (const std::string& line : ReadLines(m_home.Root() / "test.log"))
    {
        double frequency = 0, rms = 0, rmsTrack = 0, peak = 0, peakFrequency = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf", &frequency, &rms, &rmsTrack, &peak,
                        &peakFrequency) != 5 ||
            frequency < 299.0)
            continue;
        ++rows;
        EXPECT_NEAR(rms, kSweepLevel - 3.01, 0.2) << line;
        EXPECT_NEAR(peakFrequency, frequency, frequency * 0.02) << line;
    }
    EXPECT_EQ(rows, 12) << "3 steps x 2 channels, raw and calibrated";
}

TEST_F(ProdTestLiveTest, AnInvertedOrDistortingChannelFailsOnThePassFailWindow)
{
    CSndView* view = StartStation();
    ASSERT_NE(view, nullptr);
    const fs::path log = m_home.Root() / "unit.log";
    platform::ui::ScopedFileDialogResponder save([&](const platform::ui::FileDialogRequest&)
                                                 { return log.string(); });
    m_faults[1]->inverted.store(true);

    struct Verdict
    {
        std::string title, details;
        bool passed;
    };
    std::vector<Verdict> verdicts;
    const auto takeVerdict = [&](bool pictures)
    {
        return On<CPassFailDlg>(
            [&verdicts, pictures](CPassFailDlg& window)
            {
                verdicts.push_back({window.GetTitle().utf8_string(), window.m_strDetails, window.m_bPassed});
                if (pictures)
                {
                    // The operator's window as a 800 x 600 screen and a full screen show it.
                    const fs::path folder = TESSARIN_TEST_OUTPUT_DIR;
                    for (const auto& [size, name] :
                         {std::pair{wxSize(800, 600), "prodtest-polarity-800x600.png"},
                          std::pair{wxGetDisplaySize(), "prodtest-polarity-fullscreen.png"}})
                    {
                        window.SetSize(wxRect(wxPoint(0, 0), size));
                        testsupport::LetPaint();
                        wxTheApp->Yield(true);
                        testsupport::LetPaint();
                        const wxImage picture = platform::ui::CaptureScreen(
                            wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()));
                        ASSERT_TRUE(picture.IsOk());
                        EXPECT_TRUE(picture.SaveFile((folder / name).string(), wxBITMAP_TYPE_PNG));
                        EXPECT_EQ(picture.GetRed(5, 5), 255) << "red: failed";
                        EXPECT_EQ(picture.GetGreen(5, 5), 0);
                    }
                }
                ClickButton(window, wxID_OK);
            });
    };
    const std::size_t steps =
        RunUntilThePanelIsLeft({takeVerdict(true),
                                // The panel comes back for the next unit: this one is inverted no more, but
                                // distorts 3 % on its first channel.
                                On<CProdTestBarDlg>(
                                    [&](CProdTestBarDlg& panel)
                                    {
                                        m_faults[1]->inverted.store(false);
                                        m_faults[0]->secondHarmonic.store(0.03);
                                        ClickButton(panel, CProdTestBarDlg::kIdRunTests);
                                    }),
                                takeVerdict(false), takeVerdict(false)});
    EXPECT_EQ(steps, 6u);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].title, "Polarity");
    EXPECT_FALSE(verdicts[0].passed);
    EXPECT_EQ(verdicts[0].details.rfind("QC polarity test failed CH#2 mean: -", 0), 0u)
        << verdicts[0].details;
    EXPECT_NE(verdicts[0].details.find(" pol: 1"), std::string::npos) << verdicts[0].details;
    // The distortion fails THD+N and THD on the first channel only, at 3 % against the 1 % limit.
    EXPECT_EQ(verdicts[1].title, "THD+N");
    EXPECT_EQ(verdicts[1].details.rfind("QC THD+N failed at CH#1 300.00Hz result ", 0), 0u)
        << verdicts[1].details;
    EXPECT_EQ(verdicts[2].title, "THD");
    EXPECT_EQ(verdicts[2].details.rfind("QC THD failed at CH#1 300.00Hz result ", 0), 0u)
        << verdicts[2].details;
    for (std::size_t i = 1; i < 3; ++i)
    {
        const std::string& text = verdicts[i].details;
        const double result = std::stod(text.substr(text.find("result ") + 7));
        EXPECT_NEAR(result, 3.0, 0.15) << text;
        EXPECT_NE(text.find("limit 1.00000%"), std::string::npos) << text;
    }
    const std::vector<std::string> lines = ReadLines(log);
    EXPECT_TRUE(Contains(lines, "THD+N CH2: passed"));
    EXPECT_TRUE(Contains(lines, "THD CH2: passed"));
    EXPECT_TRUE(Contains(lines, "Polarity CH1: passed"));
    EXPECT_TRUE(Contains(lines, "Polarity CH2: passed"));
    EXPECT_TRUE(Contains(lines, "QC Test failed"));
    EXPECT_FALSE(Contains(lines, "QC all tests passed"));
    EXPECT_TRUE(m_texts.empty()) << m_texts[0];
}

// The log of a unit names the tests it got (with their limit files) and the verdict of the MLS
// check, in the order the run made them: the list before the results, the MLS verdict after the
// corrected results and before the verdicts of the sweep. A unit whose MLS check failed says so in
// its log, not only on the Pass/Fail window.
TEST_F(ProdTestLiveTest, TheLogOfAUnitNamesItsTestsAndTheVerdictOfItsMlsCheck)
{
    CSndView* view = StartStation();
    ASSERT_NE(view, nullptr);
    CProdTestItems& items = GetProdTestItems();
    // No level lies above -350 dB: the MLS check fails on both channels.
    std::ofstream(items.GetLimitFilePath(7)) << "100 -350\n20000 -350\n";
    items.SetEnabled(13, 0);
    const fs::path log = m_home.Root() / "unit 7.log";
    platform::ui::ScopedFileDialogResponder save([&](const platform::ui::FileDialogRequest&)
                                                 { return log.string(); });
    std::vector<std::pair<std::string, std::string>> verdicts;  // title, details
    const auto takeVerdict = On<CPassFailDlg>(
        [&](CPassFailDlg& window)
        {
            verdicts.emplace_back(window.GetTitle().utf8_string(), window.m_strDetails);
            ClickButton(window, wxID_OK);
        });
    const std::size_t steps = RunUntilThePanelIsLeft({takeVerdict, takeVerdict, takeVerdict});
    EXPECT_EQ(steps, 5u);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].first, "MLS Frequency Response");
    EXPECT_EQ(verdicts[0].second.rfind("QC upper MLS frequency response test failed at CH#1 ", 0), 0u)
        << verdicts[0].second;
    EXPECT_EQ(verdicts[1].second.rfind("QC upper MLS frequency response test failed at CH#2 ", 0), 0u)
        << verdicts[1].second;
    EXPECT_EQ(verdicts[2].first, "passed") << "the sweep's tests all passed";

    const std::vector<std::string> lines = ReadLines(log);
    const auto at = [&](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    const std::ptrdiff_t none = static_cast<std::ptrdiff_t>(lines.size());
    const std::string folder = items.GetLimitFolder();
    const std::vector<std::string> list = {
        "Test: THD enabled file:" + folder + "/THD.lim",
        "Test: THDN enabled file:" + folder + "/THDN.lim",
        "Test: Sensitivity enabled file:" + folder + "/sensitivity.lim",
        "Test: Freq. resp. low enabled file:" + folder + "/frequency_response_lower.lim",
        "Test: Freq. resp. high enabled file:" + folder + "/frequency_response_upper.lim",
        "Test: Freq. resp. MLS low not found file:" + folder + "/frequency_response_MLS_lower.lim",
        "Test: Freq. resp. MLS high enabled file:" + folder + "/frequency_response_MLS_upper.lim",
        "Test: Freq. resp. ref enabled file:" + folder + "/frequency_response_reference.lim",
        "Test: polarity enabled file:" + folder + "/polarity.lim",
        "Test: Balance enabled file:" + folder + "/balance.lim",
        "Test: Routing not found file:" + folder + "/LR_routing.lim",
        "Test: FFT size not found file:" + folder + "/FFTsizes.lim",
        "Test: Settling time disabled file:" + folder + "/Settlingtimes.lim"};
    const std::ptrdiff_t first = at(list.front());
    ASSERT_LT(first, none) << "no list of the tests in the log";
    ASSERT_LE(first + 13, none);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + first, lines.begin() + first + 13), list);
    EXPECT_EQ(lines[static_cast<std::size_t>(first - 1)], "") << "an empty line before the list";
    EXPECT_EQ(lines[static_cast<std::size_t>(first + 13)], "") << "and after it";
    // The MLS check's verdict (of the last channel it failed), after the corrected results.
    const std::ptrdiff_t corrected = at("Results after calibration and smoothing: ");
    const std::ptrdiff_t mls = at(verdicts[1].second);
    EXPECT_LT(first, corrected);
    EXPECT_LT(corrected, mls) << "no MLS verdict after the corrected results";
    EXPECT_LT(mls, at("THD+N CH1: passed"));
    EXPECT_LT(at("THD+N CH1: passed"), at("QC all tests passed"));
    EXPECT_EQ(at("MLS Frequency response passed"), none);
    EXPECT_TRUE(m_texts.empty()) << m_texts[0];
}

// What a unit does to the sweep's tones, per channel; switched between units while the device runs.
enum class UnitKind
{
    Flat,
    BandHigh,  // a peak of +6 dB around the sweep's fourth step
    Silent,    // nothing comes back
};

// The peaking filter of the "band high" unit at 48 kHz: +6.02 dB (a gain of 2) at kBandHz, about
// 0 dB an octave away.
constexpr double kBandHz = 1687.0;
struct Peak
{
    double b0, b1, b2, a1, a2;
};
Peak BandPeak()
{
    const double w = 2.0 * M_PI * kBandHz / 48000.0, q = 8.0, a = std::sqrt(2.0);
    const double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos(w) / a0,
            (1.0 - alpha / a) / a0};
}
// Its gain in dB at the frequency, from the transfer function.
double BandPeakDb(double frequency)
{
    const Peak p = BandPeak();
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * frequency / 48000.0);
    const std::complex<double> h = (p.b0 + p.b1 * z + p.b2 * z * z) / (1.0 + p.a1 * z + p.a2 * z * z);
    return 20.0 * std::log10(std::abs(h));
}

testsupport::DutStage SwitchedChannel(std::shared_ptr<std::atomic<UnitKind>> kind)
{
    const Peak p = BandPeak();
    // The filter runs all the time, so that it has settled when its unit comes.
    auto band =
        std::make_shared<testsupport::DutStage>(testsupport::BiquadStage(p.b0, p.b1, p.b2, p.a1, p.a2));
    auto filtered = std::make_shared<std::vector<float>>();
    return [kind, band, filtered](const float* in, float* out, int frames)
    {
        filtered->resize(static_cast<std::size_t>(frames));
        (*band)(in, filtered->data(), frames);
        switch (kind->load())
        {
            case UnitKind::Flat:
                std::copy_n(in, frames, out);
                break;
            case UnitKind::BandHigh:
                std::copy_n(filtered->data(), frames, out);
                break;
            case UnitKind::Silent:
                std::fill_n(out, frames, 0.0f);
                break;
        }
    };
}

class ProdTestUnitsTest : public ProdTestLiveTest
{
protected:
    void SetUp() override
    {
        ProdTestLiveTest::SetUp();
        if (IsSkipped())
            return;
        // Five steps from 300 Hz to 3 kHz: 300, 533.5, 948.7, 1687 and 3000 Hz; the levels are
        // judged against the one at 300 Hz, +-1 dB.
        GetTrackingSweepSettings().m_nSteps = 5;
        std::ofstream(GetProdTestItems().GetLimitFilePath(8)) << "300 0\n";
        for (int c = 0; c < 2; ++c)
        {
            m_kinds[c] = std::make_shared<std::atomic<UnitKind>>(UnitKind::Flat);
            m_dut->SetInput(c, testsupport::FromOutput(c), SwitchedChannel(m_kinds[c]));
        }
    }
    // Measures one unit unattended and gives its lines of the QC trace (from its number to its
    // summary); the line is stopped after it.
    std::vector<std::string> MeasureUnit(CSndView& view, UnitKind first, UnitKind second)
    {
        m_kinds[0]->store(first);
        m_kinds[1]->store(second);
        const fs::path trace = Limits() / "QC_trace.log";
        fs::remove(trace);
        view.m_prodTest.measurementNumber = 1;
        const auto summary = [&]
        {
            for (const std::string& line : ReadLines(trace))
                if (line.find("QC all tests passed") != std::string::npos ||
                    line.find("QC Test failed") != std::string::npos)
                    return true;
            return false;
        };
        RunCommand(33048);
        const bool judged = PumpUntil(summary, 60000);
        EXPECT_TRUE(judged) << "no summary; texts: " << (m_texts.empty() ? "" : m_texts[0]);
        // The next unit starts at once: the operator stops the line.
        PumpUntil([&] { return IsSweepRunning(view); }, 5000);
        if (IsSweepRunning(view))
            RunCommand(33048);
        EXPECT_TRUE(PumpUntil([&] { return !IsSweepRunning(view); }, 15000));
        Pump(300);
        std::vector<std::string> unit;
        for (const std::string& line : ReadLines(trace))
        {
            if (line.rfind("Passed::new Measurement #2", 0) == 0)
                break;
            unit.push_back(line);
        }
        return unit;
    }
    std::shared_ptr<std::atomic<UnitKind>> m_kinds[2];
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(ProdTestUnitsTest, EachUnitIsJudgedByItsMeasuredResponse)
{
    CSndView* view = StartStation();
    ASSERT_NE(view, nullptr);
    // The filter of the band-high unit, as the limits see it: +6 dB at its band, within 1 dB at the
    // reference and at every other step.
    ASSERT_NEAR(BandPeakDb(kBandHz), 6.02, 0.01);
    for (double f : {300.0, 533.48, 948.68, 3000.0})
        ASSERT_LT(std::abs(BandPeakDb(f)), 0.5) << f;

    {
        SCOPED_TRACE("a flat unit");
        const std::vector<std::string> lines = MeasureUnit(*view, UnitKind::Flat, UnitKind::Flat);
        EXPECT_TRUE(Contains(lines, "Passed::QC all tests passed")) << Joined(lines);
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("failed::", 0), std::string::npos) << line;
    }
    {
        SCOPED_TRACE("one band 6 dB high on the first channel");
        const std::vector<std::string> lines = MeasureUnit(*view, UnitKind::BandHigh, UnitKind::Flat);
        std::vector<std::string> failures;
        for (const std::string& line : lines)
            if (line.rfind("failed::", 0) == 0)
                failures.push_back(line);
        ASSERT_EQ(failures.size(), 2u) << Joined(lines);
        const std::string prefix = "failed::QC upper frequency response test failed at CH#1 1687.";
        ASSERT_EQ(failures[0].rfind(prefix, 0), 0u) << failures[0];
        const double result = std::stod(failures[0].substr(failures[0].find("result ") + 7));
        EXPECT_NEAR(result, BandPeakDb(kBandHz) - BandPeakDb(300.0), 0.3) << failures[0];
        EXPECT_NE(failures[0].find("limit  1.00dB"), std::string::npos) << failures[0];
        EXPECT_EQ(failures[1], "failed::QC Test failed");
        EXPECT_TRUE(Contains(lines, "Passed::Frequency Response upper CH#2: passed")) << Joined(lines);
    }
    {
        SCOPED_TRACE("a silent unit");
        const std::vector<std::string> lines = MeasureUnit(*view, UnitKind::Silent, UnitKind::Silent);
        EXPECT_TRUE(Contains(lines, "failed::QC Test failed")) << Joined(lines);
        // Nothing came back: no test may call either channel passed.
        for (const std::string& line : lines)
            EXPECT_TRUE(line.rfind("Passed::", 0) != 0 || line.rfind("Passed::new Measurement", 0) == 0)
                << line;
    }
}

}  // namespace
