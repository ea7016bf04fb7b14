/*
 * Combines or evaluates the impulse responses found in the sub-folders of one folder. Both jobs
 * list the files with FindMeasurementFolders, size one work array from ReadInfos for the largest
 * file and then load the responses into it one at a time. Responses are stored channel after
 * channel and only the first channel is used. Output is written after the last response has been
 * processed, so an unreadable file or a stop leaves earlier results untouched.
 */
#include "engine/MeasurementSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/BitFields.h"
#include "common/ShellHelpers.h"
#include "dsp/ArrayStatistics.h"
#include "dsp/RoomAcoustics.h"
#include "dsp/StiEvaluator.h"
#include "engine/AudioFileReader.h"
#include "engine/SoundIn.h"
#include "engine/WaveRecorder.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"

namespace
{

// Lower bound in frames for the averaged output and for the work array of the statistics.
constexpr int kMinimumLength = 65536;
constexpr int kAlignWindow = 100;
constexpr int kThirdOctave = 3;

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

// The sub-folder name of folder/name/impulse.wav.
std::string MeasurementName(const std::string& path)
{
    return std::filesystem::path(path).parent_path().filename().string();
}

// The file infos of all files with the largest frame and channel counts; false when one reports
// no channel.
bool ReadInfos(const std::vector<std::string>& files, std::vector<WaveFileInfo>& infos, int& longest,
               int& channels)
{
    // Starts from default records and judges each file by its channel count alone.
    infos.assign(files.size(), WaveFileInfo{});
    longest = 0;
    channels = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        GetWaveFileInfo(files[i], infos[i]);
        if (infos[i].channels < 1)
            return false;
        // The two maxima may come from different files; their product is still enough room for
        // each of them.
        longest = std::max(longest, static_cast<int>(infos[i].length));
        channels = std::max(channels, infos[i].channels);
    }
    return true;
}

// Reads the first `frames` frames of a file, channel after channel, into work; false when it fails.
bool ReadResponse(const std::string& path, float* work, int frames)
{
    CAudioFileReader reader;
    reader.Open(path);
    if (!reader.IsOpen())
        return false;
    // The array needs room for frames times the channels of the file. The first channel then fills
    // work[0] to work[frames - 1], and a short read counts as a failure.
    const bool read = reader.Read(work, frames, 1) == frames;
    reader.Close();
    return read;
}

// A value as "%.1f", or an empty cell when it is not available (unset, or no finite number).
std::string Cell(double value, bool available)
{
    return available && std::isfinite(value) ? platform::FormatC("%.1f", value) : std::string();
}

std::string DbCell(double ratio)
{
    // An energy ratio of 2 becomes "3.0". Zero, negative values and NaN have no level and give an
    // empty cell.
    return ratio > 0.0 ? Cell(10.0 * std::log10(ratio), true) : std::string();
}

std::string PercentCell(double fraction)
{
    // Zero is a valid share here and prints as "0.0"; only negative values and NaN leave the cell
    // empty.
    return fraction >= 0.0 ? Cell(100.0 * fraction, true) : std::string();
}

// A decay time; one that was not found (-1 unfitted, 0 a curve that never reached the stop level)
// is an empty cell, where the window and the reports show "--".
std::string TimeCell(double seconds)
{
    // Takes seconds and prints milliseconds: 0.5 becomes "500.0".
    return Cell(1000.0 * seconds, seconds > 0.0);
}

// Writes the header and the lines (each through the decimal comma) as one table; false when the
// file cannot be created or written, and then an older table of that name stays as it was.
bool WriteTable(const std::string& path, const std::string& header, const std::vector<std::string>& lines,
                const CSoundIn& engine)
{
    return platform::ReplaceFileThroughStream(
        path,
        [&](std::FILE* file)
        {
            // The header is written as it is, so band names such as "1000.0Hz" keep their decimal
            // point.
            bool ok = std::fputs(header.c_str(), file) >= 0;
            // The write stands before "&& ok", so the remaining lines are still attempted after an
            // error and an earlier error is not forgotten.
            for (const std::string& line : lines)
                ok = std::fprintf(file, "%s\n", engine.ApplyDecimalComma(line).c_str()) >= 0 && ok;
            return ok;
        });
}

}  // namespace

