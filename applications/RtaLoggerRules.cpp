/*
 * Holds the decisions and user messages around the level logger and the real-time band display,
 * mostly as free functions without state of their own. The menu checks translate a command id into
 * a time weighting code and compare it with the view settings. The limit checks are separate from
 * the texts that explain them, so a caller tests first and then builds the message. The remaining
 * functions act on objects passed in: they stop running band logs, fill a logger's start settings
 * from the engine, and save a data set through a temporary folder so that a failed write leaves
 * the target file untouched.
 */
#include "applications/RtaLoggerRules.h"

#include "applications/LevelLogger.h"
#include "common/HtmlReport.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{

// Pairs of menu command and time weighting code. The codes are not consecutive (4 is followed by
// 6), so they cannot be computed from a command's position.
constexpr std::array<std::pair<int, int>, 6> kSpeeds = {{
    {rta_command::kSpeedImpulse, 1},
    {rta_command::kSpeedFast, 2},
    {rta_command::kSpeedSlow, 3},
    {rta_command::kSpeedCcir, 4},
    {rta_command::kSpeed10s, 6},
    {rta_command::kSpeed60s, 7},
}};

}  // namespace

// Searches the table linearly. 0 means that the id is no speed command, so no table entry may use
// 0 as its code.
int RtaSpeedCode(int id)
{
    for (const auto& [command, code] : kSpeeds)
        if (command == id)
            return code;
    return 0;
}

// The three band items exclude each other and need the bar graph switched on; the speed items are
// checked regardless of it. With 3 bands per octave only the third-octave item can match, and
// specific loudness unchecks even that. With 6 bands the Nth-octave item is checked, with 0 none
// of them.
bool IsRtaItemChecked(const CViewSettings& settings, int id)
{
    const bool on = settings.m_bBarGraph != 0;
    const int bands = settings.m_nBandsPerOctave;
    switch (id)
    {
        case rta_command::kOctaveRta:
            return on && bands == 1;
        case rta_command::kThirdOctaveRta:
            return on && bands == 3 && settings.m_bSpecificLoudness == 0;
        case rta_command::kNthOctaveRta:
            return on && bands > 1 && bands != 3;
        default:
        {
            const int code = RtaSpeedCode(id);
            // Without the test for 0, an unrelated id would appear checked whenever the stored
            // weighting is 0.
            return code != 0 && settings.m_nTimeWeighting == code;
        }
    }
}

// Counts in decimal megabytes, so 2,500,000 bytes compare as 2.5. A size exactly at the limit is
// still accepted.
bool ExceedsLoggerMemory(std::int64_t bytes)
{
    return static_cast<double>(bytes) * 1e-6 > kLoggerMemoryLimitMb;
}

std::string LoggerMemoryMessage(double fastInterval)
{
    return platform::FormatC(
        "Der Speicherbedarf beträgt mehr als 1GB!\nBitte vergrößern Sie das Messintervall "
        "(aktuell %fs).\nAlternativ verkleinern Sie die gesamte Messdauer.\nSie können "
        "auch Speicherung von die Spektralwerten abschalten.\n",
        fastInterval);
}

bool IsLoggerIntervalTooShort(double interval, double sampleRate)
{
    // The negated comparison also reports a NaN interval as too short, which a plain "less than 1"
    // would let pass. At 48000 Hz, 0.00001 s covers 0.48 samples and is rejected. An unknown rate
    // (0 or less) rejects nothing.
    return sampleRate > 0.0 && !(interval * sampleRate >= 1.0);
}

// Needs a positive rate because the minimum is its reciprocal: 48000 Hz gives about 2.08333e-05 s.
// Both language versions must keep the same placeholders in the same order, as they share one
// argument list.
std::string LoggerIntervalMessage(double interval, double sampleRate)
{
    return platform::FormatC(
        InLanguage("Die Mittelungszeit von %gs ist kürzer als ein Abtastwert bei %.0f Hz: "
                   "Jeder Messwert braucht mindestens %gs.\nBitte vergrößern Sie die "
                   "Mittelungszeit im Pegelmonitor.",
                   "The average time of %gs is shorter than one sample at %.0f Hz: every "
                   "logged value needs at least %gs.\nPlease enter a longer average time "
                   "in the level monitor.")
            .c_str(),
        interval, sampleRate, 1.0 / sampleRate);
}

