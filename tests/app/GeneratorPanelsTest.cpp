// The generator panels in the running shell: the ASIO menu shows them, and their placements go
// with the workspace.
#include "app/AnalyzerApp.h"
#include "app/GeneratorPanels.h"
#include "app/MainFrame.h"
#include "app/SndDoc.h"
#include "app/UiEngineNotifications.h"
#include "engine/Generator.h"
#include "engine/SoundIn.h"
#include "engine/ui/GeneratorDlg.h"
#include "engine/ui/VstDlgs.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FilterDialogSteps.h"
#include "tests/support/JackServer.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TransferFunction.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace
{

// Drives the generator panels through menu events sent to a live main frame and reads the results
// back from the windows, the engine's generators and the rendered samples. A test calls
// StartEngineSession first, since the menu commands need the engine behind the frame, then sets
// the input mode and fires commands. The members are shared by the helpers and the tests: the
// engine keeps a pointer to the notifications, and the session ties the engine to the fixture
// until TearDown ends it.
class GeneratorPanelsTest : public testsupport::MainFrameFixture
{
protected:
    // ProcessWindowEvent runs the handler before it returns, so a test can check the outcome on
    // its next line. The id must go through WxCommandId because the menu items are registered
    // under the translated value.
    void FireMenu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(id));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }

    // The engine behind a main frame, with the toolkit's notifications; the generator program is
    // never found.
    void StartEngineSession()
    {
        // A fatal assertion in a helper only leaves the helper, which is why callers wrap this
        // method in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_engine.InitDefaults());
        m_engine.SetNotifications(&m_notifications);
        m_engine.m_generatorLink.m_programFolder = m_home.Root() / "no-program";
        // The callback stops the input while the notifications are still attached and detaches
        // them afterwards, so the engine keeps no pointer to them.
        m_session.emplace(*this, m_engine,
                          [this]
                          {
                              m_engine.StopInput();
                              m_engine.SetNotifications(nullptr);
                          });
    }

    // The session was built on this fixture and its frame, so it ends before the base class tears
    // them down. Resetting is harmless when the session is empty, as after a skipped test.
    void TearDown() override
    {
        m_session.reset();
        MainFrameFixture::TearDown();
    }

    // Members are destroyed in reverse order, so the notifications go before the engine that
    // points at them. Keep the session last, as it refers to both the fixture and the engine.
    CSoundIn m_engine;
    CUiEngineNotifications m_notifications;
    std::optional<EngineSession> m_session;
};

