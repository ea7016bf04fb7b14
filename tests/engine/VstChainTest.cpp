/*
 * Drives a chain of plug-in slots against small test plug-ins that log the opcodes they receive,
 * count their process calls and count violations of the calling rules. A test sets the shape, gain
 * and name of the next effect, loads it into a slot, enables it, runs a block through the chain,
 * and then compares the samples and the log. The module under test stays open for the whole test,
 * so its log can still be read after the host has closed a plug-in. Further tests run processing
 * against loading on a second thread, count allocations, and reach the chain through the engine's
 * input conditioning.
 */
#include "engine/SoundIn.h"
#include "engine/VstChain.h"
#include "engine/VstPlugin.h"
#include "platform/Places.h"
#include "platform/SharedLibrary.h"
#include "tests/dsp/AllocationCount.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string ModulePath(const std::string& target)
{
    // The modules are looked up beside the running test program, so they have to be placed in the
    // same folder as the test executable.
    return (platform::ProgramFolder() / (target + ".so")).string();
}

// One of the test plug-in modules, opened by the test as well so that it stays loaded (with its log)
// while the host loads and unloads it.
class TestModule
{
public:
    // One logged call from host to plug-in. The fields mirror the arguments of the VST dispatcher,
    // with the pointer argument kept as text.
    struct Event
    {
        int instance = 0;
        std::int32_t opcode = 0;
        std::int32_t index = 0;
        std::intptr_t value = 0;
        float opt = 0.0f;
        std::string text;
    };

    // ASSERT macros cannot be used in a constructor, so problems are reported with ADD_FAILURE and
    // construction carries on. A test has to assert IsUsable() before it calls through the
    // function pointers.
    explicit TestModule(const std::string& target) : m_path(ModulePath(target))
    {
        if (!m_library.Open(m_path))
            ADD_FAILURE() << m_library.GetError();
        Bind(m_configure, "TestVstConfigure");
        Bind(m_clearEvents, "TestVstClearEvents");
        Bind(m_eventCount, "TestVstEventCount");
        Bind(m_event, "TestVstEvent");
        Bind(m_violations, "TestVstViolations");
        Bind(m_processCalls, "TestVstProcessCalls");
    }

    bool IsUsable() const { return m_configure != nullptr && m_event != nullptr; }
    const std::string& Path() const { return m_path; }

    // The values apply to effects created afterwards, and an effect that is already open keeps its
    // own. That is how one module can supply gain 2 in one slot and gain 3 in another; shared
    // values would give 9 instead of the expected 6.
    void Configure(int inputs, int outputs, float gain, const std::string& name)
    {
        m_configure(inputs, outputs, gain, name.c_str());
    }
    void ClearEvents() { m_clearEvents(); }
    int Violations() const { return m_violations(); }
    long ProcessCalls() const { return m_processCalls(); }

    // Copies the log out through the module's C interface. The count is read once at the start, so
    // calls logged during the copying are not part of the result.
    std::vector<Event> Events() const
    {
        std::vector<Event> events(static_cast<std::size_t>(m_eventCount()));
        // One buffer serves all events, so its text has to be copied into the event before the
        // next call overwrites it.
        char text[kVstTextBufferSize] = {};
        for (std::size_t n = 0; n < events.size(); ++n)
        {
            Event& e = events[n];
            m_event(static_cast<int>(n), &e.instance, &e.opcode, &e.index, &e.value, &e.opt, text);
            e.text = text;
        }
        return events;
    }

    // The opcodes the given instance received, in order.
    std::vector<std::int32_t> OpcodesOf(int instance) const
    {
        std::vector<std::int32_t> opcodes;
        for (const Event& e : Events())
            if (e.instance == instance)
                opcodes.push_back(e.opcode);
        return opcodes;
    }

    // The instance number of the last effect created (the one that received the last effOpen).
    int LastOpened() const
    {
        // Stays -1 when the log holds no effOpen, for instance right after ClearEvents(). Tests
        // therefore fetch the number directly after the load they are interested in.
        int instance = -1;
        for (const Event& e : Events())
            if (e.opcode == effOpen)
                instance = e.instance;
        return instance;
    }

private:
    // The function type is deduced from the member passed in, so the cast always matches that
    // member's declaration. Changing a signature in the module means changing the member below as
    // well; the compiler cannot notice a mismatch.
    template <class Function>
    void Bind(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(m_library.GetSymbol(name));
        if (function == nullptr)
            ADD_FAILURE() << "the test plug-in lacks " << name;
    }

