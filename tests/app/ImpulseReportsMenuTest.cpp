// The impulse reports through Tessarin's own menus, with a temporary home: decays written by the
// test and loaded with "Load file", the impulse analysis and energy-decay reports written into a
// folder chosen in the folder browser, their files checked (well-formed pages whose links resolve,
// pictures that decode), and a window closed while its report runs.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dirctrl.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ReportCommands.h"
#include "applications/ImpulseAnalysisCommands.h"
#include "applications/ImpulseReports.h"
#include "applications/LevelLogger.h"
#include "common/ShellHelpers.h"
#include "common/controls/FolderBrowser.h"
#include "platform/Places.h"
#include "platform/ui/MdiChildFrame.h"
#include "platform/ui/MdiContainer.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/view/DecayWave.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SelectWindowDlg.h"
#include "view/ui/SndViewWindow.h"

namespace
{

namespace fs = std::filesystem;

double NumberAfter(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Every element is closed in order (the void elements excepted), and the page is one HTML element.
::testing::AssertionResult WellFormed(const std::string& html)
{
    static const std::set<std::string> kVoid = {"br", "hr", "img", "meta"};
    std::vector<std::string> open;
    const std::regex tag(R"(<(/?)([A-Za-z][A-Za-z0-9]*)[^>]*>)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
    {
        std::string name = (*it)[2];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (kVoid.count(name) != 0)
            continue;
        if ((*it)[1].length() == 0)
            open.push_back(name);
        else if (open.empty() || open.back() != name)
            return ::testing::AssertionFailure() << "</" << name << "> at " << it->position() << " closes "
                                                 << (open.empty() ? "nothing" : open.back());
        else
            open.pop_back();
    }
    if (!open.empty())
        return ::testing::AssertionFailure() << "<" << open.back() << "> is not closed";
    if (html.rfind("<HTML>", 0) != 0 || html.find("</HTML>") == std::string::npos)
        return ::testing::AssertionFailure() << "not one HTML element";
    return ::testing::AssertionSuccess();
}

// The files the page's pictures and links name, each checked to be in the folder.
std::vector<std::string> Targets(const std::string& html)
{
    std::vector<std::string> targets;
    const std::regex reference("(?:SRC|href)=\"([^\"]+)\"", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator();
         ++it)
        targets.push_back((*it)[1]);
    return targets;
}

class ImpulseReportsMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        g_strOpenProgram = "true";
        // What the program's start-up switches on before a window shows data.
        g_bDisplayRestart = 1;
        m_engine.m_reverbWizard.minFrequency = 100.0;
        m_engine.m_reverbWizard.maxFrequency = 5000.0;
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        m_view = m_frame->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_engine.m_bProcessingEnabled.store(1);
    }
    void TearDown() override
    {
        CSndViewWindow::s_strImpulseFileAnswer.clear();
        g_strOpenProgram.clear();
        CSndView::SetWaveLevelLogFactory({});
        EngineFrameFixture::TearDown();
    }

    // A decay written by the test as WAVE and loaded through Plug-Ins > Impulse response > load file.
    void LoadDecay(const std::string& name, double decayTime)
    {
        const fs::path path = m_home.Root() / name;
        ASSERT_TRUE(viewtest::WriteDecayWave(path.string(), decayTime, 48000, 3.0 * decayTime + 0.5));
        CSndViewWindow::s_strImpulseFileAnswer = path.string();
        RunCommand(view_command::kLoadImpulse);
        ASSERT_TRUE(m_view->GetImpulse().IsHeld());
        ASSERT_EQ(m_view->GetImpulse().m_nFrames, static_cast<int>((3.0 * decayTime + 0.5) * 48000));
        // The impulse plot scales itself once it was first drawn (a job of the window).
        EXPECT_EQ(m_view->GetJobKind(), CSndView::kJobAutoScale);
        EXPECT_TRUE(PumpUntil([&] { return !m_view->IsJobRunning(); }, 30000));
    }
    // Runs a report command with the folder browser answered `folder`; returns the browser's title.
    std::string StartReport(int id, const fs::path& folder)
    {
        fs::create_directories(folder);
        std::string title;
        testsupport::FillAndConfirm browser(
            [&](wxDialog& dialog)
            {
                title = dialog.GetTitle().utf8_string();
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* tree = dynamic_cast<wxGenericDirCtrl*>(child))
                        tree->SetPath(wxString::FromUTF8(folder.string()));
            });
        RunCommand(id);
        return title;
    }
    void WaitForReport()
    {
        EXPECT_TRUE(PumpUntil([&] { return !m_view->IsJobRunning(); }, 120000));
        Pump(100);
    }
    // The page is well formed, its links resolve and its pictures decode; returns the page.
    std::string CheckPage(const fs::path& page, std::size_t pictures)
    {
        const std::string html = testsupport::ReadBytes(page);
        EXPECT_TRUE(WellFormed(html)) << page;
        std::size_t decoded = 0;
        for (const std::string& target : Targets(html))
        {
            const fs::path file = page.parent_path() / target;
            EXPECT_TRUE(fs::is_regular_file(file)) << target;
            if (file.extension() == ".png")
            {
                wxImage image;
                EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) << target;
                EXPECT_GT(image.GetWidth(), 100) << target;
                decoded += image.IsOk() ? 1 : 0;
            }
        }
        EXPECT_EQ(decoded, pictures) << page;
        return html;
    }
    void KeepPicture(const fs::path& picture, const std::string& name)
    {
        const fs::path folder = TESSARIN_TEST_OUTPUT_DIR;
        fs::create_directories(folder);
        std::error_code error;
        fs::copy_file(picture, folder / name, fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << picture;
    }

    CSndView* m_view = nullptr;
};

