#include "applications/PolarSweep.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberFormat.h"

namespace
{

constexpr double kMinimumDurationMs = 20.0;
constexpr double kStepChangeTolerance = 0.001;
// The settling time is slept in pieces of this length, so that an abort is seen at once.
constexpr int kSleepPieceMs = 50;

}  // namespace

std::vector<std::string> CheckPolarSweepSettings(const CPolar_sweep_settings& s,
                                                 const CTurntable_settings& turntable)
{
    using platform::FormatC;
    std::vector<std::string> messages;
    if (PolarStartAngle(s) < turntable.m_dMinimumAngle)
        messages.push_back(FormatC("Start angle must be larger than minimum angle of %.0f\xC2\xB0",
                                   turntable.m_dMinimumAngle));
    if (PolarStopAngle(s) < turntable.m_dMinimumAngle)
        messages.push_back(FormatC("Stop angle must be larger than minimum angle of %.0f\xC2\xB0",
                                   turntable.m_dMinimumAngle));
    if (PolarStartAngle(s) > turntable.m_dMaximumAngle)
        messages.push_back(FormatC("Start angle must be less than maximum angle of %.0f\xC2\xB0",
                                   turntable.m_dMaximumAngle));
    if (PolarStopAngle(s) > turntable.m_dMaximumAngle)
        messages.push_back(
            FormatC("Stop angle must be less than maximum angle of %.0f\xC2\xB0", turntable.m_dMaximumAngle));
    if (!(PolarDuration(s) >= kMinimumDurationMs))
        messages.push_back("Duration must be larger than 20ms");
    const double range = std::fabs(PolarStopAngle(s) - PolarStartAngle(s));
    if (PolarStepSize(s) > range)
        messages.push_back(FormatC("Stepsize must be less than sweep range of %f\xC2\xB0", range));
    if (!(PolarStepSize(s) >= turntable.m_dStep))
        messages.push_back(FormatC("Stepsize must be larger than %f\xC2\xB0", turntable.m_dStep));
    return messages;
}

std::string RoundPolarStepSize(CPolar_sweep_settings& settings, double turntableStep)
{
    if (!(turntableStep > 0.0))
        return {};
    const double n = std::floor(PolarStepSize(settings) / turntableStep + 0.5);
    const double step = n * turntableStep;
    const bool changed = std::fabs(step - PolarStepSize(settings)) > kStepChangeTolerance;
    PolarStepSize(settings) = step;
    return changed ? platform::FormatC("Stepsize has been set to %.1f\xC2\xB0", step) : std::string();
}

std::string CheckPolarPlotFrequency(const CPolar_sweep_results& results, double frequency)
{
    const double highest = 0.5 * results.m_dSampleRate;
    if (!(highest > 0.0) || frequency < highest)
        return {};
    return platform::FormatC(
        "The frequency must be below %.0f Hz, half the sample rate of the directivity measurement.", highest);
}

void PreparePolarResults(CPolar_sweep_results& results, const CPolar_sweep_settings& settings, int points,
                         int fftLength, double sampleRate, int channels, int windowType)
{
    results.FreeData();
    results.m_settings = settings;
    results.m_bAborted = false;
    results.m_nAngleCount = PolarAngleCount(settings);
    results.m_nPoints = std::clamp(points, 0, CPolar_sweep_results::kMaxPoints);
    results.m_nFftLength = fftLength;
    results.m_dSampleRate = sampleRate;
    results.m_nChannels = std::clamp(channels, 0, CPolar_sweep_results::kMaxChannels);
    results.m_nWindowType = windowType;
    results.AllocateData();
}

std::string PolarSweepStatusText(double angle, int index, int count)
{
    return platform::FormatC("Directivity ...%.1f  %i/%i ", angle, index + 1, count);
}

