#include "applications/TrackingSweepJob.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/TextDataFiles.h"
#include "dsp/SweepResultTable.h"
#include "engine/ExtGenerator.h"
#include "engine/SigGenSettings.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace
{
// Waits are slept in pieces of this length so that a stop request ends them soon.
constexpr int kSleepPieceMs = 50;
// The level sweep lets the generator change before the statistics restart.
constexpr int kLevelSettleMs = 100;
// The external instrument's amplitude is given twice, each followed by this wait.
constexpr int kInstrumentSettleMs = 100;
constexpr int kLoggedHarmonics = 20;
constexpr double kNoLevelDb = -300.0;

bool Stopped(const std::atomic<int>& stop)
{
    return stop.load(std::memory_order_acquire) != 0;
}

// False when the stop request came during the wait.
bool Wait(CMeasurementHost& host, const std::atomic<int>& stop, double milliseconds)
{
    long long left = milliseconds > 0.0 ? static_cast<long long>(milliseconds) : 0;
    while (left > 0)
    {
        if (Stopped(stop))
            return false;
        const int piece = static_cast<int>(std::min<long long>(left, kSleepPieceMs));
        host.Sleep(piece);
        left -= piece;
    }
    return !Stopped(stop);
}

// Every generator record of the sweeps (the production test's checks among them). A default record
// has an attenuator switch in circuit; the level is set with every switch out, so the generator
// plays the level the sweep was given, as its dialog shows it and its table records it.
CSigGen_settings SweepRecord(int command, double frequency, double level, bool on)
{
    CSigGen_settings record;
    record.m_flags = command;
    record.m_mode = kGenModeSine;
    record.m_frequency = frequency;
    record.SetLevel(level);
    record.m_output_on = on ? 1 : 0;
    return record;
}

// The end of every sweep, completed or stopped: the output off (and the generator window told),
// no tracking frequency.
void SilenceGenerator(CMeasurementHost& host, double frequency, double level)
{
    host.SendGeneratorSettings(SweepRecord(kGenCommandAll | kGenCommandRefresh, frequency, level, false));
    host.SetTrackingFrequency(0.0);
}

// The production test's pulse of the polarity test: 100 Hz, 10 % duty cycle.
constexpr double kPolarityFrequency = 100.0;
constexpr double kPolarityDutyCycle = 0.1;
constexpr int kPolaritySettleMs = 1000;
constexpr int kRoutingSettleMs = 400;
constexpr double kRoutingFrequency = 1000.0;

// Writes the blocks of every channel, one after the other, as a list of numbers in the working
// folder (for the engineer who looks into a failed unit); false when the file cannot be written.
bool DumpBlocks(const char* name, const std::vector<std::vector<float>>& blocks)
{
    std::vector<float> values;
    for (const std::vector<float>& block : blocks)
        values.insert(values.end(), block.begin(), block.end());
    return WriteFloatList(name, values) == static_cast<int>(values.size());
}

std::vector<std::vector<float>> InputBlocks(CMeasurementHost& host, int channels)
{
    std::vector<std::vector<float>> blocks;
    for (int c = 0; c < channels; ++c)
        blocks.push_back(host.InputChannelBlock(c));
    return blocks;
}

double Rms(const std::vector<float>& block)
{
    if (block.empty())
        return 0.0;
    double sum = 0.0;
    for (float value : block)
        sum += static_cast<double>(value) * value;
    return std::sqrt(sum / static_cast<double>(block.size()));
}

// The polarity and routing tests of a production run before the frequency sweep. False when the
// stop request came meanwhile. A polarity failure sets the QC word: the sweep is then skipped.
bool RunQcChecks(CMeasurementHost& host, const std::atomic<int>& stop, const SweepPlan& plan)
{
    ProdSweepState& result = *plan.qc.result;
    result.qcWord = 0;
    const double amplitude = plan.amplitudes.front();
    const int channels = std::max(1, host.InputChannelCount());
    if (plan.qc.expectedPolarity != 0)
    {
        CSigGen_settings pulse = SweepRecord(kGenCommandAll, kPolarityFrequency, amplitude, true);
        pulse.m_mode = kGenModeRectangular;
        pulse.m_pulse_width = kPolarityDutyCycle;
        host.SendGeneratorSettings(pulse);
        if (!Wait(host, stop, kPolaritySettleMs))
            return false;
        const std::vector<std::vector<float>> blocks = InputBlocks(host, channels);
        if (!DumpBlocks("Polarity.dmp", blocks))
            host.Tell("The polarity test's input cannot be written to Polarity.dmp.", PromptIcon::Error);
        result.polarity.clear();
        for (const std::vector<float>& block : blocks)
            result.polarity.push_back(PolarityValue(block));
        for (double value : result.polarity)
            if (plan.qc.expectedPolarity * value < 0.0)
                result.qcWord = kQcWordPolarityFailed;
        if (result.qcWord == kQcWordPolarityFailed)
            return true;
    }
    if (plan.qc.routing && channels > 1)
    {
        CSigGen_settings left = SweepRecord(kGenCommandAll, kRoutingFrequency, amplitude, true);
        left.m_balance = -1.0;
        host.SendGeneratorSettings(left);
        if (!Wait(host, stop, kRoutingSettleMs))
            return false;
        const std::vector<std::vector<float>> blocks = InputBlocks(host, channels);
        if (!DumpBlocks("Balance.dmp", blocks))
            host.Tell("The routing test's input cannot be written to Balance.dmp.", PromptIcon::Error);
        result.routingLevel1 = Rms(blocks[0]);
        result.routingLevel2 = Rms(blocks[1]);
        // Only output 1 sounds: input 1, wired to it, must be the louder one.
        result.routingFlag = result.routingLevel1 > result.routingLevel2 ? 0 : 1;
    }
    return true;
}

double DbOf(double linear)
{
    return linear > 0.0 ? std::max(kNoLevelDb, 20.0 * std::log10(linear)) : kNoLevelDb;
}
}  // namespace