// ISO 3382 by closed form: exponential decays of T = 0.5, 1 and 2 s; for each evaluation range the
// report's reverberation time is T within 2 %, and its definition and clarity the ideal decay's.
TEST_F(ImpulseReportsMenuTest, ImpulseReportOfExponentialDecays)
{
    struct Decay
    {
        double T, d50, c50, c80;
    };
    const Decay decays[] = {
        {0.5, 0.7488, 4.744, 9.096}, {1.0, 0.4988, -0.021, 3.053}, {2.0, 0.2921, -3.845, -1.321}};
    const std::pair<double, double> ranges[] = {{-5.0, -25.0}, {-5.0, -35.0}, {0.0, -10.0}};
    int n = 0;
    fs::path last;
    for (const Decay& decay : decays)
    {
        LoadDecay("decay.wav", decay.T);
        for (const auto& [start, end] : ranges)
        {
            SCOPED_TRACE(testing::Message() << "T " << decay.T << " range " << start << "/" << end);
            m_engine.m_irDecayStartLevel = start;
            m_engine.m_irDecayEndLevel = end;
            last = m_home.Root() / ("report" + std::to_string(++n));
            EXPECT_EQ(StartReport(impulse_command::kImpulseReport, last), "Folder to store the report");
            ASSERT_TRUE(m_view->IsJobRunning());
            WaitForReport();
            const std::string html = testsupport::ReadBytes(last / "Impulse analysis report.htm");
            EXPECT_EQ(html.find(kReportTimeoutText), std::string::npos);
            EXPECT_NEAR(NumberAfter(html, "RT60=") / 1000.0, decay.T, 0.02 * decay.T);
            EXPECT_NEAR(NumberAfter(html, "D50=") / 100.0, decay.d50, 0.005);
            EXPECT_NEAR(NumberAfter(html, "C50="), decay.c50, 0.1);
            EXPECT_NEAR(NumberAfter(html, "C80="), decay.c80, 0.1);
        }
    }
    // The last report's files: the page, its four pictures and the impulse as WAVE.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(last))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Impulse analysis report.htm", "Impulse.png", "FreqResponse.png",
                                            "Schroeder.png", "reverb.png", "impulse.wav"}));
    CheckPage(last / "Impulse analysis report.htm", 4);
    KeepPicture(last / "Schroeder.png", "impulse-report-schroeder.png");
    KeepPicture(last / "reverb.png", "impulse-report-reverb.png");
    KeepPicture(last / "FreqResponse.png", "impulse-report-frequency-response.png");
    // The window ends on the impulse plot.
    EXPECT_EQ(m_view->GetViewMode(), 256);
}

