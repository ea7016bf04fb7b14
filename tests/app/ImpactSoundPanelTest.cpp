// The impact-sound panel in the main frame on a temporary home: its command and timers, the sample
// files and the panel's messages, the Material dialog, and a whole measurement on the real engine
// fed through an ALSA `file` device with sixteen sines at the band centres. The DIN 45680 preset's
// overlay curves. Pictures of the panel and of the overlays are saved as PNG.
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "applications/ImpactSound.h"
#include "applications/LowFrequencyNoiseTable.h"
#include "applications/ui/ImpactSoundDlg.h"
#include "applications/ui/MaterialDlg.h"
#include "common/IniFile.h"
#include "common/ShellHelpers.h"
#include "engine/AudioInWave.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MdiContainer.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/CommandRecorder.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LoopedFifo.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

using testsupport::ClickButton;
using testsupport::CommandRecorder;
using testsupport::FillAndConfirm;
using testsupport::SetEditText;
using testsupport::Settle;

// The section and key names of an INI file.
std::set<std::string> IniKeys(const fs::path& path)
{
    std::ifstream in(path);
    std::set<std::string> keys;
    std::string section;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const auto equals = line.find('='); equals != std::string::npos)
            keys.insert(section + line.substr(0, equals));
    }
    return keys;
}

class ImpactSoundPanelTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_panel = m_frame->GetImpactSoundPanel();
        ASSERT_NE(m_panel, nullptr);
        m_panel->m_fnStartTimer = [this](int id, int milliseconds, bool once)
        {
            m_timers.push_back({id, milliseconds, once});
            return true;
        };
        // The preset that the panel's reset runs asks for its second phase (Start, then the modal
        // calibration dialog) half a second later: noted here, never run, however slow the machine.
        m_frame->m_fnStartTimer = [this](int id, int)
        {
            m_frameTimers.push_back(id);
            return true;
        };
    }
    void TearDown() override
    {
        g_strOpenProgram.clear();
        EngineFrameFixture::TearDown();
    }
    fs::path Folder() const { return m_panel->GetFolder(); }
    std::string Button(int n) const
    {
        return m_panel->GetControlText(CImpactSoundDlg::kIdMaterial[static_cast<std::size_t>(n)])
            .utf8_string();
    }
    void Click(int id) { ClickButton(*m_panel, id); }
    void Number(int n) { SetEditText(*m_panel, CImpactSoundDlg::kIdSampleNumber, std::to_string(n)); }
    // Message boxes: the texts shown, and the answers to the Yes/No questions in order (No when none is
    // left).
    std::vector<std::string> m_messages;
    std::deque<int> m_answers;
    platform::ui::ScopedMessageBoxResponder m_responder{[this](const platform::ui::MessageBoxRequest& request)
                                                        {
                                                            m_messages.push_back(request.text);
                                                            if ((request.style & wxYES_NO) == 0)
                                                                return int(wxID_OK);
                                                            if (m_answers.empty())
                                                                return int(wxID_NO);
                                                            const int answer = m_answers.front();
                                                            m_answers.pop_front();
                                                            return answer;
                                                        }};
    struct Timer
    {
        int id;
        int milliseconds;
        bool once;
    };
    std::vector<Timer> m_timers;
    std::vector<int> m_frameTimers;
    CImpactSoundDlg* m_panel = nullptr;
};