SweepPlan MakeFrequencySweepPlan(const TrackingSweepSettings& settings)
{
    SweepPlan plan;
    plan.kind = SweepKind::Frequency;
    plan.frequencies =
        tracking_sweep::SweepFrequencies(std::fabs(settings.m_dStartFrequency), settings.m_dStopFrequency,
                                         settings.m_nSteps, settings.IsLogarithmic());
    plan.amplitudes = {std::pow(10.0, settings.m_dSweepLevel / 20.0)};
    plan.stepMs = settings.m_dTimePerStep;
    return plan;
}

SweepPlan MakeLevelSweepPlan(const TrackingSweepSettings& settings, double loadResistance)
{
    SweepPlan plan;
    plan.kind = SweepKind::Level;
    plan.frequencies = {settings.m_dFrequency};
    const int unit = settings.GetLevelUnit();
    const double step = tracking_sweep::LevelStep(unit, settings.m_dStartLevel, settings.m_dStopLevel,
                                                  settings.m_nSteps, loadResistance);
    for (int i = 0; i < settings.m_nSteps; ++i)
        plan.amplitudes.push_back(
            tracking_sweep::LevelSweepAmplitude(unit, settings.m_dStartLevel, step, i, loadResistance));
    plan.stepMs = settings.m_dTimePerStep;
    return plan;
}

SweepPlan Make2DSweepPlan(const Sweep2DSettings& settings)
{
    SweepPlan plan;
    plan.kind = SweepKind::FrequencyLevel;
    const int frequencySteps = static_cast<int>(std::clamp(settings.m_dFrequencySteps, 0.0, 1e6));
    const int levelSteps = static_cast<int>(std::clamp(settings.m_dLevelSteps, 0.0, 1e6));
    plan.frequencies = tracking_sweep::SweepFrequencies(settings.m_dStartFrequency, settings.m_dStopFrequency,
                                                        frequencySteps, settings.m_bLogSteps != 0);
    for (double level :
         tracking_sweep::Sweep2DLevels(settings.m_dStartLevel, settings.m_dStopLevel, levelSteps))
        plan.amplitudes.push_back(std::pow(10.0, level / 20.0));
    plan.stepMs = settings.m_dStepDurationMs;
    return plan;
}

void PrepareSweepTable(CThdResults& table, const SweepPlan& plan, int channels, double sampleRate,
                       int harmonics)
{
    table.FreeBuffers();
    table.m_pointCount = plan.PointCount();
    table.m_channelCount = std::clamp(channels, 1, CThdResults::kMaxChannels);
    table.m_sweepKind = static_cast<std::int32_t>(plan.kind);
    table.m_sampleRate = sampleRate;
    table.m_harmonicCount = std::clamp(harmonics, 0, CThdResults::kMaxHarmonics);
    table.AllocateBuffers();
}

