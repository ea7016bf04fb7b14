// The octave-band signal-to-noise ratios as the user edits them, their files, and the state of the
// STIPA results window: texts, refusals, the SIGNAL - NOISE rule, the exclusive method boxes and
// the order of the lines on the clipboard.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "applications/StiSnrTexts.h"
#include "applications/StipaResultsState.h"
#include "common/IniFile.h"
#include "dsp/StipaAnalyzer.h"
#include "tests/support/TempHome.h"
#include "texts/TextTable.h"

namespace fs = std::filesystem;

namespace
{

class StiSnrFiles : public testsupport::TempHomeTest
{
protected:
    std::string Path(const std::string& name)
    {
        fs::create_directories(m_home.File(name).parent_path());
        return m_home.File(name).string();
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

StiSnrTexts Texts(const std::string& all)
{
    StiSnrTexts texts;
    texts.fill(all);
    return texts;
}

}  // namespace

TEST(StiSnrTexts, AValueIsShownWithOneDecimalAndNoNoiseAsTwoDashes)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {15.0, "15.0"},   {12.25, "12.2"}, {-15.0, "-15.0"}, {0.0, "0.0"},
        {199.9, "199.9"}, {200.0, "--"},   {250.0, "--"},    {1e9, "--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatStiSnr(c.value, 200.0), c.text) << c.value;

    CStiBandValues values;
    values.m_values[0] = 3.0;
    values.m_values[6] = -4.5;
    const StiSnrTexts texts = MakeStiSnrTexts(values);
    EXPECT_EQ(texts[0], "3.0");
    for (int band = 1; band < 6; ++band)
        EXPECT_EQ(texts[band], "--") << "the default 250 dB means no noise";
    EXPECT_EQ(texts[6], "-4.5");
}

TEST(StiSnrTexts, TextsAreReadWithADecimalCommaAndTwoDashesAsNoNoise)
{
    const struct
    {
        const char* text;
        double value;
    } good[] = {
        {"12,5", 12.5},  {"12.5", 12.5}, {" -7 ", -7.0}, {"--", 250.0},
        {" -- ", 250.0}, {"1e1", 10.0},  {"0", 0.0},
    };
    for (const auto& c : good)
    {
        double value = -1.0;
        EXPECT_TRUE(ParseStiSnr(c.text, 250.0, value)) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    // None of these may silently become 0 dB.
    for (const char* bad :
         {"", " ", "abc", "12 dB", "12dB", "1.2.3", "--5", "-", "nan", "inf", "1e999", "x12"})
    {
        double value = 42.0;
        EXPECT_FALSE(ParseStiSnr(bad, 250.0, value)) << '"' << bad << '"';
        EXPECT_EQ(value, 42.0) << bad;
    }
}

TEST(StiSnrTexts, ASetTakesAllSevenTextsOrNone)
{
    CStiBandValues values;
    StiSnrTexts texts = {"1", "2,5", "--", "4", "5", "6", "7"};
    int bad = 99;
    ASSERT_TRUE(ApplyStiSnrTexts(texts, values, bad));
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(values.m_values[0], 1.0);
    EXPECT_EQ(values.m_values[1], 2.5);
    EXPECT_EQ(values.m_values[2], 250.0);
    EXPECT_EQ(values.m_values[6], 7.0);

    ASSERT_TRUE(ApplyStiSnrTexts(Texts("-3"), values, bad));
    texts[4] = "loud";
    EXPECT_FALSE(ApplyStiSnrTexts(texts, values, bad));
    EXPECT_EQ(bad, 4);
    // The bands before it were not taken either.
    for (int band = 0; band < 7; ++band)
        EXPECT_EQ(values.m_values[band], -3.0) << band;
    const std::string message = StiSnrRefusal(bad, texts[4]);
    EXPECT_NE(message.find("\"loud\""), std::string::npos) << message;
    EXPECT_NE(message.find("2000Hz"), std::string::npos) << message;
}

TEST_F(StiSnrFiles, SignalMinusNoiseGivesTheRatioAndSnrOf200OrMoreShowsTwoDashes)
{
    const std::string path = Path("room.sti_snr");
    CStiBandValues signal;
    CStiBandValues noise;
    signal.SetAll(70.0);
    noise.SetAll(60.0);
    signal.m_values[0] = 80.0;
    noise.m_values[0] = 65.0;
    // A band whose noise is far below the signal is noise-free.
    noise.m_values[3] = -150.0;
    ASSERT_TRUE(WriteStiBandValues(path, signal, kStiSetSignal));
    ASSERT_TRUE(WriteStiBandValues(path, noise, kStiSetNoise));
    // The SNR section is overridden when there is a SIGNAL section.
    CStiBandValues snr;
    snr.SetAll(3.0);
    ASSERT_TRUE(WriteStiBandValues(path, snr, kStiSetSnr));

    StiSnrTexts texts = Texts("--");
    LoadStiSnrTexts(path, texts);
    EXPECT_EQ(texts[0], "15.0");
    EXPECT_EQ(texts[1], "10.0");
    EXPECT_EQ(texts[3], "--");
    EXPECT_EQ(texts[6], "10.0");
}

TEST_F(StiSnrFiles, AFileWithoutSignalKeepsItsSnrSectionAndTwoDashesMean250dB)
{
    const std::string path = Path("snr.sti_snr");
    ASSERT_TRUE(SaveStiSnrTexts(path, {"-15.0", "--", "0,5", "3", "4.0", "5.0", "6.0"}));
    // Written unchanged, under the band keys of the SNR section.
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(path));
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "125Hz", "?"), "-15.0");
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "250Hz", "?"), "--");
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "8000Hz", "?"), "6.0");
    EXPECT_EQ(ReadAll(path).find("SIGNAL"), std::string::npos);

    StiSnrTexts texts = Texts("9.0");
    LoadStiSnrTexts(path, texts);
    EXPECT_EQ(texts[0], "-15.0");
    EXPECT_EQ(texts[1], "--");
    EXPECT_EQ(texts[2], "0.5");
    EXPECT_EQ(texts[3], "3.0");
    // The engine's reader takes "--" as the default of 250 dB.
    CStiBandValues values;
    values.SetAll(1.0);
    ASSERT_TRUE(ReadStiBandValues(path, values, kStiSetSnr));
    EXPECT_EQ(values.m_values[1], 250.0);
    EXPECT_EQ(values.m_values[0], -15.0);
}

