// CSndView: the "DSP" menu. The filter switches toggle the engine's flags; the filter commands copy
// the engine's settings into their dialog and back on OK. The conditioning filters are built when
// the input opens, so a change made while the engine runs restarts it.
#include "view/SndView.h"

#include "common/BitFields.h"
#include "display/Plot.h"
#include "display/settings/OverlaySettings.h"
#include "dsp/BandFilterTables.h"
#include "dsp/DesignedFilter.h"
#include "engine/SoundIn.h"
#include "view/ViewFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// Returns an empty string when there is nothing to say: an unusable size or frequency, or bins no
// wider than a tenth of the base frequency. At 48000 Hz with 4096 points a bin is 11.72 Hz; for a
// 50 Hz base the limit is 5 Hz, so the message appears, and 48000 / 5 = 9600 points are needed
// before rounding to a power of two.
std::string HumResolutionMessage(double sampleRate, int fftSize, double baseFrequency)
{
    if (fftSize <= 0 || baseFrequency <= 0.0)
        return {};
    const double resolution = sampleRate / fftSize;
    // The negated comparison also sends NaN down the quiet path, since a NaN resolution or base
    // frequency compares false.
    if (!(resolution > baseFrequency * 0.1))
        return {};
    const double needed = std::ceil(sampleRate / (baseFrequency * 0.1));
    // The cap at 2^30 comes before the cast because converting a double beyond the int range is
    // undefined; a tiny base frequency would otherwise get there.
    const int size = NextPowerOfTwo(needed > 1073741824.0 ? 1073741824 : static_cast<int>(needed));
    char text[256];
    std::snprintf(text, sizeof text,
                  "Currently the frequency resolution is %.2fHz. Please increase the FFT size to at least %i",
                  resolution, size);
    return text;
}

// An empty result means the values are usable. The maximum frequency is an inclusive limit, half
// the sample rate an exclusive one: at 48000 Hz a base of 24000 Hz is refused whatever the
// maximum, and a base of 50 Hz with a maximum of 40 Hz is refused too.
std::string HumNoLineMessage(const HumFilterValues& values)
{
    const double nyquist = 0.5 * values.sampleRate;
    if (values.baseFrequency > 0.0 && values.baseFrequency <= values.maxFrequency &&
        values.baseFrequency < nyquist)
        return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "The base frequency must lie above 0 Hz, at or below the maximum frequency and below half "
                  "the sample rate (%.0f Hz): else the filter suppresses no line.",
                  nyquist);
    return text;
}

// The position in the returned list is the band index that the filterbank dialog values and the
// conditioning settings use, so the table order matters.
std::vector<double> FilterbankCentres(bool thirdOctave)
{
    if (thirdOctave)
        return {std::begin(kThirdOctaveCentres), std::end(kThirdOctaveCentres)};
    return {std::begin(kOctaveCentres), std::end(kOctaveCentres)};
}

namespace
{

// The overlay slot that takes the filter designer's preview ("copy curve as overlay").
constexpr int kFilterPreviewOverlaySlot = 1;
constexpr int kChannels = CChannelConditioning::kMaxChannels;
// The engine's first demodulator measures wow and flutter; the second is the demodulator analysis.
constexpr int kDemodulatorAnalysis = 1;
}  // namespace

// The running state is read first, because stopping changes it. The change is called exactly once,
// before this returns, so callers may capture their locals by reference. An idle engine stays idle
// and picks up the new settings at its next start.
void CSndView::RestartAround(const std::function<void()>& change)
{
    const bool running = m_engine.GetState() == CSoundIn::kStateRunning;
    if (running)
    {
        OnStop();
        m_engine.StopInput();
    }
    change();
    if (running)
        OnStart();
}

// True means the id belongs to this menu, even if the user then cancels the dialog; false leaves
// the id to the caller.
bool CSndView::OnDspCommand(int id)
{
    using namespace view_command;
    switch (id)
    {
        case kNotch1kHz:
            // This flag flips inside a restart, while the DC and id filter flags below are flipped
            // in place with the engine left running.
            RestartAround([this] { m_engine.m_bNotch1kHz = m_engine.m_bNotch1kHz ? 0 : 1; });
            return true;
        case kDcBlock:
            m_engine.m_bDcBlock = m_engine.m_bDcBlock ? 0 : 1;
            return true;
        case kIdFilter:
            m_engine.m_bIdFilter = m_engine.m_bIdFilter ? 0 : 1;
            return true;
        case kHumFilter:
            OnHumFilter();
            return true;
        case kRiaaFilter:
            OnRiaaFilter();
            return true;
        case kChannelDelay:
            OnChannelDelay();
            return true;
        case kThirdOctaveFilterbank:
        case kOctaveFilterbank:
            OnFilterbank(id == kThirdOctaveFilterbank);
            return true;
        case kDemodulator:
            OnDemodulator();
            return true;
        case kMusicalNotes:
            m_pPlot->m_bNoteNames = m_pPlot->m_bNoteNames ? 0 : 1;
            return true;
        default:
            // The free filters occupy a contiguous id range, so the offset from the first id is
            // the zero-based slot: first id + 2 opens slot 2, shown as "Filter #3".
            if (id >= kFirstFreeFilter && id < kFirstFreeFilter + kFreeFilters)
            {
                OnFreeFilter(id - kFirstFreeFilter);
                return true;
            }
            return false;
    }
}