TEST_F(ImpactSoundPanelTest, StaysHiddenUntilItsPresetsMenuCommandAndOnlyThenRunsResetOnce)
{
    // Made with the frame, hidden, with its folders and the default sample for reference.
    EXPECT_FALSE(m_panel->IsShown());
    EXPECT_EQ(Folder().filename(), "Trittschall");
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(fs::is_directory(Folder() / std::to_string(n))) << n;
    CMaterialSample reference;
    ASSERT_TRUE(reference.LoadFromIni((Folder() / "HLV.cfg").string(), ""));
    EXPECT_EQ(reference.m_strManufacturer, CMaterialSample::kDefaultManufacturer);
    EXPECT_EQ(reference.m_bands.size(), 16u);

    // The item sits in the "Presets" menu, also after the user presets' menu is rebuilt.
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (int pass = 0; pass < 2; ++pass)
    {
        wxMenu* menu = nullptr;
        wxMenuItem* item = bar->FindItem(command_id::WxCommandId(CImpactSoundDlg::kShowPanelCommand), &menu);
        ASSERT_NE(item, nullptr) << pass;
        EXPECT_EQ(item->GetItemLabelText(), "Impact sound");
        const int presets = bar->FindMenu("Presets");
        ASSERT_NE(presets, wxNOT_FOUND);
        EXPECT_EQ(menu, bar->GetMenu(static_cast<std::size_t>(presets)));
        m_app->UpdatePresetsMenu(false);
    }
    EXPECT_TRUE(m_timers.empty());

    CommandRecorder commands;
    RunCommand(CImpactSoundDlg::kShowPanelCommand);
    Settle();
    EXPECT_TRUE(m_panel->IsShown());
    ASSERT_EQ(m_timers.size(), 2u);
    EXPECT_EQ(m_timers[0].id, CImpactSoundDlg::kTimerValues);
    EXPECT_EQ(m_timers[0].milliseconds, 500);
    EXPECT_FALSE(m_timers[0].once);
    EXPECT_EQ(m_timers[1].id, CImpactSoundDlg::kTimerReset);
    EXPECT_EQ(m_timers[1].milliseconds, 5000);
    EXPECT_TRUE(m_timers[1].once);
    EXPECT_FALSE(commands.Saw(CImpactSoundDlg::kPresetCommand));
    // Showing it again starts nothing more.
    m_panel->Hide();
    m_panel->Show();
    EXPECT_EQ(m_timers.size(), 2u);
    // Hiding the panel takes its value boxes along.
    EXPECT_TRUE(m_panel->GetDisplay(0)->IsShown());
    m_panel->Hide();
    EXPECT_FALSE(m_panel->IsShown());
    EXPECT_FALSE(m_panel->GetDisplay(0)->IsShown());
    EXPECT_FALSE(m_panel->GetDisplay(1)->IsShown());
    m_panel->Show();
    EXPECT_TRUE(m_panel->GetDisplay(0)->IsShown());

    // Reset: the impact-sound preset, the application's flag, and the panel to the front again.
    EXPECT_EQ(m_app->m_bImpactSoundReset, 0);
    m_panel->OnTimerFired(CImpactSoundDlg::kTimerReset);
    Settle();
    EXPECT_TRUE(commands.Saw(CImpactSoundDlg::kPresetCommand));
    EXPECT_TRUE(commands.Saw(CImpactSoundDlg::kShowPanelCommand));
    EXPECT_EQ(m_frameTimers, std::vector<int>{CMainFrame::kTimerPresetsSecondPhase});
    EXPECT_EQ(m_app->m_bImpactSoundReset, 1);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ImpactSoundPanelTest, SamplesButtonsAndTheMessagesOfMissingSamples)
{
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(Button(n), "Leer") << n;
    CMaterialSample kork;
    kork.m_strName = "Kork";
    ASSERT_TRUE(kork.SaveToIni((Folder() / "Material_1.cfg").string(), ""));
    m_panel->RefreshSampleButtons();
    EXPECT_EQ(Button(0), "Leer");
    EXPECT_EQ(Button(1), "Kork");

    // Without a sample: Calibrate, Save, Report and Start ask for one, Save as says that none is
    // loaded; nothing is written.
    for (int id : {CImpactSoundDlg::kIdCalibrate, CImpactSoundDlg::kIdSave, CImpactSoundDlg::kIdReport,
                   CImpactSoundDlg::kIdStart, CImpactSoundDlg::kIdSaveAs})
        Click(id);
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{
                  "Laden Sie zunächst eine Materialprobe", "Laden Sie zunächst eine Materialprobe",
                  "Laden Sie zunächst eine Materialprobe", "Laden Sie zunächst eine Materialprobe",
                  "Es ist keine Probe geladen."}));
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(fs::is_empty(Folder() / std::to_string(n))) << n;
    m_panel->OnTimerFired(CImpactSoundDlg::kTimerValues);
    EXPECT_EQ(m_panel->GetControlText(CImpactSoundDlg::kIdStatus), "Keine Referenzdatei geladen.");
    EXPECT_EQ(m_panel->GetDisplayState(0).strValueText, "--");

    // Load of a missing number: the message, then the offer; No creates nothing, Yes creates it.
    m_messages.clear();
    Number(7);
    Click(CImpactSoundDlg::kIdLoad);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Probennummer 7 kann nicht geladen werden",
                                                    "Möchten Sie eine neue Probe erstellen?"}));
    EXPECT_FALSE(fs::exists(Folder() / "Material_7.cfg"));
    EXPECT_EQ(m_panel->GetLoadedSample(), -1);
    m_answers = {wxID_YES};
    Click(CImpactSoundDlg::kIdLoad);
    EXPECT_TRUE(fs::exists(Folder() / "Material_7.cfg"));
    EXPECT_TRUE(fs::is_directory(Folder() / "7"));
    EXPECT_EQ(m_panel->GetLoadedSample(), 7);
    m_panel->OnTimerFired(CImpactSoundDlg::kTimerValues);
    // The new sample is the current record: no name yet.
    EXPECT_EQ(m_panel->GetControlText(CImpactSoundDlg::kIdStatus),
              wxString::FromUTF8(std::string("Probe:#7 ") + CMaterialSample::kDefaultManufacturer + "  0dB"));

    // Save and Report before any Start write nothing and say why, in the user's language (the
    // panel's own texts above stay German in every language).
    for (const auto& [language, told] :
         {std::pair{LANGUAGE_ENGLISH, "Start a measurement first"},
          std::pair{LANGUAGE_GERMAN, "Starten Sie zun\u00e4chst eine Messung"}})
    {
        const displaytest::ScopedLanguage scoped(language);
        m_messages.clear();
        Click(CImpactSoundDlg::kIdSave);
        Click(CImpactSoundDlg::kIdReport);
        EXPECT_EQ(m_messages, (std::vector<std::string>{told, told})) << language;
    }
    EXPECT_TRUE(fs::is_empty(Folder() / "7"));

    // Save as onto sample 1, which exists: Yes keeps it, No overwrites it.
    m_messages.clear();
    Number(1);
    m_answers = {wxID_YES};
    Click(CImpactSoundDlg::kIdSaveAs);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Probe #1 existiert bereits.\nMöchten Sie abbrechen?"}));
    EXPECT_EQ(Button(1), "Kork");
    m_answers = {wxID_NO};
    Click(CImpactSoundDlg::kIdSaveAs);
    EXPECT_EQ(Button(1), "");
    CMaterialSample overwritten;
    ASSERT_TRUE(overwritten.LoadFromIni((Folder() / "Material_1.cfg").string(), ""));
    EXPECT_EQ(overwritten.m_strName, "");
    // Onto a free number it asks nothing.
    m_messages.clear();
    Number(4);
    Click(CImpactSoundDlg::kIdSaveAs);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(fs::exists(Folder() / "Material_4.cfg"));
    EXPECT_EQ(m_panel->GetLoadedSample(), 7);
    // Onto a number whose file a folder takes: the file is told as not written, with the system's
    // reason, in the user's language.
    const fs::path refused = Folder() / "Material_5.cfg";
    fs::create_directories(refused);
    const std::string reason = std::string(" (") + std::strerror(EISDIR) + ").";
    for (const auto& [language, told] :
         {std::pair{LANGUAGE_ENGLISH, "The file " + refused.string() + " could not be written" + reason},
          std::pair{LANGUAGE_GERMAN,
                    "Die Datei " + refused.string() + " konnte nicht geschrieben werden" + reason}})
    {
        const displaytest::ScopedLanguage scoped(language);
        m_messages.clear();
        Number(5);
        m_answers = {wxID_NO};
        Click(CImpactSoundDlg::kIdSaveAs);
        EXPECT_EQ(m_messages, (std::vector<std::string>{
                                  "Probe #5 existiert bereits.\nM\u00f6chten Sie abbrechen?", told}))
            << language;
    }
    EXPECT_TRUE(fs::is_directory(refused));

    // A button loads its sample.
    Click(CImpactSoundDlg::kIdMaterial[1]);
    EXPECT_EQ(m_panel->GetLoadedSample(), 1);
    Click(CImpactSoundDlg::kIdMaterial[5]);
    EXPECT_EQ(m_panel->GetLoadedSample(), -1);
}

