// The calibration and plug-in commands of a live measurement window as a user runs them: Plug-Ins >
// VST loads our gain-2 test plug-in into the input chain (the level readout rises by 6.02 dB, "All
// Off" takes it back with the plug-in still loaded) and opens its editor, an X11 window of ours
// that the plug-in draws into; Plug-Ins > Histogram switches the pulse histogram, chooses its curve
// and sets its capture time; the quick calibration makes the present level read the calibrator's,
// in the spectrum and in the band displays; the waterfall settings show each value beside its own
// label, the vectorscope's item carries its check mark while it is on, and every dialog of the menu
// is wide enough for its whole caption.
#include "app/MainFrame.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "common/controls/CaptionRoom.h"
#include "display/ColorPalette.h"
#include "display/Plot.h"
#include "display/ui/CurveDialogs.h"
#include "dsp/FftWindow.h"
#include "engine/AudioInSim.h"
#include "engine/Histogram.h"
#include "engine/LevelMonitor.h"
#include "engine/VstPlugin.h"
#include "engine/ui/HistogramDlgs.h"
#include "engine/ui/VstDlgs.h"
#include "platform/NumberFormat.h"
#include "platform/Places.h"
#include "platform/SharedLibrary.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "view/EngineDisplayObjects.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/LevelMonitorDlg.h"
#include "view/ui/MicCalibrationDlg.h"
#include "view/ui/SndViewWindow.h"
#include "view/ui/SweepResultDlgs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::FillAndConfirm;
using testsupport::SavePicture;

// Our gain plug-in, opened by the test too so that its controls stay reachable.
struct GainPlugin
{
    GainPlugin() : path((platform::ProgramFolder() / "test_vst_plugin.so").string())
    {
        if (!library.Open(path))
            return;
        configure =
            reinterpret_cast<void (*)(int, int, float, const char*)>(library.GetSymbol("TestVstConfigure"));
        editor = reinterpret_cast<void (*)(int)>(library.GetSymbol("TestVstConfigureEditor"));
        editorParent = reinterpret_cast<unsigned long (*)()>(library.GetSymbol("TestVstEditorParent"));
        editorWindow = reinterpret_cast<unsigned long (*)()>(library.GetSymbol("TestVstEditorWindow"));
        idleCalls = reinterpret_cast<long (*)()>(library.GetSymbol("TestVstIdleCalls"));
    }
    bool Usable() const { return configure && editor && editorParent && editorWindow && idleCalls; }

    std::string path;
    platform::SharedLibrary library;
    void (*configure)(int, int, float, const char*) = nullptr;
    void (*editor)(int) = nullptr;
    unsigned long (*editorParent)() = nullptr;
    unsigned long (*editorWindow)() = nullptr;
    long (*idleCalls)() = nullptr;
};

class PluginMenusTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_frame->SetSize(1100, 760);
        m_view = NewWindowOnSimulatedInput();
        ASSERT_NE(m_view, nullptr);
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        RunCommand(view_command::kStart);
        ASSERT_TRUE(m_engine.IsRunning());
    }
    void TearDown() override
    {
        platform::ui::SetFileDialogResponder({});
        EngineFrameFixture::TearDown();
    }
    double Readout()
    {
        const std::string& text = m_view->GetReadoutTexts(0).Text(CReadoutTexts::kLevelValue);
        double level = NAN;
        return std::sscanf(text.c_str(), "%lf", &level) == 1 ? level : NAN;
    }
    // The readout once it stays within 0.05 dB of `expected` (or what it shows after 8 s).
    double ReadoutNear(double expected)
    {
        PumpUntil([&] { return std::abs(Readout() - expected) <= 0.05; }, 8000);
        Pump(400);
        return Readout();
    }
    // The readout once the first channel's scale is `scaleDb` (below full scale for a calibrator).
    double SettledReadoutAtScale(double scaleDb)
    {
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        objects.m_channels.GetChannel(0).m_dScaleDb = scaleDb;
        objects.ApplyChannelRouting(m_engine);
        return SettledReadout();
    }
    double SettledReadout()
    {
        Pump(1500);
        return Readout();
    }
    // The peak readout (the 1 kHz line of the simulated sine) in dB.
    double Peak()
    {
        const std::string& text = m_view->GetReadoutTexts(0).Text(CReadoutTexts::kPeakValue);
        double level = NAN;
        return std::sscanf(text.c_str(), "%lf", &level) == 1 ? level : NAN;
    }
    // The level of the first channel's latest block in dB.
    double BlockLevel() const
    {
        return 10.0 * std::log10(std::max(1e-30, m_engine.GetPublishedBlockStatistics(0).meanSquare));
    }
    // Takes back a quick calibration and the first channel's scale.
    void UndoCalibration()
    {
        m_engine.m_bCalibration = 0;
        m_engine.m_fCalibrationOffset = 0.0f;
        m_engine.m_dCalibrationGain = 1.0;
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        objects.m_channels.GetChannel(0).m_dScaleDb = 0.0;
        objects.ApplyChannelRouting(m_engine);
    }
    bool ShellSaid(const std::string& text) const
    {
        for (const std::string& line : m_app->GetTrace())
            if (line == "message box: " + text)
                return true;
        return false;
    }
    CSndView* m_view = nullptr;
};