TEST_F(GeneratorPanelsTest, AsioMenuShowsThePanelsAndTheirPlacementsGoWithTheWorkspace)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineSession());
    CSoundIn& engine = m_engine;
    CMainFrame* frame = m_frame;

    // The menu lists the ten generators and the test signal.
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenuItem* first = bar->FindItem(command_id::WxCommandId(command_id::kAsioGenerator1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItemLabelText(), "ASIO Generator #1");
    wxMenuItem* test = bar->FindItem(command_id::WxCommandId(command_id::kAsioTestSignal));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetItemLabelText(), "Test signal");
    EXPECT_EQ(bar->GetMenuLabelText(static_cast<std::size_t>(bar->FindMenu("ASIO"))), "ASIO");

    engine.m_nInputMode = CSoundIn::kInputNone;
    FireMenu(command_id::kAsioGenerator1);
    CGeneratorPanels* panels = frame->GetGeneratorPanels();
    ASSERT_NE(panels, nullptr);
    CGeneratorDlg* panel = panels->Get(0);
    ASSERT_NE(panel, nullptr) << "the input's open creates the panels";
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetTitle(), "ASIO Generator #1");
    // Comparing addresses proves that the panel works on the engine's own generator and not on a
    // copy.
    EXPECT_EQ(&panel->GetGenerator(), engine.GetGenerator(0));
    // Indexes count from zero while titles count from one: Get(0) is "#1", Get(9) is "#10", and
    // Get(10) is the test signal.
    for (int i = 1; i < CGeneratorPanels::kPanels; ++i)
        ASSERT_NE(panels->Get(i), nullptr) << i;
    EXPECT_FALSE(panels->Get(4)->IsShown());
    FireMenu(command_id::kAsioTestSignal);
    EXPECT_TRUE(panels->Get(10)->IsShown());
    EXPECT_EQ(panels->Get(10)->GetTitle(), "Test signal");
    EXPECT_EQ(&panels->Get(10)->GetGenerator(), engine.GetGenerator(10));
    panels->Get(10)->Hide();

    // The engine refreshes the panel: a reset shows the generator's defaults again.
    engine.GetGenerator(0)->m_settings.m_frequency = 777.0;
    // The 777 was written straight into the settings. No events are pumped between the reset and
    // the check, so the panel has to be refreshed within this call.
    engine.ResetGenerators();
    EXPECT_EQ(
        dynamic_cast<wxTextCtrl*>(panel->GetPanel()->FindWindow(CGeneratorDlg::kIdFrequencyEdit))->GetValue(),
        "1000.00");

    panel->Move(123, 77);
    // The capture reads the screen itself, so the move and the repaint need time to get there
    // first.
    Pump(400);
    const wxImage picture = platform::ui::CaptureScreen(panel->GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    EXPECT_TRUE(picture.SaveFile(wxString(TESSARIN_TEST_OUTPUT_DIR "/tessarin-asio-generator-1.png"),
                                 wxBITMAP_TYPE_PNG));
    // The generator commands have consecutive ids, so base + 2 opens the panel at index 2, titled
    // "#3".
    FireMenu(command_id::kAsioGenerator1 + 2);
    EXPECT_EQ(panels->Get(2)->GetTitle(), "ASIO Generator #3");
    panels->Get(2)->Move(301, 222);

    // A workspace with a measurement window keeps the placements; one over the main window's menu
    // bar and toolbars comes back just below them, where the menus stay within reach.
    m_app->OnFileNew();
    // The new document's window and bars must settle before the bars are measured, because both
    // test positions derive from that rectangle.
    wxTheApp->Yield(true);
    const wxRect bars = frame->GetBarsScreenRect();
    ASSERT_FALSE(bars.IsEmpty());
    const wxPoint clear(123, bars.GetBottom() + 40);
    const wxPoint overBars(301, bars.GetTop() + 10);
    panel->Move(clear);
    panels->Get(2)->Move(overBars);
    panel->Show();
    panels->Get(2)->Show();
    ASSERT_TRUE(m_app->SaveWorkspaceOnClose());
    // Everything the workspace should bring back is changed first: a position, a hidden panel, a
    // shown panel and a title. Otherwise the checks after loading could pass without anything
    // being restored.
    panel->Move(400, 400);
    panels->Get(2)->Hide();
    panels->Get(5)->Show();
    panel->SetTitle("moved");
    Pump(400);
    ASSERT_TRUE(m_app->OpenDocumentFile(CAnalyzerApp::GetSavedWorkspacePath().string()));
    Pump(400);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetPosition(), clear);
    EXPECT_TRUE(panels->Get(2)->IsShown());
    // Only the height is corrected; x stays 301. GetBottom is the last row inside the rectangle,
    // so with bars from row 50 and 80 high it gives 129, and the panel lands on 130.
    EXPECT_EQ(panels->Get(2)->GetPosition(), wxPoint(overBars.x, bars.GetBottom() + 1));
    EXPECT_FALSE(panels->Get(5)->IsShown());
    EXPECT_EQ(panel->GetTitle(), "ASIO Generator #1");
    EXPECT_EQ(panels->Get(9)->GetTitle(), "ASIO Generator #10");
}

