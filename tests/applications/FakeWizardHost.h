// The fake measurement host of the script tests, extended by what the reverberation assistant,
// the loudness wizard and the attenuation wizard read and write: generator records, the window's
// counters, the level readout and the calibration, the value and range prompts, the recorder, the
// loudness display, the custom plot, and a second input channel whose level is the first's less an
// attenuation.
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "FakeMeasurementHost.h"

class CFakeWizardHost : public CFakeMeasurementHost
{
public:
    using CFakeMeasurementHost::CFakeMeasurementHost;

    // --- readings ---------------------------------------------------------------------------------
    HostLevels levels{-6.0, 0.5, 0.7};
    bool calibrated = false;
    double storedOffset = 0.0;
    // What the quick calibration sets (and whether it completes).
    double quickOffset = 100.0;
    bool quickCompletes = true;
    // Answers of the value and range prompts in order (nullopt: Cancel; Cancel once they run out).
    std::deque<std::optional<double>> valueAnswers;
    std::deque<std::optional<std::pair<double, double>>> rangeAnswers;
    HostLoudness loudness{1.0, 40.0};
    // Counters stand still when set (the window stops publishing).
    bool resultsStuck = false;
    bool blocksStuck = false;
    // The level of channel 2 is that of channel 1 less this (dB).
    double secondChannelLoss = 0.0;
    // Curve data by curve (empty: the base fake's).
    std::vector<float> curve0, curve1;
    // Overrides the mean square of channel 1 (0-based 0) while set.
    std::function<double()> meanSquare;

    // --- what the script did ------------------------------------------------------------------------
    std::vector<HostGeneratorRecord> generatorRecords;
    std::vector<std::string> valuePrompts;
    std::vector<double> valueStarts;
    int rangePrompts = 0;
    std::vector<std::string> recordings;
    int quickCalibrations = 0;
    std::vector<bool> loudnessSwitches;
    std::vector<float> plotX, plotY;
    std::vector<FreeFilterSetup> filters;
    std::vector<FreeFilterSetup> secondFilters;
    int whiteNoise = 0;
    bool sounding = false;
    // The tone each decay was measured on: whether the generator sounded just before each mute.
    std::vector<bool> soundingAtMute;

    bool Command(HostCommand command, double a, double b, double c) override
    {
        if (command == HostCommand::GeneratorOnOff)
        {
            if (a != 0.0)
                soundingAtMute.push_back(sounding);
            sounding = a == 0.0;
            if (a != 0.0)
            {
                mutedAtBlock = AnalysisCount();
                elapsedMs += muteCommandMs;
            }
        }
        if (command == HostCommand::SetGeneratorLevel)
            sounding = true;
        return CFakeMeasurementHost::Command(command, a, b, c);
    }
    // The switch-off comes back this long after the source fell silent (a busy window thread), and
    // the block that was newest when it did.
    int muteCommandMs = 0;
    long long mutedAtBlock = -1;
    // Levels of channel 1 by block number, kept for every block (a host with a history of block
    // levels); unset: the newest block only.
    std::function<double(long long block)> blockMeanSquare;
    std::vector<HostBlockLevel> BlockLevels(int channel, long long after) override
    {
        if (!blockMeanSquare || channel != 0)
            return CFakeMeasurementHost::BlockLevels(channel, after);
        std::vector<HostBlockLevel> levels;
        for (long long block = after + 1; block <= AnalysisCount(); ++block)
            levels.push_back({blockMeanSquare(block), block});
        return levels;
    }
    // A reader that comes this long after the wait that woke it (a busy machine): the clock runs on
    // before every other level read.
    int lateReadMs = 0;
    double MeanSquare(int channel) override
    {
        if (m_nLevelReads++ % 2 == 1)
            elapsedMs += lateReadMs;
        double value = meanSquare ? meanSquare() : CFakeMeasurementHost::MeanSquare(channel);
        if (channel == 1)
            value *= std::pow(10.0, -secondChannelLoss / 10.0);
        return value;
    }
    std::vector<float> CurveData(int curve, int count) override
    {
        const std::vector<float>& held = curve == 0 ? curve0 : curve1;
        if (held.empty())
            return CFakeMeasurementHost::CurveData(curve, count);
        return std::vector<float>(held.begin(), held.begin() + std::min<std::size_t>(held.size(), count));
    }
    void SetFreeFilter(const FreeFilterSetup& filter) override
    {
        filters.push_back(filter);
        CFakeMeasurementHost::SetFreeFilter(filter);
    }

