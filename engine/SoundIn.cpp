// The engine object: construction, defaults and the analyser modes.
#include "engine/SoundIn.h"

#include "engine/FileInputSource.h"
#include "engine/PluginBlockQueue.h"
#include "engine/RecordingQueue.h"
#include "engine/SampleRateConverter.h"
#include "engine/SoundInInternal.h"
#include "engine/TestSignalSource.h"
#include "engine/Turntable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace
{

std::atomic<CSoundIn*> g_engine{nullptr};

// Lower bound of the two work buffers; InitDefaults grows them to this size and leaves a larger
// buffer as it is.
constexpr std::size_t kWorkBufferFloats = 65536;

static_assert(soundin::kSettingsChannels == CSoundIn::kMaxChannels,
              "the settings records hold every channel");
// The settings records are base classes and so are complete before CSoundIn is; their defaults are
// checked against its constants here.
static_assert(CSoundInTriggerSettings{}.m_nTriggerMode == CSoundIn::kTriggerLevel);
static_assert(CSoundIn::kInputWave == 0, "a new engine's input is the wave input");

}  // namespace

using soundin::Zero;

CSoundIn::CSoundIn() : m_pluginBlocks(std::make_unique<CPluginBlockQueue>())
{
    // A later engine replaces an earlier one as the target of the plug-in callbacks.
    g_engine.store(this);
    m_devices[kInputTestSignal] = std::make_unique<CTestSignalSource>();
    m_stipa.SetNoiseReader(&m_stipaNoise);
    // The generators must exist before InitDefaults, which ends by reinitialising them.
    CreateGenerators();
    InitDefaults();
}

// Teardown runs from the users of the generators to the generators: input first, then the raw
// pointers in the matrix and the link, then the objects those pointers refer to.
CSoundIn::~CSoundIn()
{
    StopInput();
    StopRecording(m_recorder.m_dOverallFactor);
    for (auto& device : m_devices)
        if (device)
            device->Close();
    // The input is stopped, so no output callback renders any more.
    m_generatorMatrix.m_generators.fill(nullptr);
    m_generatorLink.m_generators.fill(nullptr);
    for (auto& generator : m_generators)
        generator.reset();
    // The exchange needs a modifiable expected value. It clears the global only while it still
    // names this engine: with A built before B, destroying A leaves B registered.
    CSoundIn* self = this;
    g_engine.compare_exchange_strong(self, nullptr);
}

CSoundIn* CSoundIn::GetEngine()
{
    return g_engine.load();
}

void CSoundIn::SetNotifications(CEngineNotifications* notifications)
{
    m_heldNotifications.SetTarget(notifications);
    // The generators get the gate, not the target itself, so their messages too are held back
    // while a control lock is taken.
    for (auto& generator : m_generators)
        if (generator)
            generator->SetNotifications(m_pNotifications);
}

// A mode outside the range or an open input leaves the installed device in place, and the one
// passed in is destroyed on return. A null device empties the slot.
void CSoundIn::SetInputDevice(int inputMode, std::unique_ptr<CInputDevice> device)
{
    if (inputMode < 0 || inputMode >= kInputModeCount)
        return;
    // Taken before the open check, so that no lifecycle operation can open the input between the
    // check and the exchange.
    CControlLock control(*this);
    if (m_bOpened.load())
        return;
    if (m_devices[static_cast<std::size_t>(inputMode)])
        m_devices[static_cast<std::size_t>(inputMode)]->Close();
    m_devices[static_cast<std::size_t>(inputMode)] = std::move(device);
}

CInputDevice* CSoundIn::GetInputDevice(int inputMode) const
{
    if (inputMode < 0 || inputMode >= kInputModeCount)
        return nullptr;
    return m_devices[static_cast<std::size_t>(inputMode)].get();
}

// Goes through the gate: text raised under a CControlLock is shown only after that lock is
// released.
void CSoundIn::Fail(const std::string& text)
{
    m_pNotifications->FatalError(text);
}

// ---------------------------------------------------------------------------------------------
// Defaults and analyser modes

