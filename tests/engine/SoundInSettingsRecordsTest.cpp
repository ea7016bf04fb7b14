// The engine's settings records: a new engine holds each record's defaults, InitDefaults puts every
// record back to them and leaves the settings outside the records, and the trigger's defaults keep
// the offset.
#include "engine/SoundIn.h"

#include <gtest/gtest.h>

namespace
{

template <class Record>
bool HoldsDefaults(const CSoundIn& engine)
{
    const Record record = engine;
    return record == Record{};
}

bool HoldsEveryDefault(const CSoundIn& engine)
{
    return HoldsDefaults<CSoundInInputSettings>(engine) && HoldsDefaults<CSoundInFftSettings>(engine) &&
           HoldsDefaults<CSoundInBandSettings>(engine) && HoldsDefaults<CSoundInTriggerSettings>(engine) &&
           HoldsDefaults<CSoundInGeneratorSettings>(engine) &&
           HoldsDefaults<CSoundInImpulseSettings>(engine) &&
           HoldsDefaults<CSoundInCalibrationSettings>(engine) &&
           HoldsDefaults<CSoundInDisplaySettings>(engine);
}

TEST(SoundInSettingsRecords, InitDefaultsPutsEveryRecordBackAndKeepsTheRest)
{
    CSoundIn engine;
    EXPECT_TRUE(HoldsEveryDefault(engine));
    EXPECT_EQ(engine.m_nSourceChannel[63], 63);
    EXPECT_EQ(engine.m_dChannelSensitivity[63], 1.0);
    EXPECT_EQ(engine.m_abChannelActive[0], 1);
    EXPECT_EQ(engine.m_abChannelActive[1], 0);

    engine.m_nSampleRate = 96000;
    engine.m_nSourceChannel[5] = 0;
    engine.m_nFftSize = 8192;
    engine.m_nBandAnalyzerMode = 3;
    engine.m_dTriggerLevel = 0.5;
    engine.m_nMlsLength = 4095;
    engine.m_dImpulseLead = -0.02;
    engine.m_dChannelSensitivity[2] = 0.05;
    engine.m_adMarkers[10] = 440.0;
    // Kept across a new workspace.
    engine.m_dQuickCalibrationReference = 114.0;
    engine.m_bRecursiveAverage = 0;
    EXPECT_FALSE(HoldsEveryDefault(engine));

    // A record taken out is a value: changing the engine leaves it as it was.
    const CSoundInFftSettings fft = engine;
    ASSERT_TRUE(engine.InitDefaults());
    EXPECT_EQ(fft.m_nFftSize, 8192);
    EXPECT_TRUE(HoldsEveryDefault(engine));
    EXPECT_EQ(engine.m_dQuickCalibrationReference, 114.0);
    EXPECT_EQ(engine.m_bRecursiveAverage, 0);
}

TEST(SoundInSettingsRecords, TriggerDefaultsKeepTheOffset)
{
    CSoundIn engine;
    CSoundIn::TriggerSettings settings = engine.GetTriggerSettings();
    settings.mode = CSoundIn::kTriggerRms;
    settings.level = 0.25;
    settings.offsetFrames = -100;
    engine.SetTriggerSettings(settings);
    engine.m_dTriggerPowerFactor = 0.5;
    engine.SetTriggerDefaults();
    CSoundInTriggerSettings expected;
    expected.m_nTriggerOffset = -100;
    const CSoundInTriggerSettings trigger = engine;
    EXPECT_TRUE(trigger == expected);
}

}  // namespace