PolarSweepOutcome RunPolarSweep(CPolar_sweep_results& results, CTurntable& turntable, CMeasurementHost& host,
                                const std::string& logPath, const std::atomic<int>* stop)
{
    auto going = [&] { return turntable.IsEnabled() && !(stop && stop->load() != 0); };
    const CPolar_sweep_settings& s = results.m_settings;
    PolarSweepOutcome outcome;
    outcome.planned = results.m_nAngleCount;
    const double direction = PolarStopAngle(s) > PolarStartAngle(s) ? 1.0 : -1.0;
    // A prompt that comes while the user is asked whether to abort waits behind the question, so
    // that a click meant for the question cannot confirm the angle; after a Yes it is not shown.
    CTurntable* table = &turntable;
    turntable.m_prompt = [&host, table](double angle)
    {
        return host.TellWhen(TurntablePromptText(angle), PromptIcon::Information,
                             [table]
                             {
                                 if (table->ArePromptsHeld())
                                     return PromptGate::Wait;
                                 return table->IsEnabled() ? PromptGate::Show : PromptGate::Drop;
                             });
    };

    double angle = PolarStartAngle(s);
    int i = 0;
    for (; i < results.m_nAngleCount && going(); ++i)
    {
        host.SetPlotStatus(PolarSweepStatusText(angle, i, results.m_nAngleCount));
        host.SetProgress(i * 100 / results.m_nAngleCount);
        const TurntableResult moved = turntable.MoveTo(angle);
        if (moved == TurntableResult::Failed)
        {
            outcome.failure = turntable.LastError();
            break;
        }
        if (moved != TurntableResult::Done)
            break;
        for (int slept = 0; slept < PolarDuration(s) && going(); slept += kSleepPieceMs)
            host.Sleep(static_cast<int>(std::min<double>(kSleepPieceMs, PolarDuration(s) - slept)));
        if (!going())
            break;
        // A snapshot of what the window shows now, in the unit it shows (decibels in a decibel
        // display); curves it no longer has, points beyond a curve's present length and points
        // without a level (silence) keep the missing value.
        std::vector<float>& values = results.m_data[static_cast<std::size_t>(i)];
        const int curves = std::min(results.m_nChannels, host.CurveCount());
        for (int c = 0; c < curves; ++c)
        {
            const std::vector<float> curve = host.CurveDisplayValues(c, results.m_nPoints);
            const std::size_t count = std::min(curve.size(), static_cast<std::size_t>(results.m_nPoints));
            std::transform(curve.begin(), curve.begin() + static_cast<std::ptrdiff_t>(count),
                           values.begin() + static_cast<std::ptrdiff_t>(c) * results.m_nPoints,
                           [](float value)
                           { return std::isnan(value) ? CPolar_sweep_results::kMissingValue : value; });
        }
        angle = PolarStartAngle(s) + (i + 1) * PolarStepSize(s) * direction;
    }
    turntable.m_prompt = nullptr;
    if (stop && stop->load() != 0)
        turntable.Stop();
    outcome.measured = i;
    outcome.aborted = i < results.m_nAngleCount;
    if (outcome.aborted)
    {
        results.KeepAngles(i);
        results.m_bAborted = true;
    }
    // A run that measured no angle leaves the table of the last sweep as it was.
    outcome.logWritten = outcome.measured > 0 && results.ExportText(logPath) == 0;
    host.SetPlotStatus("");
    return outcome;
}

std::string PolarSweepFinishedText(const PolarSweepOutcome& outcome)
{
    std::string text;
    if (!outcome.aborted)
        text = "Directivity measurement finished";
    else
    {
        text = platform::FormatC("Directivity measurement aborted after %d of %d angles", outcome.measured,
                                 outcome.planned);
        if (!outcome.failure.empty())
            text += ":\n" + outcome.failure;
        if (outcome.measured == 0)
            return text + "\nNothing was measured; polar_data.log is unchanged.";
        text += "\nThe angles measured so far are kept.";
    }
    text += outcome.logWritten ? "\nData saved." : "\nThe data could not be saved to polar_data.log.";
    return text;
}
