// The directivity measurement through a real measurement window under a virtual X server,
// measuring live through a device under test whose gain follows a simulated turntable: a cardioid,
// (1 + cos a) / 2 at the angle a. A manual sweep is answered through the prompts (the answer turns
// the table), a stepper sweep turns the table on an in-memory parallel port; both must draw the
// cardioid's polar diagram at 1 kHz, the ".plr" file brings the same diagram back, and the settings
// command aborts a running sweep. The German menu reaches the same commands.
#include "applications/ui/PolarSweepCommands.h"
#include "engine/Turntable.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/FakeIoPort.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "view/SndView.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/PolarDlgs.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr int kAngles = 36;  // 0 to 350 degrees in steps of 10

// The cardioid's gain at the angle in degrees.
double Cardioid(double degrees)
{
    return (1.0 + std::cos(degrees * M_PI / 180.0)) / 2.0;
}

// The in-memory port whose table carries the device under test: every status read, which is how
// the stepper watches the motor, sets the device's gain for the table's angle.
class CTurningPort : public CFakeIoPort
{
public:
    explicit CTurningPort(std::shared_ptr<testsupport::ChangeableGain> gain) : m_gain(std::move(gain)) {}
    bool ReadStatus(std::uint8_t* value) override
    {
        const bool read = CFakeIoPort::ReadStatus(value);
        m_gain->Set(Cardioid(Angle()));
        return read;
    }

private:
    std::shared_ptr<testsupport::ChangeableGain> m_gain;
};