    std::string m_path;
    // Holds the test's own reference to the module. The function pointers below point into it and
    // are valid only while it is open.
    platform::SharedLibrary m_library;
    void (*m_configure)(int, int, float, const char*) = nullptr;
    void (*m_clearEvents)() = nullptr;
    int (*m_eventCount)() = nullptr;
    // Takes the event number and fills the remaining arguments: instance, opcode, index, value,
    // opt and text, in that order.
    bool (*m_event)(int, int*, std::int32_t*, std::int32_t*, std::intptr_t*, float*, char*) = nullptr;
    int (*m_violations)() = nullptr;
    long (*m_processCalls)() = nullptr;
};

// A block of `channels` rows of `frames` samples, `stride` samples apart; every sample distinct and
// exactly representable after multiplication by small integers.
struct Block
{
    // The whole buffer starts at -7, a value the ramp never produces, so a write into the padding
    // after a row shows up. The frame count must not exceed the stride, or a row would run into
    // the next one.
    Block(int channelCount, int frameCount, std::size_t rowStride = 1024)
        : channels(channelCount),
          frames(frameCount),
          stride(rowStride),
          samples(static_cast<std::size_t>(channelCount) * rowStride, -7.0f)
    {
        // Channel 0 starts at 250.0 and channel 1 at 500.0, rising by 0.25 per frame; channel 1,
        // frame 3 is 2003 * 0.25 = 500.75. No sample is zero, so a gain can be recovered by
        // division.
        for (int k = 0; k < channels; ++k)
            for (int n = 0; n < frames; ++n)
                At(k, n) = static_cast<float>((k + 1) * 1000 + n) * 0.25f;
    }
    // There is no range check. A frame index between the frame count and the stride reads the
    // padding, which a test uses on purpose.
    float& At(int channel, int frame) { return samples[static_cast<std::size_t>(channel) * stride + frame]; }
    float At(int channel, int frame) const
    {
        return samples[static_cast<std::size_t>(channel) * stride + frame];
    }

    int channels;
    int frames;
    std::size_t stride;
    std::vector<float> samples;
};

// Source and destination are the same buffer, so after the call the input is gone. Callers that
// need it for comparison copy the block first.
void RunInPlace(CVstChain& chain, Block& block)
{
    chain.ProcessChain(block.samples.data(), block.samples.data(), block.stride, block.frames,
                       block.channels);
}

constexpr double kRate = 48000.0;
// The number of frames the slots are prepared for. A longer block would pass through unprocessed,
// so tests that expect a gain stay within it or set another format.
constexpr int kBlockSize = 512;

// The violation counter lives in the module and is not reset here, so each test notes its value at
// the start and expects the same value at the end. This adds the check for forbidden calls to
// every test of the fixture.
class VstChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gain.IsUsable());
        // The configuration belongs to the module, not to the fixture, so it is set again here
        // instead of relying on what an earlier test left behind.
        m_gain.Configure(2, 2, 2.0f, "Test Gain");
        m_gain.ClearEvents();
        m_violationsBefore = m_gain.Violations();
        // The format has to be known before a slot is enabled, because the plug-in is given its
        // rate and block size when it is prepared.
        m_chain.SetFormat(kRate, kBlockSize);
    }
    void TearDown() override { EXPECT_EQ(m_gain.Violations(), m_violationsBefore); }

    // Loads the gain plug-in with this configuration into `slot` and enables the slot.
    void LoadGain(CVstChain& chain, int slot, int inputs, int outputs, float gain)
    {
        m_gain.Configure(inputs, outputs, gain, "Test Gain");
        // A failing ASSERT leaves only this helper. The calling test goes on, with the slot not
        // enabled.
        ASSERT_EQ(chain.LoadSlot(slot, m_gain.Path()), CVstPlugin::kLoadOk);
        chain.SetEnabled(slot, true);
    }

    TestModule m_gain{"test_vst_plugin"};
    int m_violationsBefore = 0;
    CVstChain m_chain;  // after the module, so its plug-ins are closed before the module goes
};