// The children of an X11 window.
std::vector<Window> ChildrenOf(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children)
    {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

TEST_F(PluginMenusTest, VstGainPluginAddsSixDecibelsAndAllOffTakesItBack)
{
    GainPlugin plugin;
    ASSERT_TRUE(plugin.Usable()) << plugin.path;
    plugin.configure(2, 2, 2.0f, "Test Gain");
    plugin.editor(1);
    const double plain = SettledReadout();
    ASSERT_TRUE(std::isfinite(plain));

    platform::ui::SetFileDialogResponder(
        [&](const platform::ui::FileDialogRequest& request)
        {
            EXPECT_EQ(request.wildcard, "VST plugins (*.so)|*.so");
            return plugin.path;
        });
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto& chain = dynamic_cast<CVstChainDlg&>(dialog);
                EXPECT_EQ(dialog.GetTitle().utf8_string(), "Configure VST Plug-Ins");
                chain.Browse(0);
                chain.Enable(0, true);
                SavePicture(&dialog, "vst-chain.png");
            });
        RunCommand(view_command::kVst);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(m_engine.m_vstChain.GetSlotName(0), "Test Gain");
    EXPECT_NEAR(ReadoutNear(plain + 6.02), plain + 6.02, 0.1);

    // "Edit": the parameter dialog and the editor, in whose X11 window the plug-in opens its own.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto& chain = dynamic_cast<CVstChainDlg&>(dialog);
                const long idleBefore = plugin.idleCalls();
                chain.Edit(0);
                const CVstPlugin& slot = m_engine.m_vstChain.GetSlot(0);
                CVstConfigDlg* parameters = CVstChainDlg::ParameterDialogOf(slot);
                CVstEditorWindow* editor = CVstChainDlg::EditorOf(slot);
                ASSERT_NE(parameters, nullptr);
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(parameters->GetTitle().utf8_string(), "Test Gain");
                EXPECT_EQ(editor->GetTitle().utf8_string(), "VST Editor");
                SavePicture(parameters, "vst-config.png");
                SavePicture(editor, "vst-editor.png");
                Pump(300);
                EXPECT_GT(plugin.idleCalls(), idleBefore + 3) << "effEditIdle arrives on the 20 ms timer";
                const unsigned long host = editor->GetHostWindow();
                ASSERT_NE(host, 0u);
                EXPECT_EQ(plugin.editorParent(), host);
                Display* display = XOpenDisplay(nullptr);
                ASSERT_NE(display, nullptr);
                const std::vector<Window> children = ChildrenOf(display, host);
                EXPECT_NE(std::find(children.begin(), children.end(), plugin.editorWindow()), children.end())
                    << "the plug-in's window lies under our editor";
                XWindowAttributes attributes{};
                ASSERT_NE(XGetWindowAttributes(display, plugin.editorWindow(), &attributes), 0);
                EXPECT_EQ(attributes.width, 220);
                EXPECT_EQ(attributes.height, 150);
                XCloseDisplay(display);
                const wxSize client = editor->GetClientSize();
                EXPECT_EQ(client.x, 220);
                EXPECT_EQ(client.y, 150);
                // The program arrows wrap within the plug-in's two programs; "Apply" hands the
                // plug-in the edited value.
                parameters->StepProgram(-1);
                EXPECT_EQ(parameters->m_nProgram, 1);
                parameters->StepProgram(1);
                EXPECT_EQ(parameters->m_nProgram, 0);
                testsupport::SetEditText(*parameters, CVstConfigDlg::kIdValue, "1.5");
                EXPECT_TRUE(parameters->ApplyValue());
                EXPECT_EQ(slot.GetEffect()->getParameter(slot.GetEffect(), 0), 1.5f);
                testsupport::SetEditText(*parameters, CVstConfigDlg::kIdValue, "2");
                EXPECT_TRUE(parameters->ApplyValue());
                // A second "Edit" shows the same editor.
                chain.Edit(0);
                EXPECT_EQ(CVstChainDlg::EditorOf(slot), editor);
                // Closed by its close box and shown again by "Edit", the editor is alive again: the
                // plug-in gets its idle calls as before.
                editor->Close();
                EXPECT_FALSE(editor->IsShown());
                chain.Edit(0);
                EXPECT_TRUE(editor->IsShown());
                const long idleShownAgain = plugin.idleCalls();
                Pump(300);
                EXPECT_GT(plugin.idleCalls(), idleShownAgain + 3)
                    << "effEditIdle after the editor shows again";
                // A second row's parameter dialog leaves the first one's title bar in sight.
                chain.Browse(1);
                chain.Edit(1);
                CVstConfigDlg* second = CVstChainDlg::ParameterDialogOf(m_engine.m_vstChain.GetSlot(1));
                ASSERT_NE(second, nullptr);
                EXPECT_GT(second->GetScreenRect().x, parameters->GetScreenRect().x);
                EXPECT_GT(second->GetScreenRect().y, parameters->GetScreenRect().y);
                CVstChainDlg::CloseWindowsOf(m_engine.m_vstChain.GetSlot(1));
                editor->Close();
                parameters->Hide();
            });
        RunCommand(view_command::kVst);
    }

    // "All Off" keeps the plug-in loaded and takes its gain out.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                dynamic_cast<CVstChainDlg&>(dialog).AllOff();
                return true;
            });
        RunCommand(view_command::kVst);
    }
    EXPECT_TRUE(m_engine.m_vstChain.GetSlot(0).IsLoaded());
    EXPECT_FALSE(m_engine.m_vstChain.GetSlot(0).IsEnabled());
    EXPECT_NEAR(ReadoutNear(plain), plain, 0.1);
    CVstChainDlg::CloseWindowsOf(m_engine.m_vstChain.GetSlot(0));
    m_engine.StopInput();
    m_engine.m_vstChain.GetSlot(0).Unload();
    m_engine.m_vstChain.GetSlot(1).Unload();
}

// Without an X11 display "Edit" opens the parameter dialog only and says why.
TEST_F(PluginMenusTest, WithoutAnX11DisplayEditShowsOnlyTheParameters)
{
    GainPlugin plugin;
    ASSERT_TRUE(plugin.Usable()) << plugin.path;
    plugin.configure(2, 2, 2.0f, "Test Gain");
    plugin.editor(1);
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    platform::ui::SetFileDialogResponder([&](const platform::ui::FileDialogRequest&) { return plugin.path; });
    const CVstPlugin& slot = m_engine.m_vstChain.GetSlot(3);
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto& chain = dynamic_cast<CVstChainDlg&>(dialog);
                chain.Browse(3);
                chain.m_bX11Display = false;
                chain.Edit(3);
            });
        RunCommand(view_command::kVst);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("X11 display"), std::string::npos) << messages[0];
    ASSERT_NE(CVstChainDlg::ParameterDialogOf(slot), nullptr);
    EXPECT_TRUE(CVstChainDlg::ParameterDialogOf(slot)->IsShown());
    EXPECT_EQ(CVstChainDlg::EditorOf(slot), nullptr);
    CVstChainDlg::CloseWindowsOf(slot);
    m_engine.StopInput();
    m_engine.m_vstChain.GetSlot(3).Unload();
}