bool CSoundIn::InitDefaults()
{
    // The threads of an open input read these settings without a lock.
    if (m_bOpened.load())
        return false;
    // Assigning through the base reference resets that one record and leaves the engine's other
    // members alone. The trigger record is not in this list; SetTriggerDefaults below handles it.
    static_cast<CSoundInInputSettings&>(*this) = {};
    static_cast<CSoundInFftSettings&>(*this) = {};
    static_cast<CSoundInBandSettings&>(*this) = {};
    static_cast<CSoundInGeneratorSettings&>(*this) = {};
    static_cast<CSoundInImpulseSettings&>(*this) = {};
    static_cast<CSoundInCalibrationSettings&>(*this) = {};
    static_cast<CSoundInDisplaySettings&>(*this) = {};
    m_bDisplayAveraging.store(0);
    for (CHistogram& histogram : m_histograms)
        histogram.m_settings = {};
    SetAnalyzerMode(0);
    SetTriggerDefaults();
    // A demodulator replaces the first channel by its output: left on, a new workspace would
    // measure a deviation as if it were the sound. Their carrier and filters stay as set.
    m_conditioning.m_bDemodulator = {};

    // Must follow the record resets, because the size needed comes from the channel count and FFT
    // size just restored. It takes the display lock itself, so the lock may not be held here.
    if (!GrowDisplayBuffers("init"))
        return false;
    // Mode 0 shows half a block per row. The length is set before the clearing below, which
    // records it as the layout of the rows.
    m_nDisplayLength = m_nFftSize / 2;
    {
        std::lock_guard lock(m_displayLock);
        ClearDisplayLocked();
    }
    try
    {
        if (m_workBuffer1.size() < kWorkBufferFloats)
            m_workBuffer1.assign(kWorkBufferFloats, 0.0f);
        if (m_workBuffer2.size() < kWorkBufferFloats)
            m_workBuffer2.assign(kWorkBufferFloats, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        Fail("Failed to allocate memory for auxillary buffers.");
        return false;
    }
    ReinitGenerators();
    return true;
}

bool CSoundIn::GrowDisplayBuffers(const char* where)
{
    // Floats in each of the four buffers: 2 channels at an FFT size of 1024 need 2048. The clamp
    // keeps a channel count of 0 or below from giving an empty buffer.
    const std::size_t needed = static_cast<std::size_t>(std::clamp(m_nAnalysisChannels, 1, kMaxChannels)) *
                               static_cast<std::size_t>(m_nFftSize);
    std::lock_guard lock(m_displayLock);
    if (m_nDisplayCapacity >= needed && m_spectrumDisplay.size() >= needed)
        return true;
    try
    {
        // The windows read only published snapshots: the smaller buffers go at once.
        std::vector<float> spectrum(needed), second(needed), time(needed), fourth(needed);
        // All four allocations have succeeded by now and a swap cannot throw, so a failure leaves
        // the old buffers and their capacity untouched. The new rows are zero; the old contents
        // are not carried over.
        m_spectrumDisplay.swap(spectrum);
        m_secondDisplay.swap(second);
        m_timeDisplay.swap(time);
        m_fourthDisplay.swap(fourth);
        m_nDisplayCapacity = needed;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        char text[512];
        std::snprintf(
            text, sizeof text,
            "Failed to allocate memory for display. (%s CH %i Sz %i dr %llx dra %llx tdb %llx bsa %llx)",
            where, m_nAnalysisChannels, m_nFftSize,
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_spectrumDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_secondDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_timeDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_fourthDisplay.data())));
        Fail(text);
        return false;
    }
}

void CSoundIn::ClearDisplayLocked()
{
    Zero(m_spectrumDisplay);
    Zero(m_secondDisplay);
    Zero(m_timeDisplay);
    Zero(m_fourthDisplay);
    // The layout is recorded before publishing, because the snapshot carries these numbers.
    MarkDisplayRowsLaidOut();
    PublishDisplaySnapshot();
}

