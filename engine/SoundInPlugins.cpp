// The engine's binding of input plug-in libraries: the ASIO plug-in of input mode 5 with the output
// callback that plays the engine's generators, and the generic input library of input mode 4.
#include "engine/SoundIn.h"

#include "platform/NumberFormat.h"
#include "platform/Places.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Loads the two kinds of input library, passes both the same configuration block and drives them
// through entry points that may be absent. For ASIO, binding sets up the generators and their
// render area before the plug-in learns the callback, which then renders the generators and mixes
// them into the device's output. A lost ASIO input is handled in two steps that share
// m_nInputLost: one call records the reason and notifies, a later one stops the input. The generic
// library is bound on demand, configured and opened at the start, then run and paused separately.
constexpr const char* kInputLibraryMissing = "Failed to load driver DLL\n";

// Old settings name the generic library with the other platform's extension.
std::string LibraryFileName(const std::string& name)
{
    // A name needs at least one character before the extension: "Foo.DLL" becomes "Foo.so", while
    // a bare ".dll" stays as it is.
    if (name.size() > 4)
    {
        std::string tail = name.substr(name.size() - 4);
        // The lambda takes unsigned char because std::tolower is undefined for negative char
        // values.
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (tail == ".dll")
            return name.substr(0, name.size() - 4) + ".so";
    }
    return name;
}

}  // namespace

std::string CSoundIn::PluginPath(const std::string& file) const
{
    const std::filesystem::path folder = m_pluginFolder.empty() ? platform::ProgramFolder() : m_pluginFolder;
    return (folder / file).string();
}

// Brings the generators to the engine's sample rate and 32-bit output, then allocates one zeroed
// area with room for each at the largest period and channel count. Allocating here keeps that work
// out of the output callback. Returns false after telling the user when memory runs out.
bool CSoundIn::PrepareGeneratorRenders()
{
    for (int i = 0; i < kGeneratorCount; ++i)
    {
        CGenerator& generator = *m_generators[static_cast<std::size_t>(i)];
        generator.m_settings.m_sample_rate = m_nSampleRate;
        generator.m_32bitOutput = 1;
        generator.m_significantBits = 32;
        generator.ApplySettings();
    }
    try
    {
        m_pluginRenders.assign(static_cast<std::size_t>(kGeneratorCount) * kPluginRenderChannels *
                                   static_cast<std::size_t>(kPluginRenderFrames),
                               0);
    }
    catch (const std::bad_alloc&)
    {
        m_strPluginFailure = "Failed to allocate memory for the generator output.";
        m_pNotifications->ShowMessage(m_strPluginFailure);
        return false;
    }
    return true;
}

// Inputs follow the engine's source-channel choice; outputs map straight through, entry i to
// channel i.
void CSoundIn::FillPluginMatrices(InputDllConfig& block) const
{
    for (int i = 0; i < InputDllConfig::kMatrixSize; ++i)
    {
        block.inputMatrix[i] = m_nSourceChannel[static_cast<std::size_t>(i)];
        block.outputMatrix[i] = i;
    }
}