// A microphone calibration file of +6 dB at every frequency, loaded through Options > Mic.
// calibration, moves the 1 kHz peak by 6 dB as the engine applies it to the displayed spectrum.
TEST_F(PluginMenusTest, MicrophoneCurveMovesTheSpectrumPeak)
{
    Pump(1500);
    const double plain = Peak();
    ASSERT_TRUE(std::isfinite(plain));
    const std::string cal = m_home.File("plus6.cal").string();
    std::filesystem::create_directories(m_home.File(""));
    std::ofstream(cal) << "1457934344\ndB\n20 6\n1000 6\n20000 6\n";
    platform::ui::SetFileDialogResponder([&](const platform::ui::FileDialogRequest&) { return cal; });
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CMicCalibrationDlg::kIdEnable))->SetValue(true);
                testsupport::ClickButton(dialog, CMicCalibrationDlg::kIdBrowse);
            });
        RunCommand(command_id::kMicCalibration);
    }
    ASSERT_EQ(m_engine.m_calibrationCurves[0].m_nPoints, 3);
    PumpUntil([&] { return std::abs(std::abs(Peak() - plain) - 6.0) <= 0.05; }, 8000);
    EXPECT_NEAR(std::abs(Peak() - plain), 6.0, 0.1) << plain << " -> " << Peak();
}

TEST_F(PluginMenusTest, HistogramOnModeAndConfig)
{
    CHistogram& first = m_engine.m_histograms[0];
    EXPECT_FALSE(MenuChecked(view_command::kHistogramOn));
    RunCommand(view_command::kHistogramOn);
    EXPECT_EQ(first.m_settings.m_bEnabled, 1);
    EXPECT_TRUE(MenuChecked(view_command::kHistogramOn));
    // The window shows the histogram's state over its curves.
    ASSERT_TRUE(PumpUntil(
        [&] { return m_view->GetPlot().m_strStatusText == CHistogram::GetStatusText(first.m_nStatus); },
        5000));
    // The simulated sine swings over nearly the whole scale: too strong for the pulse detector.
    EXPECT_TRUE(PumpUntil([&] { return first.m_nStatus == CHistogram::kStatusLevelTooHigh; }, 5000));
    Pump(1500);
    EXPECT_EQ(m_view->GetPlot().m_strStatusText, "  signal level too high!");
    EXPECT_TRUE(m_frame->SaveScreenshot(
        (std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / "histogram-window.png").string()));

    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_TRUE(dynamic_cast<wxRadioButton*>(
                                dialog.FindWindow(CHistogramCurveSelectDlg::kIdFirstCurve + 2))
                                ->GetValue());
                SavePicture(&dialog, "histogram-mode.png");
                dynamic_cast<wxRadioButton*>(dialog.FindWindow(CHistogramCurveSelectDlg::kIdFirstCurve + 1))
                    ->SetValue(true);
            });
        RunCommand(view_command::kHistogramMode);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(m_engine.m_histograms[0].m_settings.m_nCurve, 1);
    EXPECT_EQ(m_engine.m_histograms[1].m_settings.m_nCurve, 1);

    first.m_dCaptureTime = 3725.0;
    first.m_dElapsedTime = 12.0;
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                SavePicture(&dialog, "histogram-settings.png");
                // 3725 s shows as 1 h, 2 min, 5 s.
                EXPECT_EQ(testsupport::EditText(dialog, 352), "1");
                EXPECT_EQ(testsupport::EditText(dialog, 357), "2");
                EXPECT_EQ(testsupport::EditText(dialog, 360), "5");
                EXPECT_EQ(testsupport::EditText(dialog, 215), "65536");
                testsupport::SetEditText(dialog, 357, "0");
                testsupport::SetEditText(dialog, 598, "0.5");
            });
        RunCommand(view_command::kHistogramConfig);
        EXPECT_EQ(answer.m_shown, 1);
    }
    for (const CHistogram& histogram : m_engine.m_histograms)
    {
        EXPECT_EQ(histogram.m_dCaptureTime, 3605.0);
        EXPECT_EQ(histogram.m_dElapsedTime, 0.0);
    }
    EXPECT_EQ(first.m_settings.m_dAutoScale, 0.5);
    EXPECT_EQ(m_engine.m_histograms[1].m_settings.m_dAutoScale, 0.7) << "the second keeps its factor";

    RunCommand(view_command::kHistogramOn);
    EXPECT_EQ(first.m_settings.m_bEnabled, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetPlot().m_strStatusText.empty(); }, 5000));
}

// The control of type T below `parent` that reads `label` (nullptr without one).
template <typename T>
T* FindLabelled(wxWindow& parent, const wxString& label)
{
    for (wxWindow* child : parent.GetChildren())
    {
        if (auto* control = dynamic_cast<T*>(child); control && control->GetLabel() == label)
            return control;
        if (T* found = FindLabelled<T>(*child, label))
            return found;
    }
    return nullptr;
}

