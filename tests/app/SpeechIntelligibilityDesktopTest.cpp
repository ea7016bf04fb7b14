// The live speech-intelligibility analysis as a person runs it: a STIPA test signal that reaches the
// capture device whole, Plug-Ins > STI-PA with the STIPA method, Start, and the octave-band
// signal-to-noise ratios loaded through the window's "SNR" button. The index follows the standard's
// noise correction of the depths it reads. The window's ".wav" dialog refuses a background noise
// recording that the analysis cannot mix. A room's response loaded from a file reads the STI and
// RASTI of its closed form in the results dialog and in the saved results.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/StipaTestSignal.h"
#include "tests/support/TestWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr int kRate = 44100;

// The index of depths m in every band and at every frequency: each transmission index alike.
double IndexOfEqualDepths(double m)
{
    return std::clamp((10.0 * std::log10(m / (1.0 - m)) + 15.0) / 30.0, 0.0, 1.0);
}

class SpeechIntelligibilityDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        ASSERT_TRUE(WriteStipaSignal(m_home.File("stipa.raw"), 60));
        m_alsa.AddFileDevice("!default", m_home.File("stipa.raw"), {});
        TessarinDesktopFixture::SetUp();
    }
    // The STIPA test signal with every band's modulation transmitted whole, stereo 16 bits.
    static bool WriteStipaSignal(const std::filesystem::path& path, int seconds)
    {
        CStipaAnalyzer layout;
        layout.m_sampleRate = kRate;
        layout.SetMode(2);
        std::array<double, 7> whole{};
        whole.fill(1.0);
        std::vector<testsupport::StipaBand> bands = testsupport::HalfOctaveStipaBands(layout, whole);
        for (testsupport::StipaBand& band : bands)
            band.amplitude = 0.05;
        std::vector<float> samples(static_cast<std::size_t>(kRate) * static_cast<std::size_t>(seconds));
        testsupport::SynthesiseStipa(bands, kRate, 0, samples, true, false);
        std::ofstream out(path, std::ios::binary);
        for (float value : samples)
        {
            const auto sample =
                static_cast<std::int16_t>(std::lround(32767.0 * std::clamp(value, -1.0f, 1.0f)));
            out.write(reinterpret_cast<const char*>(&sample), 2);
            out.write(reinterpret_cast<const char*>(&sample), 2);
        }
        out.close();
        return static_cast<bool>(out);
    }
    // The index the STI-PA window's result line shows ("STI: 0.50 CIS: ..." or, in its first 15 s,
    // "STI: ?0.50? ..."); nothing while it shows none.
    std::optional<double> ShownIndex()
    {
        for (const DesktopControl& control : m_desktop.Controls())
        {
            if (control.name.rfind("STI: ", 0) != 0)
                continue;
            std::string value = control.name.substr(5);
            if (!value.empty() && value[0] == '?')
                value.erase(0, 1);
            char* end = nullptr;
            const double index = std::strtod(value.c_str(), &end);
            if (end != value.c_str())
                return index;
        }
        return std::nullopt;
    }
    // The "SNR" table opened by the button of the window titled `from` (by Plug-Ins > SNR when
    // empty), its "load" button with the file, OK.
    bool LoadRatiosInTheSnrTable(const std::filesystem::path& ratios, const std::string& from)
    {
        const std::string table = "STI Signal to Noise Ratio (SNR)";
        if (from.empty() ? !m_desktop.ChooseMenu({"Plug-Ins", "SNR"}, "Halvek - ")
                         : !m_desktop.ClickControl("SNR", from))
            return false;
        if (!m_desktop.WaitFocusedWindow(table) || !m_desktop.ClickControl("load", table) ||
            !m_desktop.WaitFocusedWindow("Select a file"))
            return false;
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(ratios));
        m_desktop.Key("Return");
        if (!m_desktop.WaitWindowGone("Select a file"))
            return false;
        m_desktop.Settle(500ms);
        return m_desktop.ClickControl("OK", table) && m_desktop.WaitWindowGone(table);
    }
    // The figure the results dialog shows beside its label ("STI:", "RASTI:"); NaN when none.
    double FigureBeside(const std::string& label, const std::string& window)
    {
        const auto caption = m_desktop.WaitControl(label, window);
        if (!caption)
            return std::nan("");
        std::optional<DesktopControl> figure;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == window && control.x > caption->x + caption->width / 2 &&
                std::abs(control.CenterY() - caption->CenterY()) < caption->height &&
                (!figure || control.x < figure->x))
                figure = control;
        if (!figure)
            return std::nan("");
        char* end = nullptr;
        const double value = std::strtod(figure->name.c_str(), &end);
        return end != figure->name.c_str() ? value : std::nan("");
    }
    // Start, then Plug-Ins > STI-PA: the window's buttons leave requests that the measurement's
    // readout refresh takes.
    bool OpenStiPaWhileMeasuring()
    {
        if (!m_desktop.ClickControl("Start", "Halvek - ") ||
            !m_desktop.ChooseMenu({"Plug-Ins", "STI-PA"}, "Halvek - ") || !m_desktop.WaitWindow("STI-PA") ||
            !m_desktop.WaitControl("RASTI", "STI-PA"))
            return false;
        m_desktop.Settle(1000ms);
        return true;
    }
    bool WaitIndexNear(double expected, double tolerance, std::chrono::milliseconds wait)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                const std::optional<double> index = ShownIndex();
                return index && std::abs(*index - expected) <= tolerance;
            },
            wait);
    }
    std::string IndexText()
    {
        const std::optional<double> index = ShownIndex();
        return index ? std::to_string(*index) : std::string("no index");
    }
};