// Returns 1 with the device open, 0 when the device did not open or the plug-in is too old, and -1
// when memory or the library is lacking. After 0 the library may still be loaded (failed open) or
// not (too old), so callers that go on using it must check IsLoaded.
int CSoundIn::BindAsioPlugin()
{
    m_strPluginFailure.clear();
    if (!PrepareGeneratorRenders())
        return -1;
    // The context comes back as the callback's last argument and is cast to CSoundIn there, so it
    // must be this object.
    m_inputDllConfig.outputCallback = &CSoundIn::AsioOutputCallback;
    m_inputDllConfig.outputContext = this;
    FillPluginMatrices(m_inputDllConfig);

    const std::string path = PluginPath(kAsioPluginFile);
    // A library that is already loaded is kept, but the configuration below is sent on each bind.
    if (!m_asioPlugin.IsLoaded() && !m_asioPlugin.Load(path, false))
    {
        m_strPluginFailure = kInputLibraryMissing;
        m_pNotifications->ShowMessage(m_strPluginFailure);
        return -1;
    }
    if (m_asioPlugin.setConfig)
        m_asioPlugin.setConfig(&m_inputDllConfig);
    int major = 0;
    int minor = 0;
    m_asioPlugin.GetVersion(major, minor);
    // The minor number counts only when the majors are equal: against a minimum of 2.5, say, 3.0
    // passes and 2.4 does not.
    if (major > kPluginMinMajor || (major == kPluginMinMajor && minor >= kPluginMinMinor))
    {
        // A plug-in without an open entry counts as opened.
        int opened = 1;
        if (m_asioPlugin.open)
        {
            m_asioPlugin.open();
            if (m_asioPlugin.close)
                m_asioPlugin.close();
            opened = m_asioPlugin.open();
        }
        if (opened == 1)
            return 1;
        // The device did not open: the plug-in says why in its block.
        InputDllConfig block;
        if (m_asioPlugin.getConfig)
            m_asioPlugin.getConfig(&block);
        // The plug-in filled this text, so the terminator is forced before it is read as a string.
        block.openFailure[sizeof block.openFailure - 1] = '\0';
        m_strPluginFailure =
            block.openFailure[0] != '\0' ? block.openFailure : "the ASIO device could not be opened";
        if (m_asioPlugin.close)
            m_asioPlugin.close();
        // A device that gave up while it opened has said so to the lost callback too: this box
        // tells it once.
        m_nInputLost.store(2);
        m_pNotifications->ShowMessage("Failed to open the ASIO device.\n" + m_strPluginFailure);
        return 0;
    }
    m_strPluginFailure = platform::FormatC("%s: '%s'  V%i.%i\n%s min. V%i.%i", "File", path.c_str(), major,
                                           minor, "outdated", kPluginMinMajor, kPluginMinMinor);
    m_pNotifications->ShowMessage(m_strPluginFailure);
    m_asioPlugin.open = nullptr;
    if (m_asioPlugin.close)
        m_asioPlugin.close();
    m_asioPlugin.Unload();
    return 0;
}

// Moves m_nInputLost from 0 to 1, so a loss is announced once; at 1 or 2 further reports are
// dropped.
void CSoundIn::OnPluginInputLost(const char* reason)
{
    CSoundIn* engine = GetEngine();
    if (!engine || engine->m_nInputLost.load() != 0)
        return;
    // The reason is written before the state changes, because StopLostInput reads it as soon as it
    // sees 1. Long texts are cut to the buffer, and a null reason becomes an empty one.
    std::snprintf(engine->m_szLostReason, sizeof engine->m_szLostReason, "%s", reason ? reason : "");
    int none = 0;
    if (engine->m_nInputLost.compare_exchange_strong(none, 1))
        engine->m_pNotifications->InputLost();
}

// Acts only on state 1 and moves it to 2, so repeated calls neither stop the input again nor show
// a second message.
void CSoundIn::StopLostInput()
{
    int told = 1;
    if (!m_nInputLost.compare_exchange_strong(told, 2))
        return;
    StopInput();
    const std::string reason = m_szLostReason[0] != '\0' ? m_szLostReason : "the device stopped";
    m_strPluginFailure = reason;
    m_pNotifications->ShowMessage("The ASIO input has stopped: " + reason + ".");
}

int CSoundIn::StartAsioPlugin()
{
    return m_asioPlugin.start ? m_asioPlugin.start() : 0;
}

int CSoundIn::StopAsioPlugin()
{
    return m_asioPlugin.stop ? m_asioPlugin.stop() : 0;
}

int CSoundIn::CloseAsioPlugin()
{
    return m_asioPlugin.close ? m_asioPlugin.close() : 0;
}

// The running input is stopped first because binding reopens the device. The device is closed
// after the dialog, and the input is not restarted here.
int CSoundIn::OnConfigureAsio(std::uint64_t /*argument*/)
{
    PauseInput();
    StopInput();
    if (BindAsioPlugin() < 0)
        return 0;
    // The dialog works with the plug-in's settings, whether or not a device opened.
    if (!m_asioPlugin.IsLoaded())
        return 0;
    const int result = m_asioPlugin.configDlg ? m_asioPlugin.configDlg() : 0;
    CloseAsioPlugin();
    return result;
}

