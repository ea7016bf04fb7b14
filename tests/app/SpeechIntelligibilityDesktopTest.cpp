// The live speech-intelligibility analysis as a person runs it: a STIPA test signal that reaches the
// capture device whole, Plug-Ins > STI-PA with the STIPA method, Start, and the octave-band
// signal-to-noise ratios loaded through the window's "SNR" button. The index follows the standard's
// noise correction of the depths it reads. The window's ".wav" dialog refuses a background noise
// recording that the analysis cannot mix.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/StipaTestSignal.h"
#include "tests/support/TestWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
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

// A signal transmitted whole reads an index of 1. Ratios of 0 dB in every band, loaded from a
// "sti_snr" file in the "SNR" table of the STI-PA window, halve every depth: the index becomes 0.5,
// at once and while the measurement goes on. (The table's ratios were kept for the responses'
// evaluation only: the window went on showing 1.00.)
TEST_F(SpeechIntelligibilityDesktopTest, RatiosLoadedInTheSnrTableCorrectTheLiveIndex)
{
    const std::filesystem::path ratios = m_home.File("zero.sti_snr");
    {
        std::ofstream out(ratios);
        out << "[STI Signal to Noise.SNR]\n";
        for (const char* band : {"125Hz", "250Hz", "500Hz", "1000Hz", "2000Hz", "4000Hz", "8000Hz"})
            out << band << "=0\n";
    }
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenStiPaWhileMeasuring());
    ASSERT_TRUE(m_desktop.ClickControl("STIPA", "STI-PA"));
    ASSERT_TRUE(m_desktop.WaitWindow("STIPA"));
    ASSERT_TRUE(WaitIndexNear(1.0, 0.02, 30s)) << IndexText();

    ASSERT_TRUE(m_desktop.ClickControl("SNR", "STIPA"));
    const std::string table = "STI Signal to Noise Ratio (SNR)";
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(table));
    ASSERT_TRUE(m_desktop.ClickControl("load", table));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(ratios));
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", table));
    ASSERT_TRUE(m_desktop.WaitWindowGone(table));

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
    // The dialog is still there with its file; Cancel closes it.
    ASSERT_TRUE(m_desktop.WaitControl("Aktiv", "STI-PA"));
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", "STI-PA"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !m_desktop.WaitControl("Aktiv", "STI-PA", 200ms); }));
}

}  // namespace