// Plug-Ins > Settings... shows the 3D waterfall's ranges and time span as the window holds them:
// every label stands just left of its own field on its row, each control inside its group and
// below the group's caption, and no control lies over another.
TEST_F(PluginMenusTest, WaterfallSettingsShowEachValueBesideItsLabel)
{
    m_engine.m_bWaterfallLogX = 1;
    m_engine.m_dWaterfallXMin = 25.0;
    m_engine.m_dWaterfallXMax = 16000.0;
    m_engine.m_dWaterfallYMin = -80.0;
    m_engine.m_dWaterfallYMax = 5.0;
    CWaterfallFeed& feed = m_view->GetPlot().m_waterfall;
    feed.m_dStartTime = 0.5;
    feed.m_dEndTime = 2.5;
    feed.m_bDecibel = 1;
    feed.m_bReverse = 1;
    struct Field
    {
        const char* label;
        int id;
        const char* group;
        const char* value;
    };
    const Field fields[] = {
        {"y-max", CWaterfallSettingsDlg::kIdYMax, "zoom", "5"},
        {"y-min", CWaterfallSettingsDlg::kIdYMin, "zoom", "-80"},
        {"x-max", CWaterfallSettingsDlg::kIdXMax, "zoom", "16000"},
        {"x-min", CWaterfallSettingsDlg::kIdXMin, "zoom", "25"},
        {"start [s]", CWaterfallSettingsDlg::kIdStart, "Time", "0.5"},
        {"stop [s]", CWaterfallSettingsDlg::kIdStop, "Time", "2.5"},
    };
    struct Check
    {
        const char* label;
        int id;
        const char* group;
        bool ticked;
    };
    const Check checks[] = {
        {"X-log", CWaterfallSettingsDlg::kIdXLog, "zoom", true},
        {"Y-log", CWaterfallSettingsDlg::kIdYLog, "zoom", true},
        {"full span", CWaterfallSettingsDlg::kIdFullSpan, "Time", false},
        {"invert direction", CWaterfallSettingsDlg::kIdInvert, "Time", true},
    };
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            SavePicture(&dialog, "waterfall-settings.png");
            const wxRect inside = dialog.GetScreenRect();
            // Whether `control` is shown within its group's box, below the box's caption.
            const auto inGroup = [&](wxWindow& control, const char* group)
            {
                wxStaticBox* box = FindLabelled<wxStaticBox>(dialog, group);
                if (box == nullptr || !control.IsShownOnScreen())
                    return false;
                // The box's frame from its place in the dialog: the toolkit gives the screen place
                // of its inner area.
                const wxRect frame(box->GetParent()->ClientToScreen(box->GetPosition()), box->GetSize());
                const wxRect area(frame.x, frame.y + box->GetCharHeight(), frame.width,
                                  frame.height - box->GetCharHeight());
                return inside.Contains(frame) && area.Contains(control.GetScreenRect());
            };
            std::vector<std::pair<wxString, wxRect>> placed;
            std::vector<wxRect> edits;
            for (const Field& f : fields)
                if (wxWindow* edit = dialog.FindWindow(f.id))
                    edits.push_back(edit->GetScreenRect());
            for (const Field& f : fields)
            {
                SCOPED_TRACE(f.label);
                auto* label = FindLabelled<wxStaticText>(dialog, f.label);
                auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(f.id));
                if (label == nullptr || edit == nullptr)
                {
                    ADD_FAILURE() << "no label or no field";
                    continue;
                }
                EXPECT_EQ(edit->GetValue(), f.value);
                EXPECT_TRUE(inGroup(*label, f.group)) << "the label lies outside its group";
                EXPECT_TRUE(inGroup(*edit, f.group)) << "the field lies outside its group";
                const wxRect l = label->GetScreenRect();
                const wxRect e = edit->GetScreenRect();
                const int row = l.y + l.height / 2;
                EXPECT_TRUE(row >= e.GetTop() && row <= e.GetBottom()) << "the label is off its field's row";
                EXPECT_LE(l.GetRight(), e.GetLeft()) << "the label is not left of its field";
                // No other field stands between the label and its own.
                for (const wxRect& other : edits)
                {
                    const bool onRow = other != e && row >= other.GetTop() && row <= other.GetBottom();
                    EXPECT_FALSE(onRow && other.GetLeft() >= l.GetRight() && other.GetLeft() < e.GetLeft())
                        << "another field stands beside the label";
                }
                placed.emplace_back(f.label, l);
                placed.emplace_back(wxString(f.label) + " field", e);
            }
            for (const Check& c : checks)
            {
                SCOPED_TRACE(c.label);
                auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(c.id));
                if (check == nullptr)
                {
                    ADD_FAILURE() << "no check box";
                    continue;
                }
                EXPECT_EQ(check->GetLabel(), c.label);
                EXPECT_EQ(check->GetValue(), c.ticked);
                EXPECT_TRUE(inGroup(*check, c.group)) << "the check box lies outside its group";
                placed.emplace_back(c.label, check->GetScreenRect());
            }
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t k = i + 1; k < placed.size(); ++k)
                    EXPECT_FALSE(placed[i].second.Intersects(placed[k].second))
                        << placed[i].first << " lies over " << placed[k].first;
            return false;
        });
    RunCommand(view_command::kWaterfallSettings);
    EXPECT_EQ(answer.m_shown, 1);
}

// Plug-Ins > Vectorscope... carries its check mark while the window's vectorscope is on.
TEST_F(PluginMenusTest, VectorscopeItemIsCheckedWhileTheVectorscopeIsOn)
{
    EXPECT_FALSE(MenuChecked(view_command::kVectorscope));
    for (const bool on : {true, false})
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto* active =
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CVectorscopeSettingsDlg::kIdActive));
                ASSERT_NE(active, nullptr);
                EXPECT_EQ(active->GetValue(), !on);
                active->SetValue(on);
            });
        RunCommand(view_command::kVectorscope);
        EXPECT_EQ(answer.m_shown, 1);
        EXPECT_EQ(m_view->GetSettings()->m_Vectorscope.m_bActive, on ? 1 : 0);
        EXPECT_EQ(MenuChecked(view_command::kVectorscope), on);
    }
}