// The report's files have fixed names ("impulse.wav" among them): a folder that holds files already
// is taken only after a Yes to the question naming it. No asks for the folder again (here the user
// then cancels), and the user's own file stays as it was; Yes writes the report there.
TEST_F(ImpulseReportsMenuTest, AReportAsksBeforeItReplacesFilesInTheChosenFolder)
{
    LoadDecay("decay.wav", 0.5);
    const fs::path folder = m_home.Root() / "my recordings";
    fs::create_directories(folder);
    const std::string mine = "my own impulse response";
    std::ofstream(folder / "impulse.wav") << mine;
    std::vector<std::string> questions;
    int answer = wxID_NO;
    struct Responder
    {
        platform::ui::MessageBoxResponder previous;
        ~Responder() { platform::ui::SetMessageBoxResponder(previous); }
    } responder{platform::ui::SetMessageBoxResponder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            questions.push_back(request.text);
            return answer;
        })};
    int browsed = 0;
    {
        testsupport::FillAndConfirm browser(
            [&](wxDialog& dialog, int showing)
            {
                browsed = showing + 1;
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* tree = dynamic_cast<wxGenericDirCtrl*>(child))
                        tree->SetPath(wxString::FromUTF8(folder.string()));
                return showing == 0;  // the second time the user cancels
            });
        RunCommand(impulse_command::kImpulseReport);
    }
    EXPECT_EQ(browsed, 2) << "No asks for the folder again";
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(folder.string()), std::string::npos) << questions[0];
    EXPECT_FALSE(m_view->IsJobRunning());
    EXPECT_EQ(testsupport::ReadBytes(folder / "impulse.wav"), mine);

    answer = wxID_YES;
    StartReport(impulse_command::kImpulseReport, folder);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_TRUE(m_view->IsJobRunning());
    WaitForReport();
    EXPECT_TRUE(fs::is_regular_file(folder / "Impulse analysis report.htm"));
    EXPECT_GT(fs::file_size(folder / "impulse.wav"), mine.size());
}

// The report's folder browser opens on the user's documents folder, not on the file system's root.
TEST_F(ImpulseReportsMenuTest, TheReportFolderBrowserOpensOnTheDocumentsFolder)
{
    LoadDecay("decay.wav", 0.5);
    const fs::path documents = m_home.Root() / "home" / "Documents";
    std::string shown = "no tree";
    std::string status;
    {
        testsupport::FillAndConfirm browser(
            [&](wxDialog& dialog, int)
            {
                for (wxWindow* child : dialog.GetChildren())
                {
                    if (auto* tree = dynamic_cast<wxGenericDirCtrl*>(child))
                        shown = tree->GetPath().utf8_string();
                    else if (auto* text = dynamic_cast<wxStaticText*>(child))
                        status = text->GetLabel().utf8_string();
                }
                return false;
            });
        RunCommand(impulse_command::kEnergyDecayReport);
        EXPECT_EQ(browser.m_shown, 1);
    }
    EXPECT_EQ(shown, documents.string());
    EXPECT_EQ(status, CFolderBrowser::ShortenPath(documents.string()));
    EXPECT_FALSE(m_view->IsJobRunning());
}