bool RunTrackingSweep(CMeasurementHost& host, const std::atomic<int>& stop, const SweepPlan& plan,
                      CThdResults& table)
{
    const int kind = static_cast<int>(plan.kind);
    if (plan.frequencies.empty() || plan.amplitudes.empty())
    {
        host.SweepFinished(kind, false);
        return false;
    }
    if (plan.kind == SweepKind::Frequency && plan.qc.result)
    {
        const bool checked = RunQcChecks(host, stop, plan);
        if (!checked || plan.qc.result->qcWord == kQcWordPolarityFailed)
        {
            // A wrong polarity ends the run before the sweep: the evaluation reports it alone.
            SilenceGenerator(host, kPolarityFrequency, plan.amplitudes.front());
            host.SetProgress(100);
            plan.qc.result->completed = checked;
            host.SweepFinished(kind, checked);
            return checked;
        }
    }
    const double firstAmplitude = plan.amplitudes.front();
    host.SendGeneratorSettings(SweepRecord(kGenCommandAll, plan.frequencies.front(), firstAmplitude, true));
    host.SetGeneratorMatrixLevels(firstAmplitude);
    // The external instrument plays the frequency sweep beside the generators.
    CExtGenerator* instrument = plan.kind == SweepKind::Frequency ? host.ExternalGenerator() : nullptr;
    if (instrument)
    {
        instrument->SetAmplitudeRms(firstAmplitude);
        host.Sleep(kInstrumentSettleMs);
        instrument->SetAmplitudeRms(firstAmplitude);
        host.Sleep(kInstrumentSettleMs);
        instrument->SetFrequency(plan.frequencies.front());
    }
    auto point = std::make_unique<SweepResultTable>();
    const int total = plan.PointCount();
    int p = 0;
    double frequency = plan.frequencies.front();
    double amplitude = firstAmplitude;
    bool completed = true;
    for (std::size_t fi = 0; fi < plan.frequencies.size() && completed; ++fi)
    {
        frequency = plan.frequencies[fi];
        for (std::size_t li = 0; li < plan.amplitudes.size(); ++li, ++p)
        {
            if (Stopped(stop))
            {
                completed = false;
                break;
            }
            amplitude = plan.amplitudes[li];
            // A new frequency sets the sine; the levels of a level or 2-D sweep follow, each one
            // its own record (the frequency's record does not carry the level).
            if (li == 0)
                host.SendGeneratorSettings(SweepRecord(kGenCommandWaveform, frequency, amplitude, true));
            if (plan.kind != SweepKind::Frequency)
                host.SendGeneratorSettings(SweepRecord(kGenCommandModeLevel, frequency, amplitude, true));
            host.SetGeneratorMatrixLevels(amplitude);
            if (li == 0)
            {
                host.SetTrackingFrequency(frequency);
                if (instrument)
                    instrument->SetFrequency(frequency);
            }
            host.SetProgress(p * 100 / total);
            if (plan.kind == SweepKind::Frequency)
            {
                host.SetProgressCaption(platform::FormatC("Freq:%.1f", frequency));
                if (!plan.fftSizes.empty())
                    host.Command(HostCommand::SetFftSize,
                                 tracking_sweep::FftLengthAt(plan.fftSizes, frequency));
            }
            double waitMs = plan.stepMs;
            if (plan.kind == SweepKind::Frequency && !plan.settlingTimes.empty())
                waitMs = std::trunc(plan.settlingTimes.At(frequency));
            if (plan.kind == SweepKind::Level)
            {
                // The statistics restart once the new level reached the input.
                if (!Wait(host, stop, kLevelSettleMs))
                {
                    completed = false;
                    break;
                }
                host.Command(HostCommand::ResetMeasurements);
                waitMs = std::max(0.0, plan.stepMs - kLevelSettleMs);
            }
            if (!Wait(host, stop, waitMs) || !host.ReadSweepPoint(*point))
            {
                completed = false;
                break;
            }
            table.StorePoint(p, *point);
            if (p < static_cast<int>(table.m_frequencies.size()))
            {
                table.m_frequencies[static_cast<std::size_t>(p)] = frequency;
                table.m_secondValues[static_cast<std::size_t>(p)] = amplitude;
            }
        }
    }
    SilenceGenerator(host, frequency, amplitude);
    // A stopped sweep hands the instrument back too: its front panel stays locked in remote operation.
    if (instrument)
        instrument->SetLocal();
    host.SetProgress(completed ? 100 : p * 100 / total);
    if (plan.qc.result)
        plan.qc.result->completed = completed;
    host.SweepFinished(kind, completed);
    return completed;
}

std::string DataLoggerHead(const DataLoggerRun& run)
{
    std::string text = "Datalogger \n" + run.header;
    text += platform::FormatC("Measurement intervall=%.1fms\n", run.plan.intervalMs);
    text += "\ntime [ms]\t";
    text += "peak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\tTHDN[dB]\tTHD[dB]";
    if (run.thdEnabled)
        text += "\tharmonics[dB]";
    text += "\n";
    return text;
}