std::string CSoundIn::InputLibraryPath() const
{
    return PluginPath(LibraryFileName(m_strInputLibrary));
}

// Here 0 means the library is loaded and -1 that it is not, unlike BindAsioPlugin, where 0 is a
// failure.
int CSoundIn::BindInputDll()
{
    if (m_inputLibrary.IsLoaded())
        return 0;
    return m_inputLibrary.Load(InputLibraryPath(), true) ? 0 : -1;
}

// Initialises, configures and opens the library in that order, but leaves its start entry to
// ResumeInputDll. Returns 1 once the library is bound.
int CSoundIn::StartInputDll()
{
    if (BindInputDll() < 0)
    {
        m_pNotifications->ShowMessage(kInputLibraryMissing);
        return 0;
    }
    if (m_inputLibrary.init)
        m_inputLibrary.init();
    if (m_inputLibrary.setConfig)
        m_inputLibrary.setConfig(&m_inputDllConfig);
    if (m_inputLibrary.open)
        m_inputLibrary.open();
    return 1;
}

// The library stays loaded, so the next bind returns at once.
void CSoundIn::CloseInputDll()
{
    if (m_inputLibrary.close)
        m_inputLibrary.close();
}

void CSoundIn::ResumeInputDll()
{
    if (m_inputLibrary.start)
        m_inputLibrary.start();
}

void CSoundIn::PauseInputDll()
{
    if (m_inputLibrary.stop)
        m_inputLibrary.stop();
}

int CSoundIn::ConfigureInputDll(std::uint64_t /*argument*/)
{
    if (BindInputDll() < 0)
    {
        // Without its library there is nothing to configure: the user is told, as at the input's start.
        m_pNotifications->ShowMessage(kInputLibraryMissing);
        return 0;
    }
    if (!m_inputLibrary.configDlg)
        return 0;
    return m_inputLibrary.configDlg();
}

// Returns the number of frames filled, or 0 with the buffer untouched when an argument is
// unusable.
int CSoundIn::AsioOutputCallback(std::int32_t* out, int frames, void* context)
{
    auto* engine = static_cast<CSoundIn*>(context);
    if (!engine || !out || frames <= 0)
        return 0;
    const int outputs = std::clamp(engine->m_nPluginOutputChannels, 0, kMaxChannels);
    const auto total = static_cast<std::size_t>(outputs) * static_cast<std::size_t>(frames);
    // A period longer than the render area plays silence rather than overrunning it.
    if (frames > kPluginRenderFrames || engine->m_pluginRenders.empty())
    {
        std::fill_n(out, total, 0);
        return frames;
    }
    // Before it renders: where the excitation stands at the first frame of this period.
    engine->m_periodExcitation = GetExcitationPlace(*engine->m_generators[0]);
    // The first generator's channel count sets the layout for all renders, and the clamp keeps
    // each within its share of the render area.
    const int c = std::clamp(engine->m_generators[0]->m_channels, 1, kPluginRenderChannels);
    // With 2 channels and 512 frames a slice is 1024 samples, and Render below is given its size
    // in bytes, 4096.
    const auto slice = static_cast<std::size_t>(c) * static_cast<std::size_t>(frames);
    // A generator that does not exist leaves its entry null for the mixer.
    std::array<const std::int32_t*, kPanelGenerators> renders{};
    for (int g = 0; g < kPanelGenerators; ++g)
    {
        CGenerator* generator = engine->m_generators[static_cast<std::size_t>(g)].get();
        if (!generator)
            continue;
        // The generator itself knows whether it sounds (it plays silence when switched off); a
        // block it leaves alone is silence too.
        std::int32_t* target =
            engine->m_pluginRenders.data() + static_cast<std::size_t>(g) * c * kPluginRenderFrames;
        std::fill_n(target, slice, 0);
        generator->Render(target, static_cast<int>(slice * sizeof(std::int32_t)));
        renders[static_cast<std::size_t>(g)] = target;
    }
    engine->m_generatorMatrix.MixGenerators(std::span<std::int32_t>(out, total), outputs, frames, renders, c);
    return frames;
}