// The energy-decay report: one section and picture per third-octave band from 100 Hz to 5 kHz.
TEST_F(ImpulseReportsMenuTest, EnergyDecayReportFromTheMenu)
{
    LoadDecay("decay.wav", 0.6);
    const fs::path folder = m_home.Root() / "decay";
    StartReport(impulse_command::kEnergyDecayReport, folder);
    WaitForReport();
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files.size(), 19u);
    EXPECT_EQ(files.count("report.htm"), 1u);
    EXPECT_EQ(files.count("100Hz_11.png"), 1u);
    EXPECT_EQ(files.count("5000Hz_28.png"), 1u);
    const std::string html = CheckPage(folder / "report.htm", 18);
    EXPECT_EQ(html.find(kReportTimeoutText), std::string::npos);
    KeepPicture(folder / "100Hz_11.png", "energy-decay-report-100Hz_11.png");
    KeepPicture(folder / "1000Hz_21.png", "energy-decay-report-1000Hz_21.png");
    EXPECT_EQ(m_view->m_nBandMode, 0);
}

// Closing the window while its report runs stops the report and waits for it; the program goes on.
TEST_F(ImpulseReportsMenuTest, ClosingTheWindowDuringAReportEndsCleanly)
{
    LoadDecay("decay.wav", 1.0);
    const fs::path folder = m_home.Root() / "closed";
    StartReport(impulse_command::kImpulseReport, folder);
    ASSERT_TRUE(m_view->IsJobRunning());
    Pump(700);
    ASSERT_TRUE(m_view->IsJobRunning());
    MdiChildFrame* child = m_frame->GetContainer()->GetActiveChild();
    ASSERT_NE(child, nullptr);
    child->Close(true);
    m_view = nullptr;
    Pump(300);
    EXPECT_EQ(m_frame->GetActiveView(), nullptr);
    // The page that was begun is closed as a page.
    const std::string html = testsupport::ReadBytes(folder / "Impulse analysis report.htm");
    EXPECT_TRUE(WellFormed(html));
    EXPECT_NE(html.find(kImpulseReportStoppedText), std::string::npos);
    // The program still opens a window and reports in it.
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    m_view = m_frame->GetActiveView();
    ASSERT_NE(m_view, nullptr);
    LoadDecay("decay2.wav", 0.5);
    StartReport(impulse_command::kImpulseReport, m_home.Root() / "again");
    WaitForReport();
    EXPECT_TRUE(fs::exists(m_home.Root() / "again" / "Impulse analysis report.htm"));
}

// The menu holds the commands where the impulse response's and the series' commands are.
TEST_F(ImpulseReportsMenuTest, CommandsSitInThePlugInsMenu)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (int id :
         {impulse_command::kImpulseReport, impulse_command::kEnergyDecayReport,
          impulse_command::kOctaveEnergyDecay, impulse_command::kStiRasti, impulse_command::kSeriesAverage,
          impulse_command::kSeriesStatistics, impulse_command::kWaveFileAnalysis})
    {
        wxMenuItem* item = bar->FindItem(command_id::WxCommandId(id));
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->IsEnabled()) << id;
    }
    EXPECT_TRUE(bar->FindItem(command_id::WxCommandId(impulse_command::kSeriesAverage))
                    ->GetItemLabelText()
                    .IsSameAs("Average", false));
    EXPECT_EQ(bar->FindItem(command_id::WxCommandId(impulse_command::kEnergyDecayReport))->GetItemLabelText(),
              "Energieabklingkurven als Bericht");
}

}  // namespace

namespace
{

void Choose(wxDialog& dialog, int radio)
{
    auto* button = dynamic_cast<wxRadioButton*>(dialog.FindWindow(radio));
    ASSERT_NE(button, nullptr) << radio;
    button->SetValue(true);
}

wxChoice* List(wxDialog& dialog, int id)
{
    return dynamic_cast<wxChoice*>(dialog.FindWindow(id));
}

}  // namespace