class PolarMenuTest : public testsupport::LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        if (IsSkipped())
            return;
        m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::GainStage(m_gain));
        auto port = std::make_unique<CTurningPort>(m_gain);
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
        LiveMeasurementFixture::TearDown();
        if (!m_previous.empty())
            fs::current_path(m_previous);
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    // One input measuring through the device, the generator playing a 1 kHz sine into it.
    CSndView* StartMeasuring()
    {
        CSndView* view = StartLiveWindow(1);
        if (!view)
            return nullptr;
        PlaySine(1000.0, 0.5);
        Pump(300);
        return view;
    }
    // Runs a sweep all round, from 0 degrees in steps of `step` degrees, with the device; a prompt
    // to set the table is answered by setting it. Returns the message boxes shown.
    std::vector<std::string> Sweep(CSndView& view, int device, int step)
    {
        std::mutex lock;
        std::vector<std::string> boxes;
        platform::ui::ScopedMessageBoxResponder answers{
            [&](const platform::ui::MessageBoxRequest& request)
            {
                double angle = 0.0;
                if (std::sscanf(request.text.c_str(), "Please set the turntable to %lfdegree", &angle) == 1)
                    m_gain->Set(Cardioid(angle));
                std::lock_guard guard(lock);
                boxes.push_back(request.text);
                return wxID_OK;
            }};
        // A settling time long enough for a spectrum of the new angle to be drawn.
        StartSweep(view, 360 - step, step, 150, device);
        return BoxesAtTheEnd(view, lock, boxes, 60000);
    }
    // Starts a sweep from 0 degrees to `stop` in steps of `step` degrees with the device and the
    // settling time (ms), entered in the settings dialog.
    void StartSweep(CSndView& view, int stop, int step, int duration, int device)
    {
        testsupport::FillAndConfirm settings(
            [=](wxDialog& dialog)
            {
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStartAngle, "0");
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStopAngle, std::to_string(stop));
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kStepSize, std::to_string(step));
                testsupport::SetEditText(dialog, CPolarSweepSettingsDlg::kDuration, std::to_string(duration));
                dynamic_cast<wxChoice*>(dialog.FindWindow(CPolarSweepSettingsDlg::kDevice))
                    ->SetSelection(device);
            });
        RunCommand(kPolarSweepSettingsCommand);
        EXPECT_TRUE(IsPolarSweepRunning(view));
    }
    // Waits (up to `milliseconds`) until the sweep has ended and told its end; returns the message
    // boxes that a responder collected in `boxes` under `lock`.
    std::vector<std::string> BoxesAtTheEnd(CSndView& view, std::mutex& lock, std::vector<std::string>& boxes,
                                           int milliseconds)
    {
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                std::lock_guard guard(lock);
                return !IsPolarSweepRunning(view) && !boxes.empty() &&
                       boxes.back().rfind("Directivity measurement", 0) == 0;
            },
            milliseconds));
        Pump(200);
        std::lock_guard guard(lock);
        return boxes;
    }
    // The level in dB that the window's polar diagram draws at an angle (as of its last painting).
    static double ShownDb(const CSndView& view, int angle)
    {
        const CPolarPlot& polar = view.GetPlot().m_polar;
        if (!polar.m_pValues || angle >= polar.m_nCount)
            return NAN;
        return polar.ToDisplay(polar.m_pValues[angle]);
    }
    // The diagram of a sweep all round in steps of `step` degrees: the angles in order and at each
    // the level the window's spectrum showed at the bin of 1 kHz, which is the cardioid's down to
    // 20 dB below its front.
    void ExpectCardioid(CSndView& view, int step)
    {
        const int angles = 360 / step;
        ASSERT_EQ(view.GetViewMode(), 9);
        ASSERT_EQ(view.m_nPolarAngles, angles);
        const CPolar_sweep_results& results = PolarStateOf(view).m_results;
        ASSERT_GT(results.m_nPoints, results.FrequencyBin());
        Pump(300);  // painted
        // The levels are decibels, as the spectrum showed them, and the diagram draws them.
        const double front = view.m_afPolarY[0];
        EXPECT_GT(front, -40.0);  // the sine, not the noise floor or a missing value
        EXPECT_LT(front, 0.0);
        int compared = 0;
        int expectedCompared = 0;
        for (int i = 0; i < angles; ++i)
        {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_FLOAT_EQ(view.m_afPolarX[at], static_cast<float>(step * i));
            // A level the spectrum did not have (silence at the bin) is no level in the diagram.
            if (CPolar_sweep_results::IsMissing(results.GetLevel(i, 0)))
            {
                EXPECT_TRUE(std::isnan(view.m_afPolarY[at])) << step * i << " degrees";
                EXPECT_TRUE(std::isnan(ShownDb(view, i))) << step * i << " degrees";
            }
            else
            {
                EXPECT_EQ(view.m_afPolarY[at], results.GetLevel(i, 0));
                EXPECT_NEAR(ShownDb(view, i), view.m_afPolarY[at], 0.01) << step * i << " degrees";
            }
            const double expected = 20.0 * std::log10(Cardioid(step * i));
            if (expected < -20.0)
                continue;
            EXPECT_NEAR(view.m_afPolarY[at] - front, expected, 0.5) << step * i << " degrees";
            ++compared;
        }
        // Every angle down to -20 dB (the cardioid is there from -143 to 143 degrees).
        for (int i = 0; i < angles; ++i)
            expectedCompared += Cardioid(step * i) >= 0.1 ? 1 : 0;
        EXPECT_EQ(compared, expectedCompared);
        // Behind the device it is far quieter than at the side: the cardioid's null passes no
        // signal at all, which has no level, or what is left of the last angle's is far below.
        const float behind = view.m_afPolarY[static_cast<std::size_t>(180 / step)];
        EXPECT_TRUE(std::isnan(behind) || behind - front < -40.0) << behind;
    }

    // The plot settings as a person fills them: the diagram at 1 kHz, polar plot on.
    void ShowDiagramAt1kHz()
    {
        testsupport::FillAndConfirm plot(
            [](wxDialog& dialog)
            {
                testsupport::SetEditText(dialog, CDirectivityPlotSettingsDlg::kFrequency, "1000");
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CDirectivityPlotSettingsDlg::kEnablePolarPlot))
                    ->SetValue(true);
            });
        RunCommand(kPolarPlotSettingsCommand);
    }

    // A manual sweep from 0 to 90 degrees in which the operator, during the first angle's settling
    // time, chooses the settings command and so is asked whether to abort. The question stays open
    // until the sweep has come to its second angle and for a while after the moment its prompt
    // would come; then it gets `answer`. Returns every box in the order shown, with the answer
    // ("<Yes>" or "<No>") where it was given.
    std::vector<std::string> AskToAbortAManualSweep(CSndView& view, int answer)
    {
        std::mutex lock;
        std::vector<std::string> boxes;
        bool reached = false;
        platform::ui::ScopedMessageBoxResponder answers{
            [&](const platform::ui::MessageBoxRequest& request)
            {
                {
                    std::lock_guard guard(lock);
                    boxes.push_back(request.text);
                }
                if (!(request.style & wxYES_NO))
                    return static_cast<int>(wxID_OK);
                // The operator reads the question while the sweep goes on.
                reached = PumpUntil(
                    [&] { return view.GetPlot().m_strStatusText.find("  2/10") != std::string::npos; },
                    10000);
                Pump(800);
                std::lock_guard guard(lock);
                boxes.push_back(answer == wxID_YES ? "<Yes>" : "<No>");
                return answer;
            }};
        StartSweep(view, 90, 10, 400, kPolarManualDevice);
        // The first angle is confirmed; its spectrum settles.
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                std::lock_guard guard(lock);
                return !boxes.empty();
            },
            10000));
        RunCommand(kPolarSweepSettingsCommand);
        EXPECT_TRUE(reached);
        return BoxesAtTheEnd(view, lock, boxes, 30000);
    }

    std::shared_ptr<testsupport::ChangeableGain> m_gain = std::make_shared<testsupport::ChangeableGain>();
    CTurningPort* m_port = nullptr;
    fs::path m_folder;
    fs::path m_previous;
};