std::int32_t FindMeasurementFolders(std::vector<std::string>& list, const std::string& folder,
                                    const std::string& excludedName)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an end iterator, so the loop does not run and the
    // result is "no measurement". The error_code overloads report such failures without throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // Kept apart from the loop's error, so one entry that cannot be examined does not end the
        // listing.
        std::error_code typeError;
        if (!it->is_directory(typeError) || typeError)
            continue;
        const std::string name = it->path().filename().string();
        if (name == "." || name == ".." || (!excludedName.empty() && name == excludedName))
            continue;
        if (std::filesystem::is_regular_file(Join(Join(folder, name), kSeriesResponseName), typeError))
            names.push_back(name);
    }
    // Directory order is unspecified. Sorting gives the tables a stable row order and fixes which
    // file comes first, which matters where the first one supplies the sample rate or the band
    // columns.
    std::sort(names.begin(), names.end());
    // Appends without clearing the list, while the returned count covers only what this call
    // found.
    for (const std::string& name : names)
        list.push_back(Join(Join(folder, name), kSeriesResponseName));
    return names.empty() ? kSeriesNoMeasurement : static_cast<std::int32_t>(names.size());
}

std::int32_t AverageImpulseResponses(const std::string& folder, const CSoundIn& engine,
                                     std::vector<std::string>* skipped)
{
    std::vector<std::string> files;
    // Leaves out the result of an earlier run, which would otherwise be averaged into the new one.
    if (FindMeasurementFolders(files, folder, kSeriesAverageName) < 1)
        return kSeriesNoMeasurement;
    const std::string averageFolder = Join(folder, kSeriesAverageName);
    // The folder may stay behind empty when a later step fails. It does not count as a measurement
    // then, because the listing asks for the response file inside it.
    CreateFolderLongPath(averageFolder);
    std::vector<WaveFileInfo> infos;
    int longest = 0;
    int channels = 0;
    if (!ReadInfos(files, infos, longest, channels))
        return kSeriesUnreadable;
    // The responses are added sample by sample without resampling, so they need one common rate.
    for (const WaveFileInfo& info : infos)
        if (info.sampleRate != infos[0].sampleRate)
            return kSeriesRateMismatch;
    std::vector<float> work(static_cast<std::size_t>(longest) * static_cast<std::size_t>(channels));
    // First pass: the peak and the loudest 100-sample window of each response.
    std::vector<float> peaks(files.size(), 0.0f);
    std::vector<int> starts(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const int frames = static_cast<int>(infos[i].length);
        if (!ReadResponse(files[i], work.data(), frames))
            return kSeriesUnreadable;
        int index = 0;
        // Passing frames, not frames times channels, limits the search to the first channel. The
        // window start found next is therefore an index into that channel too.
        peaks[i] = FindPeakMagnitude(work.data(), frames, &index);
        FindMaxRmsWindow(work.data(), frames, kAlignWindow, &starts[i]);
    }
    // Second pass: each response enters with its loudest window at 10 % of the output, at peak 1.
    const int total = std::max(longest, kMinimumLength);
    std::vector<float> output(static_cast<std::size_t>(total), 0.0f);
    // The common position of the loudest windows: a total of 65536 gives 6553.
    const int align = static_cast<int>(0.1 * total);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        // Written as a negation so that a NaN peak is left out as well; dividing by either would
        // spoil the whole sum.
        if (!(peaks[i] > 0.0f))
        {
            if (skipped)
                skipped->push_back(MeasurementName(files[i]));
            continue;
        }
        const int frames = static_cast<int>(infos[i].length);
        if (!ReadResponse(files[i], work.data(), frames))
            return kSeriesUnreadable;
        const int s = starts[i];
        // Brings each response to peak 1, so a loud recording weighs no more than a quiet one.
        const double scale = 1.0 / peaks[i];
        // The part ahead of the window, cut to the room in front of align. With s = 10000 and
        // align = 6553, work[3447] to work[9999] go to output[0] to output[6552]; with s = 2000
        // the copy starts at output[4553].
        const int before = std::min(align, s);
        for (int k = 0; k < before; ++k)
            output[static_cast<std::size_t>(align - before + k)] +=
                static_cast<float>(work[static_cast<std::size_t>(s - before + k)] * scale);
        // The part from the window on, cut at the end of the output. With 48000 frames, s = 10000
        // and a total of 65536 it is min(38000, 58983) = 38000 samples.
        const int after = std::min(frames - s, total - align);
        for (int k = 0; k < after; ++k)
            output[static_cast<std::size_t>(align + k)] +=
                static_cast<float>(work[static_cast<std::size_t>(s + k)] * scale);
    }
    // The sum is not divided by the number of responses; normalising sets the final level, so
    // left-out responses need no correction.
    NormalizeArray(output.data(), total);
    // An average that does not reach the disk whole fails, and an earlier average stays as it was.
    if (WriteMonoWaveFile(Join(averageFolder, kSeriesResponseName), output.data(), total, infos[0].sampleRate,
                          engine.m_recordBits) != 0)
        return kSeriesTableFailed;
    return 0;
}