// IEC 60268-16's indirect method on a room whose energy decays exponentially with the
// reverberation time t: the modulation m(F) = 1 / sqrt(1 + (2 pi F t / 13.8)^2) survives in every
// octave band, each scaled by 1 / (1 + 10^(-snr/10)) when the band's signal-to-noise ratio is snr.
// The STI is the mean transmission index over the 14 frequencies (the band weights sum to 1), the
// RASTI that over 1, 2, 4, 8 Hz and 0.71, 1.41, 2.8, 5.6, 11.2 Hz.
double RoomIndex(double t, double snrDb, std::initializer_list<double> frequencies)
{
    double sum = 0.0;
    for (const double f : frequencies)
    {
        const double m = 1.0 / std::sqrt(1.0 + std::pow(2.0 * std::numbers::pi * f * t / 13.8155, 2.0)) /
                         (1.0 + std::pow(10.0, -snrDb / 10.0));
        sum += IndexOfEqualDepths(m);
    }
    return sum / static_cast<double>(frequencies.size());
}
double RoomSti(double t, double snrDb)
{
    return RoomIndex(t, snrDb, {0.63, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0, 10.0, 12.5});
}
double RoomRasti(double t, double snrDb)
{
    return RoomIndex(t, snrDb, {1.0, 2.0, 4.0, 8.0, 0.71, 1.41, 2.8, 5.6, 11.2});
}

// The ratios of 0 dB in every band as a "sti_snr" file.
bool WriteZeroRatios(const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << "[STI Signal to Noise.SNR]\n";
    for (const char* band : {"125Hz", "250Hz", "500Hz", "1000Hz", "2000Hz", "4000Hz", "8000Hz"})
        out << band << "=0\n";
    out.close();
    return static_cast<bool>(out);
}

// A signal transmitted whole reads an index of 1. Ratios of 0 dB in every band, loaded from a
// "sti_snr" file in the "SNR" table of the STI-PA window, halve every depth: the index becomes 0.5,
// at once and while the measurement goes on. (The table's ratios were kept for the responses'
// evaluation only: the window went on showing 1.00.)
TEST_F(SpeechIntelligibilityDesktopTest, RatiosLoadedInTheSnrTableCorrectTheLiveIndex)
{
    const std::filesystem::path ratios = m_home.File("zero.sti_snr");
    ASSERT_TRUE(WriteZeroRatios(ratios));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenStiPaWhileMeasuring());
    ASSERT_TRUE(m_desktop.ClickControl("STIPA", "STI-PA"));
    ASSERT_TRUE(m_desktop.WaitWindow("STIPA"));
    ASSERT_TRUE(WaitIndexNear(1.0, 0.02, 30s)) << IndexText();

    ASSERT_TRUE(LoadRatiosInTheSnrTable(ratios, "STIPA"));

    // Depths of 1 read as 0.98 or more; halved they give an index within 0.02 of 0.5.
    EXPECT_TRUE(WaitIndexNear(IndexOfEqualDepths(0.5), 0.02, 10s)) << IndexText();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-stipa-snr-corrected.png")));
}