// "Signal Typ": the two visible kinds, preset from the impulse; OK stores the choice and gives the
// impulse a new id (its curves are computed anew), Cancel changes nothing.
TEST_F(ImpulseReportsMenuTest, SignalTypeStoresTheChoiceUnderANewId)
{
    LoadDecay("decay.wav", 0.5);
    const int id = m_view->GetImpulse().m_nId;
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "Signal Typ");
                EXPECT_EQ(dialog.GetPosition(),
                          wxPoint(CSignalTypeDlg::kPinnedPosition, CSignalTypeDlg::kPinnedPosition));
                auto* impulse = dynamic_cast<wxRadioButton*>(dialog.FindWindow(CSignalTypeDlg::kIds[0]));
                ASSERT_NE(impulse, nullptr);
                EXPECT_TRUE(impulse->GetValue());
                EXPECT_EQ(dialog.FindWindow(CSignalTypeDlg::kIds[1])->GetLabel(),
                          "Abklingkurve aus abgeschaltetem Rauschen");
                EXPECT_FALSE(dialog.FindWindow(CSignalTypeDlg::kIds[2])->IsShown());
                Choose(dialog, CSignalTypeDlg::kIds[1]);
            });
        RunCommand(view_command::kSignalType);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(m_view->GetImpulse().m_nSignalType, 1);
    EXPECT_NE(m_view->GetImpulse().m_nId, id);
    const int chosen = m_view->GetImpulse().m_nId;
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                Choose(dialog, CSignalTypeDlg::kIds[0]);
                return false;
            });
        RunCommand(view_command::kSignalType);
    }
    EXPECT_EQ(m_view->GetImpulse().m_nSignalType, 1);
    EXPECT_EQ(m_view->GetImpulse().m_nId, chosen);
}

// "Narrow band analysis": preset from the window's band (the first centre that reaches it), OK
// stores the kind and the chosen table's centre and the decay is evaluated in that band.
TEST_F(ImpulseReportsMenuTest, NarrowBandAnalysisTakesTheChosenBand)
{
    LoadDecay("decay.wav", 1.0);
    RunCommand(view_command::kPlotEnergyDecay);
    m_view->m_nBandMode = 0;
    m_view->m_dBandCentre = 900.0;
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "frequency band");
                EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CSelectFrequencyBandDlg::kIdOff))
                                ->GetValue());
                EXPECT_EQ(dialog.FindWindow(CSelectFrequencyBandDlg::kIdThird)->GetLabel(), "1/3 Octave");
                EXPECT_EQ(List(dialog, CSelectFrequencyBandDlg::kIdOctaveList)->GetStringSelection(),
                          "1000.00");
                EXPECT_EQ(List(dialog, CSelectFrequencyBandDlg::kIdThirdList)->GetCount(), 40u);
                EXPECT_EQ(List(dialog, CSelectFrequencyBandDlg::kIdThirdList)->GetStringSelection(),
                          "1000.00");
                Choose(dialog, CSelectFrequencyBandDlg::kIdThird);
                List(dialog, CSelectFrequencyBandDlg::kIdThirdList)->SetStringSelection("2000.00");
            });
        RunCommand(view_command::kNarrowBandAnalysis);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(m_view->m_nBandMode, 3);
    EXPECT_EQ(m_view->m_dBandCentre, 2000.0);
    // The decay of the band: an exponential decay holds its time in every band.
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            const double t = m_view->GetRoomAcousticResults(0).m_decayTime;
            return t > 0.9 && t < 1.1;
        },
        20000));
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CSelectFrequencyBandDlg::kIdThird))
                                ->GetValue());
                Choose(dialog, CSelectFrequencyBandDlg::kIdOctave);
                List(dialog, CSelectFrequencyBandDlg::kIdOctaveList)->SetStringSelection("250.00");
            });
        RunCommand(view_command::kNarrowBandAnalysis);
    }
    EXPECT_EQ(m_view->m_nBandMode, 1);
    EXPECT_EQ(m_view->m_dBandCentre, 250.0);
    {
        testsupport::FillAndConfirm answer([&](wxDialog& dialog)
                                           { Choose(dialog, CSelectFrequencyBandDlg::kIdOff); });
        RunCommand(view_command::kNarrowBandAnalysis);
    }
    EXPECT_EQ(m_view->m_nBandMode, 0);
    EXPECT_EQ(m_view->m_dBandCentre, 250.0);
}

