// A test input of a signal given as a function of time: the same value on every channel, delivered
// in blocks of the configured size at four times real time on a thread of its own.
#pragma once

#include "engine/InputDevice.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{

class SignalInput : public CInputDevice
{
public:
    // `signal` gives the sample at a time in seconds (full scale 1).
    explicit SignalInput(std::function<double(double)> signal) : m_signal(std::move(signal)) {}
    ~SignalInput() override { Close(); }
    int Open(const InputDeviceConfig& config, CInputBlockSink& sink) override
    {
        m_config = config;
        m_sink = &sink;
        m_run = true;
        m_thread = std::thread([this] { Run(); });
        return 0;
    }
    void Pause() override { m_paused = true; }
    void Resume() override { m_paused = false; }
    void Close() override
    {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string GetLastError() const override { return {}; }

private:
    void Run()
    {
        const int channels = m_config.channels;
        const int frames = m_config.bufferFrames;
        const double rate = m_config.sampleRate;
        std::vector<float> block(static_cast<std::size_t>(frames * channels));
        const auto period = std::chrono::microseconds(static_cast<long long>(frames / rate / 4 * 1e6));
        while (m_run)
        {
            if (!m_paused)
            {
                for (int i = 0; i < frames; ++i, ++m_frame)
                {
                    const float x = static_cast<float>(m_signal(static_cast<double>(m_frame) / rate));
                    for (int c = 0; c < channels; ++c)
                        block[static_cast<std::size_t>(i * channels + c)] = x;
                }
                m_sink->OnFloatBlock(block, frames);
            }
            std::this_thread::sleep_for(period);
        }
    }

    std::function<double(double)> m_signal;
    InputDeviceConfig m_config;
    CInputBlockSink* m_sink = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_paused{false};
    long long m_frame = 0;
};

}  // namespace testsupport