TEST(VstHostCallbackTest, AnswersOnlyTheVersion)
{
    // 2400 is how a VST 2.4 host reports its version. The effect pointer is null because plug-ins
    // commonly ask for the version from their entry point, before their effect record exists.
    EXPECT_EQ(VstHostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(VstHostCallback(nullptr, audioMasterIdle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(VstHostCallback(nullptr, 0, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(VstChainTest, SlotsStartEmptyAndDisabled)
{
    for (int slot = 0; slot < CVstChain::kSlotCount; ++slot)
    {
        EXPECT_EQ(m_chain.GetSlotName(slot), "no plug-in loaded");
        EXPECT_FALSE(m_chain.GetSlot(slot).IsLoaded());
        EXPECT_FALSE(m_chain.GetSlot(slot).IsEnabled());
    }
    EXPECT_FALSE(m_chain.IsAnyEnabled());
}

// Every load replaces a plug-in loaded before; whatever the outcome, that one is switched off and
// closed first.
TEST_F(VstChainTest, LoadResultsAndSlotNames)
{
    testsupport::TempHome home;
    const std::string notALibrary = home.File("not_a_library.so").string();
    ASSERT_TRUE(testsupport::WriteBytes(notALibrary, "this is text, not a shared object\n"));
    // Declared outside the loop, so it outlives each case's chain and the module is still loaded
    // when that chain closes its plug-in.
    TestModule legacy("test_vst_plugin_main");
    ASSERT_TRUE(legacy.IsUsable());
    legacy.Configure(1, 1, 1.0f, "Legacy Gain");

    struct Case
    {
        const char* what;
        std::string path;
        int result;
        std::string name;
    };
    // Each failure has its own result: -1 when the library cannot be opened, -2 without an entry
    // point, -3 for a null effect and -4 for a wrong magic number. All of them leave the slot
    // empty.
    const Case cases[] = {
        {"entry point VSTPluginMain", m_gain.Path(), 0, "Test Gain"},
        {"only the entry point main", legacy.Path(), 0, "Legacy Gain"},
        {"no such file", home.File("absent.so").string(), -1, "no plug-in loaded"},
        {"not a shared object", notALibrary, -1, "no plug-in loaded"},
        {"no entry point", ModulePath("test_vst_plugin_no_entry"), -2, "no plug-in loaded"},
        {"entry point returns null", ModulePath("test_vst_plugin_null"), -3, "no plug-in loaded"},
        {"record without the magic number", ModulePath("test_vst_plugin_bad_magic"), -4, "no plug-in loaded"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVstChain chain;
        chain.SetFormat(kRate, kBlockSize);
        m_gain.Configure(2, 2, 2.0f, "Previous");
        ASSERT_EQ(chain.LoadSlot(4, m_gain.Path()), 0);
        // Must be read before the second load. When that load uses the same module it logs another
        // effOpen, and LastOpened() would then name the replacement.
        const int previous = m_gain.LastOpened();
        // Renamed after the first load, so a slot that still showed the old plug-in would read
        // "Previous" and fail the comparison.
        m_gain.Configure(2, 2, 2.0f, "Test Gain");

        EXPECT_EQ(chain.LoadSlot(4, c.path), c.result);
        EXPECT_EQ(chain.GetSlotName(4), c.name);
        EXPECT_EQ(chain.GetSlot(4).IsLoaded(), c.result == 0);
        EXPECT_EQ(chain.GetSlot(4).GetLoadedPath(), c.result == 0 ? c.path : std::string());
        // The slot was never enabled through SetEnabled, yet the replaced plug-in must still
        // receive effMainsChanged before effClose. This holds for the failing loads too, so a
        // failed load does not bring the previous plug-in back.
        const std::vector<std::int32_t> opcodes = m_gain.OpcodesOf(previous);
        ASSERT_GE(opcodes.size(), 2u);
        EXPECT_EQ(opcodes[opcodes.size() - 2], effMainsChanged);
        EXPECT_EQ(opcodes.back(), effClose);
        EXPECT_TRUE(chain.GetSlot(4).GetEffectName().empty() == (c.result != 0));
    }
}

TEST_F(VstChainTest, OpcodesOfLoadPrepareAndUnload)
{
    CVstPlugin plugin;
    plugin.SetFile("", m_gain.Path());
    ASSERT_EQ(plugin.Load(), CVstPlugin::kLoadOk);
    // Loading alone does not make a plug-in ready to process. Readiness comes with Prepare(),
    // after the format is set, and ends with Unload().
    EXPECT_FALSE(plugin.IsReady());
    plugin.SetFormat(44100.0, 4096);
    plugin.Prepare();
    EXPECT_TRUE(plugin.IsReady());
    EXPECT_EQ(plugin.GetEffectName(), "Test Gain");
    EXPECT_EQ(plugin.GetVendorName(), "Tessarin tests");
    EXPECT_EQ(plugin.GetProductName(), "Gain");
    EXPECT_EQ(plugin.GetInputCount(), 2);
    EXPECT_EQ(plugin.GetOutputCount(), 2);
    plugin.Unload();
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_FALSE(plugin.IsReady());
    // The names and channel counts describe the loaded effect, so unloading has to clear them
    // instead of leaving the old values readable.
    EXPECT_EQ(plugin.GetEffectName(), "");
    EXPECT_EQ(plugin.GetInputCount(), 0);

    // The test plug-in has two programs without indexed names and one parameter.
    struct Expected
    {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        float opt;
        std::string text;
    };
    // The order matters as much as the content. Each program is first asked for by index; as that
    // yields no name, the host selects it and asks for the current name. Program 1 therefore
    // appears as index 1 in effGetProgramNameIndexed but as value 1 in effSetProgram. The first
    // effMainsChanged, with value 1, switches the plug-in on, and the second, with value 0,
    // switches it off before effClose.
    const std::vector<Expected> expected = {
        {effOpen, 0, 0, 0.0f, ""},
        {effSetSampleRate, 0, 0, 44100.0f, ""},
        {effSetBlockSize, 0, 4096, 0.0f, ""},
        {effGetEffectName, 0, 0, 0.0f, ""},
        {effGetVendorString, 0, 0, 0.0f, ""},
        {effGetProductString, 0, 0, 0.0f, ""},
        {effGetProgramNameIndexed, 0, 0, 0.0f, ""},
        {effSetProgram, 0, 0, 0.0f, ""},
        {effGetProgramName, 0, 0, 0.0f, ""},
        {effGetProgramNameIndexed, 1, 0, 0.0f, ""},
        {effSetProgram, 0, 1, 0.0f, ""},
        {effGetProgramName, 0, 0, 0.0f, ""},
        {effGetParamName, 0, 0, 0.0f, ""},
        {effGetParamLabel, 0, 0, 0.0f, ""},
        {effGetParamDisplay, 0, 0, 0.0f, ""},
        {effCanDo, 0, 0, 0.0f, "receiveVstEvents"},
        {effCanDo, 0, 0, 0.0f, "receiveVstMidiEvent"},
        {effCanDo, 0, 0, 0.0f, "midiProgramNames"},
        {effMainsChanged, 0, 1, 0.0f, ""},
        {effMainsChanged, 0, 0, 0.0f, ""},
        {effClose, 0, 0, 0.0f, ""},
    };
    const std::vector<TestModule::Event> events = m_gain.Events();
    // Fatal on purpose: the loop indexes both lists with the same number, so unequal lengths would
    // read past the end of the shorter one.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t n = 0; n < events.size(); ++n)
    {
        SCOPED_TRACE("event " + std::to_string(n));
        // Instance numbers are not predictable here, so all events are compared with the first
        // one, which proves that a single effect received the whole sequence.
        EXPECT_EQ(events[n].instance, events[0].instance);
        EXPECT_EQ(events[n].opcode, expected[n].opcode);
        EXPECT_EQ(events[n].index, expected[n].index);
        EXPECT_EQ(events[n].value, expected[n].value);
        EXPECT_EQ(events[n].opt, expected[n].opt);
        EXPECT_EQ(events[n].text, expected[n].text);
    }
}

// The instance numbers are saved inside the inner scope, while the chain exists, and the log is
// read after the scope has destroyed it.
TEST_F(VstChainTest, DestroyingTheChainClosesItsPlugIns)
{
    int first = -1;
    int second = -1;
    {
        CVstChain chain;
        chain.SetFormat(kRate, kBlockSize);
        ASSERT_EQ(chain.LoadSlot(0, m_gain.Path()), 0);
        first = m_gain.LastOpened();
        ASSERT_EQ(chain.LoadSlot(9, m_gain.Path()), 0);
        second = m_gain.LastOpened();
    }
    for (const int instance : {first, second})
    {
        const std::vector<std::int32_t> opcodes = m_gain.OpcodesOf(instance);
        ASSERT_GE(opcodes.size(), 2u);
        EXPECT_EQ(opcodes[opcodes.size() - 2], effMainsChanged);
        EXPECT_EQ(opcodes.back(), effClose);
    }
}

TEST_F(VstChainTest, IdleSlotsLeaveTheBlockUntouched)
{
    struct Case
    {
        const char* what;
        // Brings a fresh chain into the state to be tested. The format is already set when it
        // runs.
        std::function<void(CVstChain&)> setUp;
    };
    const Case cases[] = {
        {"ten empty disabled slots", [](CVstChain&) {}},
        {"ten empty enabled slots",
         [](CVstChain& chain)
         {
             for (int slot = 0; slot < CVstChain::kSlotCount; ++slot)
                 chain.SetEnabled(slot, true);
         }},
        {"a loaded slot that is not enabled",
         [this](CVstChain& chain) { ASSERT_EQ(chain.LoadSlot(0, m_gain.Path()), 0); }},
        {"a loaded slot after All Off",
         [this](CVstChain& chain)
         {
             LoadGain(chain, 0, 2, 2, 2.0f);
             chain.OnDisableAll();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVstChain chain;
        chain.SetFormat(kRate, kBlockSize);
        c.setUp(chain);
        // Unchanged samples alone would not show that the plug-in was left out, so the number of
        // process calls has to stay the same as well.
        const long callsBefore = m_gain.ProcessCalls();
        Block block(2, 300);
        const std::vector<float> original = block.samples;
        RunInPlace(chain, block);
        // Compares the complete buffer, so the padding after the 300 frames is covered too.
        EXPECT_EQ(block.samples, original);
        EXPECT_EQ(m_gain.ProcessCalls(), callsBefore);
    }
}

TEST_F(VstChainTest, EnabledSlotsActInSeries)
{
    // The two gains differ, so the result tells which slots ran: 2 or 3 means one of them, 6 means
    // both in series. The empty slot 5 lies between them and must not break the path.
    LoadGain(m_chain, 2, 2, 2, 2.0f);
    LoadGain(m_chain, 7, 2, 2, 3.0f);
    m_chain.SetEnabled(5, true);  // enabled but empty: passes the samples on
    EXPECT_TRUE(m_chain.IsAnyEnabled());

    Block block(2, kBlockSize);
    const Block original = block;
    RunInPlace(m_chain, block);
    // Exact comparison is possible because the samples are small multiples of 0.25, which a float
    // holds without rounding even after the multiplication. The last sample of channel 1 is 627.75
    // and becomes 3766.5.
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n < kBlockSize; ++n)
            ASSERT_EQ(block.At(k, n), 6.0f * original.At(k, n)) << "channel " << k << " frame " << n;
    // The rows' padding beyond the frames stays as it was.
    EXPECT_EQ(block.At(0, kBlockSize), original.At(0, kBlockSize));
}

TEST_F(VstChainTest, SeparateDestinationReceivesTheWholeChain)
{
    LoadGain(m_chain, 0, 2, 2, 2.0f);
    LoadGain(m_chain, 1, 2, 2, 3.0f);
    const Block source(2, 100);
    Block destination(2, 100);
    // Filled with a value that neither the source nor the result contains at these frames, so a
    // sample the chain failed to write is noticed.
    std::fill(destination.samples.begin(), destination.samples.end(), 99.0f);
    const std::vector<float> sourceBefore = source.samples;
    // The first active slot has to read the source and the second one the destination. If both
    // read the source, the result would be 3 times the input instead of 6.
    m_chain.ProcessChain(source.samples.data(), destination.samples.data(), source.stride, source.frames, 2);
    EXPECT_EQ(source.samples, sourceBefore);
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ(destination.At(k, n), 6.0f * source.At(k, n)) << "channel " << k << " frame " << n;

    // With every slot off the destination is a copy of the source.
    m_chain.OnDisableAll();
    // The destination still holds the sixfold samples from the first run, so the comparison passes
    // only if the chain really copies the source when no slot is on.
    m_chain.ProcessChain(source.samples.data(), destination.samples.data(), source.stride, source.frames, 2);
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ(destination.At(k, n), source.At(k, n));
}

// The test plug-in's output o is gain x the sum of inputs i with i % outputs == o; the host feeds
// input i from channel i when the block has that channel, else the input keeps its zeros.
TEST_F(VstChainTest, ChannelCountsOfBlockAndPlugInDiffer)
{
    struct Case
    {
        int inputs;
        int outputs;
        int channels;
    };
    // At frame 0 channel 0 is 250 and channel 1 is 500. With 3 inputs, 1 output and 2 channels,
    // channel 0 becomes 2 * (250 + 500 + 0) = 1500 and channel 1 passes through. With 1 input and
    // 2 outputs, channel 0 becomes 500 and channel 1 becomes 0.
    const Case cases[] = {
        {1, 1, 3},             // channels beyond the output count pass through
        {2, 2, 1},             // the second input keeps zeros
        {2, 1, 1},             // ... and is summed into the only output
        {3, 1, 2}, {1, 2, 2},  // the second output is silence and replaces channel 1
        {2, 2, 4},
    };
    const float gain = 2.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out, " +
                     std::to_string(c.channels) + " channels");
        CVstChain chain;
        chain.SetFormat(kRate, kBlockSize);
        LoadGain(chain, 0, c.inputs, c.outputs, gain);
        Block block(c.channels, 200);
        const Block original = block;
        RunInPlace(chain, block);
        for (int k = 0; k < c.channels; ++k)
            for (int n = 0; n < block.frames; ++n)
            {
                // The default is the unchanged sample, which stays the expectation for channels
                // the plug-in has no output for.
                float expected = original.At(k, n);
                if (k < c.outputs)
                {
                    expected = 0.0f;
                    // Since k is below the output count, starting at k and stepping by that count
                    // visits exactly the inputs with i % outputs == k. When k is not below the
                    // input count the loop does not run and silence is expected.
                    for (int i = k; i < c.inputs; i += c.outputs)
                        expected += gain * (i < c.channels ? original.At(i, n) : 0.0f);
                }
                ASSERT_EQ(block.At(k, n), expected) << "channel " << k << " frame " << n;
            }
    }
}

TEST_F(VstChainTest, AllOffKeepsPlugInsAndReenablingPreparesAgain)
{
    LoadGain(m_chain, 0, 2, 2, 2.0f);
    const int first = m_gain.LastOpened();
    LoadGain(m_chain, 1, 2, 2, 3.0f);
    const int second = m_gain.LastOpened();

    m_chain.OnDisableAll();
    EXPECT_FALSE(m_chain.IsAnyEnabled());
    for (const int slot : {0, 1})
    {
        EXPECT_TRUE(m_chain.GetSlot(slot).IsLoaded());
        EXPECT_EQ(m_chain.GetSlotName(slot), "Test Gain");
    }
    // The last opcode is effMainsChanged and not effClose: both effects are suspended but stay
    // open, so they can be enabled again without loading.
    for (const int instance : {first, second})
        EXPECT_EQ(m_gain.OpcodesOf(instance).back(), effMainsChanged);

    // Empties the log after both instance numbers were taken, so that its first entry belongs to
    // what follows.
    m_gain.ClearEvents();
    // Format and enabling come in this order so that the new values reach the plug-in while it is
    // off: rate, then block size, and switching on last.
    m_chain.SetFormat(96000.0, 1024);
    m_chain.SetEnabled(1, true);
    const std::vector<TestModule::Event> events = m_gain.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().instance, second);
    EXPECT_EQ(events.front().opcode, effSetSampleRate);
    EXPECT_EQ(events.front().opt, 96000.0f);
    EXPECT_EQ(events[1].opcode, effSetBlockSize);
    EXPECT_EQ(events[1].value, 1024);
    EXPECT_EQ(events.back().opcode, effMainsChanged);
    EXPECT_EQ(events.back().value, 1);

    // 1024 frames exceed the 512 the chain was first set to, so the gain appears only if the new
    // block size took effect. Slot 0 stays off, which makes the factor 3 and not 6.
    Block block(2, 1024);
    const Block original = block;
    RunInPlace(m_chain, block);
    for (int n = 0; n < 1024; ++n)
        ASSERT_EQ(block.At(1, n), 3.0f * original.At(1, n)) << "frame " << n;
}

TEST_F(VstChainTest, NoSampleRateOrNoChannelsDisablesTheSlot)
{
    struct Case
    {
        double sampleRate;
        int channels;
    };
    // Each case spoils one condition and keeps the other valid, so both are shown to be sufficient
    // alone.
    for (const Case c : {Case{0.0, 2}, Case{kRate, 0}})
    {
        SCOPED_TRACE("rate " + std::to_string(c.sampleRate) + ", channels " + std::to_string(c.channels));
        CVstChain chain;
        chain.SetFormat(c.sampleRate, kBlockSize);
        ASSERT_EQ(chain.LoadSlot(3, m_gain.Path()), 0);
        chain.SetEnabled(3, true);
        // Enabling is accepted even without a usable format. It is the processing call below that
        // finds the condition and clears the enable flag, while the plug-in stays loaded.
        ASSERT_TRUE(chain.IsAnyEnabled());
        const long callsBefore = m_gain.ProcessCalls();
        Block block(2, 64);
        const std::vector<float> original = block.samples;
        // Called directly because the channel count passed differs from the block's in the second
        // case; the block itself has two rows in both.
        chain.ProcessChain(block.samples.data(), block.samples.data(), block.stride, 64, c.channels);
        EXPECT_EQ(block.samples, original);
        EXPECT_EQ(m_gain.ProcessCalls(), callsBefore);
        EXPECT_FALSE(chain.GetSlot(3).IsEnabled());
        EXPECT_FALSE(chain.IsAnyEnabled());
        EXPECT_TRUE(chain.GetSlot(3).IsLoaded());
    }
}

TEST_F(VstChainTest, LongOrEmptyEffectNamesShowTheFileName)
{
    struct Case
    {
        const char* what;
        std::string effectName;
        std::string shown;
    };
    // Each "é" takes two bytes in UTF-8, so this string is 100 characters but 200 bytes long and
    // tells a limit in characters from one in bytes.
    std::string eAcute100;
    for (int i = 0; i < 100; ++i)
        eAcute100 += "\xC3\xA9";
    // Names of 1 to 100 characters are shown as they are; an empty or longer one gives way to the
    // file name. The byte E9 followed by a space is not valid UTF-8, so it is read as Windows-1252
    // and shown as C3 A9.
    const Case cases[] = {
        {"ordinary", "Test Gain", "Test Gain"},
        {"100 characters", std::string(100, 'a'), std::string(100, 'a')},
        {"101 characters", std::string(101, 'a'), "test_vst_plugin.so"},
        {"empty", "", "test_vst_plugin.so"},
        {"100 two-byte characters", eAcute100, eAcute100},
        {"101 two-byte characters", eAcute100 + "\xC3\xA9", "test_vst_plugin.so"},
        {"Windows-1252 bytes", "Caf\xE9 Gain", "Caf\xC3\xA9 Gain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_gain.Configure(2, 2, 1.0f, c.effectName);
        ASSERT_EQ(m_chain.LoadSlot(6, m_gain.Path()), 0);
        EXPECT_EQ(m_chain.GetSlotName(6), c.shown);
    }
}

TEST_F(VstChainTest, AnEmptyPathChangesNothing)
{
    LoadGain(m_chain, 0, 2, 2, 2.0f);
    // The result is 0 although nothing was loaded, so a caller cannot take 0 as proof of a new
    // plug-in. The one already in the slot stays loaded and prepared.
    EXPECT_EQ(m_chain.LoadSlot(0, ""), 0);
    EXPECT_TRUE(m_chain.GetSlot(0).IsReady());
    EXPECT_EQ(m_chain.GetSlotName(0), "Test Gain");
}

// The audio side never allocates: prepared blocks are processed, a block of more frames than was
// prepared for passes through unchanged and is counted.
TEST_F(VstChainTest, ProcessingAllocatesNothingAndPassesOversizedBlocksThrough)
{
    // Set before the plug-in is enabled, so the slot is prepared for 64 frames and the block of
    // 1000 is over the limit.
    m_chain.SetFormat(kRate, 64);
    LoadGain(m_chain, 0, 1, 1, 2.0f);
    Block prepared(1, 64);
    const Block preparedOriginal = prepared;
    Block oversized(1, 1000);
    const Block oversizedOriginal = oversized;
    // Blocks and their copies are built beforehand and the results checked afterwards, because
    // vectors and test messages may allocate. Only the two processing calls are counted.
    const int allocations = allocationcount::Count(
        [&]
        {
            RunInPlace(m_chain, prepared);
            RunInPlace(m_chain, oversized);
        });
    EXPECT_EQ(allocations, 0);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(prepared.At(0, n), 2.0f * preparedOriginal.At(0, n)) << "frame " << n;
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(oversized.At(0, n), oversizedOriginal.At(0, n)) << "frame " << n;
    EXPECT_EQ(m_chain.GetSlot(0).OversizedBlocks(), 1);
}

// One thread processes blocks without pause while another loads, prepares, disables and unloads.
// Every block must come out either untouched or multiplied as a whole, and the plug-in must never
// be processed while it is switched off or closed, nor switched while it processes.
TEST_F(VstChainTest, ProcessingSurvivesLoadingAndUnloadingOnAnotherThread)
{
    constexpr int kCycles = 40;
    constexpr int kFrames = 256;
    const std::string noEntry = ModulePath("test_vst_plugin_no_entry");
    m_gain.Configure(2, 2, 2.0f, "Test Gain");

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> torn{0};
    std::thread audio(
        [&]
        {
            Block block(2, kFrames);
            const Block original = block;
            while (!stop.load())
            {
                // Restores the input for the next round, since processing in place replaced it.
                // Without this the gains would multiply from round to round.
                block.samples = original.samples;
                RunInPlace(m_chain, block);
                // Slots 0 and 1 hold gain 2 each: 1, 2 or 4 times the input, the same for every sample.
                const float factor = block.At(0, 1) / original.At(0, 1);
                // Comparing all samples with the factor of one sample finds a block that was
                // processed in part, for example one where a slot vanished between the two
                // channels.
                for (int k = 0; k < 2; ++k)
                    for (int n = 0; n < kFrames; ++n)
                        if (block.At(k, n) != factor * original.At(k, n))
                        {
                            ++torn;
                            // Ends the outer loop as well, so this check counts a block once,
                            // however many samples differ.
                            k = 2;
                            break;
                        }
                if (factor != 1.0f && factor != 2.0f && factor != 4.0f)
                    ++torn;
                ++blocks;
            }
        });

    // Waits until the audio thread has run the plug-in again, so that every step overlaps processing.
    const auto waitForProcessing = [&]
    {
        // Gives up after 20000 waits of at least 500 microseconds, so about ten seconds or more,
        // and then returns false instead of hanging.
        const long before = m_gain.ProcessCalls();
        for (int i = 0; i < 20000 && m_gain.ProcessCalls() == before; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return m_gain.ProcessCalls() != before;
    };

    // Each cycle ends with both slots empty: slot 0 is unloaded explicitly, and slot 1 is emptied
    // by the load that fails.
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        ASSERT_EQ(m_chain.LoadSlot(0, m_gain.Path()), 0);
        m_chain.SetEnabled(0, true);
        ASSERT_EQ(m_chain.LoadSlot(1, m_gain.Path()), 0);
        m_chain.SetEnabled(1, true);
        ASSERT_TRUE(waitForProcessing());
        // The rate alternates between cycles, 44100 in the first and 48000 in the second, so
        // preparing again changes the format while blocks keep running.
        m_chain.SetFormat(cycle % 2 == 0 ? 44100.0 : kRate, kBlockSize);
        m_chain.PrepareAll();
        ASSERT_TRUE(waitForProcessing());
        // Slot 1 stays enabled, so the wait below can still see process calls while slot 0 has
        // lost its plug-in.
        m_chain.GetSlot(0).Unload();
        ASSERT_TRUE(waitForProcessing());
        m_chain.OnDisableAll();
        m_chain.SetEnabled(0, true);
        m_chain.SetEnabled(1, true);
        ASSERT_TRUE(waitForProcessing());
        // The module without an entry point replaces a plug-in that is being processed, so closing
        // the old one overlaps with the audio thread.
        EXPECT_EQ(m_chain.LoadSlot(1, noEntry), CVstPlugin::kLoadNoEntryPoint);
    }
    stop.store(true);
    // The thread has to be finished before the counters are judged, otherwise a late block could
    // still change them.
    audio.join();

    // Without this check a thread that never processed a block would also report no torn ones.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(m_gain.Violations(), m_violationsBefore);
}

// The engine's input chain runs first in the conditioning of every delivered block, prepared when
// the input opens; a plug-in enabled in it doubles every channel before the gain stage sees it.
class ConditioningEngine : public CSoundIn
{
public:
    using CSoundIn::ConditionChannels;
};

TEST_F(VstChainTest, EngineInputChainProcessesEveryDeliveredBlock)
{
    // The engine is local, so its chain closes the plug-in before the fixture closes the module.
    // It owns a chain of its own; the fixture's chain stays unused here.
    ConditioningEngine engine;
    engine.m_nInputMode = CSoundIn::kInputNone;
    engine.m_nSampleRate = 48000;
    engine.m_nChannelMode = 3;  // two channels
    LoadGain(engine.m_vstChain, 0, 2, 2, 2.0f);
    // 20 dB is an amplitude factor of 10, and only the second channel gets it. Together with the
    // plug-in's gain of 2 that channel is multiplied by 20, the first one by 2.
    engine.m_dChannelGainDb[1] = 20.0;
    ASSERT_EQ(engine.OpenInput(), 0);
    // The test itself never sets a format on this chain, so the block size shows that opening the
    // input did.
    EXPECT_EQ(engine.m_vstChain.GetBlockSize(), CSoundIn::kStagingFrames);
    constexpr int kFrames = 64;
    std::vector<float> rows(2 * static_cast<std::size_t>(CSoundIn::kStagingFrames));
    // Both rows receive the same ramp, the second starting kStagingFrames samples after the first,
    // which is the stride passed below. Any difference between them afterwards comes from the
    // channel gain.
    for (int i = 0; i < kFrames; ++i)
        rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(CSoundIn::kStagingFrames + i)] =
            0.01f * static_cast<float>(i);
    engine.ConditionChannels(rows.data(), CSoundIn::kStagingFrames, kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        ASSERT_FLOAT_EQ(rows[static_cast<std::size_t>(i)], 0.02f * static_cast<float>(i));
        // At i = 10 the input 0.1 becomes 0.2 in the first row and 2.0 in the second. A small
        // tolerance is allowed because the factor derived from decibels may be rounded.
        ASSERT_NEAR(rows[static_cast<std::size_t>(CSoundIn::kStagingFrames + i)],
                    0.2f * static_cast<float>(i), 1e-5f);
    }
    engine.StopInput();
}

}  // namespace