// The panel's DSP > Filter > Free Filter and RIAA Filter open the filter designer and the RIAA dialog;
// after OK the generator's rendered signal carries the filter. DSP > VST opens the output's plug-in
// chain.
TEST_F(GeneratorPanelsTest, PanelFilterCommandsOpenTheirDialogsAndTheSignalCarriesTheFilter)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineSession());
    m_engine.m_nInputMode = CSoundIn::kInputNone;
    FireMenu(command_id::kAsioGenerator1);
    CGeneratorDlg* panel = m_frame->GetGeneratorPanels()->Get(0);
    ASSERT_NE(panel, nullptr);
    CGenerator& generator = panel->GetGenerator();
    const auto menu = [panel](int command)
    {
        wxCommandEvent event(wxEVT_MENU, CGeneratorDlg::ToolkitId(command));
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    };
    wxMenuBar* bar = panel->GetMenuBar();
    // Events sent directly to the panel bypass a menu item's enabled state, so that is checked
    // separately here.
    for (const int command :
         {CGeneratorDlg::kCmdFreeFilter, CGeneratorDlg::kCmdRiaaFilter, CGeneratorDlg::kCmdVst})
        EXPECT_TRUE(bar->IsEnabled(CGeneratorDlg::ToolkitId(command))) << command;

    // The command blocks while its dialog is modal, so the step that fills in the dialog has to
    // run from inside the call.
    ASSERT_EQ(testsupport::RunWithSteps([&] { menu(CGeneratorDlg::kCmdFreeFilter); },
                                        {testsupport::DesignButterworthStep("4", "1000", "1000000")}),
              1u);
    ASSERT_TRUE(generator.IsFreeFilterOn());
    EXPECT_TRUE(bar->IsChecked(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdFreeFilter)));

    // Rendered here in 16-bit stereo with the effects on channel 1 only, so that channel 2 carries
    // the filter's input (the engine's generators render one 32-bit channel for the output matrix).
    const double rate = generator.m_settings.m_sample_rate;
    const int channels = generator.m_channels;
    const int bits32 = generator.m_32bitOutput;
    // White noise has energy at all frequencies, so one rendering measures the whole response. The
    // fields are set directly, and ApplySettings follows once they are complete.
    generator.m_channels = 2;
    generator.m_32bitOutput = 0;
    generator.m_settings.m_mode = kGenModeWhiteNoise;
    generator.m_settings.m_effects_ch1_only = 1;
    generator.m_settings.m_output_on = 1;
    generator.SetLevel(0.5);
    generator.ApplySettings();
    // Renders whole blocks of 2048 stereo frames, so a count that is not a multiple is rounded up;
    // 1 << 18 gives 128 blocks. Samples are interleaved, with channel 1 at even and channel 2 at
    // odd indexes, and Render takes the size in bytes: 4096 samples are 8192 bytes.
    const auto render = [&generator](int frames)
    {
        std::vector<double> effects;
        std::vector<double> plain;
        std::vector<std::int16_t> block(2 * 2048);
        for (int done = 0; done < frames; done += 2048)
        {
            generator.Render(block.data(), static_cast<int>(block.size() * sizeof(std::int16_t)));
            for (std::size_t i = 0; i < block.size(); i += 2)
            {
                effects.push_back(block[i]);
                plain.push_back(block[i + 1]);
            }
        }
        return std::pair(effects, plain);
    };
    {
        const auto [effects, plain] = render(1 << 18);
        const testsupport::TransferFunction h(plain, effects, rate);
        // The level well above the cutoff serves as reference, so overall gain drops out of the
        // crossing check.
        const double passband = h.MeanDb(4000.0, 8000.0);
        // A Butterworth filter is at half power at its cutoff, and 10·log10(0.5) is -3.0103 dB.
        // The tolerance accepts 980 to 1020 Hz.
        EXPECT_NEAR(h.RisingCrossing(passband - 3.0103, 500.0, 2000.0) / 1000.0, 1.0, 0.02);
        // Below the cutoff a high-pass falls about 6 dB per octave for each order, so order 4
        // loses 24 dB from 500 to 250 Hz.
        EXPECT_NEAR(h.MagnitudeDb(500.0) - h.MagnitudeDb(250.0), 24.0, 1.0);
    }

    // Copies the current design and clears only its enable flag, so that the RIAA curve is then
    // measured alone.
    CDesignedFilterSettings off = generator.m_settings.m_filter;
    off.m_bEnabled = 0;
    ASSERT_TRUE(generator.SetFreeFilter(off));
    ASSERT_EQ(testsupport::RunWithSteps([&] { menu(CGeneratorDlg::kCmdRiaaFilter); },
                                        {testsupport::RiaaPlaybackStep()}),
              1u);
    // A tenth of the earlier level, 20 dB less: RIAA playback lifts the lowest bass by nearly 20
    // dB over 1 kHz, and the 16-bit samples need that headroom.
    generator.SetLevel(0.05);
    {
        const auto [effects, plain] = render(1 << 19);
        const testsupport::TransferFunction h(plain, effects, rate, 32768);
        // No passband reference is subtracted here, so the filter's absolute gain is checked along
        // with its shape.
        for (const double f : {20.0, 100.0, 1000.0, 10000.0, 20000.0})
            EXPECT_NEAR(h.MagnitudeDb(f), testsupport::RiaaPlaybackDb(f), 0.1) << f;
    }
    // The engine's own output format goes back before the plug-in chain is opened.
    generator.m_channels = channels;
    generator.m_32bitOutput = bits32;

    const auto pressOk = [](CVstChainDlg& dialog) { testsupport::Press(dialog, wxID_OK); };
    ASSERT_EQ(testsupport::RunWithSteps([&] { menu(CGeneratorDlg::kCmdVst); },
                                        {testsupport::On<CVstChainDlg>(pressOk)}),
              1u);
}

}  // namespace