bool CSoundIn::LayOutDisplayForSettings()
{
    CControlLock control(*this);
    if (m_bOpened.load())
        return true;
    // Every row of the new layout must fit, or the windows would have none to draw on. Rows of the
    // same layout are no figures of this workspace either: they are cleared all the same.
    if (!GrowDisplayBuffers("load"))
        return false;
    // Taken only after GrowDisplayBuffers has released it; a std::mutex cannot be locked twice by
    // one thread.
    std::lock_guard lock(m_displayLock);
    m_nDisplayAverageCount = 0;
    ClearDisplayLocked();
    return true;
}

// The flags are tested in a fixed order and the first one set decides, so the scope flag wins over
// an MLS measurement.
int CSoundIn::GetAnalyzerMode() const
{
    if (m_bScopeMode)
        return 1;
    if (m_bMode5)
        return 5;
    if (m_bMode7)
        return 7;
    if (m_bMode256)
        return 256;
    if (m_bMode257)
        return 257;
    if (m_nFftSubmode == 1)
        return 8;
    if (m_bMlsMode)
    {
        // Reverses the code - 2 of AnalyzerModeFlagsFor: display kind 1 gives code 3. Kind 2
        // splits into 4 and 36 by the impulse variant.
        switch (m_nMlsDisplayKind)
        {
            case 0:
                return 2;
            case 1:
                return 3;
            case 2:
                return m_bImpulseVariant ? 36 : 4;
            default:
                return 0;
        }
    }
    return 0;
}

namespace
{
// The mode flags a mode code sets, in the order of AnalyzerModeFlags below.
std::array<int, 10> AnalyzerModeFlagsFor(int code)
{
    // scope, MLS, MLS display, impulse variant, FFT submode, modes 5, 6, 7, 256, 257
    std::array<int, 10> flags{};
    // No case sets slot 3, so taking over any code clears the impulse variant. An unknown code
    // leaves every slot zero, the same as code 0.
    switch (code)
    {
        case 1:
            flags[0] = 1;
            break;
        case 2:
        case 3:
        case 4:
            flags[1] = 1;
            flags[2] = code - 2;
            // Code 4 gives display kind 2, the impulse response.
            break;
        case 5:
            flags[5] = 1;
            break;
        case 6:
            flags[6] = 1;
            break;
        case 7:
            flags[7] = 1;
            break;
        case 8:
            flags[4] = 1;
            break;
        case 256:
            flags[8] = 1;
            break;
        case 257:
            flags[9] = 1;
            break;
        default:
            break;
    }
    return flags;
}
}  // namespace

std::array<int, 10> CSoundIn::AnalyzerModeFlags() const
{
    // The order must match AnalyzerModeFlagsFor slot by slot, since AnalyzerModeChanges compares
    // the two arrays.
    return {m_bScopeMode, m_bMlsMode, m_nMlsDisplayKind, m_bImpulseVariant, m_nFftSubmode,
            m_bMode5,     m_bMode6,   m_bMode7,          m_bMode256,        m_bMode257};
}

bool CSoundIn::AnalyzerModeChanges(int code) const
{
    // Compares flags rather than codes: with the impulse variant on, code 4 counts as a change,
    // because slot 3 goes from 1 to 0.
    return AnalyzerModeFlagsFor(code) != AnalyzerModeFlags();
}

// Replaces the whole set, so no flag of the previous mode survives. The display length and buffers
// are not touched here.
void CSoundIn::SetAnalyzerMode(int code)
{
    const std::array<int, 10> flags = AnalyzerModeFlagsFor(code);
    m_bScopeMode = flags[0];
    m_bMlsMode = flags[1];
    m_nMlsDisplayKind = flags[2];
    m_bImpulseVariant = flags[3];
    m_nFftSubmode = flags[4];
    m_bMode5 = flags[5];
    m_bMode6 = flags[6];
    m_bMode7 = flags[7];
    m_bMode256 = flags[8];
    m_bMode257 = flags[9];
}

bool CSoundIn::IsFrequencyAxisMode() const
{
    const int mode = GetAnalyzerMode();
    // The excluded codes are the modes whose rows DisplaysWholeBlock counts as whole blocks; a new
    // mode of that kind has to be added in both places.
    return mode != 1 && mode != 4 && mode != 7 && mode != 36;
}