// The path of menu labels to an item, as a person follows it through the menu bar; null when one
// step is missing.
wxMenuItem* MenuItemAt(wxMenuBar& bar, const std::vector<std::string>& path)
{
    wxMenu* menu = nullptr;
    for (std::size_t i = 0; i < bar.GetMenuCount() && !menu; ++i)
        if (bar.GetMenuLabelText(i).utf8_string() == path.front())
            menu = bar.GetMenu(i);
    for (std::size_t step = 1; menu && step < path.size(); ++step)
    {
        wxMenuItem* found = nullptr;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (item->GetItemLabelText().utf8_string() == path[step])
                found = item;
        if (!found || step + 1 == path.size())
            return found;
        menu = found->GetSubMenu();
    }
    return nullptr;
}

TEST_F(PolarMenuTest, ACardioidOnTheTurntableGivesItsPolarDiagramByHandAndByStepper)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);

    // By hand: every angle is asked for, and the answer turns the table.
    const std::vector<std::string> boxes = Sweep(*view, kPolarManualDevice, 10);
    ASSERT_EQ(boxes.size(), 37u);
    EXPECT_EQ(boxes[0], "Please set the turntable to 0.0degree");
    EXPECT_EQ(boxes[35], "Please set the turntable to 350.0degree");
    EXPECT_EQ(boxes[36], "Directivity measurement finished\nData saved.");
    ExpectCardioid(*view, 10);
    EXPECT_EQ(m_port->m_nOpens, 0);  // the manual table needs no port
    testsupport::SavePicture(m_frame, "polar-diagram-manual.png");

    // The table of the sweep lies in the working folder.
    const CPolar_sweep_results& results = PolarStateOf(*view).m_results;
    EXPECT_EQ(testsupport::ReadBytes(m_folder / "polar_data.log"), results.ExportTextBytes());

    // Saved, dropped and loaded again: the same data and, through the plot settings, the same diagram.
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
    EXPECT_EQ(fs::file_size(file), 1036u + kAngles * values * 4u);
    const std::vector<float> drawn = view->m_afPolarY;
    const std::vector<std::vector<float>> data = results.m_data;
    PolarStateOf(*view).m_results.FreeData();
    view->SetViewMode(0);
    view->RestartDisplay();
    Pump(300);
    {
        platform::ui::ScopedFileDialogResponder load{[&](const platform::ui::FileDialogRequest&)
                                                     { return file.string(); }};
        RunCommand(kPolarLoadCommand);
    }
    EXPECT_EQ(PolarStateOf(*view).m_results.m_data, data);
    ShowDiagramAt1kHz();
    EXPECT_EQ(view->GetViewMode(), 9);
    ASSERT_GE(view->m_afPolarY.size(), drawn.size());
    for (std::size_t i = 0; i < kAngles; ++i)
        EXPECT_TRUE(view->m_afPolarY[i] == drawn[i] ||
                    (std::isnan(view->m_afPolarY[i]) && std::isnan(drawn[i])))
            << i << ": " << view->m_afPolarY[i] << " after loading, " << drawn[i] << " drawn";
    ExpectCardioid(*view, 10);
    testsupport::SavePicture(m_frame, "polar-diagram-reloaded.png");

    // By stepper: the same window, the table turned through the parallel port in steps of 20
    // degrees.
    const std::vector<std::string> stepped = Sweep(*view, kPolarStepperDevice, 20);
    ASSERT_EQ(stepped.size(), 1u);
    EXPECT_EQ(stepped[0], "Directivity measurement finished\nData saved.");
    EXPECT_DOUBLE_EQ(m_port->Angle(), 340.0);
    ExpectCardioid(*view, 20);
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
    // Aborted once the table has been found and the first angle measured.
    EXPECT_TRUE(PumpUntil([&] { return view->GetPlot().m_strStatusText.find("  2/18") != std::string::npos; },
                          10000));
    RunCommand(kPolarSweepSettingsCommand);
    ASSERT_TRUE(PumpUntil([&] { return !IsPolarSweepRunning(*view); }, 10000));
    Pump(200);
    std::lock_guard guard(lock);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "directivity measurement is already running. Do you want to abort it?");
    EXPECT_EQ(asked[1].rfind("Directivity measurement aborted after ", 0), 0u) << asked[1];
    const CPolar_sweep_results& aborted = PolarStateOf(*view).m_results;
    EXPECT_TRUE(aborted.m_bAborted);
    EXPECT_GT(aborted.m_nAngleCount, 0);
    EXPECT_LT(aborted.m_nAngleCount, 18);
    EXPECT_EQ(view->m_nPolarAngles, aborted.m_nAngleCount);
}