// When this returns false, checked is left untouched, so the caller must not read it. The channel
// delay, filterbank and demodulator commands have no case of their own here.
bool CSndView::IsDspCommandChecked(int id, bool& checked) const
{
    using namespace view_command;
    const CChannelConditioning& conditioning = m_engine.m_conditioning;
    switch (id)
    {
        case kNotch1kHz:
            checked = m_engine.m_bNotch1kHz != 0;
            return true;
        case kDcBlock:
            checked = m_engine.m_bDcBlock != 0;
            return true;
        case kIdFilter:
            checked = m_engine.m_bIdFilter != 0;
            return true;
        case kHumFilter:
            checked = m_engine.m_bHumSuppression != 0;
            return true;
        case kRiaaFilter:
            // The first channel can speak for all of them because OnRiaaFilter writes the same
            // flags to each channel; OnFreeFilter does likewise for the designed filters.
            checked = conditioning.m_settings[0].riaaEnabled != 0;
            return true;
        case kMusicalNotes:
            checked = m_pPlot->m_bNoteNames != 0;
            return true;
        default:
            if (id >= kFirstFreeFilter && id < kFirstFreeFilter + kFreeFilters)
            {
                checked = conditioning.m_settings[0]
                              .designed[static_cast<std::size_t>(id - kFirstFreeFilter)]
                              .m_bEnabled != 0;
                return true;
            }
            return false;
    }
}

void CSndView::OnFreeFilter(int slot)
{
    // The slot indexes the designed filter array, so it is checked here against that array's own
    // size, separately from the menu's id range.
    if (!m_pWindow || slot < 0 || slot >= CChannelConditioning::kDesignedFilters)
        return;
    auto& settings = m_engine.m_conditioning.m_settings;
    const std::size_t n = static_cast<std::size_t>(slot);
    // The dialog edits a copy, so cancelling leaves the engine's settings as they were.
    CDesignedFilterSettings values = settings[0].designed[n];
    FilterPreviewCurve preview;
    if (!m_pWindow->EditFilterDesigner(values, m_engine.m_nSampleRate, preview))
        return;
    RestartAround(
        [&]
        {
            for (auto& channel : settings)
                channel.designed[n] = values;
        });
    // "Copy curve as overlay": the preview's response in dB (20 log10) over its frequencies.
    const std::size_t points = std::min(preview.x.size(), preview.y.size());
    // The shorter of the two lists sets the count, so neither is read past its end. No points
    // means there is no curve to add.
    if (points == 0)
        return;
    OverlayDataBlock block;
    block.m_nCount = static_cast<int>(points);
    // The block holds bare pointers into preview, which must stay alive and unresized while the
    // block is in use.
    block.m_pX = preview.x.data();
    block.m_pY = preview.y.data();
    block.m_nSlot = kFilterPreviewOverlaySlot;
    block.m_strName = "Filter #" + std::to_string(slot + 1);
    block.m_dPlotValue1 = 1.0;
    block.m_dPlotValue2 = 20.0;
    block.m_dPlotValue3 = 0.0;
    OnAddOverlayData(block);
    m_pPlot->ApplySettings();
    RebuildCurveList();
}

void CSndView::OnHumFilter()
{
    if (!m_pWindow)
        return;
    HumFilterValues values{m_engine.m_bHumSuppression, m_engine.m_dHumFundamental, m_engine.m_dHumUpperLimit,
                           static_cast<double>(m_engine.m_nSampleRate)};
    if (!m_pWindow->EditHumFilter(values))
        return;
    // The resolution is judged only for an enabled filter. The message is advice: the values below
    // are stored whether or not it is empty.
    const std::string message =
        values.enable
            ? HumResolutionMessage(m_engine.m_nSampleRate, m_engine.m_nFftSize, values.baseFrequency)
            : std::string();
    m_engine.m_bHumSuppression = values.enable;
    m_engine.m_dHumFundamental = values.baseFrequency;
    m_engine.m_dHumUpperLimit = values.maxFrequency;
    if (!message.empty())
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(message);
}