// ASIO > Configure from Tessarin's menu on a running JACK server: the plug-in's settings dialog
// lists JACK first, and Cancel leaves the engine where it was.
TEST_F(GeneratorPanelsTest, AsioConfigureShowsThePluginsDialog)
{
    JackServer server;
    // Skipping returns before the engine session exists.
    if (!server.Start(48000, 256))
        GTEST_SKIP() << server.Error();
    ASSERT_NO_FATAL_FAILURE(StartEngineSession());
    CSoundIn& engine = m_engine;
    engine.m_nInputMode = CSoundIn::kInputNone;
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(command_id::kConfigureAsio)), nullptr);
    // The first function acts on the dialog; the second reports when a modal dialog is visible and
    // the step can run.
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { FireMenu(command_id::kConfigureAsio); },
        {testsupport::ModalStep(
            [&]
            {
                wxDialog* dialog = nullptr;
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* shown = dynamic_cast<wxDialog*>(window); shown && shown->IsModal())
                        dialog = shown;
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->GetTitle(), "ASIO Settings");
                auto* devices = dynamic_cast<wxChoice*>(dialog->FindWindow(1032));
                ASSERT_NE(devices, nullptr);
                EXPECT_EQ(devices->GetString(0), "JACK");
                testsupport::LetPaint();
                const wxImage picture = platform::ui::CaptureScreen(dialog->GetScreenRect());
                EXPECT_TRUE(picture.IsOk());
                EXPECT_TRUE(picture.SaveFile(
                    wxString(TESSARIN_TEST_OUTPUT_DIR "/tessarin-asio-configure.png"), wxBITMAP_TYPE_PNG));
                // Ending the modal loop is what lets the FireMenu call above return.
                dialog->EndModal(wxID_CANCEL);
            },
            []
            {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* shown = dynamic_cast<wxDialog*>(window);
                        shown && shown->IsModal() && shown->IsShown())
                        return true;
                return false;
            })});
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(engine.m_nInputMode, CSoundIn::kInputNone);
}