TEST_F(ImpactSoundPanelTest, MaterialDialogEditsTheSampleAndSaysWhenItsDeltaLwDiffersFromTheComputedOne)
{
    struct Case
    {
        const char* deltaLw;
        double deltaL;
        bool mismatch;
    };
    // A uniform ΔL of k dB weighs k dB.
    const Case cases[] = {{"25", 10.0, true}, {"12", 12.0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deltaLw);
        m_messages.clear();
        Number(3);
        int rows = 0;
        {
            FillAndConfirm fill(
                [&](wxDialog& dialog)
                {
                    SetEditText(dialog, CMaterialDlg::kIdName, "Teppich");
                    SetEditText(dialog, CMaterialDlg::kIdDeltaLw, c.deltaLw);
                    for (int i = 0; dialog.FindWindow(CMaterialDlg::kIdFirstBand + i); ++i, ++rows)
                        SetEditText(dialog, CMaterialDlg::kIdFirstBand + i,
                                    platform::FormatC("%.1f", c.deltaL));
                });
            Click(CImpactSoundDlg::kIdEdit);
            EXPECT_EQ(fill.m_shown, 1);
        }
        EXPECT_EQ(rows, 16);
        if (c.mismatch)
            EXPECT_EQ(
                m_messages,
                (std::vector<std::string>{platform::FormatC("Der berechnete Wert für Delta Lw beträgt %.0fdB "
                                                            "und weicht von dem manuellen Eintrag ab.",
                                                            c.deltaL)}));
        else
            EXPECT_TRUE(m_messages.empty());
        // The entered value stays, with the entered band values.
        CMaterialSample stored;
        ASSERT_TRUE(stored.LoadFromIni((Folder() / "Material_3.cfg").string(), ""));
        EXPECT_EQ(stored.m_strName, "Teppich");
        EXPECT_DOUBLE_EQ(stored.m_dReferenceDeltaLw, std::stod(c.deltaLw));
        for (const CImpactBand& band : stored.m_bands)
            EXPECT_DOUBLE_EQ(band.m_dDeltaLRef, c.deltaL);
        EXPECT_EQ(Button(3), "Teppich");
        EXPECT_EQ(m_panel->GetLoadedSample(), 3);
    }

    // A Delta_Lw outside 0..40 is refused and the dialog stays open.
    CMaterialDlg dialog(m_panel, std::vector<double>(16, 100.0), std::vector<double>(16, 1.0));
    dialog.m_nDeltaLw = 5;
    dialog.TransferDataToWindow();
    SetEditText(dialog, CMaterialDlg::kIdDeltaLw, "41");
    m_messages.clear();
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(dialog.m_nDeltaLw, 5);
    SetEditText(dialog, CMaterialDlg::kIdDeltaLw, "40");
    SetEditText(dialog, CMaterialDlg::kIdFirstBand + 2, "2,5");
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_nDeltaLw, 40);
    EXPECT_DOUBLE_EQ(dialog.m_dDeltaL[2], 2.5);
}