// Every dialog of the Plug-Ins menu is wide enough for the title bar to show its whole caption.
TEST_F(PluginMenusTest, EveryPlugInsDialogHoldsItsWholeCaption)
{
    struct Case
    {
        int command;
        const char* caption;
    };
    const Case cases[] = {
        {view_command::kVectorscope, "Vectorscope settings"},
        {view_command::kLevelMonitor, "settings"},
        {view_command::kWowAndFlutter, "Flutrix"},
        {kFrequencySweepCommand, "Frequency sweep"},
        {kLevelSweepCommand, "Level sweep"},
        {kFrequencyLevelSweepCommand, "Frequency/Level 2D sweep settings"},
        {view_command::kPlotResults, "results"},
        {kDataLoggerCommand, "Datalogger"},
        {33000, "STI Signal to Noise Ratio (SNR)"},
        {32989, "Production test"},
        {view_command::kPhonetogramSettings, "Phonetogram"},
        {view_command::kSignalType, "Signal Typ"},
        {view_command::kNarrowBandAnalysis, "frequency band"},
        {view_command::kWaterfallSettings, "Properties"},
        {view_command::kLeqPreset, "settings"},
        {view_command::kVst, "Configure VST Plug-Ins"},
        {view_command::kHistogramMode, "Histogram curve select"},
        {view_command::kHistogramConfig, "Histogram Settings"},
        {view_command::kReverbConfigure, "settings"},
        {32926, "bars per Octave"},
        {32934, "Polar sweep settings"},
        {32935, "Directivity plot settings"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        wxString caption;
        int width = 0;
        int room = 0;
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                caption = dialog.GetTitle();
                width = dialog.GetSize().x;
                room = CaptionRoom(dialog);
                return false;
            });
        RunCommand(c.command);
        ASSERT_EQ(answer.m_shown, 1);
        EXPECT_EQ(caption, c.caption);
        EXPECT_GT(room, 100);
        EXPECT_GE(width, room) << "the title bar cuts the caption";
    }
}

TEST_F(PluginMenusTest, QuickCalibrationMakesTheLevelReadTheReference)
{
    // The simulated sine plays near full scale: too high for a calibrator, nothing changes.
    ASSERT_TRUE(std::isfinite(SettledReadout()));
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            { testsupport::SetEditText(dialog, CQuickCalibrationDlg::kIdReference, "94"); });
        RunCommand(view_command::kQuickCalibration);
    }
    EXPECT_TRUE(ShellSaid("Achtung: Der Signalpegel ist zu hoch. Die Kalibrierung ist fehlerhaft."));
    EXPECT_EQ(m_engine.m_bCalibration, 0);

    // 20 dB lower it calibrates, and the readout shows the reference level.
    const double level = SettledReadoutAtScale(-20.0);
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                EXPECT_EQ(dialog.GetTitle().utf8_string(), "Calibration");
                SavePicture(&dialog, "quick-calibration.png");
                testsupport::SetEditText(dialog, CQuickCalibrationDlg::kIdReference, "94");
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CQuickCalibrationDlg::kIdSave))->SetValue(true);
            });
        RunCommand(view_command::kQuickCalibration);
    }
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 94.0 - level, 0.05);
    EXPECT_NEAR(ReadoutNear(94.0), 94.0, 0.1);
    std::ifstream saved(m_app->m_DataFolders.GetPath(1003));
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("Calibration=1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Calibration offset=" + platform::FormatC("%f", m_engine.m_fCalibrationOffset)),
              std::string::npos)
        << text.str();
    CEngineDisplayObjects& objects = GetEngineDisplayObjects();
    objects.m_channels.GetChannel(0).m_dScaleDb = 0.0;
    objects.ApplyChannelRouting(m_engine);
}

TEST_F(PluginMenusTest, QuickCalibrationInTheBandViewsMakesTheLevelReadTheReference)
{
    // The wideband level that the band display writes beside its bars, in dB.
    const auto barsLevel = [&]
    { return 20.0 * std::log10(std::max(1e-15, m_view->GetPlot().m_adLinearLevels[0])); };
    // A window with a wide main lobe, as a user measures a calibrator with.
    m_engine.m_bWindowEnable = 1;
    m_engine.m_nWindowType = kFftWindowBlackman;
    ASSERT_TRUE(std::isfinite(SettledReadoutAtScale(-20.0)));
    struct Case
    {
        const char* name;
        int presses;  // of the bar graph button, which goes round third octave, octave and off
        int bandsPerOctave;
        double reference;
    };
    const Case cases[] = {
        {"third octave", 1, 3, 94.0}, {"octave", 1, 1, 94.0}, {"third octave again", 2, 3, 114.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.presses; ++i)
            RunCommand(view_command::kBarGraph);
        ASSERT_EQ(m_view->GetSettings()->m_nBandsPerOctave, c.bandsPerOctave);
        // The slow level of the bars has settled on the steady tone. The button reopens the input:
        // the meters start again, and the bars may show their last level until they are drawn anew.
        const auto settled = [&] {
            return m_engine.m_nConditionedFrames.load() >= 5 * 48000 &&
                   std::abs(barsLevel() - BlockLevel()) < 0.05;
        };
        ASSERT_TRUE(PumpUntil(settled, 20000)) << barsLevel() << " " << BlockLevel();
        Pump(300);
        {
            FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    testsupport::SetEditText(dialog, CQuickCalibrationDlg::kIdReference,
                                             platform::FormatC("%g", c.reference));
                });
            RunCommand(view_command::kQuickCalibration);
        }
        ASSERT_EQ(m_engine.m_bCalibration, 1);
        PumpUntil([&] { return std::abs(BlockLevel() - c.reference) < 0.05; }, 3000);
        EXPECT_NEAR(BlockLevel(), c.reference, 0.1);
        PumpUntil([&] { return std::abs(barsLevel() - c.reference) < 0.05; }, 10000);
        EXPECT_NEAR(barsLevel(), c.reference, 0.1);
    }
    UndoCalibration();
}

// The level monitor's latest value of the first channel in dB (-inf before its first value).
double LatestMonitorLevel(const CLevelMonitor& monitor)
{
    double value = 0.0;
    return monitor.LatestValue(0, value) ? 10.0 * std::log10(std::max(1e-30, value)) : -HUGE_VAL;
}

