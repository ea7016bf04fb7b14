// The engine block of workspaces written by an earlier build (tests/engine/data): each one loads
// to the settings it was written from and saves back byte for byte, and today's writer writes the
// same bytes from the same settings.
#include "engine/SoundIn.h"

#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace
{

std::filesystem::path DataFile(const char* name)
{
    return std::filesystem::path(TESSARIN_SOURCE_DIR) / "tests" / "engine" / "data" / name;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using testsupport::LoadBytes;
using testsupport::StoreBytes;

// One stored setting of every concern away from its default: input, FFT and window, weighting and
// bands, trigger, generator, impulse and decay, calibration, and the plots' markers and histograms.
void ChangeStoredSettings(CSoundIn& e)
{
    e.m_nSampleRate = 48000;
    e.m_nChannelMode = 2;
    e.m_bSwapChannels = 1;
    e.m_nCaptureDevice = 2;
    e.m_nInputMode = CSoundIn::kInputSimulated;
    e.m_nMinDeviceBuffer = 2048;
    e.m_nDeviceBufferCount = 6;
    e.m_nAnalysisPriority = 0;
    e.m_bResampler = 1;
    e.m_dResampleRatio = 0.999875;
    e.m_bDcBlock = 1;
    e.m_nTimeOperation = 2;
    e.m_bTimeGainStage = 1;
    e.m_dTimeGainL = 0.25;
    e.m_dTimeGainR = 4.0;
    e.m_bRecorder = 1;
    e.m_strRecorderFile = "mess\xC3\xBCng.wav";
    e.m_nFftSize = 16384;
    e.m_nAverageCount = 12;
    e.m_nWindowType = 3;
    e.m_nFftSubmode = 1;
    e.m_bFft64Bit = 1;
    e.m_bSmoothing = 1;
    e.m_nSmoothingOctaves = 12;
    e.m_bPeakInterpolate = 0;
    e.m_nSpectrumOperation = 3;
    e.m_nIntegrationMode = 1;
    e.m_nWeightingType = 1;
    e.m_dTriggerLevel = 0.125;
    e.m_nTriggerRepeat = 0;
    e.m_nTriggerSlope = 0;
    e.m_bTriggerScopeOnly = 0;
    e.m_nTriggerChannel = 3;
    e.m_nTriggerMode = CSoundIn::kTriggerSlope;
    e.m_nMlsLength = 16383;
    e.m_bMlsMode = 1;
    e.m_bChirpExcitation = 1;
    e.m_dImpulseLead = -0.0025;
    e.m_bCalibration = 1;
    e.m_fCalibrationOffset = 17.25f;
    e.m_bMarkers = 1;
    e.m_nMarkerCount = 3;
    e.m_adMarkers[0] = 100.0;
    e.m_adMarkers[1] = 1000.0;
    e.m_adMarkers[2] = 10000.0;
    e.m_histograms[0].m_settings.m_bEnabled = 1;
    e.m_histograms[0].m_settings.m_dPeriodMax = 0.5;
    e.m_stored.waveResolution = 24;
    e.m_stored.sweep.m_dStartFrequency = 50.0;
    e.m_stored.sweep.m_dStopFrequency = 15000.0;
    e.m_stored.sweep.m_dStartLevel = -80.0;
    e.m_stored.sweep.m_dStopLevel = -3.0;
    e.m_stored.sweep.m_dTimePerStep = 250.0;
    e.m_stored.sweep.m_dFrequency = 500.0;
    e.GetGenerator(2)->SetLevel(0.375);
}

template <class Record>
bool Same(const CSoundIn& a, const CSoundIn& b)
{
    const Record first = a;
    const Record second = b;
    return first == second;
}

// The block of an earlier build as it is saved again: its 640 designed-filter records (the count 10
// and then the bare records, each the record's default) each with the count 56 before it and its
// enable word 0.
std::vector<std::uint8_t> InTheSavedForm(const std::vector<std::uint8_t>& block)
{
    const auto record = CDesignedFilterSettings{}.ToBytes();
    std::vector<std::uint8_t> start = {10, 0, 0, 0};
    start.insert(start.end(), record.begin(), record.end());
    const auto at = std::search(block.begin(), block.end(), start.begin(), start.end());
    if (at == block.end())
        return block;
    std::vector<std::uint8_t> saved(block.begin(), at + 4);
    auto first = at + 4;
    for (int i = 0; i < 640; ++i, first += CDesignedFilterSettings::kBytes)
    {
        saved.insert(saved.end(), {56, 0, 0, 0});
        const auto begin = saved.size();
        saved.insert(saved.end(), first, first + CDesignedFilterSettings::kBytes);
        if (std::equal(record.begin(), record.end(), first))
            std::fill_n(saved.begin() + static_cast<std::ptrdiff_t>(begin), 4, std::uint8_t{0});
    }
    saved.insert(saved.end(), first, block.end());
    return saved;
}

struct StoredCase
{
    const char* file;
    bool changed;
};

class SoundInStoredForm : public testsupport::TempHomeTest
{
};

TEST_F(SoundInStoredForm, ABlockWrittenByAnEarlierBuildLoadsToItsSettingsAndSavesBackAlike)
{
    for (const StoredCase c :
         {StoredCase{"engine_block_default.bin", false}, StoredCase{"engine_block_changed.bin", true}})
    {
        SCOPED_TRACE(c.file);
        const auto stored = ReadFile(DataFile(c.file));
        ASSERT_FALSE(stored.empty());

        // Those builds wrote the free filters' records bare, as the record's default switched on,
        // without keeping the filters: they load switched off, and are written back so, each record
        // with its count.
        const auto saved = InTheSavedForm(stored);
        ASSERT_NE(saved, stored);

        CSoundIn written;
        if (c.changed)
            ChangeStoredSettings(written);
        EXPECT_TRUE(StoreBytes(written) == saved);

        CSoundIn loaded;
        ASSERT_NO_THROW(LoadBytes(loaded, stored));
        loaded.ApplyStoredGenerators();
        for (const auto& channel : loaded.m_conditioning.m_settings)
            for (const CDesignedFilterSettings& filter : channel.designed)
                EXPECT_EQ(filter.m_bEnabled, 0);
        EXPECT_TRUE(StoreBytes(loaded) == saved);
        // Every settings record, taken out as a value, matches the engine the block was written from.
        EXPECT_TRUE(Same<CSoundInInputSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInFftSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInBandSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInTriggerSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInGeneratorSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInImpulseSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInCalibrationSettings>(loaded, written));
        EXPECT_TRUE(Same<CSoundInDisplaySettings>(loaded, written));
        EXPECT_EQ(loaded.m_strRecorderFile, written.m_strRecorderFile);
        EXPECT_EQ(loaded.m_bMlsMode, written.m_bMlsMode);
        EXPECT_TRUE(loaded.m_histograms[0].m_settings == written.m_histograms[0].m_settings);
        EXPECT_DOUBLE_EQ(loaded.GetGenerator(2)->m_settings.m_level,
                         written.GetGenerator(2)->m_settings.m_level);
    }
}

}  // namespace