TEST_F(StiSnrFiles, AMissingFileOrKeyLeavesTheTextsAsTheyWere)
{
    StiSnrTexts texts = {"1.0", "2.0", "--", "4.0", "5.0", "6.0", "7.0"};
    LoadStiSnrTexts(Path("none.sti_snr"), texts);
    EXPECT_EQ(texts, (StiSnrTexts{"1.0", "2.0", "--", "4.0", "5.0", "6.0", "7.0"}));

    const std::string path = Path("part.sti_snr");
    std::ofstream(path) << "[STI Signal to Noise.SNR]\n500Hz=12.00\n";
    LoadStiSnrTexts(path, texts);
    EXPECT_EQ(texts, (StiSnrTexts{"1.0", "2.0", "12.0", "4.0", "5.0", "6.0", "7.0"}));
}

TEST_F(StiSnrFiles, ABandThatIsNoNumberLoadsNothingAndIsNamed)
{
    const std::string path = Path("bad.sti_snr");
    std::ofstream(path) << "[STI Signal to Noise.SIGNAL]\n125Hz=80.0\n[STI Signal to Noise.NOISE]\n"
                           "125Hz=65.0\n500Hz=loud\n";
    StiSnrTexts texts = {"1.0", "2.0", "--", "4.0", "5.0", "6.0", "7.0"};
    std::string refusal;
    EXPECT_FALSE(LoadStiSnrTexts(path, texts, &refusal));
    EXPECT_EQ(texts, (StiSnrTexts{"1.0", "2.0", "--", "4.0", "5.0", "6.0", "7.0"}));
    EXPECT_NE(refusal.find("500Hz=loud"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("NOISE"), std::string::npos) << refusal;
}

TEST(StipaResultsState, TheRastiAndStipaBoxesExcludeEachOther)
{
    CStipaResultsState state;
    EXPECT_EQ(state.GetSelectedMethod(), CStipaResultsState::kMethodStipa);
    const struct
    {
        bool rasti;  // which box is clicked
        bool rastiAfter;
        bool ntiAfter;
        int method;
    } steps[] = {
        {true, true, false, CStipaResultsState::kMethodRasti},
        {false, false, true, CStipaResultsState::kMethodNtiStipa},
        {true, true, false, CStipaResultsState::kMethodRasti},
        {true, false, false, CStipaResultsState::kMethodStipa},
        {false, false, true, CStipaResultsState::kMethodNtiStipa},
        {false, false, false, CStipaResultsState::kMethodStipa},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        s.rasti ? state.ToggleRasti() : state.ToggleNtiStipa();
        EXPECT_EQ(state.m_rasti, s.rastiAfter) << step;
        EXPECT_EQ(state.m_ntiStipa, s.ntiAfter) << step;
        EXPECT_EQ(state.GetSelectedMethod(), s.method) << step;
        ++step;
    }
}

TEST(StipaResultsState, TheClipboardTakesTheLinesInTheirOrder)
{
    CStipaResultsState state;
    state.m_stiLine = "0.62 good";
    state.m_mtiLine = "MTI: a";
    state.m_m1Line = "M1: b";
    state.m_m2Line = "M2: c";
    state.m_rastiLines = {"R1", "R2", "R3"};
    state.m_rmsLine = "RMS: d";
    state.m_elapsedLine = "Elapsed Time 15s";

    state.m_method = CStipaResultsState::kMethodStipa;
    EXPECT_EQ(state.MakeClipboardText("male", "female"),
              "0.62 good\r\nMTI: a\r\nM1: b\r\nM2: c\r\nRMS: d\r\nmale\r\nElapsed Time 15s");
    state.m_gender = 1;
    state.m_method = CStipaResultsState::kMethodNtiStipa;
    EXPECT_EQ(state.MakeClipboardText("male", "female"),
              "0.62 good\r\nMTI: a\r\nM1: b\r\nM2: c\r\nRMS: d\r\nfemale\r\nElapsed Time 15s");
    // RASTI adds its three lines and has no gender.
    state.m_method = CStipaResultsState::kMethodRasti;
    EXPECT_EQ(state.MakeClipboardText("male", "female"),
              "0.62 good\r\nMTI: a\r\nM1: b\r\nM2: c\r\nR1\r\nR2\r\nR3\r\nRMS: d\r\n\r\nElapsed Time 15s");
}

TEST_F(StiSnrFiles, RmsSavedAsSignalAndAsNoiseLoadsAsTheirDifference)
{
    const std::string path = Path("rms.sti_snr");
    CStipaResultsState state;
    state.m_rms.SetAll(80.0);
    ASSERT_TRUE(state.SaveRms(path, kStiSetSignal));
    state.m_rms.SetAll(65.0);
    state.m_rms.m_values[2] = 70.5;
    ASSERT_TRUE(state.SaveRms(path, kStiSetNoise));
    EXPECT_FALSE(state.SaveRms(path, kStiSetSnr)) << "the RMS levels are a signal or a noise, never a ratio";

    StiSnrTexts texts = Texts("--");
    LoadStiSnrTexts(path, texts);
    EXPECT_EQ(texts[0], "15.0");
    EXPECT_EQ(texts[2], "9.5");
    EXPECT_EQ(texts[6], "15.0");
}

namespace
{

// An analyser holding results as if it had measured: band k at 10·(k + 1) dB, MTI 0.1·k, the first
// two modulation depths 0.5 and 0.25, the STI of the six-band method 0.62.
void FillResults(CStipaAnalyzer& analyzer, double seconds)
{
    analyzer.m_sampleRate = 48000.0;
    analyzer.m_samplesSinceReset = static_cast<std::int64_t>(seconds * 48000.0);
    for (std::size_t k = 0; k < CStipaAnalyzer::kMaxBands; ++k)
    {
        analyzer.m_bandPower[k] = std::pow(10.0, static_cast<double>(k + 1));
        analyzer.m_mti[k] = 0.1 * static_cast<double>(k);
        analyzer.m_depth[0][k] = 0.5;
        analyzer.m_depth[1][k] = 0.25;
    }
    // The six-band method keeps its depths apart: the higher frequency first, as in the others.
    analyzer.m_sixBandDepthHigh.fill(0.5);
    analyzer.m_sixBandDepthLow.fill(0.25);
    analyzer.m_stiSixBand = 0.62;
}

using Columns = std::array<std::vector<std::string>, 8>;

}  // namespace

// No input: whatever index the analyser holds, no band has a level and there is no modulation
// to read: the values and the rating are "--", never "1.00 excellent".
TEST(StipaResultsState, NoInputReadsDashes)
{
    CStipaAnalyzer analyzer;
    CStipaResultsState state;
    Columns columns;
    FillResults(analyzer, 20.0);
    analyzer.m_bandPower.fill(0.0);
    analyzer.m_stiSixBand = 1.0;
    state.Refresh(analyzer, columns);
    EXPECT_EQ(state.m_stiValue, "STI:--");
    EXPECT_EQ(state.m_cisValue, "CIS:--");
    EXPECT_EQ(state.m_stiLine, "STI: -- CIS: -- " + GetText(1000175) + ":--");
}

// A signal without modulation (steady noise in every band) has an index of exactly 0: that is a
// measurement, the worst intelligibility, and reads 0.00 with its rating; only its CIS, the
// logarithm of 0, has no figure.
TEST(StipaResultsState, AnIndexOfZeroWithASignalIsShownAsAFigure)
{
    CStipaAnalyzer analyzer;
    CStipaResultsState state;
    Columns columns;
    FillResults(analyzer, 20.0);
    analyzer.m_stiSixBand = 0.0;
    state.Refresh(analyzer, columns);
    EXPECT_EQ(state.m_stiValue, "STI:0.00");
    EXPECT_EQ(state.m_cisValue, "CIS:--");
    EXPECT_EQ(state.m_stiLine, "STI: 0.00 CIS: -- " + GetText(1000175) + ":" + GetStipaRating(0.0));
}

// In its first seconds, while its filters settle, the analyser has no index yet (it holds -1): the
// window reads "--", not "-1.00" with a rating.
TEST(StipaResultsState, ASignalBeforeTheFirstIndexReadsDashes)
{
    CStipaAnalyzer analyzer;
    Columns columns;
    for (const int method : {CStipaResultsState::kMethodStipa, CStipaResultsState::kMethodRasti})
    {
        CStipaResultsState state;
        state.m_method = method;
        FillResults(analyzer, 2.0);
        analyzer.m_stiSixBand = -1.0;
        analyzer.m_sti = -1.0;
        state.Refresh(analyzer, columns);
        EXPECT_EQ(state.m_stiValue, "STI:--") << method;
        EXPECT_EQ(state.m_cisValue, "CIS:--") << method;
        EXPECT_EQ(state.m_stiLine, "STI: ?--? CIS: ?--? " + GetText(1000175) + ":--") << method;
    }
}

TEST(StipaResultsState, ARefreshShowsTheResultsAndMarksThemValidAfterFifteenSeconds)
{
    CStipaAnalyzer analyzer;
    CStipaResultsState state;
    Columns columns;
    const std::string rating = GetText(1000175) + ":" + GetStipaRating(0.62);
    const struct
    {
        double seconds;
        const char* sti;
        unsigned colour;
    } cases[] = {{10.0, "STI: ?0.62? CIS: ?0.79? ", 255},
                 {15.0, "STI: ?0.62? CIS: ?0.79? ", 255},
                 {16.0, "STI: 0.62 CIS: 0.79 ", 65280}};
    for (const auto& c : cases)
    {
        FillResults(analyzer, c.seconds);
        analyzer.m_bandPower[2] = 0.0;  // a band without a level
        const StipaRefreshResult result = state.Refresh(analyzer, columns);
        SCOPED_TRACE(c.seconds);
        EXPECT_FALSE(result.signalToNoise || result.backgroundNoise);
        EXPECT_TRUE(result.genderEnabled);
        EXPECT_EQ(state.m_stiLine, c.sti + rating);
        EXPECT_EQ(state.m_resultColour, c.colour);
        EXPECT_EQ(state.m_stiValue, "STI:0.62");
        EXPECT_EQ(state.m_cisValue, "CIS:0.79");
        EXPECT_EQ(state.m_title, "STI-PA");
    }
    EXPECT_EQ(state.m_elapsedLine, "16s");
    // Six bands in the six-band method.
    EXPECT_EQ(state.m_rmsLine, "RMS: 10.0 20.0 -- 40.0 50.0 60.0 ");
    EXPECT_EQ(state.m_mtiLine, "MTI:0.000 0.100 0.200 0.300 0.400 0.500 ");
    EXPECT_EQ(state.m_m1Line, "M1: 0.500 0.500 0.500 0.500 0.500 0.500 ");
    EXPECT_EQ(state.m_m2Line, "M2: 0.250 0.250 0.250 0.250 0.250 0.250 ");
    // The table puts each band under its octave's heading: the male bands are 125, 500, 1000 …
    // 8000 Hz, so the 250 Hz column stays empty.
    EXPECT_EQ(columns[1], (std::vector<std::string>{"10.0dB ", "0.000 ", "0.500 ", "0.250 "}));
    EXPECT_EQ(columns[2], (std::vector<std::string>(4, std::string())));
    EXPECT_EQ(columns[3], (std::vector<std::string>{"20.0dB ", "0.100 ", "0.500 ", "0.250 "}));
    EXPECT_EQ(columns[4][0], "--");
    EXPECT_EQ(columns[7], (std::vector<std::string>{"60.0dB ", "0.500 ", "0.500 ", "0.250 "}));
    // The RMS levels go to the octave bands' own places of a signal-to-noise file.
    for (int k = 0; k < analyzer.GetBandCount(); ++k)
    {
        if (k == 2)
            continue;
        const int place = static_cast<int>(std::lround(std::log2(analyzer.GetBandCentre(k) / 125.0)));
        ASSERT_GE(place, 0);
        EXPECT_NEAR(state.m_rms.m_values[static_cast<std::size_t>(place)], 10.0 * (k + 1), 1e-9) << k;
    }
}

// M1 and M2 are the depths the method's index was made from: the six-band method's own depths,
// not the other methods' (which it leaves at 0).
TEST(StipaResultsState, EachMethodShowsTheModulationDepthsOfItsOwnIndex)
{
    CStipaAnalyzer analyzer;
    CStipaResultsState state;
    Columns columns;
    FillResults(analyzer, 20.0);
    for (std::size_t k = 0; k < CStipaAnalyzer::kMaxBands; ++k)
    {
        analyzer.m_depth[0][k] = 0.0;
        analyzer.m_depth[1][k] = 0.0;
    }
    for (std::size_t k = 0; k < CStipaAnalyzer::kSixBands; ++k)
    {
        analyzer.m_sixBandDepthHigh[k] = 0.61 + 0.01 * static_cast<double>(k);
        analyzer.m_sixBandDepthLow[k] = 0.31 + 0.01 * static_cast<double>(k);
    }
    state.Refresh(analyzer, columns);
    EXPECT_EQ(state.m_m1Line, "M1: 0.610 0.620 0.630 0.640 0.650 0.660 ");
    EXPECT_EQ(state.m_m2Line, "M2: 0.310 0.320 0.330 0.340 0.350 0.360 ");
    // 125 Hz (male), then 500 Hz … 8 kHz under their own headings.
    EXPECT_EQ(columns[1][2], "0.610 ");
    EXPECT_EQ(columns[1][3], "0.310 ");
    EXPECT_EQ(columns[3][2], "0.620 ");
    EXPECT_EQ(columns[7][2], "0.660 ");
    EXPECT_EQ(columns[7][3], "0.360 ");
    EXPECT_EQ(
        state.MakeClipboardText("male", "female").find("\r\nM1: 0.610 0.620 0.630 0.640 0.650 0.660 \r\n"),
        state.m_stiLine.size() + 2 + state.m_mtiLine.size());

    // The seven-band method reads its own depths.
    state.ToggleNtiStipa();
    state.Refresh(analyzer, columns);
    ASSERT_EQ(analyzer.m_mode, CStipaResultsState::kMethodNtiStipa);
    analyzer.m_samplesSinceReset = 20 * 48000;
    analyzer.m_bandPower.fill(1.0);
    for (std::size_t k = 0; k < CStipaAnalyzer::kMaxBands; ++k)
    {
        analyzer.m_depth[0][k] = 0.81;
        analyzer.m_depth[1][k] = 0.41;
    }
    state.Refresh(analyzer, columns);
    EXPECT_EQ(state.m_m1Line, "M1: 0.810 0.810 0.810 0.810 0.810 0.810 0.810 ");
    EXPECT_EQ(state.m_m2Line, "M2: 0.410 0.410 0.410 0.410 0.410 0.410 0.410 ");
    EXPECT_EQ(columns[2][2], "0.810 ");
    EXPECT_EQ(columns[2][3], "0.410 ");
}

TEST(StipaResultsState, ARefreshTakesTheRequestsAndChoicesToTheAnalyser)
{
    CStipaAnalyzer analyzer;
    CStipaResultsState state;
    Columns columns;
    FillResults(analyzer, 20.0);

    // The requests are handed back once.
    state.m_snrRequest = true;
    state.m_noiseRequest = true;
    StipaRefreshResult result = state.Refresh(analyzer, columns);
    EXPECT_TRUE(result.signalToNoise && result.backgroundNoise);
    EXPECT_FALSE(state.m_snrRequest || state.m_noiseRequest);
    result = state.Refresh(analyzer, columns);
    EXPECT_FALSE(result.signalToNoise || result.backgroundNoise);
    // Nothing changed: the results stand.
    EXPECT_EQ(analyzer.m_stiSixBand, 0.62);

    // RASTI: its own two bands, no gender, and a new measurement.
    state.ToggleRasti();
    result = state.Refresh(analyzer, columns);
    EXPECT_EQ(analyzer.m_mode, CStipaResultsState::kMethodRasti);
    EXPECT_EQ(state.m_method, CStipaResultsState::kMethodRasti);
    EXPECT_FALSE(result.genderEnabled);
    EXPECT_EQ(state.m_title, "RASTI");
    EXPECT_EQ(analyzer.m_samplesSinceReset, 0);
    EXPECT_EQ(state.m_rmsLine, "RMS: -- -- ");
    EXPECT_EQ(state.m_rastiLines[2], "M5:  -- 0.000 ");
    EXPECT_EQ(state.m_stiValue, "STI:--");
    // The seven-band method.
    state.ToggleNtiStipa();
    result = state.Refresh(analyzer, columns);
    EXPECT_EQ(analyzer.m_mode, CStipaResultsState::kMethodNtiStipa);
    EXPECT_EQ(state.m_title, "STIPA");
    EXPECT_FALSE(result.genderEnabled);
    // Back to the six bands; the gender counts again, and changing it restarts.
    state.ToggleNtiStipa();
    result = state.Refresh(analyzer, columns);
    EXPECT_EQ(analyzer.m_mode, CStipaResultsState::kMethodStipa);
    EXPECT_TRUE(result.genderEnabled);
    FillResults(analyzer, 20.0);
    state.m_gender = 1;
    state.Refresh(analyzer, columns);
    EXPECT_EQ(analyzer.m_male, 0);
    EXPECT_EQ(analyzer.m_samplesSinceReset, 0);
    EXPECT_EQ(analyzer.m_stiSixBand, -1.0);
    // The reset button restarts as well, once.
    FillResults(analyzer, 20.0);
    state.m_resetRequest = true;
    state.Refresh(analyzer, columns);
    EXPECT_FALSE(state.m_resetRequest);
    EXPECT_EQ(analyzer.m_samplesSinceReset, 0);
    FillResults(analyzer, 20.0);
    state.Refresh(analyzer, columns);
    EXPECT_EQ(analyzer.m_samplesSinceReset, 20 * 48000);
}