// --- A measurement on the real engine ---------------------------------------------------------

constexpr int kRate = 44100;

// Sixteen sines at the band centres, band i with the level `levels[i]` dBFS (peak), on both channels.
std::vector<std::int16_t> Sines(const std::array<double, kImpactBands>& levels, int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n)
    {
        double value = 0.0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            value += std::pow(10.0, levels[i] / 20.0) *
                     std::sin(2.0 * std::numbers::pi * kImpactBandCentres[i] * n / kRate +
                              0.7 * static_cast<double>(i));
        const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        samples[static_cast<std::size_t>(n) * 2] = sample;
        samples[static_cast<std::size_t>(n) * 2 + 1] = sample;
    }
    return samples;
}

class ImpactSoundMeasurementTest : public ImpactSoundPanelTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "the ALSA configuration files are not installed";
        ImpactSoundPanelTest::SetUp();
        if (IsSkipped())
            return;
        m_config = std::make_unique<testsupport::AlsaTestConfig>(m_home.Root());
        const fs::path file = m_app->m_DataFolders.GetPath(CDataFolders::kUserSettingsFile);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Settings]\nCapture Mode=0\nCapture Device=0\nSample rate=44100\n";
        m_app->OnFileNew();
        m_engine.SetInputDevice(CSoundIn::kInputWave, std::make_unique<CAudioIn_Wave>());
        m_frame->SetSize(1100, 760);
        g_bDisplayRestart = 1;
    }
    void TearDown() override
    {
        ImpactSoundPanelTest::TearDown();
        m_input.reset();
        m_config.reset();
    }
    // The default capture device reads these sines from now on, for as long as it reads: one
    // second holds whole periods of every band's sine, given again and again.
    void Feed(const std::array<double, kImpactBands>& levels, const std::string& name)
    {
        const std::vector<std::int16_t> samples = Sines(levels, kRate);
        const fs::path infile = m_home.File(name);
        fs::create_directories(infile.parent_path());
        m_input = std::make_unique<testsupport::LoopedFifo>(
            infile, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
        ASSERT_TRUE(m_input->Ok());
        // The default capture device; "!" replaces the system's own definition.
        m_config->AddFileDevice("!default", infile, {});
        m_config->Apply();
    }
    // The impact-sound measurement preset (the panel's Reset runs it), its third-octave analysis; the
    // quick calibration its second phase asks for is cancelled.
    void RunImpactPreset()
    {
        RunCommand(CImpactSoundDlg::kPresetCommand);
        Settle();
        FillAndConfirm quick([](wxDialog&, int) { return false; });
        m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
        Settle();
    }
    // Restarts the input on the current sines and lets the equivalent levels settle on them.
    void Measure()
    {
        if (m_engine.IsRunning())
        {
            m_engine.StopInput();
            Settle();
        }
        const auto started = std::chrono::steady_clock::now();
        m_frame->PostCommand(view_command::kStart);
        ASSERT_TRUE(PumpUntil([this] { return m_engine.IsRunning(); }, 5000));
        CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0);
        ASSERT_NE(analyzer, nullptr);
        // The equivalent levels start after the filters have settled on 0.8 s of the new signal, and
        // take 2.5 s of it: counted in samples since a reset, however long a slow machine takes to
        // deliver them.
        const CLevelMeter& meter = analyzer->m_meters[2];
        const auto samplesFor = [&](double seconds)
        {
            analyzer->ResetLevels();
            PumpUntil(
                [&] { return static_cast<double>(meter.m_sampleCount) >= seconds * analyzer->m_sampleRate; },
                30000);
        };
        samplesFor(0.8);
        samplesFor(2.5);
        m_panel->OnTimerFired(CImpactSoundDlg::kTimerValues);
        // What the levels came from, for a failure's message.
        std::array<double, kImpactBands> bands{};
        const int found = ReadImpactBandLevels(*analyzer, nullptr, bands);
        std::ostringstream seen;
        seen << "\n"
             << found << " bands at " << analyzer->m_sampleRate << " Hz over " << meter.m_sampleCount
             << " samples, " << analyzer->m_skippedBlocks.load() << " blocks skipped, "
             << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
             << " s after the start:";
        for (const double level : bands)
            seen << ' ' << std::lround(level * 10.0) / 10.0;
        m_measured += seen.str();
    }
    std::unique_ptr<testsupport::AlsaTestConfig> m_config;
    std::unique_ptr<testsupport::LoopedFifo> m_input;
    // Each measurement's band levels and what they were taken over.
    std::string m_measured;
};