TEST_F(PluginMenusTest, QuickCalibrationInTheLevelMonitorMakesItsLevelReadTheReference)
{
    m_engine.m_bWindowEnable = 1;
    m_engine.m_nWindowType = kFftWindowBlackman;
    ASSERT_TRUE(std::isfinite(SettledReadoutAtScale(-20.0)));
    {
        // Intervals of one band-analyser value each.
        FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kActive))->SetValue(true);
                testsupport::SetEditText(dialog, CLevelMonitorDlg::kAverageTime, "0.125");
            });
        RunCommand(view_command::kLevelMonitor);
    }
    ASSERT_NE(m_engine.m_nLevelMonitorMode, 0);
    // Two whole intervals of the steady tone.
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_levelMonitor.m_nValuesCounted >= 2; }, 30000));
    EXPECT_NEAR(LatestMonitorLevel(m_engine.m_levelMonitor), BlockLevel(), 0.1);
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            { testsupport::SetEditText(dialog, CQuickCalibrationDlg::kIdReference, "94"); });
        RunCommand(view_command::kQuickCalibration);
    }
    ASSERT_EQ(m_engine.m_bCalibration, 1);
    PumpUntil([&] { return std::abs(BlockLevel() - 94.0) < 0.05; }, 3000);
    EXPECT_NEAR(BlockLevel(), 94.0, 0.1);
    // The monitor starts afresh in the calibrated units.
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_levelMonitor.m_nValuesCounted >= 2; }, 30000));
    EXPECT_NEAR(LatestMonitorLevel(m_engine.m_levelMonitor), 94.0, 0.1);
    UndoCalibration();
}

// The pixels of the curve's colour within two rows of `y`, from `fromX` to `toX`.
int CurvePixelsAlong(const wxImage& image, gfx::Color pen, int y, int fromX, int toX)
{
    int drawn = 0;
    for (int x = std::max(0, fromX); x < std::min(toX, image.GetWidth()); ++x)
        for (int row = std::max(0, y - 2); row <= std::min(y + 2, image.GetHeight() - 1); ++row)
            if (image.GetRed(x, row) == RedOf(pen) && image.GetGreen(x, row) == GreenOf(pen) &&
                image.GetBlue(x, row) == BlueOf(pen))
            {
                ++drawn;
                break;
            }
    return drawn;
}

// The weighting chosen in the level monitor's dialog weighs its values and names its y axis,
// whatever the status bar's weighting, and the values are drawn as a curve, also when the window
// showed the bar graph before. The simulated input is a full-scale 100 Hz sine (mean square 1/2,
// -3.01 dB); there A weighs -19.1 dB and C -0.3 dB.
TEST_F(PluginMenusTest, LevelMonitorWeighsWithItsOwnWeightingAndDrawsTheLevels)
{
    struct Case
    {
        int radio;
        const char* name;
        double level;
    };
    const Case cases[] = {
        {CLevelMonitorDlg::kWeightingNone, "Z", -3.01},
        {CLevelMonitorDlg::kWeightingA, "A", -22.16},
        {CLevelMonitorDlg::kWeightingC, "C", -3.31},
    };
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    auto* simulated = dynamic_cast<CAudioIn_Sim*>(m_engine.GetInputDevice(CSoundIn::kInputSimulated));
    ASSERT_NE(simulated, nullptr);
    // The status bar weighs with ITU-R 468, which none of the cases uses.
    m_engine.m_nWeightingType = 3;
    RunCommand(view_command::kBarGraph);
    ASSERT_TRUE(m_view->GetPlot().m_bBarGraph);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunCommand(view_command::kStop);
        simulated->m_dFrequency = 100.0;
        {
            FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kActive))->SetValue(true);
                    dynamic_cast<wxRadioButton*>(dialog.FindWindow(c.radio))->SetValue(true);
                    testsupport::SetEditText(dialog, CLevelMonitorDlg::kAverageTime, "0.125");
                    testsupport::SetEditText(dialog, CLevelMonitorDlg::kNumber, "80");
                });
            RunCommand(view_command::kLevelMonitor);
        }
        ASSERT_NE(m_engine.m_nLevelMonitorMode, 0);
        ASSERT_EQ(m_view->GetViewMode(), 64);
        const CPlot& plot = m_view->GetPlot();
        EXPECT_EQ(plot.m_strYTitle, std::string("LEQ(") + c.name + ")[dB]");
        // A second of values: the weighting filters have settled.
        const CLevelMonitor& monitor = m_engine.m_levelMonitor;
        ASSERT_TRUE(PumpUntil([&] { return monitor.m_nValuesCounted >= 20; }, 30000));
        EXPECT_NEAR(LatestMonitorLevel(monitor), c.level, 0.2);
        // The curve runs along the level from the start of the history to its latest value.
        RunCommand(view_command::kYAutoScale);
        Pump(600);
        const std::int64_t written = monitor.m_nWriteIndex;
        const wxImage image = window->RenderImage();
        EXPECT_TRUE(image.SaveFile(wxString((std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) /
                                             (std::string("level-monitor-") + c.name + ".png"))
                                                .string()),
                                   wxBITMAP_TYPE_PNG));
        PlotPoint from;
        PlotPoint to;
        plot.ValueToPixel(&from, plot.GetXValue(10), c.level);
        plot.ValueToPixel(&to, plot.GetXValue(static_cast<int>(written) - 2), c.level);
        ASSERT_GT(from.y, plot.m_nPlotTop);
        ASSERT_LT(from.y, plot.m_nPlotBottom);
        ASSERT_GT(to.x - from.x, 20);
        CCurveStyle style;
        ASSERT_TRUE(plot.GetCurveStyle(0, style));
        EXPECT_GT(CurvePixelsAlong(image, style.GetColor(), from.y, from.x, to.x), (to.x - from.x) * 9 / 10)
            << from.x << ".." << to.x << " at " << from.y;
    }
    m_engine.m_nWeightingType = 0;
}

