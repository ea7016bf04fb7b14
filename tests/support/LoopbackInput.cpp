#include "tests/support/LoopbackInput.h"

#include "engine/Generator.h"
#include "engine/SoundIn.h"

#include <algorithm>
#include <array>
#include <span>

namespace testsupport
{

namespace
{
// The generators' 32-bit full scale.
constexpr double kFullScale = 2147483647.0;
// A thread that is further behind than this starts its clock afresh instead of catching up in a
// burst (the signal itself stays whole either way).
constexpr std::int64_t kMostBehindMs = 500;
// The longest block delivered: the engine takes shorter blocks than it asked for, and the
// generators render at most this much at once whatever their channel count.
constexpr int kMostBlockFrames = 4096;
}  // namespace

CLoopbackInput::CLoopbackInput(CSoundIn& engine, std::shared_ptr<CDeviceUnderTest> device)
    : m_engine(engine), m_device(std::move(device))
{
}

CLoopbackInput::~CLoopbackInput()
{
    StopDelivery();
}

void CLoopbackInput::RenderOutputs(CSoundIn& engine, std::vector<std::vector<float>>& outputs, int frames)
{
    outputs.resize(kOutputs);
    for (auto& output : outputs)
        output.assign(static_cast<std::size_t>(frames), 0.0f);
    CGenerator* first = engine.GetGenerator(0);
    if (!first || frames <= 0 || frames > CGenerator::kWorkBufferWords)
        return;
    const int c = std::clamp(first->m_channels, 1, 2);
    std::vector<std::int32_t> renders(static_cast<std::size_t>(CSoundIn::kPanelGenerators) * c * frames);
    std::array<const std::int32_t*, CSoundIn::kPanelGenerators> from{};
    for (int g = 0; g < CSoundIn::kPanelGenerators; ++g)
    {
        CGenerator* generator = engine.GetGenerator(g);
        // As the plug-in output: the generator plays silence when switched off, and the settings
        // are read only inside its block (a block left alone stays silent).
        if (!generator)
            continue;
        std::int32_t* target = renders.data() + static_cast<std::size_t>(g) * c * frames;
        generator->Render(target,
                          static_cast<int>(static_cast<std::size_t>(c) * frames * sizeof(std::int32_t)));
        from[static_cast<std::size_t>(g)] = target;
    }
    std::vector<std::int32_t> mixed(static_cast<std::size_t>(kOutputs) * frames);
    engine.m_generatorMatrix.MixGenerators(mixed, kOutputs, frames, from, c);
    for (int k = 0; k < kOutputs; ++k)
        for (int n = 0; n < frames; ++n)
            outputs[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] =
                static_cast<float>(mixed[static_cast<std::size_t>(k * frames + n)] / kFullScale);
}

int CLoopbackInput::Open(const InputDeviceConfig& config, CInputBlockSink& sink)
{
    StopDelivery();
    m_error.clear();
    if (config.channels < 1 || config.channels > CSoundIn::kMaxChannels || config.sampleRate < 1 ||
        config.bufferFrames < 1)
    {
        m_error = "The loopback input cannot run with this format.";
        return -1;
    }
    m_channels = config.channels;
    m_sampleRate = config.sampleRate;
    m_frames = std::min(config.bufferFrames, kMostBlockFrames);
    m_block.assign(static_cast<std::size_t>(m_channels) * m_frames, 0.0f);
    m_sink = &sink;
    m_delivered.store(0);
    m_start = std::chrono::steady_clock::now();
    m_paced = 0;
    m_silentLeft = m_silentStart.load();
    StartDelivery();
    return 0;
}

void CLoopbackInput::Pause()
{
    PauseDelivery();
}

void CLoopbackInput::Resume()
{
    {
        std::lock_guard guard(m_mutex);
        m_start = std::chrono::steady_clock::now();
        m_paced = 0;
        m_silentLeft = m_silentStart.load();
    }
    ResumeDelivery();
}

void CLoopbackInput::Close()
{
    StopDelivery();
}

void CLoopbackInput::DeliverBlock()
{
    RenderOutputs(m_engine, m_outputs, m_frames);
    m_device->Process(m_outputs, m_inputs, m_channels, m_frames);
    const int silent = std::min(m_silentLeft, m_frames);
    m_silentLeft -= silent;
    for (int c = 0; c < m_channels; ++c)
    {
        const std::vector<float>& input = m_inputs[static_cast<std::size_t>(c)];
        for (int n = 0; n < m_frames; ++n)
            m_block[static_cast<std::size_t>(n) * m_channels + c] =
                n < silent ? 0.0f : input[static_cast<std::size_t>(n)];
    }
    m_sink->OnFloatBlock(m_block, m_frames);
    m_delivered.fetch_add(m_frames);
}

void CLoopbackInput::WaitForNextBlock(std::unique_lock<std::mutex>& lock)
{
    using namespace std::chrono;
    m_paced += m_frames;
    auto due = m_start + microseconds(m_paced * 1000000LL / m_sampleRate);
    if (steady_clock::now() - due > milliseconds(kMostBehindMs))
    {
        m_start = steady_clock::now();
        m_paced = 0;
        return;
    }
    m_changed.wait_until(lock, due, [this] { return IsInterrupted(); });
}

}  // namespace testsupport
