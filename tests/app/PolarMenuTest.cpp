// The directivity measurement through a real measurement window under a virtual X server on the
// simulated 1 kHz input. A manual sweep is answered through the prompts, a stepper sweep turns a
// simulated table on an in-memory parallel port; both draw the polar diagram of what the window
// measured, the ".plr" file brings the same diagram back, and the settings command aborts a
// running sweep. (The cardioid's shape itself is checked against the sweep with a scripted
// window; the simulated input's level does not follow the engine's gain stage.)
#include "applications/ui/PolarSweepCommands.h"
#include "engine/AudioInSim.h"
#include "engine/Turntable.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FakeIoPort.h"
#include "tests/support/FileBytes.h"
#include "view/SndView.h"
#include "view/ui/PolarDlgs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class PolarMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        auto port = std::make_unique<CFakeIoPort>();
        m_port = port.get();
        m_port->m_nPositionSteps = 30;  // the table stands somewhere at first
        ASSERT_TRUE(m_engine.InstallTurntable(std::make_unique<CTurntable>(std::move(port))));
        m_folder = fs::temp_directory_path() / ("tessarin-polar-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        m_previous = fs::current_path();
        fs::current_path(m_folder);
    }
    void TearDown() override
    {
        DestroyFrame();
        m_engine.StopInput();
        fs::current_path(m_previous);
        std::error_code error;
        fs::remove_all(m_folder, error);
        MainFrameFixture::TearDown();
    }
    CSndView* StartMeasuring()
    {
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || m_engine.OpenInput() != 0)
            return nullptr;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view->OnCommand(view_command::kStart);
        if (!PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000))
            return nullptr;
        return view;
    }
    // Runs a sweep from 0 to 350 degrees in 10 degree steps with the device, answering the
    // prompts; returns the message boxes shown.
    std::vector<std::string> Sweep(CSndView& view, int device)
    {
        std::mutex lock;
        std::vector<std::string> boxes;
        platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                        {
                                                            std::lock_guard guard(lock);
                                                            boxes.push_back(request.text);
                                                            return wxID_OK;
                                                        }};
        testsupport::FillAndConfirm settings(
            [device](wxDialog& dialog)
            {
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStartAngle, "0");
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStopAngle, "350");
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStepSize, "10");
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kDuration, "250");
                dynamic_cast<wxChoice*>(dialog.FindWindow(CPolarSweepSettingsDlg::kDevice))
                    ->SetSelection(device);
            });
        RunCommand(kPolarSweepSettingsCommand);
        EXPECT_TRUE(IsPolarSweepRunning(view));
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                std::lock_guard guard(lock);
                return !IsPolarSweepRunning(view) && !boxes.empty() &&
                       boxes.back().rfind("Directivity measurement", 0) == 0;
            },
            60000));
        Pump(200);
        std::lock_guard guard(lock);
        return boxes;
    }
    // The diagram: the 36 angles in order and at each the level the window's spectrum shows at
    // the bin of 1 kHz. The simulated source does not follow the table (its level stays), so the
    // diagram is a circle at that level.
    void ExpectSteadySource(CSndView& view)
    {
        ASSERT_EQ(view.GetViewMode(), 9);
        ASSERT_EQ(view.m_nPolarAngles, 36);
        const CPolar_sweep_results& results = PolarStateOf(view).m_results;
        ASSERT_GT(results.m_nPoints, results.FrequencyBin());
        const double front = view.m_afPolarY[0];
        EXPECT_GT(front, -20.0);  // the sine, not the noise floor or a missing value
        for (int i = 0; i < 36; ++i)
        {
            EXPECT_FLOAT_EQ(view.m_afPolarX[static_cast<std::size_t>(i)], 10.0f * i);
            EXPECT_NEAR(view.m_afPolarY[static_cast<std::size_t>(i)], front, 0.5) << 10 * i << " degrees";
            EXPECT_EQ(view.m_afPolarY[static_cast<std::size_t>(i)], results.GetLevel(i, 0));
        }
    }

    CFakeIoPort* m_port = nullptr;
    fs::path m_folder;
    fs::path m_previous;
};