// "Copy": with one window there is no other to copy to; with two, the chosen one holds a copy of
// the impulse (its own record, not the other window's samples).
TEST_F(ImpulseReportsMenuTest, CopyHandsTheImpulseToTheChosenWindow)
{
    const auto told = [this](const std::string& text)
    {
        const auto& trace = m_app->GetTrace();
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::string& step)
                           { return step.rfind("message box: " + text, 0) == 0; });
    };
    RunCommand(view_command::kCopyImpulse);
    EXPECT_TRUE(told("No valid impulse response available."));
    LoadDecay("decay.wav", 0.5);
    CSndView* first = m_view;
    RunCommand(view_command::kCopyImpulse);
    EXPECT_TRUE(told("There is only one window."));

    // A second window of the same workspace.
    RunCommand(command_id::kWindowNew);
    wxTheApp->Yield(true);
    CSndView* second = m_frame->GetActiveView();
    ASSERT_NE(second, first);
    ASSERT_FALSE(second->GetImpulse().IsHeld());
    // The command runs in the first window again.
    MdiChildFrame* firstFrame = nullptr;
    for (MdiChildFrame* child : m_frame->GetContainer()->GetChildFrames())
        if (auto* frame = dynamic_cast<CChildFrame*>(child))
            if (frame->GetViewWindow() && &frame->GetViewWindow()->GetView() == first)
                firstFrame = frame;
    ASSERT_NE(firstFrame, nullptr);
    m_frame->GetContainer()->ActivateChild(firstFrame);
    wxTheApp->Yield(true);
    ASSERT_EQ(m_frame->GetActiveView(), first);
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "Select Window");
                EXPECT_EQ(dialog.FindWindow(CSelectWindowDlg::kIdPrompt)->GetLabel(),
                          "Impulse response with 96000 points. Fs=48000Hz");
                wxChoice* list = List(dialog, CSelectWindowDlg::kIdList);
                ASSERT_EQ(list->GetCount(), 1u);
                EXPECT_EQ(list->GetString(0), wxString::Format("%i", second->GetViewIndex() + 1));
                EXPECT_EQ(list->GetSelection(), 0);
            });
        RunCommand(view_command::kCopyImpulse);
        EXPECT_EQ(answer.m_shown, 1);
    }
    ASSERT_TRUE(second->GetImpulse().IsHeld());
    EXPECT_EQ(second->GetImpulse().m_nFrames, first->GetImpulse().m_nFrames);
    EXPECT_EQ(second->GetImpulse().m_dSampleRate, 48000.0);
    EXPECT_NE(second->GetImpulse().Channel(0), first->GetImpulse().Channel(0));
    EXPECT_EQ(second->GetImpulse().Channel(0)[100], first->GetImpulse().Channel(0)[100]);
}