    bool SendGeneratorRecord(const HostGeneratorRecord& record) override
    {
        generatorRecords.push_back(record);
        // The base fake follows the on/off sender; a record that switches the output does the same
        // (the trace keeps only the script's own commands).
        const std::size_t traced = commands.size();
        if (record.output >= 0)
            CFakeWizardHost::Command(HostCommand::GeneratorOnOff, record.output == 1 ? 0.0 : 1.0, 0, 0);
        if (record.mode == 0)
            CFakeMeasurementHost::Command(HostCommand::GeneratorSine, record.frequency, 0, 0);
        commands.resize(traced);
        return !commandsFail;
    }
    bool GeneratorWhiteNoise() override
    {
        ++whiteNoise;
        // Noise sounds as loud as the chirp and the pink noise of the base fake.
        CFakeMeasurementHost::Command(HostCommand::GeneratorPinkNoise, 0, 0, 0);
        commands.back() = "GeneratorWhiteNoise";
        return !commandsFail;
    }
    long long ResultCount() override { return resultsStuck ? m_nResults : ++m_nResults; }
    // Analysed blocks of 256 samples on the virtual clock, `blocksPerDelivery` at a time (a device
    // buffer of several blocks is analysed at once).
    int blocksPerDelivery = 1;
    long long AnalysisCount() override
    {
        if (!blocksStuck)
        {
            const double span = 256000.0 * blocksPerDelivery;
            m_nBlocks = static_cast<long long>(static_cast<double>(elapsedMs) * sampleRate / span) *
                        blocksPerDelivery;
        }
        return m_nBlocks;
    }
    HostLevels Levels(int) override { return levels; }
    double LevelReadout(int channel) override
    {
        return 10.0 * std::log10(std::max(MeanSquare(channel), 1e-30)) + (calibrated ? storedOffset : 0.0);
    }
    bool Calibrated() override { return calibrated; }
    double StoredCalibrationOffset() override { return storedOffset; }
    void SetCalibrationOffset(double offset) override { storedOffset = offset; }
    bool QuickCalibration() override
    {
        ++quickCalibrations;
        if (!quickCompletes)
            return false;
        calibrated = true;
        storedOffset = quickOffset;
        return true;
    }
    bool AskValue(const HostValuePrompt& prompt, double& value) override
    {
        valuePrompts.push_back(prompt.title);
        valueStarts.push_back(value);
        if (valueAnswers.empty() || !valueAnswers.front())
        {
            if (!valueAnswers.empty())
                valueAnswers.pop_front();
            return false;
        }
        value = *valueAnswers.front();
        valueAnswers.pop_front();
        return true;
    }
    bool AskFrequencyRange(double& low, double& high) override
    {
        ++rangePrompts;
        if (rangeAnswers.empty() || !rangeAnswers.front())
        {
            if (!rangeAnswers.empty())
                rangeAnswers.pop_front();
            return false;
        }
        low = rangeAnswers.front()->first;
        high = rangeAnswers.front()->second;
        rangeAnswers.pop_front();
        return true;
    }
    bool StartRecorder(const std::string& path) override
    {
        recordings.push_back(path);
        std::ofstream(path, std::ios::binary) << "RIFF recording";
        return true;
    }
    bool StopRecorder() override { return true; }
    void SetLoudnessAnalysis(bool on) override { loudnessSwitches.push_back(on); }
    HostLoudness Loudness() override { return loudness; }
    bool CustomPlot(const std::vector<float>& x, const std::vector<float>& y, const std::string&,
                    const std::string&, double, double) override
    {
        plotX = x;
        plotY = y;
        return true;
    }
    void SetSecondFreeFilter(const FreeFilterSetup& filter) override { secondFilters.push_back(filter); }

private:
    long long m_nResults = 0;
    long long m_nBlocks = 0;
    long long m_nLevelReads = 0;
};