TEST_F(ImpactSoundMeasurementTest, CalibratedSampleMeasuresTheClosedFormReductionAndSavesTheMeasurement)
{
    // Sample A: the default record.
    CMaterialSample sampleA;
    sampleA.m_strName = "Referenz";
    ASSERT_TRUE(sampleA.SaveToIni((Folder() / "Material_0.cfg").string(), ""));
    m_panel->RefreshSampleButtons();
    RunCommand(CImpactSoundDlg::kShowPanelCommand);
    Click(CImpactSoundDlg::kIdMaterial[0]);
    ASSERT_EQ(m_panel->GetLoadedSample(), 0);

    ASSERT_NO_FATAL_FAILURE(RunImpactPreset());
    std::array<double, kImpactBands> levels{};
    levels.fill(-30.0);
    Feed(levels, "calibration.raw");
    Measure();
    ASSERT_TRUE(m_panel->GetDeltaLw().has_value()) << m_measured;
    Click(CImpactSoundDlg::kIdCalibrate);
    CMaterialSample calibrated;
    ASSERT_TRUE(calibrated.LoadFromIni((Folder() / "Material_0.cfg").string(), ""));
    // A sine of peak level -30 dBFS has an RMS 3 dB lower.
    for (const CImpactBand& band : calibrated.m_bands)
        EXPECT_NEAR(band.m_dReferenceLevel, -33.0, 0.5) << band.m_dFrequency;

    // The covering lowers the bands by known amounts; ΔL is ΔL ref plus those.
    std::vector<double> deltaL;
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        const double lowered = 3.0 + 0.8 * static_cast<double>(i);
        levels[i] -= lowered;
        deltaL.push_back(calibrated.m_bands[i].m_dDeltaLRef + lowered);
    }
    const std::optional<double> expected =
        ComputeImpactReductionIndexFromDeltaL(deltaL, kImpactReferenceFloor);
    ASSERT_TRUE(expected.has_value());
    Feed(levels, "covering.raw");
    Measure();
    ASSERT_TRUE(m_panel->GetDeltaLw().has_value()) << m_measured;
    EXPECT_NEAR(*m_panel->GetDeltaLw(), *expected, 1.0) << m_measured;
    const std::string shown = m_panel->GetDisplayState(0).strValueText;
    EXPECT_NEAR(std::stod(shown), *expected, 1.0) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 2), "dB");
    EXPECT_EQ(m_panel->GetControlText(CImpactSoundDlg::kIdStatus),
              wxString::FromUTF8(std::string("Probe:#0 ") + CMaterialSample::kDefaultManufacturer +
                                 " Referenz 0dB"));
    const std::string time = m_panel->GetDisplayState(1).strValueText;
    EXPECT_EQ(time.back(), 's');

    // Start records; Save writes the record and moves the finished recording; Report writes the page.
    CommandRecorder commands;
    Click(CImpactSoundDlg::kIdStart);
    Settle();
    EXPECT_TRUE(commands.Saw(CImpactSoundDlg::kLoggerStartCommand));
    EXPECT_DOUBLE_EQ(m_engine.m_dRecorderInterval, 1800.0);
    EXPECT_EQ(fs::path(m_engine.m_strRecorderFile).filename(), "Trittschall_temp.wav");
    EXPECT_EQ(fs::path(m_engine.m_strRecorderFile).parent_path().filename(), "Temp");
    ASSERT_TRUE(m_engine.IsRunning() || PumpUntil([this] { return m_engine.IsRunning(); }, 3000));
    Pump(1500);
    g_strOpenProgram = "true";
    Click(CImpactSoundDlg::kIdSave);
    const fs::path trt = m_panel->MeasurementPath(".trt");
    const fs::path wav = m_panel->MeasurementPath(".wav");
    ASSERT_FALSE(trt.empty());
    EXPECT_EQ(trt.parent_path(), Folder() / "0");
    EXPECT_TRUE(fs::exists(trt));
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_FALSE(m_engine.IsRecording());
    EXPECT_GT(fs::file_size(wav), 44u + 44100u);
    EXPECT_EQ(IniKeys(trt), IniKeys(Folder() / "Material_0.cfg"));
    Click(CImpactSoundDlg::kIdReport);
    const fs::path htm = m_panel->MeasurementPath(".htm");
    ASSERT_TRUE(fs::exists(htm));
    std::ifstream in(htm);
    std::stringstream html;
    html << in.rdbuf();
    EXPECT_NE(html.str().find("Delta LW: " + shown), std::string::npos);
    EXPECT_NE(html.str().find("Name der Probe: Referenz"), std::string::npos);
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages.front());

    testsupport::SavePicture(m_panel, "impact-sound-panel.png");
}