// The operator who asks to abort a manual sweep is not answered by the sweep's next prompt: while
// the question is open, the prompt to set the table to the next angle waits behind it, where a
// click meant for the question cannot confirm it. Yes ends the sweep without that prompt.
TEST_F(PolarMenuTest, TheNextTurntablePromptWaitsWhileTheAbortQuestionIsOpen)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> boxes = AskToAbortAManualSweep(*view, wxID_YES);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{
                  "Please set the turntable to 0.0degree",
                  "directivity measurement is already running. Do you want to abort it?", "<Yes>",
                  "Directivity measurement aborted after 1 of 10 angles\nThe angles measured so far are "
                  "kept.\nData saved."}));
    EXPECT_EQ(PolarStateOf(*view).m_results.m_nAngleCount, 1);
    EXPECT_EQ(view->m_nPolarAngles, 1);
}

// No lets the sweep go on: the waiting prompt comes once the question is answered, and every
// further angle is asked for in order.
TEST_F(PolarMenuTest, NoToTheAbortQuestionShowsTheWaitingPromptAndTheSweepGoesOn)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> boxes = AskToAbortAManualSweep(*view, wxID_NO);
    std::vector<std::string> expected{"Please set the turntable to 0.0degree",
                                      "directivity measurement is already running. Do you want to abort it?",
                                      "<No>"};
    for (int angle = 10; angle <= 90; angle += 10)
        expected.push_back(platform::FormatC("Please set the turntable to %d.0degree", angle));
    expected.push_back("Directivity measurement finished\nData saved.");
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(PolarStateOf(*view).m_results.m_nAngleCount, 10);
    EXPECT_FALSE(PolarStateOf(*view).m_results.m_bAborted);
}

TEST_F(PolarMenuTest, ASweepStartedWhileTheMeasurementIsStoppedMeasuresEveryAngle)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    RunCommand(view_command::kStop);
    Pump(300);
    ASSERT_FALSE(m_engine.IsRunning());

    // Every angle is the cardioid's, not the spectrum left on the screen when it stopped.
    const std::vector<std::string> boxes = Sweep(*view, kPolarStepperDevice, 30);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Directivity measurement finished\nData saved.");
    EXPECT_TRUE(m_engine.IsRunning());
    ExpectCardioid(*view, 30);
}

// A sweep whose turntable fails before the first angle measures nothing: the results from before
// it (here a sweep's, not saved) are the window's again, as its message says, and can still be
// saved and shown.
TEST_F(PolarMenuTest, ASweepThatMeasuresNoAngleKeepsTheFormerResults)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Sweep(*view, kPolarStepperDevice, 30).size(), 1u);
    const CPolar_sweep_results& results = PolarStateOf(*view).m_results;
    ASSERT_EQ(results.m_nAngleCount, 12);
    const std::string before = results.FileBytes();

    m_port->m_bFailOpen = true;
    const std::vector<std::string> failed = Sweep(*view, kPolarStepperDevice, 30);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back().rfind("Directivity measurement aborted after 0 of 12", 0), 0u) << failed.back();
    EXPECT_NE(failed.back().find("Nothing was measured"), std::string::npos) << failed.back();
    EXPECT_EQ(PolarStateOf(*view).m_results.m_nAngleCount, 12);
    EXPECT_TRUE(PolarStateOf(*view).m_results.FileBytes() == before);  // byte for byte

    // The menu offers Save again, and the plot settings draw the former diagram.
    wxMenuBar& bar = *m_frame->GetMenuBar();
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
        bar.GetMenu(i)->UpdateUI();
    wxMenuItem* save = MenuItemAt(bar, {"Plug-Ins", "Polar \u2215 Directivity", "Save"});
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->IsEnabled());
    ShowDiagramAt1kHz();
    ExpectCardioid(*view, 30);
}

