// A live measurement window measuring through a device under test: the real main frame, the
// real measurement window and its real engine, in this process under the test's X server, with
// the engine's input being the generator's output passed through m_dut (see DeviceUnderTest.h).
//
// How to use it:
//   class MyTest : public testsupport::LiveMeasurementFixture {};
//   TEST_F(MyTest, Something)
//   {
//       m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::FirStage(room));
//       CSndView* view = StartLiveWindow();   // measuring at 48 kHz, analysis running
//       ASSERT_NE(view, nullptr);
//       view->RemoteGeneratorSine(1000.0);    // the generator plays into the device under test
//       ...
//   }
// Configure m_dut before StartLiveWindow (its stages keep state while the input runs; gains made
// with ChangeableGain change at any time). A generator program that the window starts ends with
// the test.
#pragma once

#include "engine/Generator.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/DeviceUnderTest.h"
#include "tests/support/LoopbackInput.h"

#include <csignal>
#include <memory>

namespace testsupport
{

class LiveMeasurementFixture : public EngineFrameFixture
{
protected:
    static constexpr int kLiveRate = 48000;

    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        m_dut = std::make_shared<CDeviceUnderTest>(kLiveRate);
    }
    void TearDown() override
    {
        // The windows go first, then the input, then the generator program the window started.
        DestroyFrame();
        m_engine.StopInput();
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
            ::kill(started, SIGTERM);
        EngineFrameFixture::TearDown();
    }

    // A new measurement window of the workspace, its engine measuring `channels` inputs through
    // the device under test and its analysis running; null when it did not start.
    CSndView* StartLiveWindow(int channels = 2)
    {
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        CSndView* view = m_frame->GetActiveView();
        if (!view)
            return nullptr;
        m_engine.StopInput();
        auto input = std::make_unique<CLoopbackInput>(m_engine, m_dut);
        m_input = input.get();
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::move(input));
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        m_engine.m_nSampleRate = kLiveRate;
        m_engine.m_nChannelMode = channels >= 2 ? 3 : 0;
        return StartMeasuringIn(*view) ? view : nullptr;
    }

    // The first generator plays a sine of the peak level (full scale 1) into the device.
    void PlaySine(double frequency, double level)
    {
        CGenerator& generator = *m_engine.GetGenerator(0);
        generator.m_settings.m_mode = kGenModeSine;
        generator.m_settings.m_frequency = frequency;
        generator.m_settings.m_level = level;
        generator.m_settings.m_output_on = 1;
        generator.m_settings.m_sample_rate = kLiveRate;
        generator.ApplySettings();
    }

    std::shared_ptr<CDeviceUnderTest> m_dut;
    CLoopbackInput* m_input = nullptr;  // owned by the engine
};

}  // namespace testsupport