TEST_F(ImpactSoundMeasurementTest, ARecordingTheDiskStoppedTakingIsKeptAndToldAtTheSave)
{
    CMaterialSample sample;
    sample.m_strName = "Referenz";
    ASSERT_TRUE(sample.SaveToIni((Folder() / "Material_0.cfg").string(), ""));
    m_panel->RefreshSampleButtons();
    RunCommand(CImpactSoundDlg::kShowPanelCommand);
    Click(CImpactSoundDlg::kIdMaterial[0]);
    ASSERT_EQ(m_panel->GetLoadedSample(), 0);
    // The measurement's analysis: a saved measurement holds its sixteen third-octave levels.
    ASSERT_NO_FATAL_FAILURE(RunImpactPreset());
    std::array<double, kImpactBands> levels{};
    levels.fill(-30.0);
    Feed(levels, "input.raw");
    Measure();
    {
        // The disk takes 32 kB of the recording's 88 kB a second.
        const testsupport::FileSizeLimit full(32768);
        ASSERT_TRUE(full.Active());
        Click(CImpactSoundDlg::kIdStart);
        ASSERT_TRUE(PumpUntil([this] { return m_engine.m_recorder.GetFailure() != CWaveRecorder::kFailNone; },
                              10000));
    }
    m_messages.clear();
    Click(CImpactSoundDlg::kIdSave);
    const fs::path wav = m_panel->MeasurementPath(".wav");
    EXPECT_TRUE(fs::exists(m_panel->MeasurementPath(".trt"))) << ::testing::PrintToString(m_messages);
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_FALSE(m_engine.IsRecording());
    const auto told = std::ranges::find_if(
        m_messages, [&](const std::string& text) { return text.find(wav.string()) != std::string::npos; });
    ASSERT_NE(told, m_messages.end()) << ::testing::PrintToString(m_messages);
    EXPECT_NE(told->find("the disk takes no more data"), std::string::npos) << *told;
}