// Combines two independent outcomes: the export result (0 for success, -1 for a missing or empty
// list, other values for an unwritable file) and the periods that could not be read. Complete
// success gives an empty string, so a caller can take empty text as nothing to report.
std::string DinExportMessage(int result, const std::string& folder, const std::vector<std::string>& unread)
{
    const bool german = GetLanguage() == LANGUAGE_GERMAN;
    std::string text;
    if (result == -1)
        text = german ? "Die DIN 15905 Messperioden in\n" + folder +
                            "\nkonnten nicht exportiert werden: Das Verzeichnis enthält keine Liste der "
                            "Messperioden (blocks.list), oder die Liste ist leer."
                      : "The DIN 15905 periods in\n" + folder +
                            "\ncould not be exported: the folder holds no list of periods (blocks.list), or "
                            "the list is empty.";
    else if (result != 0)
        text = german ? "Die DIN 15905 Messperioden in\n" + folder +
                            "\nkonnten nicht exportiert werden: Die Datei export.csv kann dort nicht "
                            "geschrieben werden."
                      : "The DIN 15905 periods in\n" + folder +
                            "\ncould not be exported: the file export.csv cannot be written there.";
    if (unread.empty())
        return text;
    if (!text.empty())
        text += "\n\n";
    // The wording depends on the result: only after a successful export is there an export.csv
    // that can lack periods.
    text += german ? (result == 0 ? "export.csv enthält diese Messperioden nicht, da ihre Dateien nicht "
                                    "gelesen werden können:"
                                  : "Diese Messperioden können nicht gelesen werden:")
                   : (result == 0 ? "export.csv lacks these periods, as their files cannot be read:"
                                  : "These periods cannot be read:");
    for (const std::string& period : unread)
        text += "\n" + period;
    return text;
}

std::string DinReportFailureMessage(const std::string& folder)
{
    const std::string page = folder + "/DIN15905.htm";
    return GetLanguage() == LANGUAGE_GERMAN ? "Die Datei " + page + " konnte nicht geschrieben werden."
                                            : ReportNotWrittenText(page);
}

// Returns how many analyzers were actually logging. Channels without an analyzer or with an idle
// one are skipped and not counted.
int StopLoggingRuns(CSoundIn& engine)
{
    int stopped = 0;
    for (int c = 0; c < CSoundIn::kMaxChannels; ++c)
    {
        CBandAnalyzer* analyzer = engine.GetBandAnalyzer(c);
        if (analyzer && analyzer->m_loggingActive.load())
        {
            analyzer->StopLogging();
            ++stopped;
        }
    }
    return stopped;
}

// Both intervals start from the same short-time value. The channel scale is added even when
// calibration is off: an offset of 94 dB with a scale of -6 dB gives 88 dB, and -6 dB without
// calibration. A non-finite scale, such as the logarithm of zero, counts as 0 so that it cannot
// spoil the logged levels.
void CopyLoggerStartSettings(CLevelLogger_settings& logger, const CSoundIn& engine, double channelScaleDb)
{
    logger.m_interval = engine.m_dLevelShortTime;
    logger.m_fastInterval = engine.m_dLevelShortTime;
    logger.m_plannedBlocks = engine.m_nLevelHistoryLength;
    logger.m_waveRecorderOn = engine.m_bRecorder ? 1 : 0;
    logger.m_calibrationOffset =
        (engine.m_bCalibration ? static_cast<double>(engine.m_fCalibrationOffset) : 0.0) +
        (std::isfinite(channelScaleDb) ? channelScaleDb : 0.0);
}

// Returns true only when the write and the needed moves succeeded. For "data/run.ini" the files
// are first written as "data/.run.ini.saving0/run.ini" and, if there is one, "run.bin" beside it.
bool SaveLoggerDataSet(CLevelLogger& logger, const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A fresh folder beside the target, so that the data set is written under its own name (the
    // INI file names its companion) and the final moves stay on one file system.
    fs::path aside;
    for (int attempt = 0; attempt < 100 && aside.empty(); ++attempt)
    {
        fs::path candidate =
            folder / platform::FormatC(".%s.saving%d", target.filename().string().c_str(), attempt);
        // True only if the directory was newly created, so a folder left by another save is never
        // reused; the next number is tried instead. If the parent folder does not exist, all 100
        // attempts fail and nothing is written.
        if (fs::create_directory(candidate, error))
            aside = std::move(candidate);
    }
    if (aside.empty())
        return false;
    const fs::path ini = aside / target.filename();
    fs::path companion = ini;
    companion.replace_extension("bin");
    fs::path companionTarget = target;
    companionTarget.replace_extension("bin");
    // A successful return alone is not enough: the INI file must also exist. The companion is
    // optional, and its absence is no failure.
    bool ok = logger.WriteDataFile(ini.string(), std::string()) && fs::exists(ini, error);
    if (ok && fs::exists(companion, error))
    {
        // The companion moves before the INI file that names it, so a new INI file never appears
        // ahead of its data. If this move fails, the INI move is skipped and an earlier INI file
        // stays in place.
        fs::rename(companion, companionTarget, error);
        ok = !error;
    }
    if (ok)
    {
        fs::rename(ini, target, error);
        ok = !error;
    }
    // Runs on failure too, clearing partly written files. Its own error is ignored because the
    // result is already held in ok.
    fs::remove_all(aside, error);
    // A stopped run saved whole no longer needs its journal.
    if (ok)
        logger.ConfirmSaved(path);
    return ok;
}