std::string DataLoggerRow(const DataLoggerRun& run, std::int64_t record, const SweepResultTable& point)
{
    const auto c = static_cast<std::size_t>(std::clamp(run.channel, 0, SweepResultTable::kChannels - 1));
    const auto& rows = point.m_rows;
    std::string text = platform::FormatC("%lld\t", static_cast<long long>(run.plan.TimeMs(record)));
    // THD+N and THD are ratios in the readout; their columns, as those of the sweep log, are in dB.
    text += platform::FormatC("%f\t%f\t%f\t%f\t%f\t", rows[SweepResultTable::kRowPeakLevel][c],
                              rows[SweepResultTable::kRowPeakPosition][c],
                              rows[SweepResultTable::kRowInbandLevel][c], DbOf(rows[SweepResultTable::kRowThdN][c]),
                              DbOf(rows[SweepResultTable::kRowThd][c]));
    if (run.thdEnabled)
        for (int h = 0; h < kLoggedHarmonics; ++h)
            text += platform::FormatC("%f\t", DbOf(point.m_harmonics[static_cast<std::size_t>(h)]));
    text += "\n";
    return text;
}

std::int64_t RunDataLogger(CMeasurementHost& host, const std::atomic<int>& stop, const DataLoggerRun& run)
{
    const int kind = static_cast<int>(SweepKind::DataLogger);
    std::int64_t rows = 0;
    bool opened = false;
    int error = 0;
    // Where the last whole row ends: a row the disk took only part of is cut off there.
    long whole = 0;
    // The head, then each row as it is measured, flushed so that it stands in the file at once.
    const auto log = [&](std::FILE* file)
    {
        opened = true;
        const std::string head = DataLoggerHead(run);
        bool written = std::fputs(head.c_str(), file) >= 0 && std::fflush(file) == 0;
        if (written)
            whole = std::ftell(file);
        auto point = std::make_unique<SweepResultTable>();
        const std::int64_t count = run.plan.records;
        for (std::int64_t i = 0; i < count && written; ++i)
        {
            if (Stopped(stop))
                break;
            host.SetStatusText(platform::FormatC("logging ... %lld/%lld", static_cast<long long>(i + 1),
                                                 static_cast<long long>(count)));
            host.SetProgress(static_cast<int>(i * 100 / count));
            if (!Wait(host, stop, run.plan.intervalMs) || !host.ReadSweepPoint(*point))
                break;
            const std::string row = DataLoggerRow(run, i, *point);
            written = std::fputs(row.c_str(), file) >= 0 && std::fflush(file) == 0;
            if (written)
            {
                ++rows;
                whole = std::ftell(file);
            }
        }
        if (!written)
            error = errno;
        return written;
    };
    // An earlier log of that name is replaced only by a log written whole: the new one is written
    // beside it and takes its name at the end. A new name gets its rows at once.
    const bool existed = platform::IsRegularFile(run.path);
    bool written = false;
    errno = 0;
    if (existed)
        written = platform::ReplaceFileThroughStream(run.path, log);
    else if (std::FILE* file = std::fopen(run.path.c_str(), "w"))
    {
        written = log(file);
        written = std::fclose(file) == 0 && written;
    }
    if (!written && error == 0)
        error = errno;
    // A new log that the disk did not take whole ends with its last whole row.
    if (!written && !existed && opened && whole >= 0)
    {
        std::error_code ignored;
        std::filesystem::resize_file(run.path, static_cast<std::uintmax_t>(whole), ignored);
    }
    host.SetStatusText("");
    if (!opened)
    {
        host.Tell(CannotWriteFileText(run.path, error), PromptIcon::Error);
        host.SweepFinished(kind, false);
        return -1;
    }
    if (!written)
        host.Tell(existed ? CannotWriteFileText(run.path, error, true)
                          : CannotWriteFileText(run.path, error) +
                                platform::FormatC(".\nIt holds the first %lld records.",
                                                  static_cast<long long>(rows)),
                  PromptIcon::Error);
    host.SweepFinished(kind, written && rows == run.plan.records);
    return rows;
}

double PolarityValue(const std::vector<float>& block)
{
    if (block.empty())
        return 0.0;
    double mean = 0.0;
    for (float value : block)
        mean += value;
    mean /= static_cast<double>(block.size());
    const auto above =
        std::count_if(block.begin(), block.end(), [mean](float value) { return value > mean; });
    // A block without any swing (silence, or a steady offset) has no polarity.
    const auto [low, high] = std::minmax_element(block.begin(), block.end());
    if (*low == *high)
        return 0.0;
    return static_cast<double>(block.size()) - 2.0 * static_cast<double>(above);
}
