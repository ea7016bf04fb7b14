// The preset wizards: the settings table of each preset, a missing generator program, and the
// delay preset's help and meters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applications/PresetWizards.h"
#include "texts/TextTable.h"

namespace
{

// Stands in for the target that RunPreset drives. Each recorded call appends a string to `steps`,
// so a test can compare the whole order of calls with one vector instead of checking calls one by
// one.
class CRecordingTarget : public CPresetTarget
{
public:
    // What EnsureGeneratorProgram returns: with 1 the presets run to their end, with 0 RunPreset
    // reports an error and returns false.
    int generator = 1;
    std::vector<std::string> steps;
    PresetSettings written;
    HostGeneratorRecord record;
    // Three entries to start with, so a list left alone ({8, 2, 3}) can be told from one replaced
    // by two meters ({15, 16}).
    std::vector<int> meters = {8, 2, 3};

    void ShowHelpBox(const char* text, int context) override
    {
        steps.push_back("help " + std::to_string(context) + " " + text);
    }
    void Stop() override { steps.push_back("stop"); }
    void WriteSettings(const PresetSettings& settings) override
    {
        written = settings;
        steps.push_back("settings");
    }
    // Leaves no entry in `steps`, so the expected sequences say nothing about when the program is
    // asked for.
    int EnsureGeneratorProgram() override { return generator; }
    void TellError(const char* text) override { steps.push_back(std::string("error ") + text); }
    void ApplyGenerator(const HostGeneratorRecord& r) override
    {
        record = r;
        steps.push_back("generator");
    }
    void Start() override { steps.push_back("start"); }
    void ClearEnergyDecay() override { steps.push_back("energy decay off"); }
    void ReplaceMeters(int first, int second) override
    {
        meters = {first, second};
        steps.push_back("meters");
    }
};

TEST(PresetWizards, EachPresetWritesItsSettingsTable)
{
    struct Case
    {
        int command;
        int mlsSize, fftSize, windowType, mlsMode, chirp, submode, weight, channelMode, energyDecay;
        int mode, mlsLength, output;
    };
    // Stands for an empty optional in the table. It must differ from every value a preset can
    // write; the -1 entries are real values of the generator's plain fields.
    constexpr int kSame = -99;  // unchanged
    const Case cases[] = {
        {32838, 65535, 16384, 1, 1, kSame, 2, 0, kSame, 0, 4, 65535, -1},
        {32840, 65535, 65536, 1, 1, 0, 2, 0, kSame, kSame, 4, 65535, 1},
        {32961, 65535, 65536, 1, 1, 0, 2, 0, 3, kSame, 4, 65535, 1},
        {32841, kSame, 2048, 2, kSame, kSame, kSame, kSame, kSame, kSame, 0, -1, 1},
        {32843, 4095, 1024, 2, 1, kSame, 0, 0, kSame, kSame, 4, 4095, 1},
    };
    const auto value = [](const std::optional<int>& field) { return field ? *field : kSame; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        const std::optional<PresetSettings> s = PresetFor(c.command);
        // Ends the test here if there is no preset, because the lines below dereference the
        // optional.
        ASSERT_TRUE(s);
        EXPECT_EQ(value(s->mlsSize), c.mlsSize);
        EXPECT_EQ(value(s->fftSize), c.fftSize);
        EXPECT_EQ(value(s->windowType), c.windowType);
        EXPECT_EQ(value(s->mlsMode), c.mlsMode);
        EXPECT_EQ(value(s->chirpExcitation), c.chirp);
        EXPECT_EQ(value(s->mlsSubmode), c.submode);
        EXPECT_EQ(value(s->weightType), c.weight);
        EXPECT_EQ(value(s->channelMode), c.channelMode);
        EXPECT_EQ(value(s->energyDecay), c.energyDecay);
        EXPECT_EQ(s->firstTwoChannelsActive, c.command == 32961);
        EXPECT_EQ(s->generator.flags, 1024);
        EXPECT_EQ(s->generator.mode, c.mode);
        EXPECT_EQ(s->generator.mlsLength, c.mlsLength);
        EXPECT_EQ(s->generator.output, c.output);
        // The distortion preset plays the default 1000 Hz sine.
        EXPECT_EQ(s->generator.frequency, -1.0);
    }
    // A number between two preset commands gives an empty optional, not a neighbour's settings.
    EXPECT_FALSE(PresetFor(32839));
}

TEST(PresetWizards, EveryPresetButReverberationRestartsTheAnalysis)
{
    for (const int command : {32838, 32840, 32961, 32841, 32843})
    {
        SCOPED_TRACE(command);
        CRecordingTarget target;
        EXPECT_TRUE(RunPreset(target, command));
        std::vector<std::string> expected = {"stop", "settings", "generator"};
        // This preset switches the energy decay off in the place where the others start the
        // analysis.
        if (command == 32838)
            expected.push_back("energy decay off");
        else
            expected.push_back("start");
        // The help comes before the stop and the meters after the start, so 32961 gives: help,
        // stop, settings, generator, start, meters.
        if (command == 32961)
        {
            std::string help = "help 102 ";
            help += kDelayPresetText;
            expected.insert(expected.begin(), help);
            expected.push_back("meters");
        }
        EXPECT_EQ(target.steps, expected);
    }
}

TEST(PresetWizards, WithoutTheGeneratorProgramTheSettingsAreWrittenAndTheAnalysisStaysStopped)
{
    for (const int command : {32838, 32840, 32961, 32841, 32843})
    {
        SCOPED_TRACE(command);
        CRecordingTarget target;
        target.generator = 0;
        EXPECT_FALSE(RunPreset(target, command));
        // Guards the indexes below: size() is unsigned, so size() - 3 on a shorter list would wrap
        // to a huge index.
        ASSERT_GE(target.steps.size(), 3u);
        // Counted from the end because a preset may show its help first, which shifts the
        // positions from the front.
        EXPECT_EQ(target.steps[target.steps.size() - 3], "stop");
        EXPECT_EQ(target.steps[target.steps.size() - 2], "settings");
        EXPECT_EQ(target.steps.back(), "error " + GetText(1000077));
        // Still the starting list: the run ended before any meters were replaced.
        EXPECT_EQ(target.meters, (std::vector<int>{8, 2, 3}));
    }
}

TEST(PresetWizards, DelayLeavesExactlyItsTwoMeters)
{
    CRecordingTarget target;
    ASSERT_TRUE(RunPreset(target, kPresetDelayCommand));
    EXPECT_EQ(target.meters, (std::vector<int>{15, 16}));
}

}  // namespace