// The average time set in the level monitor's dialog is the step of its history and of the time
// axis: with 0.5 s and 40 measurements the window shows 20 s, a point every half second, each the
// mean of the four band-analyser values of its half second (the simulated full-scale sine: -3.01 dB).
TEST_F(PluginMenusTest, LevelMonitorTakesAPointPerAverageTime)
{
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kActive))->SetValue(true);
                testsupport::SetEditText(dialog, CLevelMonitorDlg::kAverageTime, "0.5");
                testsupport::SetEditText(dialog, CLevelMonitorDlg::kNumber, "40");
            });
        RunCommand(view_command::kLevelMonitor);
    }
    ASSERT_EQ(m_view->GetViewMode(), 64);
    const CLevelMonitor& monitor = m_engine.m_levelMonitor;
    ASSERT_TRUE(PumpUntil([&] { return monitor.m_nWriteIndex >= 6; }, 30000));
    const std::int64_t counted = monitor.m_nValuesCounted;
    const std::int64_t written = monitor.m_nWriteIndex;
    EXPECT_EQ(monitor.m_nValuesPerStep, 4);
    EXPECT_GE(written, counted / 4 - 1);
    EXPECT_LE(written, counted / 4);
    EXPECT_NEAR(LatestMonitorLevel(monitor), 10.0 * std::log10(0.5), 0.1);
    const CPlot& plot = m_view->GetPlot();
    EXPECT_EQ(plot.m_dataRange.m_nPoints, 40);
    EXPECT_DOUBLE_EQ(plot.GetXValue(1) - plot.GetXValue(0), 0.5);
    EXPECT_DOUBLE_EQ(plot.GetXValue(39), 19.5);
    EXPECT_NEAR(plot.m_dataRange.m_dXMax, 20.0, 1e-9);
    EXPECT_EQ(plot.m_strXTitle, "Time [s]");
    RunCommand(view_command::kYAutoScale);
    Pump(600);
    EXPECT_TRUE(window->RenderImage().SaveFile(
        wxString(
            (std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / "level-monitor-half-seconds.png").string()),
        wxBITMAP_TYPE_PNG));
}

// Seconds of a readout's time ("6.00s", "5m:29s", "2h:46m:40s"); -1 for any other text.
double ReadoutSeconds(const std::string& text)
{
    long long hours = 0;
    long long minutes = 0;
    double seconds = 0.0;
    char unit = 0;
    if (std::sscanf(text.c_str(), "%lldh:%lldm:%lfs", &hours, &minutes, &seconds) == 3)
        return 3600.0 * static_cast<double>(hours) + 60.0 * static_cast<double>(minutes) + seconds;
    if (std::sscanf(text.c_str(), "%lldm:%lfs", &minutes, &seconds) == 2)
        return 60.0 * static_cast<double>(minutes) + seconds;
    if (std::sscanf(text.c_str(), "%lf%c", &seconds, &unit) == 2 && unit == 's' && text.back() == 's' &&
        text.find("ms") == std::string::npos)
        return seconds;
    return -1.0;
}

// The readout's peak of the level monitor gives the time at which the loudest level was measured,
// in seconds as its cursor does, whether the axis counts seconds, minutes or hours: the input is
// raised by 20 dB a few half-second points into the run, so the peak lies after the raise and
// before the last point written.
TEST_F(PluginMenusTest, LevelMonitorsPeakReadsTheTimeOfTheLoudestPointOnEveryTimeAxis)
{
    struct Case
    {
        const char* number;  // of measurements of 0.5 s
        const char* xTitle;
    };
    const Case cases[] = {{"40", "Time [s]"}, {"400", "Time [min]"}, {"20000", "Time [h]"}};
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    const CLevelMonitor& monitor = m_engine.m_levelMonitor;
    const auto peakSeconds = [&]
    { return ReadoutSeconds(m_view->GetReadoutTexts(0).Text(CReadoutTexts::kPeakPosition)); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xTitle);
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        objects.m_channels.GetChannel(0).m_dScaleDb = -20.0;
        objects.ApplyChannelRouting(m_engine);
        {
            FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kActive))->SetValue(true);
                    testsupport::SetEditText(dialog, CLevelMonitorDlg::kAverageTime, "0.5");
                    testsupport::SetEditText(dialog, CLevelMonitorDlg::kNumber, c.number);
                });
            RunCommand(view_command::kLevelMonitor);
        }
        ASSERT_EQ(m_view->GetViewMode(), 64);
        ASSERT_TRUE(PumpUntil([&] { return monitor.m_nWriteIndex >= 3; }, 30000));
        const std::int64_t quiet = monitor.m_nWriteIndex;
        objects.m_channels.GetChannel(0).m_dScaleDb = 0.0;
        objects.ApplyChannelRouting(m_engine);
        ASSERT_TRUE(PumpUntil([&] { return monitor.m_nWriteIndex >= quiet + 4; }, 30000));
        Pump(600);
        const CPlot& plot = m_view->GetPlot();
        EXPECT_EQ(plot.m_strXTitle, c.xTitle);
        // Points 0 .. quiet - 1 were written before the raise, the point being filled then may hold
        // some of it.
        const double earliest = 0.5 * static_cast<double>(quiet - 1);
        const double latest = 0.5 * static_cast<double>(monitor.m_nWriteIndex);
        EXPECT_TRUE(PumpUntil([&] { return peakSeconds() >= earliest && peakSeconds() <= latest; }, 3000))
            << m_view->GetReadoutTexts(0).Text(CReadoutTexts::kPeakPosition) << " for a peak between "
            << earliest << " s and " << latest << " s";
        EXPECT_NEAR(std::stod(m_view->GetReadoutTexts(0).Text(CReadoutTexts::kPeakValue)), -3.01, 0.2);
        SavePicture(m_frame, std::string("level-monitor-peak-") + c.number + ".png");
    }
}

// The x and the first value of every line that File > Export data writes into `file` (without the
// measurement header).
struct ExportedPoint
{
    double x;
    double value;
};
std::vector<ExportedPoint> ExportData(CMainFrame& frame, const std::filesystem::path& file)
{
    {
        FillAndConfirm answer([&](wxDialog& dialog)
                              { testsupport::SetEditText(dialog, CExportDlg::kIdFile, file.string()); });
        wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(view_command::kExportData));
        EXPECT_TRUE(frame.ProcessWindowEvent(event));
    }
    std::vector<ExportedPoint> points;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        // Two channels shown: "x Hz first second".
        if (const std::size_t hz = line.find(" Hz"); hz != std::string::npos)
            line.erase(hz, 3);
        ExportedPoint point{NAN, NAN};
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf", &point.x, &point.value), 2) << line;
        points.push_back(point);
    }
    return points;
}