TEST_F(PolarMenuTest, AManualSweepDrawsTheDiagramAndItsFileBringsItBack)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> boxes = Sweep(*view, kPolarManualDevice);
    ASSERT_EQ(boxes.size(), 37u);
    EXPECT_EQ(boxes[0], "Please set the turntable to 0.0degree");
    EXPECT_EQ(boxes[35], "Please set the turntable to 350.0degree");
    EXPECT_EQ(boxes[36], "Directivity measurement finished\nData saved.");
    ExpectSteadySource(*view);
    EXPECT_EQ(m_port->m_nOpens, 0);  // the manual table needs no port
    testsupport::SavePicture(m_frame, "polar-diagram-manual.png");

    // The table of the sweep lies in the working folder.
    const CPolar_sweep_results& results = PolarStateOf(*view).m_results;
    EXPECT_EQ(testsupport::ReadBytes(m_folder / "polar_data.log"), results.ExportTextBytes());

    // Saved, changed and loaded again: the same data and, through the plot settings, the same diagram.
    const fs::path file = m_folder / "cardioid.plr";
    std::vector<std::string> saveBoxes;
    {
        platform::ui::ScopedMessageBoxResponder told{[&](const platform::ui::MessageBoxRequest& request)
                                                     {
                                                         saveBoxes.push_back(request.text);
                                                         return wxID_OK;
                                                     }};
        platform::ui::ScopedFileDialogResponder save{[&](const platform::ui::FileDialogRequest&)
                                                     { return file.string(); }};
        RunCommand(kPolarSaveCommand);
    }
    ASSERT_TRUE(fs::exists(file)) << (saveBoxes.empty() ? std::string("no message") : saveBoxes.front());
    EXPECT_TRUE(saveBoxes.empty());
    const std::size_t values = static_cast<std::size_t>(results.m_nChannels) * results.m_nPoints;
    EXPECT_EQ(fs::file_size(file), 1036u + 36u * values * 4u);
    const std::vector<float> drawn = view->m_afPolarY;
    const std::vector<std::vector<float>> data = results.m_data;
    PolarStateOf(*view).m_results.FreeData();
    {
        platform::ui::ScopedFileDialogResponder load{[&](const platform::ui::FileDialogRequest&)
                                                     { return file.string(); }};
        RunCommand(kPolarLoadCommand);
    }
    EXPECT_EQ(PolarStateOf(*view).m_results.m_data, data);
    view->SetViewMode(0);
    testsupport::FillAndConfirm plot(
        [](wxDialog& dialog)
        {
            testsupport::SetEditText(dialog, CDirectivityPlotSettingsDlg::kFrequency, "1000");
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(CDirectivityPlotSettingsDlg::kEnablePolarPlot))
                ->SetValue(true);
        });
    RunCommand(kPolarPlotSettingsCommand);
    EXPECT_EQ(view->GetViewMode(), 9);
    ASSERT_GE(view->m_afPolarY.size(), drawn.size());
    for (std::size_t i = 0; i < 36; ++i)
        EXPECT_EQ(view->m_afPolarY[i], drawn[i]) << i;
}

TEST_F(PolarMenuTest, AStepperSweepTurnsTheTableAndAnAbortKeepsWhatWasMeasured)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> boxes = Sweep(*view, kPolarStepperDevice);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Directivity measurement finished\nData saved.");
    EXPECT_DOUBLE_EQ(m_port->Angle(), 350.0);
    ExpectSteadySource(*view);
    testsupport::SavePicture(m_frame, "polar-diagram-stepper.png");

    // Started again and aborted from the settings command: the angles measured so far stay.
    std::mutex lock;
    std::vector<std::string> asked;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        std::lock_guard guard(lock);
                                                        asked.push_back(request.text);
                                                        return (request.style & wxYES_NO) ? wxID_YES
                                                                                          : wxID_OK;
                                                    }};
    testsupport::FillAndConfirm settings(
        [](wxDialog& dialog)
        {
            testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kDuration, "400");
            dynamic_cast<wxChoice*>(dialog.FindWindow(CPolarSweepSettingsDlg::kDevice))->SetSelection(1);
        });
    RunCommand(kPolarSweepSettingsCommand);
    ASSERT_TRUE(IsPolarSweepRunning(*view));
    Pump(3000);
    RunCommand(kPolarSweepSettingsCommand);
    ASSERT_TRUE(PumpUntil([&] { return !IsPolarSweepRunning(*view); }, 10000));
    Pump(200);
    std::lock_guard guard(lock);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "directivity measurement is already running. Do you want to abort it?");
    EXPECT_EQ(asked[1].rfind("Directivity measurement aborted after ", 0), 0u) << asked[1];
    const CPolar_sweep_results& results = PolarStateOf(*view).m_results;
    EXPECT_TRUE(results.m_bAborted);
    EXPECT_GT(results.m_nAngleCount, 0);
    EXPECT_LT(results.m_nAngleCount, 36);
    EXPECT_EQ(view->m_nPolarAngles, results.m_nAngleCount);
}

}  // namespace
