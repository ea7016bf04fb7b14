// An input back-end that measures through a device under test: on a thread of its own, at the
// pace of real time, it renders the engine's generators through the generator matrix into two
// output channels (as the plug-in output plays them), passes them through the device under test
// and hands the result to the engine as the input block. Output and input run on one sample clock,
// so nothing is lost or shifted however loaded the machine is: when the thread falls behind, the
// blocks come later, not fewer.
//
// Install it in place of the simulated input:
//   auto dut = std::make_shared<testsupport::CDeviceUnderTest>(48000.0);
//   engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<testsupport::CLoopbackInput>(engine,
//   dut)); engine.m_nInputMode = CSoundIn::kInputSimulated;
//
// Threads: the CInputDevice members on the engine's control thread; the device under test and the
// generators' rendering on the delivering thread. The engine must outlive the input.
#pragma once

#include "engine/InputDevice.h"
#include "engine/PacedDelivery.h"
#include "tests/support/DeviceUnderTest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSoundIn;

namespace testsupport
{

class CLoopbackInput : public CInputDevice, private CPacedDelivery
{
public:
    static constexpr int kOutputs = 2;

    CLoopbackInput(CSoundIn& engine, std::shared_ptr<CDeviceUnderTest> device);
    ~CLoopbackInput() override;

    int Open(const InputDeviceConfig& config, CInputBlockSink& sink) override;
    void Pause() override;
    void Resume() override;
    void Close() override;
    std::string GetLastError() const override { return m_error; }
    std::string GetDeviceName() const override { return "Loopback"; }

    // Frames delivered since the input was opened.
    std::int64_t DeliveredFrames() const { return m_delivered.load(); }
    // Silence for the first `frames` frames after every open or resume, whatever the device under
    // test gives: what a JACK client hears until the server has made its connections.
    void SetSilentStart(int frames) { m_silentStart.store(frames); }
    // Output channel k of the generators as floats (full scale 1) for `frames` frames: what the
    // delivering thread plays. Exposed for tests that check the rendering itself.
    static void RenderOutputs(CSoundIn& engine, std::vector<std::vector<float>>& outputs, int frames);

private:
    void DeliverBlock() override;
    void WaitForNextBlock(std::unique_lock<std::mutex>& lock) override;

    CSoundIn& m_engine;
    std::shared_ptr<CDeviceUnderTest> m_device;
    CInputBlockSink* m_sink = nullptr;
    std::string m_error;
    int m_channels = 2;
    int m_frames = 1024;
    int m_sampleRate = 48000;
    std::vector<std::vector<float>> m_outputs;
    std::vector<std::vector<float>> m_inputs;
    std::vector<float> m_block;
    std::atomic<std::int64_t> m_delivered{0};
    std::atomic<int> m_silentStart{0};
    int m_silentLeft = 0;  // delivering thread, set under m_mutex at open and resume
    std::chrono::steady_clock::time_point m_start;
    std::int64_t m_paced = 0;  // frames paced since m_start
};

}  // namespace testsupport