void CSndView::OnRiaaFilter()
{
    if (!m_pWindow)
        return;
    auto& settings = m_engine.m_conditioning.m_settings;
    RiaaValues values{settings[0].riaaEnabled, settings[0].riaaInverse};
    if (!m_pWindow->EditRiaaFilter(values))
        return;
    RestartAround(
        [&]
        {
            for (auto& channel : settings)
            {
                channel.riaaEnabled = values.enable;
                channel.riaaInverse = values.inverse;
            }
            // The engine keeps its own pair of RIAA flags beside the per-channel ones; both sets
            // change in the same restart so that they agree.
            m_engine.m_bRiaa = values.enable;
            m_engine.m_bRiaaInverse = values.inverse;
        });
}

void CSndView::OnChannelDelay()
{
    if (!m_pWindow)
        return;
    auto& settings = m_engine.m_conditioning.m_settings;
    // The dialog always starts from the first channel's delay.
    DelayValues values{settings[0].delaySamples, 1, settings[0].delayActive};
    if (!m_pWindow->EditChannelDelay(values))
        return;
    // The dialog counts channels from 1. A number outside the range drops the whole edit before
    // anything is touched.
    if (values.channel < 1 || values.channel > kChannels)
        return;
    auto& channel = settings[static_cast<std::size_t>(values.channel - 1)];
    OnStop();
    m_engine.StopInput();
    // Only the chosen channel is changed, unlike the filters above, which are written to all
    // channels.
    channel.delaySamples = std::clamp(values.delay, 0, DelayValues::kMaxDelay);
    channel.delayActive = values.active;
    OnStart();
}

// The two banks keep separate band, enable and set fields; thirdOctave selects which trio is read
// into the dialog and written back.
void CSndView::OnFilterbank(bool thirdOctave)
{
    if (!m_pWindow)
        return;
    CChannelConditioning& conditioning = m_engine.m_conditioning;
    FilterbankValues values;
    values.thirdOctave = thirdOctave ? 1 : 0;
    values.centreIndex = thirdOctave ? conditioning.m_nThirdOctaveBand : conditioning.m_nOctaveBand;
    values.enable = thirdOctave ? conditioning.m_bThirdOctave : conditioning.m_bOctave;
    values.stopBand = thirdOctave ? conditioning.m_nThirdOctaveSet : conditioning.m_nOctaveSet;
    if (!m_pWindow->EditFilterbank(values))
        return;
    const int bands = static_cast<int>(FilterbankCentres(thirdOctave).size());
    RestartAround(
        [&]
        {
            // The index is forced into the centre list: with ten centres, 12 would become 9. The
            // conditional expressions below yield the field itself, so each assignment lands in
            // the selected bank.
            const int index = std::clamp(values.centreIndex, 0, bands - 1);
            (thirdOctave ? conditioning.m_nThirdOctaveBand : conditioning.m_nOctaveBand) = index;
            (thirdOctave ? conditioning.m_bThirdOctave : conditioning.m_bOctave) = values.enable;
            (thirdOctave ? conditioning.m_nThirdOctaveSet : conditioning.m_nOctaveSet) =
                values.stopBand ? 1 : 0;
        });
}

void CSndView::OnDemodulator()
{
    if (!m_pWindow)
        return;
    CChannelConditioning& conditioning = m_engine.m_conditioning;
    CDemodulator& demodulator = conditioning.GetDemodulator(kDemodulatorAnalysis);
    const CLowPassTableFilter& lowPass = demodulator.m_lowPassI;
    DemodulatorValues values;
    values.active = conditioning.m_bDemodulator[kDemodulatorAnalysis];
    values.fm = demodulator.m_bAm ? 0 : 1;
    values.centreFrequency = demodulator.m_dCarrier;
    // The dialog gets its own copy of the low-pass cutoff table; the choice comes back as an index
    // into that table, not as a frequency.
    values.bandwidths.assign(lowPass.m_pCutoffs, lowPass.m_pCutoffs + lowPass.m_nCutoffCount);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow;
    // an empty table then gives index 0.
    values.bandwidthIndex = std::clamp(demodulator.m_nCutoff, 0, std::max(0, lowPass.m_nCutoffCount - 1));
    values.filterOrder = demodulator.m_nOrder;
    if (!m_pWindow->EditDemodulator(values))
        return;
    RestartAround(
        [&]
        {
            conditioning.m_bDemodulator[kDemodulatorAnalysis] = values.active;
            demodulator.m_dCarrier = values.centreFrequency;
            demodulator.m_nCutoff =
                std::clamp(values.bandwidthIndex, 0, std::max(0, lowPass.m_nCutoffCount - 1));
            demodulator.m_nOrder = std::clamp(values.filterOrder, 1, 8);
            // The two mode flags are always written as opposites, matching the dialog's single FM
            // switch, which was filled from the AM flag.
            demodulator.m_bFm = values.fm ? 1 : 0;
            demodulator.m_bAm = values.fm ? 0 : 1;
            // Setup comes after all the fields are stored, so that it works from the new values,
            // and before the engine starts again.
            demodulator.Setup();
        });
}