// A two-channel recording chosen as background noise in the STI-PA window's ".wav" dialog is
// refused with a message that names it, above the dialog, which stays open; Cancel then leaves
// the analysis without noise. (It was taken without a word and never mixed in.)
TEST_F(SpeechIntelligibilityDesktopTest, ATwoChannelBackgroundNoiseIsRefusedWithAMessage)
{
    const std::filesystem::path stereo = m_home.File("stereo-noise.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(stereo, 2, kRate, kRate,
                                            [](int, long n) { return 0.1 * std::sin(0.3 * n); }));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenStiPaWhileMeasuring());
    ASSERT_TRUE(m_desktop.ClickControl(".wav", "STI-PA"));
    ASSERT_TRUE(m_desktop.WaitControl("Aktiv", "STI-PA"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("Aktiv", "STI-PA"));
    ASSERT_TRUE(m_desktop.ClickControl("Auswahl", "STI-PA"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(stereo));
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    ASSERT_TRUE(m_desktop.WaitControl(stereo.string(), "STI-PA"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "STI-PA"));

    const auto message = testsupport::WaitText(m_desktop, "has 2 channels");
    ASSERT_TRUE(message) << "the two-channel recording was taken without a word";
    EXPECT_NE(message->name.find(stereo.string()), std::string::npos) << message->name;
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-stipa-noise-refused.png")));
    m_desktop.Key("Return");
    // The box is gone (a click sent while it still covers the dialog would land on the box)...
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const std::vector<DesktopControl> controls = m_desktop.Controls();
            return std::none_of(controls.begin(), controls.end(),
                                [](const DesktopControl& control)
                                { return control.name.find("has 2 channels") != std::string::npos; });
        }));
    // ...and the dialog is still there with its file; Cancel closes it.
    ASSERT_TRUE(m_desktop.WaitControl("Aktiv", "STI-PA"));
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", "STI-PA"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !m_desktop.WaitControl("Aktiv", "STI-PA", 200ms); }));
}

// A room's response loaded through Plug-Ins > Impulse response > "load  file", then " STI+RASTI":
// the results dialog shows the STI and the RASTI of the room's closed form. Ratios of 0 dB loaded
// afterwards in the "SNR" table halve every modulation: Plug-Ins > Display STI+RASTI shows the
// closed form of that, and Plug-Ins > Save STI results writes the figures the dialog shows. (The
// dialog and the file kept the figures of the evaluation without noise.)
TEST_F(SpeechIntelligibilityDesktopTest, ARoomResponseFromAFileReadsTheClosedFormAndFollowsTheRatios)
{
    constexpr int kRoomRate = 48000;
    constexpr double kReverberation = 0.5;
    const std::filesystem::path room = m_home.File("hall.wav");
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.12);
    ASSERT_TRUE(testsupport::WritePcm16Wave(room, 1, kRoomRate, 2 * kRoomRate,
                                            [&](int, long n)
                                            {
                                                return std::clamp(noise(random), -0.9, 0.9) *
                                                       std::exp(-6.9078 * static_cast<double>(n) /
                                                                (kReverberation * kRoomRate));
                                            }));
    const std::filesystem::path ratios = m_home.File("zero.sti_snr");
    ASSERT_TRUE(WriteZeroRatios(ratios));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "load  file"}, "Halvek - "));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(room));
    m_desktop.Key("Return");
    const auto loaded = testsupport::WaitText(m_desktop, "96000 samples loaded");
    ASSERT_TRUE(loaded) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("OK", loaded->window));

    const std::string results = "Speech intelligibility";
    for (const double snr : {250.0, 0.0})
    {
        SCOPED_TRACE(snr);
        if (snr < 200.0)
        {
            ASSERT_TRUE(LoadRatiosInTheSnrTable(ratios, ""));
            ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Display STI+RASTI"}, "Halvek - "));
        }
        else
        {
            ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", " STI+RASTI"}, "Halvek - "));
        }
        ASSERT_TRUE(m_desktop.WaitWindow(results)) << m_desktop.ProgramOutput();
        // One decay of noise strays from the closed form by about 0.01 as its octaves fluctuate.
        const double sti = FigureBeside("STI:", results);
        const double rasti = FigureBeside("RASTI:", results);
        EXPECT_NEAR(sti, RoomSti(kReverberation, snr), 0.02);
        EXPECT_NEAR(rasti, RoomRasti(kReverberation, snr), 0.02);
        EXPECT_TRUE(
            m_desktop.Screenshot(Picture(snr < 200.0 ? "desktop-sti-room-0db.png" : "desktop-sti-room.png")));
        ASSERT_TRUE(m_desktop.ClickControl("OK", results));
        ASSERT_TRUE(m_desktop.WaitWindowGone(results));

        const std::filesystem::path saved = m_home.File(snr < 200.0 ? "hall 0 dB.txt" : "hall.txt");
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Save STI results"}, "Halvek - "));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(saved));
        m_desktop.Key("Return");
        std::string text;
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                text = testsupport::ReadBytes(saved);
                return text.find("RASTI") != std::string::npos;
            }))
            << text;
        double savedSti = 0.0;
        double savedRasti = 0.0;
        const std::size_t at = text.find("\nSTI:");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "\nSTI:%lf RASTI%lf", &savedSti, &savedRasti), 2) << text;
        EXPECT_NEAR(savedSti, sti, 0.0005);
        EXPECT_NEAR(savedRasti, rasti, 0.0005);
    }
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
