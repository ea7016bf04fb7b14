/*
 * Checks the impact sound code in three stages: the weighted reduction computed from sixteen ΔL
 * values, the material sample that holds those values, and the reading of the band levels they
 * come from. The same ΔL is fed in directly and through a sample's measured levels, so the two
 * forms of the computation check each other. Samples are then written to a temporary home as an
 * ini file or a report and read back as text or as a second sample. The last tests let the levels
 * come from a band analyser, and from a level logger once that has stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

#include "applications/ImpactSound.h"
#include "applications/LevelLogger.h"
#include "common/NumberTexts.h"
#include "dsp/BandAnalyzer.h"
#include "platform/NumberFormat.h"
#include "tests/applications/LoggerTestSupport.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace
{

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty text, so
// a test that only looks for the absence of a string would pass on it; pair such a check with one
// for a string that must be there.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One value for each of the kImpactBands bands. Against the reference floor this moves the whole
// curve without changing its shape.
std::vector<double> Uniform(double value)
{
    return std::vector<double>(kImpactBands, value);
}

// A sample whose measured levels give exactly this ΔL per band, with ΔL ref and the reference
// levels spread so that each term of ΔL ref + reference level − level counts.
CMaterialSample SampleWithDeltaL(const std::vector<double>& deltaL)
{
    CMaterialSample sample;
    for (std::size_t i = 0; i < sample.m_bands.size(); ++i)
    {
        CImpactBand& band = sample.m_bands[i];
        band.m_dDeltaLRef = 0.5 * static_cast<double>(i);
        band.m_dReferenceLevel = 55.0 + static_cast<double>(i % 3);
        // The level is solved from ΔL = ΔL ref + reference level − level. Band 4 with a wanted ΔL
        // of 5: ΔL ref 2, reference level 56, so the level is 53, and 2 + 56 − 53 gives 5 again.
        // The index is not checked, so deltaL needs a value for every band of the sample.
        band.m_dLevel = band.m_dReferenceLevel + band.m_dDeltaLRef - deltaL[i];
    }
    return sample;
}

}  // namespace

// Runs each case through the ΔL form, through the text format and, where it has sixteen bands,
// through the sample form.
TEST(ImpactReductionIndex, FollowsIso7172OnClosedFormCases)
{
    struct Case
    {
        const char* name;
        std::vector<double> deltaL;
        // No value means that the computation must give no result, which is something other than a
        // reduction of 0 dB.
        std::optional<double> expected;
    };
    // ΔL 0 except the two highest bands, whose rise makes the unfavourable deviations at the shift
    // of the bare reference floor sum to exactly 32.0 dB (3 + 6 + 9.1 + 13.9).
    std::vector<double> exactly32 = Uniform(0.0);
    // With ΔL 0 the four highest bands deviate by 3, 6, 9 and 12 dB, 30 in all, which leaves 2.0
    // dB up to the limit. A ΔL of −0.1 and −1.9 uses up exactly that: 9 becomes 9.1 and 12 becomes
    // 13.9.
    exactly32[14] = -0.1;
    exactly32[15] = -1.9;
    // One band 0.1 dB worse: 32.1 dB, the next shift.
    std::vector<double> above32 = exactly32;
    above32[15] = -2.0;
    const CMaterialSample defaults;
    // ΔL equals ΔL ref when the level is the reference level, so the default ΔL ref values stand
    // for a sample measured right at its calibration.
    std::vector<double> defaultDeltaLRef;
    for (const CImpactBand& band : defaults.m_bands)
        defaultDeltaLRef.push_back(band.m_dDeltaLRef);
    // A uniform ΔL of n dB lowers every band by n, so the same deviations occur n shifts lower and
    // the result is n. The two ±150 dB cases push the curve beyond either end of the shifts tried,
    // where no result may be made up.
    const std::vector<Case> cases = {
        {"bare reference floor", Uniform(0.0), 0.0},
        {"uniform 1 dB", Uniform(1.0), 1.0},
        {"uniform 5 dB", Uniform(5.0), 5.0},
        {"uniform 17 dB", Uniform(17.0), 17.0},
        {"uniform 25 dB", Uniform(25.0), 25.0},
        {"uniform 40 dB", Uniform(40.0), 40.0},
        {"default sample at its calibration levels", defaultDeltaLRef, 18.0},
        {"deviations of exactly 32.0 dB", exactly32, 0.0},
        {"deviations of 32.1 dB", above32, -1.0},
        {"no shift up to 99 dB qualifies", Uniform(-150.0), std::nullopt},
        {"the lowest shift already qualifies", Uniform(150.0), std::nullopt},
        {"fifteen bands", std::vector<double>(kImpactBands - 1, 0.0), std::nullopt},
        {"a band without a value",
         []
         {
             auto v = Uniform(0.0);
             // The NaN also survives the detour through the sample's level, so both forms have to
             // reject it.
             v[3] = std::nan("");
             return v;
         }(),
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<double> fromDeltaL =
            ComputeImpactReductionIndexFromDeltaL(c.deltaL, kImpactReferenceFloor);
        // Must be an ASSERT: the value is dereferenced below, and a mismatch here ends the test
        // first.
        ASSERT_EQ(fromDeltaL.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_DOUBLE_EQ(*fromDeltaL, *c.expected);
        }
        EXPECT_EQ(FormatImpactReduction(fromDeltaL),
                  c.expected ? platform::FormatC("%.0fdB", *c.expected) : std::string("--"));
        // The sample's form agrees on every case with 16 bands.
        if (c.deltaL.size() == kImpactBands)
        {
            // Going through levels of about 64 dB costs the last bits of a ΔL such as −0.1. The
            // case that sits on the 32.0 dB limit therefore also shows that this rounding does not
            // tip the result to the next shift.
            const std::optional<double> fromSample =
                ComputeImpactReductionIndex(SampleWithDeltaL(c.deltaL), kImpactReferenceFloor);
            ASSERT_EQ(fromSample.has_value(), fromDeltaL.has_value());
            if (fromSample)
            {
                EXPECT_NEAR(*fromSample, *fromDeltaL, 1e-12);
            }
        }
    }
}

// Gives each test a temporary home for its files, so that samples and reports do not meet those of
// another run.
class MaterialSampleTest : public testsupport::TempHomeTest
{
protected:
    fs::path Path(const std::string& name) const
    {
        const fs::path path = m_home.File(name);
        // Creates the folder but not the file, so a path from here can be written to at once and
        // still serves as a missing file.
        fs::create_directories(path.parent_path());
        return path;
    }
};

TEST_F(MaterialSampleTest, RoundTripsThroughItsIniFileWithTheEmptySectionBandSectionsAndTimeKeys)
{
    CMaterialSample sample;
    sample.m_strManufacturer = "Bodenwerk";
    sample.m_strName = "Kork 4mm";
    sample.m_strType = "Kork";
    sample.m_timeReference = 1700000000;
    // 3661 s after the reference time, that is 1 h 1 min 1 s, so the two times differ in minute
    // and second, and mixing up their keys would show.
    sample.m_timeMeasurement = 1700003661;
    sample.m_dTemperature = 21.5;
    sample.m_dHumidity = 41.25;
    sample.m_dTemperatureRef = 19.0;
    sample.m_dHumidityRef = 33.0;
    sample.m_dReferenceDeltaLw = 17.0;
    sample.m_dDeltaLw = 16.0;
    for (std::size_t i = 0; i < sample.m_bands.size(); ++i)
    {
        // Multiples of a quarter are exact in binary and fit into the six decimals of the file, so
        // the comparisons after loading can be strict. The three series differ, which would reveal
        // swapped keys.
        sample.m_bands[i].m_dDeltaLRef = 1.25 * static_cast<double>(i);
        sample.m_bands[i].m_dLevel = 40.5 + static_cast<double>(i);
        sample.m_bands[i].m_dReferenceLevel = 50.25 - static_cast<double>(i);
    }
    const fs::path path = Path("Material_3.cfg");
    // The empty section name is what yields "[]" for the sample itself and a leading dot in the
    // names of the band sections.
    ASSERT_TRUE(sample.SaveToIni(path.string(), ""));

    const std::string text = ReadText(path);
    EXPECT_NE(text.find("[]"), std::string::npos) << text;
    for (int i = 0; i < kImpactBands; ++i)
        EXPECT_NE(text.find("[.Band_" + std::to_string(i) + "]"), std::string::npos) << i;
    EXPECT_EQ(text.find("[.Band_16]"), std::string::npos);
    for (const char* part : {"Year", "Month", "Day", "Hour", "Minute", "Second"})
    {
        EXPECT_NE(text.find(std::string("Date ref.") + part + "="), std::string::npos) << part;
        EXPECT_NE(text.find(std::string("Date.") + part + "="), std::string::npos) << part;
    }
    EXPECT_NE(text.find("Temperature=21.500000"), std::string::npos);
    EXPECT_NE(text.find("Number of bands=16"), std::string::npos);

    CMaterialSample loaded;
    // A value other than the saved one shows that loading replaces what the record held before.
    loaded.m_strType = "something else";
    ASSERT_TRUE(loaded.LoadFromIni(path.string(), ""));
    EXPECT_EQ(loaded.m_strManufacturer, "Bodenwerk");
    EXPECT_EQ(loaded.m_strName, "Kork 4mm");
    EXPECT_EQ(loaded.m_strType, "Kork");
    EXPECT_EQ(loaded.m_timeReference, sample.m_timeReference);
    EXPECT_EQ(loaded.m_timeMeasurement, sample.m_timeMeasurement);
    EXPECT_DOUBLE_EQ(loaded.m_dTemperature, 21.5);
    EXPECT_DOUBLE_EQ(loaded.m_dHumidity, 41.25);
    EXPECT_DOUBLE_EQ(loaded.m_dTemperatureRef, 19.0);
    EXPECT_DOUBLE_EQ(loaded.m_dHumidityRef, 33.0);
    EXPECT_DOUBLE_EQ(loaded.m_dReferenceDeltaLw, 17.0);
    EXPECT_DOUBLE_EQ(loaded.m_dDeltaLw, 16.0);
    ASSERT_EQ(loaded.m_bands.size(), 16u);
    for (std::size_t i = 0; i < loaded.m_bands.size(); ++i)
    {
        // The test never sets the frequencies, so they must come out as the standard centres by
        // themselves.
        EXPECT_DOUBLE_EQ(loaded.m_bands[i].m_dFrequency, kImpactBandCentres[i]);
        EXPECT_DOUBLE_EQ(loaded.m_bands[i].m_dDeltaLRef, sample.m_bands[i].m_dDeltaLRef);
        EXPECT_DOUBLE_EQ(loaded.m_bands[i].m_dLevel, sample.m_bands[i].m_dLevel);
        EXPECT_DOUBLE_EQ(loaded.m_bands[i].m_dReferenceLevel, sample.m_bands[i].m_dReferenceLevel);
    }

    // A missing file is no sample; a damaged band count cannot grow the record past its limit.
    EXPECT_FALSE(loaded.LoadFromIni(Path("Material_9.cfg").string(), ""));
    const fs::path damaged = Path("damaged.cfg");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded.
    std::ofstream(damaged) << "[]\nNumber of bands=100000\n";
    ASSERT_TRUE(loaded.LoadFromIni(damaged.string(), ""));
    EXPECT_EQ(loaded.m_bands.size(), static_cast<std::size_t>(kMaxImpactBands));
}

TEST_F(MaterialSampleTest, ReportTablesShowTheSamplesBandsWithTheDecimalComma)
{
    CMaterialSample sample;
    sample.m_strManufacturer = "Bodenwerk";
    sample.m_strName = "Kork";
    sample.m_dReferenceDeltaLw = 18.0;
    sample.m_dTemperature = 21.25;
    sample.m_dHumidity = 40.0;
    for (std::size_t i = 0; i < sample.m_bands.size(); ++i)
        sample.m_bands[i].m_dLevel = sample.m_bands[i].m_dReferenceLevel - 0.5 * static_cast<double>(i);
    const fs::path path = Path("report.htm");
    // The decimal comma is a global switch, so it is turned on just for the writing of the report
    // and then put back for the tests that follow.
    const int saved = g_bDecimalComma;
    g_bDecimalComma = 1;
    ASSERT_TRUE(sample.WriteReport(path.string(), kImpactReferenceFloor));
    g_bDecimalComma = saved;
    const std::string html = ReadText(path);

    EXPECT_NE(html.find("Messbericht Trittschalldämpfung"), std::string::npos);
    EXPECT_NE(html.find("Hersteller der Probe: Bodenwerk"), std::string::npos);
    EXPECT_NE(html.find("Name der Probe: Kork"), std::string::npos);
    // An empty type writes no line.
    EXPECT_EQ(html.find("Typ der Probe"), std::string::npos);
    const std::optional<double> deltaLw = ComputeImpactReductionIndex(sample, kImpactReferenceFloor);
    ASSERT_TRUE(deltaLw);
    EXPECT_NE(html.find(platform::FormatC("Delta LW: %.0fdB", *deltaLw)), std::string::npos);
    EXPECT_NE(html.find("Delta LW der Referenzprobe: 18dB"), std::string::npos);
    // 21.25 is exact in binary and lies halfway between two results; printf rounds such a tie to
    // the even digit, hence 21,2 and not 21,3.
    EXPECT_NE(html.find("Temperatur 21,2°C  rel. Luftfeuchtigkeit 40,0%"), std::string::npos);
    EXPECT_NE(html.find("Ergebnisse in Terzen von 100Hz bis 3150Hz"), std::string::npos);

    // The cells of the three tables, row by row, in the report's order.
    std::vector<std::string> cells;
    // Captures the text of a cell without the white space around it. A cell with a tag inside does
    // not match and would be missing from the list.
    const std::regex cell("<td[^>]*>\\s*([^<]*?)\\s*</td>", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back((*it)[1]);
    auto comma = [](double value)
    {
        std::string text = platform::FormatC("%.1f", value);
        for (char& c : text)
            if (c == '.')
                c = ',';
        return text;
    };
    // Three tables of sixteen rows: frequency with ΔL, then with level and reference level, then
    // with ΔL ref and reference floor. That makes 32 + 48 + 48 = 128 cells.
    std::vector<std::string> expected;
    const std::vector<double> deltaL = sample.DeltaL();
    for (std::size_t i = 0; i < 16; ++i)
        expected.insert(expected.end(), {platform::FormatC("%.0f", kImpactBandCentres[i]), comma(deltaL[i])});
    for (std::size_t i = 0; i < 16; ++i)
        expected.insert(expected.end(),
                        {platform::FormatC("%.0f", kImpactBandCentres[i]), comma(sample.m_bands[i].m_dLevel),
                         comma(sample.m_bands[i].m_dReferenceLevel)});
    for (std::size_t i = 0; i < 16; ++i)
        expected.insert(expected.end(),
                        {platform::FormatC("%.0f", kImpactBandCentres[i]),
                         comma(sample.m_bands[i].m_dDeltaLRef), comma(kImpactReferenceFloor[i])});
    // Header cells may be written as td as well; the data cells are the last ones.
    ASSERT_GE(cells.size(), expected.size());
    // Cells with a square bracket are taken for headers and dropped; no number contains one. Any
    // other additional cell makes the comparison fail.
    std::vector<std::string> data;
    for (const std::string& c : cells)
        if (c.find('[') == std::string::npos)
            data.push_back(c);
    EXPECT_EQ(data, expected);
}

TEST_F(MaterialSampleTest, ReportOfBandsWithoutAResultWritesNoWeightedReduction)
{
    CMaterialSample sample;
    // ΔL becomes −150 dB in every band, the case in which no shift qualifies.
    for (CImpactBand& band : sample.m_bands)
        band.m_dLevel = band.m_dReferenceLevel + band.m_dDeltaLRef + 150.0;
    const fs::path path = Path("none.htm");
    ASSERT_TRUE(sample.WriteReport(path.string(), kImpactReferenceFloor));
    const std::string html = ReadText(path);
    EXPECT_NE(html.find("Delta LW: --"), std::string::npos);
    // The colon right after LW keeps this search from matching the line of the reference sample,
    // which has its own figure.
    EXPECT_EQ(html.find("Delta LW: 18dB"), std::string::npos);
}

// A report that cannot be created, or that does not fit on the disk, is not a report written.
TEST_F(MaterialSampleTest, AReportThatCannotBeWrittenWholeIsAFailure)
{
    CMaterialSample sample;
    // Path creates only the home folder, so the "missing" folder below it does not exist and the
    // file cannot be opened.
    EXPECT_FALSE(sample.WriteReport((Path("here.htm").parent_path() / "missing" / "report.htm").string(),
                                    kImpactReferenceFloor));
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // This device opens normally but refuses the data with "no space left". With buffered output
    // the error may appear only on flushing, so success has to be judged after that.
    EXPECT_FALSE(sample.WriteReport("/dev/full", kImpactReferenceFloor));
}

TEST(ImpactBandLevels, ReadsSixteenThirdOctaveLevelsOfTheAnalyserOnlyWhenAllAreThere)
{
    struct Case
    {
        double lowest;
        double highest;
        int found;  // -1: some, but fewer than sixteen
    };
    // Full range: all sixteen; a set starting at 200 Hz lacks 100 Hz, and the walk finds none after it.
    const Case cases[] = {{20.0, 20000.0, 16}, {90.0, 2000.0, -1}, {180.0, 20000.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lowest);
        CBandAnalyzer analyzer;
        analyzer.m_sampleRate = 48000.0;
        analyzer.m_minFrequency = c.lowest;
        analyzer.m_maxFrequency = c.highest;
        analyzer.m_bandsPerOctave = 3;
        analyzer.Configure();
        // A 1 kHz sine of amplitude 0.5: the 1 kHz band's equivalent level is its RMS.
        std::vector<float> block(4800);
        // Twenty blocks of 4800 samples make 2 s. The sample number n runs on across them: block 3
        // of the second second starts at 13 · 4800 = 62400.
        for (int second = 0; second < 2; ++second)
            for (int k = 0; k < 10; ++k)
            {
                for (std::size_t i = 0; i < block.size(); ++i)
                {
                    const double n = static_cast<double>((second * 10 + k) * 4800 + static_cast<int>(i));
                    block[i] =
                        static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 48000.0));
                }
                analyzer.ProcessBlock(block.data(), static_cast<int>(block.size()));
            }
        std::array<double, kImpactBands> levels{};
        // Marks the array, so that a slot which was not written can be told from a level.
        levels.fill(-1.0);
        const int found = ReadImpactBandLevels(analyzer, nullptr, levels);
        if (c.found < 0)
        {
            // Accepts 11 to 15 bands and so leaves open how the analyser treats a band at the 2000
            // Hz edge.
            EXPECT_GT(found, 10);
            EXPECT_LT(found, 16);
        }
        else
        {
            EXPECT_EQ(found, c.found);
        }
        if (c.found == 16)
        {
            // Index 10 is 1000 Hz, with 500 Hz at 7 and 2000 Hz at 13. The RMS of 0.5 / √2 = 0.354
            // is about −9.0 dB.
            EXPECT_NEAR(levels[10], 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.3);
            // The bands an octave away take almost nothing of it.
            EXPECT_LT(levels[7], levels[10] - 40.0);
            EXPECT_LT(levels[13], levels[10] - 40.0);
        }
        if (c.found == 0)
        {
            EXPECT_EQ(levels[0], -1.0);
        }
    }
}

TEST(ImpactBandLevels, AStoppedLoggersRecordedBandsReplaceTheAnalysersOwn)
{
    // Covers the full range, so its own bands always give sixteen. A count of 0 can then only come
    // from the logger's bands.
    CBandAnalyzer analyzer;
    analyzer.m_sampleRate = 44100.0;
    analyzer.m_minFrequency = 20.0;
    analyzer.m_maxFrequency = 20000.0;
    analyzer.m_bandsPerOctave = 3;
    analyzer.Configure();

    // The logger recorded the bands from 200 Hz only: no 100 Hz band, so no level at all.
    CLevelLogger logger("", "");
    loggertest::TestClock clock;
    loggertest::SetUpSynthetic(logger, clock);
    logger.m_journalOn = false;
    logger.m_plannedBlocks = 10;
    const std::vector<double> recorded = {200,  250,  315,  400,  500,  630, 800,
                                          1000, 1250, 1600, 2000, 2500, 3150};
    const int weightings[] = {0};
    logger.SetWidebandWeightings(weightings);
    // The limits of 180 and 3500 Hz enclose all thirteen centres from 200 to 3150 Hz; the check
    // below makes sure none was dropped.
    logger.SetBandConfiguration(44100.0, 180.0, 3500.0, 3, recorded);
    ASSERT_EQ(logger.GetLoggedBandCount(), static_cast<int>(recorded.size()));

    std::array<double, kImpactBands> levels{};
    // Not started yet, and while it runs: the analyser's own bands.
    EXPECT_EQ(ReadImpactBandLevels(analyzer, &logger, levels), 16);
    ASSERT_TRUE(logger.AllocateBlocks());
    ASSERT_TRUE(logger.Start());
    std::vector<CLevelRecord> scratch;
    // One block is recorded, so the logger does not stop with an empty record.
    loggertest::FeedSyntheticBlock(logger, 0, scratch);
    EXPECT_EQ(ReadImpactBandLevels(analyzer, &logger, levels), 16);
    logger.Stop();
    ASSERT_EQ(logger.GetState(), CLevelLogger::kStopped);
    // The count drops from 16 to 0 although the analyser is unchanged: the bands of a stopped
    // logger replace the analyser's and are not filled up from them.
    EXPECT_EQ(ReadImpactBandLevels(analyzer, &logger, levels), 0);
}