// File > Export data in the spectrum writes one line per bin: its frequency and its power level in
// dB, the simulated 1 kHz sine's line the strongest.
TEST_F(PluginMenusTest, ExportDataOfTheSpectrumWritesEveryBinWithItsLevel)
{
    Pump(1000);
    RunCommand(view_command::kStop);
    Pump(300);
    const CPlot& plot = m_view->GetPlot();
    ASSERT_EQ(m_view->GetViewMode(), 0);
    const std::vector<ExportedPoint> points = ExportData(*m_frame, m_home.File("spectrum.txt"));
    ASSERT_EQ(static_cast<int>(points.size()), plot.m_dataRange.m_nPoints);
    std::size_t strongest = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i].x, static_cast<double>(i) * plot.m_dBinWidth, 1e-5) << i;
        EXPECT_NEAR(points[i].value, 10.0 * std::log10(static_cast<double>(plot.m_pData[i])), 1e-5) << i;
        if (points[i].value > points[strongest].value)
            strongest = i;
    }
    EXPECT_NEAR(points[strongest].x, 1000.0, plot.m_dBinWidth);
}

// File > Export data in the time signal writes one line per sample: its time in ms as the axis
// counts it, and the sample's value.
TEST_F(PluginMenusTest, ExportDataOfTheTimeSignalWritesTheTimeOfEverySample)
{
    RunCommand(view_command::kOscilloscope);
    Pump(1000);
    RunCommand(view_command::kStop);
    Pump(300);
    ASSERT_EQ(m_view->GetViewMode(), 1);
    const CPlot& plot = m_view->GetPlot();
    ASSERT_NE(plot.m_pData, nullptr);
    const std::vector<ExportedPoint> points = ExportData(*m_frame, m_home.File("signal.txt"));
    ASSERT_EQ(static_cast<int>(points.size()), plot.m_dataRange.m_nPoints);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i].x, static_cast<double>(i) * 1000.0 / m_engine.m_nSampleRate, 1e-5) << i;
        EXPECT_NEAR(points[i].value, plot.m_pData[i], 1e-5) << i;
    }
}

// The id of a menu item as the menu bar shows it.
int MenuItemId(wxFrame& frame, const char* menu, const char* item)
{
    wxMenuBar* bar = frame.GetMenuBar();
    return bar ? bar->FindMenuItem(menu, item) : wxNOT_FOUND;
}

TEST_F(PluginMenusTest, QuickCalibrationFromTheWizardsMenuMakesTheLevelReadTheReference)
{
    const int id = MenuItemId(*m_frame, "Wizards", "Quick calibration");
    ASSERT_EQ(id, command_id::WxCommandId(view_command::kQuickCalibration));
    const double level = SettledReadoutAtScale(-20.0);
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            { testsupport::SetEditText(dialog, CQuickCalibrationDlg::kIdReference, "100"); });
        wxCommandEvent event(wxEVT_MENU, id);
        ASSERT_TRUE(m_frame->ProcessWindowEvent(event));
    }
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 100.0 - level, 0.05);
    EXPECT_NEAR(ReadoutNear(100.0), 100.0, 0.1);
}

TEST_F(PluginMenusTest, LeqFromThePlugInsMenuSetsUpTheLevelMonitorAndItsFourParameterWindows)
{
    const int id = MenuItemId(*m_frame, "Plug-Ins", "LEQ");
    ASSERT_EQ(id, command_id::WxCommandId(view_command::kLeqPreset));
    std::string setUp;
    {
        // The level monitor's set-up comes first, as the monitor is off.
        FillAndConfirm answer([&](wxDialog& dialog) { setUp = dialog.GetTitle().utf8_string(); });
        wxCommandEvent event(wxEVT_MENU, id);
        ASSERT_TRUE(m_frame->ProcessWindowEvent(event));
    }
    EXPECT_FALSE(setUp.empty());
    CParamViewManager& views = m_view->GetParamViews();
    ASSERT_EQ(views.GetCount(), 4);
    const int parameters[] = {17, 35, 23, 20};  // LEQ, SPL, C peak, time
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(views.GetState(i).nParameter, parameters[i]) << i;
        EXPECT_EQ(views.GetState(i).meter.crText, 0x00FF00u) << i;
        ASSERT_NE(views.GetWindow(i), nullptr);
        EXPECT_TRUE(views.GetWindow(i)->IsWindowShown()) << i;
    }
    EXPECT_EQ(views.GetState(2).meter.bBarEnable, 0);
    // The time window counts the measurement on.
    double first = NAN;
    ASSERT_TRUE(PumpUntil(
        [&] { return std::sscanf(views.GetState(3).meter.strValueText.c_str(), "%lf", &first) == 1; }, 5000))
        << views.GetState(3).meter.strValueText;
    double later = NAN;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            return std::sscanf(views.GetState(3).meter.strValueText.c_str(), "%lf", &later) == 1 &&
                   later >= first + 0.5;
        },
        5000))
        << first << " " << later;
    // The LEQ window shows the running LEQ once the monitor has closed its first interval (five
    // seconds): the simulated input's full-scale 1 kHz sine has the mean square 1/2, at 1 kHz the
    // A weighting leaves it as it is. The next interval keeps it.
    const auto leq = [&]
    {
        double value = NAN;
        return std::sscanf(views.GetState(0).meter.strValueText.c_str(), "%lf", &value) == 1 ? value : NAN;
    };
    ASSERT_TRUE(PumpUntil([&] { return !std::isnan(leq()); }, 20000)) << views.GetState(0).meter.strValueText;
    EXPECT_NE(views.GetState(0).strTitle.find("LEQ"), std::string::npos) << views.GetState(0).strTitle;
    EXPECT_NEAR(leq(), 10.0 * std::log10(0.5), 0.1);
    const int counted = m_engine.m_levelMonitor.m_nValuesCounted;
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_levelMonitor.m_nValuesCounted > counted; }, 20000));
    Pump(500);
    EXPECT_NEAR(leq(), 10.0 * std::log10(0.5), 0.1);
    // The SPL window beside it: the A-weighted Fast level of the same sine.
    double spl = NAN;
    EXPECT_EQ(std::sscanf(views.GetState(1).meter.strValueText.c_str(), "%lf", &spl), 1)
        << views.GetState(1).meter.strValueText;
    EXPECT_NEAR(spl, 10.0 * std::log10(0.5), 0.1);
}

}  // namespace