std::int32_t ComputeSeriesStatistics(const std::string& folder, const std::string& fileName,
                                     std::atomic<double>* progress, const std::atomic<std::int32_t>* stopFlag,
                                     const CSoundIn& engine, std::vector<std::string>* skipped,
                                     std::vector<std::string>* unwritten)
{
    if (progress)
        *progress = 0.0;
    std::vector<std::string> files;
    // Nothing is excluded here, so an existing average gets its own row beside the single
    // measurements.
    if (FindMeasurementFolders(files, folder, std::string()) < 1)
        return kSeriesNoMeasurement;
    if (progress)
        *progress = 0.01;
    std::vector<WaveFileInfo> infos;
    int longest = 0;
    int channels = 0;
    if (!ReadInfos(files, infos, longest, channels))
        return kSeriesUnreadable;
    const int workLength = NextPowerOfTwo(std::max(longest, kMinimumLength));
    std::vector<float> work(static_cast<std::size_t>(workLength) * static_cast<std::size_t>(channels));
    std::vector<CRoomAcousticResults> results(files.size());
    // Results keep the index of their file; this flag marks the slots that were filled, since
    // silent responses leave theirs at the defaults.
    std::vector<bool> evaluated(files.size(), false);
    CStiEvaluator sti;
    sti.m_snr.Assign(engine.m_stiSnrValues);
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i)
    {
        // Reaches 1 when the last measurement begins, so it does not mean that the tables are
        // written.
        if (progress)
            *progress = static_cast<double>(i + 1) / count;
        // Returns before any table is touched, so stopping keeps the tables of an earlier run.
        if (stopFlag && *stopFlag == 1)
            return kSeriesStopped;
        const WaveFileInfo& info = infos[static_cast<std::size_t>(i)];
        const double rate = info.sampleRate;
        int frames = static_cast<int>(info.length);
        if (engine.m_irMaxLengthMs > 0.0)
        {
            // 500 ms at 48000 Hz allow 24000 frames. The comparison is made in double, so a very
            // large limit is never cast to int. A setting of 0 or less means no limit.
            const double limit = std::trunc(engine.m_irMaxLengthMs * rate * 0.001);
            if (limit < frames)
                frames = static_cast<int>(limit);
        }
        // Removes the previous response, whose tail would otherwise remain behind a shorter one.
        std::fill(work.begin(), work.end(), 0.0f);
        // An empty file, or a limit shorter than one sample, ends the whole run; only silent
        // responses are passed over.
        if (frames < 1 || !ReadResponse(files[static_cast<std::size_t>(i)], work.data(), frames))
            return kSeriesUnreadable;
        if (!(FindPeakMagnitude(work.data(), frames, nullptr) > 0.0f))
        {
            if (skipped)
                skipped->push_back(MeasurementName(files[static_cast<std::size_t>(i)]));
            continue;
        }
        CRoomAcousticResults& r = results[static_cast<std::size_t>(i)];
        EvaluateRoomAcoustics(work.data(), frames, rate, r, engine.m_irDecayStartLevel,
                              engine.m_irDecayEndLevel, engine.m_irRegressionPoints, 0);
        // The returned number is used below as the count of bands: entries 0 to m_thirdLastBand -
        // 1 of the arrays become table cells.
        r.m_thirdLastBand = EvaluateRoomAcousticsPerBand(
            work.data(), frames, rate, engine.m_irDecayStartLevel, engine.m_irDecayEndLevel,
            engine.m_irRegressionPoints, kThirdOctave, r.m_thirdCentres.data(), r.m_thirdDecayTimes.data(),
            r.m_thirdNonLinearity.data(), r.m_thirdIntercepts.data(), engine.m_irBandLowerLimit,
            engine.m_irBandUpperLimit, r.m_thirdC50.data(), r.m_thirdD80.data(), 0);
        // The first channel only: the following channels lie behind it in the work array.
        sti.Evaluate(work.data(), frames, info.sampleRate);
        // The evaluator is reused for the next response, so its figures are copied out at once.
        r.m_sti = sti.m_sti;
        r.m_rasti = sti.m_rasti;
        evaluated[static_cast<std::size_t>(i)] = true;
    }

    // The band columns come from the first evaluated measurement.
    std::string bandColumns;
    // If every response was silent no columns are added, and the tables consist of their header
    // line alone.
    for (int i = 0; i < count; ++i)
        if (evaluated[static_cast<std::size_t>(i)])
        {
            const CRoomAcousticResults& first = results[static_cast<std::size_t>(i)];
            for (int j = 0; j < first.m_thirdLastBand; ++j)
                bandColumns +=
                    platform::FormatC(";%.1fHz", first.m_thirdCentres[static_cast<std::size_t>(j)]);
            break;
        }
    std::vector<std::string> main, c50, d80;
    for (int i = 0; i < count; ++i)
    {
        if (!evaluated[static_cast<std::size_t>(i)])
            continue;
        const CRoomAcousticResults& r = results[static_cast<std::size_t>(i)];
        const std::string name = MeasurementName(files[static_cast<std::size_t>(i)]);
        // The order of the cells must match the header text below. The error column depends on the
        // decay time, because without a fitted decay its figure has no meaning.
        std::string line = name + ";" + TimeCell(r.m_decayTime) + ";" + DbCell(r.m_c50) + ";" +
                           PercentCell(r.m_d80) + ";" + DbCell(r.m_c80) + ";" + PercentCell(r.m_d50) + ";" +
                           (r.m_decayTime > 0.0 ? platform::FormatC("%e", r.m_nonLinearity) : std::string()) +
                           ";" + (r.m_sti >= 0.0 ? platform::FormatC("%.2f", r.m_sti) : std::string()) + ";" +
                           (r.m_rasti >= 0.0 ? platform::FormatC("%.2f", r.m_rasti) : std::string());
        std::string lineC50 = name;
        std::string lineD80 = name;
        for (int j = 0; j < r.m_thirdLastBand; ++j)
        {
            const auto band = static_cast<std::size_t>(j);
            // Already in milliseconds, so it goes to Cell directly; TimeCell would multiply it by
            // 1000 again.
            const double time = r.m_thirdDecayTimes[band];  // ms
            line += ";" + Cell(time, time > 0.0);
            lineC50 += ";" + DbCell(r.m_thirdC50[band]);
            lineD80 += ";" + PercentCell(r.m_thirdD80[band]);
        }
        main.push_back(line);
        c50.push_back(lineC50);
        d80.push_back(lineD80);
    }
    const std::string header = "Messung;RT60 [ms];C50 [dB];D80 [%];C80 [dB];D50 [%];Fehler;STI;RASTI";
    // Every table that can be written is, so that none of an earlier run stays beside the new ones
    // unnoticed: those that cannot are named.
    bool written = true;
    // Records a failure and returns normally, so the calls that follow still write their tables.
    const auto write =
        [&](const std::string& path, const std::string& tableHeader, const std::vector<std::string>& lines)
    {
        if (WriteTable(path, tableHeader, lines, engine))
            return;
        written = false;
        if (unwritten)
            unwritten->push_back(path);
    };
    write(Join(folder, fileName), header + bandColumns + "\n", main);
    write(Join(folder, "statistic_C50.csv"), "Messung C50 [dB]" + bandColumns + "\n", c50);
    write(Join(folder, "statistic_D80.csv"), "Messung D80 [%]" + bandColumns + "\n", d80);
    return written ? 0 : kSeriesTableFailed;
}