TEST_F(ImpactSoundMeasurementTest, LowFrequencyPresetShowsTheFiveAssessmentCurvesAsOverlays)
{
    std::array<double, kImpactBands> levels{};
    levels.fill(-30.0);
    Feed(levels, "sines.raw");
    // Calibrated, the band window shows levels in dB SPL, where the curves lie.
    constexpr float kOffset = 110.0f;
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = kOffset;
    m_engine.m_dCalibrationGain = std::pow(10.0, 0.05 * kOffset);
    RunCommand(33082);
    Settle();
    const auto& frames = m_frame->GetContainer()->GetChildFrames();
    ASSERT_EQ(frames.size(), 2u);
    CSndView& band = dynamic_cast<CChildFrame*>(frames[1])->GetViewWindow()->GetView();
    const CLowFrequencyNoiseTable table;
    for (int slot = 0; slot < 5; ++slot)
    {
        SCOPED_TRACE(slot);
        const int curve = band.FindCurveByData(slot);
        ASSERT_GE(curve, 0);
        EXPECT_EQ(band.GetCurveName(curve), table.GetCurveName(slot));
        ASSERT_EQ(band.GetCurvePointCount(curve), 12);
        EXPECT_NEAR(band.GetCurveXValue(curve, 2), 12.5, 1e-4);
    }
    EXPECT_LT(band.FindCurveByData(5), 0);
    m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
    Pump(2500);
    EXPECT_TRUE(m_engine.IsRunning());
    // The hidden impact-sound panel shows none of its value displays.
    EXPECT_FALSE(m_panel->GetDisplay(0)->IsShown());
    EXPECT_FALSE(m_panel->GetDisplay(1)->IsShown());
    EXPECT_TRUE(
        m_frame->SaveScreenshot((fs::path(TESSARIN_TEST_OUTPUT_DIR) / "din45680-overlays.png").string()));
}

}  // namespace