// After the sweep the readout window beside the diagram reads the diagram: the peak is the
// loudest angle with its level, positions are angles, and the spectrum's level and distortion
// lines are gone.
TEST_F(PolarMenuTest, TheReadoutsReadThePolarDiagramAfterTheSweep)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    const CMeasurementsDlg* readout = window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    ASSERT_TRUE(readout->IsShown());
    const auto shown = [&](int id) { return readout->GetControlText(id).utf8_string(); };
    // The spectrum's lines are there while it is shown.
    ASSERT_FALSE(shown(CReadoutTexts::kLevelValue).empty());

    Sweep(*view, kPolarManualDevice, 30);
    ExpectCardioid(*view, 30);
    Pump(300);
    const auto loudest = std::max_element(view->m_afPolarY.begin(), view->m_afPolarY.end());
    const float angle = view->m_afPolarX[static_cast<std::size_t>(loudest - view->m_afPolarY.begin())];
    EXPECT_EQ(angle, 0.0f);  // the cardioid's front

    using R = CReadoutTexts;
    EXPECT_EQ(shown(R::kPeakXLabel), "Angle");
    EXPECT_EQ(shown(R::kCursorXLabel), "Angle");
    EXPECT_EQ(shown(R::kPeakPosition), platform::FormatC("%4.1f\u00b0", angle));
    EXPECT_NEAR(std::stod(shown(R::kPeakValue)), *loudest, 0.01) << shown(R::kPeakValue);
    for (int id : {R::kLevelLabel, R::kLevelValue, R::kFirstLineLabel, R::kFirstLineValue,
                   R::kSecondLineLabel, R::kSecondLineValue})
        EXPECT_EQ(shown(id), "") << id;
    testsupport::SavePicture(m_frame, "polar-diagram-readouts.png");
    testsupport::SavePicture(window->GetReadoutWindow(0), "polar-diagram-readout-window.png");
}

// The commands sit under "Plug-Ins" > "Polar / Directivity", and in the German menu under
// "Module" > "Richtdiagramm", where a person finds them and they open what they say.
class PolarMenusTest : public testsupport::EngineFrameFixture
{
};

TEST_F(PolarMenusTest, EnglishPlugInsAndGermanModuleMenusReachTheCommands)
{
    struct Case
    {
        int language;
        std::vector<std::string> menu;
        const char* save;
        const char* load;
    };
    const Case cases[] = {
        {LANGUAGE_ENGLISH, {"Plug-Ins", "Polar \u2215 Directivity"}, "Save", "Load"},
        {LANGUAGE_GERMAN, {"Module", "Richtdiagramm"}, "Speichern", "Laden"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.menu.front());
        displaytest::ScopedLanguage scoped(c.language);
        DestroyFrame();
        CreateWithEngine();
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        ASSERT_NE(m_frame->GetActiveView(), nullptr);
        wxMenuBar& bar = *m_frame->GetMenuBar();
        for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
            bar.GetMenu(i)->UpdateUI();
        auto item = [&](const std::string& label)
        {
            std::vector<std::string> path = c.menu;
            path.push_back(label);
            return MenuItemAt(bar, path);
        };
        // Each item where the table puts it, with its command; saving waits for results.
        const std::pair<const char*, int> items[] = {{"Sweep settings", kPolarSweepSettingsCommand},
                                                     {"Plot settings", kPolarPlotSettingsCommand},
                                                     {c.save, kPolarSaveCommand},
                                                     {c.load, kPolarLoadCommand}};
        for (const auto& [label, id] : items)
        {
            wxMenuItem* found = item(label);
            ASSERT_NE(found, nullptr) << label;
            EXPECT_EQ(found->GetId(), command_id::WxCommandId(id)) << label;
            EXPECT_EQ(found->IsEnabled(), id != kPolarSaveCommand) << label;
        }
        // Chosen, the settings items open their dialogs.
        std::vector<std::string> titles;
        testsupport::FillAndConfirm cancel(
            [&](wxDialog& dialog, int)
            {
                titles.push_back(dialog.GetTitle().utf8_string());
                return false;
            });
        for (const char* label : {"Sweep settings", "Plot settings"})
        {
            wxCommandEvent chosen(wxEVT_MENU, item(label)->GetId());
            EXPECT_TRUE(m_frame->ProcessWindowEvent(chosen)) << label;
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"Polar sweep settings", "Directivity plot settings"}));
    }
}

}  // namespace