// A ".wave" file chosen in "load file" is analysed, not loaded: its level log goes beside it as a
// data set and its level over time into a picture in the configuration folder.
TEST_F(ImpulseReportsMenuTest, AWaveFileIsAnalysedIntoALevelLogAndItsPicture)
{
    LoadDecay("decay.wav", 0.5);
    const int id = m_view->GetImpulse().m_nId;
    const fs::path file = m_home.Root() / "steady.wave";
    // Two seconds of steady noise (a decay far longer than the file).
    ASSERT_TRUE(viewtest::WriteDecayWave(file.string(), 1000.0, 48000, 2.0));
    // What the program's start-up installs: the level logs of ".wave" files.
    InstallSoundLevelStatistics(*m_app);
    CSndViewWindow::SetOwnedWindowFactory({});
    const fs::path picture = platform::ConfigFolder() / CSndView::kWaveLevelPicture;
    fs::remove(picture);
    CSndViewWindow::s_strImpulseFileAnswer = file.string();
    RunCommand(view_command::kLoadImpulse);
    // The window's impulse is the one it held.
    EXPECT_EQ(m_view->GetImpulse().m_nId, id);

    CLevelLogger logged;
    logged.m_startWriterThread = false;
    std::string why;
    ASSERT_TRUE(logged.ReadDataFile((m_home.Root() / "steady.stat").string(), "", &why)) << why;
    // Eleven whole blocks of 8192 frames: 1.88 s, 37 intervals of 50 ms.
    EXPECT_GE(logged.GetStoredBlocks(), 36);
    EXPECT_LE(logged.GetStoredBlocks(), 38);
    EXPECT_NEAR(logged.GetBlockInterval(), 0.05, 1e-9);
    // Steady noise: a steady level once the meter has settled.
    logged.FillOwnTimeSeries(CLevelLogger::kSplFast, 1, -1);
    const float* levels = logged.m_matrix.GetRow(0);
    ASSERT_NE(levels, nullptr);
    const int n = logged.m_matrix.GetColumns();
    ASSERT_GT(n, 20);
    ASSERT_GT(levels[n / 2], 0.0f);
    EXPECT_NEAR(20.0 * std::log10(levels[n - 1] / levels[n / 2]), 0.0, 0.5);

    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(picture.string()), wxBITMAP_TYPE_PNG)) << picture;
    EXPECT_EQ(image.GetWidth(), 800);
    KeepPicture(picture, "wave-level-log.png");
}

// A WAVE file dropped on the main window loads into the window under it, which shows its impulse;
// each of the eight plot commands then shows its plot, checked in the menu, one at a time.
TEST_F(ImpulseReportsMenuTest, ADroppedWaveLoadsAndTheEightPlotsShowIt)
{
    const fs::path path = m_home.Root() / "dropped.wav";
    ASSERT_TRUE(viewtest::WriteDecayWave(path.string(), 0.8, 48000, 2.9));
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    const wxPoint inside = window->GetScreenRect().GetPosition() + wxPoint(40, 40);
    ASSERT_TRUE(m_frame->OnDropFiles({path.string()}, inside));
    ASSERT_EQ(m_frame->GetActiveView(), m_view);
    ASSERT_TRUE(m_view->GetImpulse().IsHeld());
    EXPECT_EQ(m_view->GetImpulse().m_nFrames, static_cast<int>(2.9 * 48000));
    EXPECT_EQ(m_view->GetImpulse().m_nAnalysisLength, 262144);
    EXPECT_EQ(m_view->GetViewMode(), 256);
    EXPECT_TRUE(PumpUntil([&] { return !m_view->IsJobRunning(); }, 30000));

    const int plots[] = {view_command::kPlotImpulse,           view_command::kPlotFreqResponse,
                         view_command::kPlotPhaseResponse,     view_command::kPlotEnergyTime,
                         view_command::kPlotEnergyDecay,       view_command::kPlotStepResponse,
                         view_command::kPlotReverbVsFrequency, view_command::kPlotGroupDelay};
    const std::map<int, std::string> pictures = {{259, "impulse-plot-energy-time.png"},
                                                 {260, "impulse-plot-schroeder.png"},
                                                 {262, "impulse-plot-reverberation-time.png"}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(256 + i);
        // The impulse plot is on already: its command would switch it off.
        if (i > 0)
            RunCommand(plots[i]);
        EXPECT_TRUE(PumpUntil([&] { return !m_view->IsJobRunning(); }, 30000));
        Pump(300);
        EXPECT_EQ(m_view->GetViewMode(), 256 + i);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(MenuChecked(plots[j]), j == i) << j;
        if (const auto found = pictures.find(256 + i); found != pictures.end())
        {
            if (256 + i != 262)
                RunCommand(view_command::kYAutoScale);
            Pump(300);
            const fs::path folder = TESSARIN_TEST_OUTPUT_DIR;
            EXPECT_TRUE(window->SavePlotPicture((folder / found->second).string()));
        }
    }
    // The decay evaluated for the plots is the file's.
    EXPECT_NEAR(m_view->GetRoomAcousticResults(0).m_decayTime, 0.8, 0.016);
}
