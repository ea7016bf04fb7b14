// Speech intelligibility reached through Tessarin's own "Plug-Ins" menu: the signal-to-noise table
// edits the engine's octave-band ratios (typed in place, loaded and saved as "sti_snr" files, a
// cell that is no number refused), and "Display STI+RASTI" shows the window's STI evaluation. A
// unit impulse with the same ratio in every band gives the index the standard derives from it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/ReportCommands.h"
#include "applications/StiSnrTexts.h"
#include "applications/ui/BackgroundNoiseDlg.h"
#include "applications/ui/SpeechIntelligibilityCommands.h"
#include "applications/ui/StiResultsDlg.h"
#include "applications/ui/StipaNoiseDlg.h"
#include "applications/ui/StipaResultsDlg.h"
#include "common/IniFile.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/TestWaveFile.h"
#include "tests/support/WholeLabels.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/SndViewWindow.h"

namespace
{

// Runs the menu commands in a main frame over the fixture's engine. The objects that answer
// dialogs, message boxes and file prompts must exist before a command runs, because a modal dialog
// holds the command until it is closed.
class SpeechIntelligibilityMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        // A skip in the base class returns from the base's SetUp alone, so this one has to stop by
        // itself before it uses m_app.
        if (IsSkipped())
            return;
        // What the program's start-up installs: the windows a measurement window owns.
        InstallSoundLevelStatistics(*m_app);
    }
    void TearDown() override
    {
        // The frame goes first, while the factories for its windows are still in place. The
        // factories are static, so without the two resets they would stay installed for the next
        // test.
        DestroyFrame();
        CSndViewWindow::SetOwnedWindowFactory({});
        CSndView::SetWaveLevelLogFactory({});
        EngineFrameFixture::TearDown();
    }
    // Types the text into a band's cell with the table's own in-place editor (two clicks, Enter).
    static void TypeCell(CStipaNoiseDlg& dialog, int band, const std::string& text)
    {
        // This leaves the editor open. Disabling the edit control then makes the grid take the
        // text into the cell, where the last check reads it back.
        TypeIntoCell(dialog, band, text);
        dialog.GetGrid()->DisableCellEditControl();
        Pump(20);
        ASSERT_EQ(dialog.GetCellText(band), text);
    }
    // Opens the cell's editor and types, leaving the editor open.
    static void TypeIntoCell(CStipaNoiseDlg& dialog, int band, const std::string& text)
    {
        // The click position comes from the column widths. Column 0 holds the row's name, so a
        // band lies one column further right: for band 4 the widths of columns 0 to 4 are added,
        // then half of column 5.
        CBandTableGrid* grid = dialog.GetGrid();
        int x = 0;
        for (int column = 0; column <= band; ++column)
            x += grid->GetColumnWidth(column);
        x += grid->GetColumnWidth(band + 1) / 2;
        // It takes two clicks on the same cell to open the editor, so both go to the same
        // position.
        grid->OnItemClick(0, x);
        grid->OnItemClick(0, x);
        // Confirms that the computed position hit the wanted column before any text is set. A miss
        // would put the value under another octave.
        ASSERT_EQ(grid->GetEditColumn(), band + 1);
        wxTextCtrl* edit = grid->GetEditControl();
        ASSERT_NE(edit, nullptr);
        edit->SetValue(wxString::FromUTF8(text.c_str()));
    }
    // Hands the event straight to the button's handler, so the handler has run when this returns.
    // The button is set as the event's object for handlers that ask which control sent it. An id
    // without a button fails the check and is printed.
    static void Click(wxDialog& dialog, int id)
    {
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // Sets every band of the engine's set through the SNR dialog.
    void SetAllBandsInTheDialog(const std::string& text)
    {
        // The callback fills the table and the dialog is then confirmed with OK. The two counts
        // below show that it came up once and took the texts; without them a refused text would
        // leave the old ratios in the engine unnoticed.
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto* noise = dynamic_cast<CStipaNoiseDlg*>(&dialog);
                ASSERT_NE(noise, nullptr);
                for (int band = 0; band < CStiBandValues::kFileBands; ++band)
                    TypeCell(*noise, band, text);
            });
        RunCommand(sti_command::kSignalToNoise);
        ASSERT_EQ(answer.m_shown, 1);
        ASSERT_EQ(answer.m_refused, 0);
    }
    std::string Path(const std::string& name)
    {
        // Creates the folder but not the file, so a path from here can also stand for a recording
        // that is missing.
        std::filesystem::create_directories(m_home.File(name).parent_path());
        return m_home.File(name).string();
    }
};

}  // namespace

TEST_F(SpeechIntelligibilityMenuTest, ThePlugInsMenuOffersTheResultsAndTheSignalToNoiseTable)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenu* menu = nullptr;
    // FindItem also gives the menu that directly holds the item. Comparing it with the "Plug-Ins"
    // menu below shows that the entry is neither in a submenu nor in another menu.
    wxMenuItem* display = bar->FindItem(command_id::WxCommandId(sti_command::kDisplayStiRasti), &menu);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetItemLabelText(), "Display STI+RASTI");
    EXPECT_EQ(bar->GetMenuLabelText(static_cast<size_t>(bar->FindMenu("Plug-Ins"))), "Plug-Ins");
    EXPECT_EQ(bar->GetMenu(static_cast<size_t>(bar->FindMenu("Plug-Ins"))), menu);
    wxMenuItem* snr = bar->FindItem(command_id::WxCommandId(sti_command::kSignalToNoise));
    ASSERT_NE(snr, nullptr);
    EXPECT_EQ(snr->GetItemLabelText(), "SNR");
}

TEST_F(SpeechIntelligibilityMenuTest, TheTableShowsTheEngineSetAndStoresWhatIsTypedWithADecimalComma)
{
    // A ratio of 250 dB means no noise and is shown as "--". The 7.25 of band 4 lies exactly
    // between 7.2 and 7.3 and is expected as "7.2" with one decimal.
    m_engine.m_stiSnrValues.SetAll(250.0);
    m_engine.m_stiSnrValues.m_values[4] = 7.25;
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto* noise = dynamic_cast<CStipaNoiseDlg*>(&dialog);
                ASSERT_NE(noise, nullptr);
                EXPECT_EQ(dialog.GetTitle(), "STI Signal to Noise Ratio (SNR)");
                EXPECT_EQ(noise->GetGrid()->GetCellText(0, 0), "SNR [dB]");
                EXPECT_EQ(noise->GetCellText(0), "--");
                EXPECT_EQ(noise->GetCellText(4), "7.2");
                // The comma counts as a decimal point, so "12,5" is stored as 12.5. Typing "--"
                // over the 7.2 of band 4 brings back 250.
                TypeCell(*noise, 0, "12,5");
                TypeCell(*noise, 1, "-3");
                TypeCell(*noise, 4, "--");
                // OK while a cell is still being edited takes what was typed into it.
                TypeIntoCell(*noise, 6, "4,5");
            });
        RunCommand(sti_command::kSignalToNoise);
        EXPECT_EQ(answer.m_shown, 1);
        EXPECT_EQ(answer.m_refused, 0);
    }
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[0], 12.5);
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[1], -3.0);
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[4], 250.0);
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[6], 4.5);
    // The live analysis corrects its index with the same ratios.
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        EXPECT_DOUBLE_EQ(m_engine.m_stipa.m_snr.m_values[band], m_engine.m_stiSnrValues.m_values[band])
            << band;

    // Cancel leaves the set alone.
    {
        // This form of the callback also gets the number of the showing and returns whether to
        // confirm. False leaves the dialog by Cancel, so the "1" typed here must not reach the
        // engine.
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                TypeCell(*dynamic_cast<CStipaNoiseDlg*>(&dialog), 0, "1");
                return false;
            });
        RunCommand(sti_command::kSignalToNoise);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[0], 12.5);
}

TEST_F(SpeechIntelligibilityMenuTest, ACellThatIsNoNumberIsRefusedAndNamedInsteadOfReadingAsZero)
{
    m_engine.m_stiSnrValues.SetAll(20.0);
    std::vector<std::string> messages;
    // Answers the message box in place of a user and keeps its text. It has to be in scope while
    // the command runs, or the box would wait for a click.
    platform::ui::ScopedMessageBoxResponder boxes(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    testsupport::FillAndConfirm answer(
        [&](wxDialog& dialog)
        {
            auto* noise = dynamic_cast<CStipaNoiseDlg*>(&dialog);
            TypeCell(*noise, 0, "10");
            TypeCell(*noise, 5, "loud");
        });
    RunCommand(sti_command::kSignalToNoise);
    EXPECT_EQ(answer.m_refused, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"loud\""), std::string::npos) << messages[0];
    // Band 5 is the sixth octave counted from 125 Hz: 125, 250, 500, 1000, 2000, 4000.
    EXPECT_NE(messages[0].find("4000Hz"), std::string::npos) << messages[0];
    // The table is stored as a whole or not at all: the valid "10" typed into band 0 is dropped
    // together with the bad text in band 5.
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        EXPECT_EQ(m_engine.m_stiSnrValues.m_values[band], 20.0) << band;
}

TEST_F(SpeechIntelligibilityMenuTest, LoadShowsSignalMinusNoiseAndSaveWritesTheCells)
{
    const std::string measured = Path("measured.sti_snr");
    CStiBandValues signal;
    CStiBandValues noise;
    // The difference 80 - 65 gives 15 dB in the first six bands. The last band's 230 dB is below
    // the 250 that stands for no noise, yet it is shown as "--", and OK then stores 250 for it.
    signal.SetAll(80.0);
    noise.SetAll(65.0);
    noise.m_values[6] = -150.0;  // 230 dB apart: no noise
    ASSERT_TRUE(WriteStiBandValues(measured, signal, kStiSetSignal));
    // Both sets go into the same file, so this second write has to leave the first set in place.
    // Loading needs both to form the difference.
    ASSERT_TRUE(WriteStiBandValues(measured, noise, kStiSetNoise));
    const std::string saved = Path("saved.sti_snr");

    std::vector<platform::ui::FileDialogRequest> prompts;
    // The prompt's answer is captured by reference, so each change made inside the dialog callback
    // holds for the next click. An empty path stands for a cancelled prompt.
    std::string answerPath;
    platform::ui::ScopedFileDialogResponder files(
        [&](const platform::ui::FileDialogRequest& request)
        {
            prompts.push_back(request);
            return answerPath;
        });
    testsupport::FillAndConfirm answer(
        [&](wxDialog& dialog)
        {
            auto* table = dynamic_cast<CStipaNoiseDlg*>(&dialog);
            ASSERT_NE(table, nullptr);
            answerPath.clear();  // a cancelled prompt changes nothing
            Click(dialog, CStipaNoiseDlg::kIdLoad);
            EXPECT_EQ(table->GetCellText(0), "--");
            answerPath = measured;
            Click(dialog, CStipaNoiseDlg::kIdLoad);
            EXPECT_EQ(table->GetCellText(0), "15.0");
            EXPECT_EQ(table->GetCellText(5), "15.0");
            EXPECT_EQ(table->GetCellText(6), "--");
            // Changes a cell after the load to show that Save writes the table's present texts.
            // The comma goes to the file as typed, while the engine gets 9.5.
            TypeCell(*table, 1, "9,5");
            answerPath = saved;
            Click(dialog, CStipaNoiseDlg::kIdSave);
        });
    RunCommand(sti_command::kSignalToNoise);
    // The prompts in order are the cancelled load, the load of the measured sets and the save.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_FALSE(prompts[0].save);
    EXPECT_NE(prompts[0].wildcard.find("STI SNR"), std::string::npos) << prompts[0].wildcard;
    EXPECT_NE(prompts[0].wildcard.find("*.sti_snr"), std::string::npos) << prompts[0].wildcard;
    EXPECT_TRUE(prompts[2].save);
    // The loaded ratios went into the engine's set on OK, and "--" is 250 dB.
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[0], 15.0);
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[1], 9.5);
    EXPECT_DOUBLE_EQ(m_engine.m_stiSnrValues.m_values[6], 250.0);
    // The file holds the cells as they were typed.
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(saved));
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "125Hz", "?"), "15.0");
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "250Hz", "?"), "9,5");
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SNR", "8000Hz", "?"), "--");
}

TEST_F(SpeechIntelligibilityMenuTest, WithoutAnEvaluationTheResultsAreNotAvailable)
{
    m_app->OnFileNew();
    // Pending events are handled first so that the new measurement window is in place when the
    // command runs. Nothing has been evaluated in it yet.
    wxTheApp->Yield(true);
    ASSERT_NE(m_frame->GetActiveView(), nullptr);
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder boxes(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    // Serves as a counter: if the results dialog opened after all, it would be confirmed at once
    // and the count below would be 1.
    testsupport::FillAndConfirm answer([](wxDialog&) {});
    RunCommand(sti_command::kDisplayStiRasti);
    EXPECT_EQ(answer.m_shown, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "STI  not available");
}

// IEC 60268-16: with stationary noise only and the same signal-to-noise ratio in every band, the
// modulation transfer is m = 1 / (1 + 10^(-SNR/10)) and SNR = -15 ... +15 dB gives STI = 0 ... 1
// in steps of 1/6.
TEST_F(SpeechIntelligibilityMenuTest, AUnitImpulseWithEqualRatiosInEveryBandGivesTheStandardsIndex)
{
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    constexpr int kFrames = 65536;
    ASSERT_TRUE(view->m_impulse.Prepare(1, kFrames));
    view->m_impulse.m_dSampleRate = 48000.0;
    // A single 1.0 at the start has no decay, so without noise each modulation would pass whole.
    // What the index loses then comes from the ratios alone.
    view->m_impulse.Channel(0)[0] = 1.0f;

    // The index runs in a straight line over 30 dB, STI = (SNR + 15) / 30: -10 dB gives 5 / 30 =
    // 1/6 and 10 dB gives 25 / 30 = 5/6.
    const struct
    {
        const char* typed;
        double sti;
    } cases[] = {
        {"-15", 0.0},     {"-10", 1.0 / 6.0}, {"-5", 2.0 / 6.0}, {"0", 0.5},
        {"5", 4.0 / 6.0}, {"10", 5.0 / 6.0},  {"15", 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // OK in the dialog puts the ratios into the engine's set, and the next step copies them to
        // the view's evaluator. Evaluating before that copy would use the ratios of the previous
        // case.
        SetAllBandsInTheDialog(c.typed);
        // What the impulse analysis does before it displays: the program's set, then the evaluation.
        view->m_stiEvaluator.m_snr.Assign(m_engine.m_stiSnrValues);
        view->m_stiEvaluator.Evaluate(view->m_impulse.Channel(0), kFrames,
                                      static_cast<std::int32_t>(view->m_impulse.m_dSampleRate));
        // The evaluator is called directly here, so the test itself has to pass the index on to
        // the view that the results command works on.
        view->m_dImpulseSti = view->m_stiEvaluator.m_sti;

        const double snr = std::stod(c.typed);
        // For 0 dB this is 0.5, for 15 dB 1 / (1 + 0.0316) = 0.969 and for -15 dB 1 / (1 + 31.6) =
        // 0.031.
        const double m = 1.0 / (1.0 + std::pow(10.0, -snr / 10.0));
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                auto* results = dynamic_cast<CStiResultsDlg*>(&dialog);
                ASSERT_NE(results, nullptr);
                EXPECT_EQ(dialog.GetTitle(), "Speech intelligibility");
                EXPECT_NEAR(std::stod(results->GetControlText(CStiResultsDlg::kIdSti).ToStdString()), c.sti,
                            0.01);
                // The male and the female index weight the bands differently. With the same ratio
                // in every band the weighting has no effect, so both must equal the general index.
                EXPECT_NEAR(std::stod(results->GetControlText(CStiResultsDlg::kIdStiMale).ToStdString()),
                            c.sti, 0.01);
                EXPECT_NEAR(std::stod(results->GetControlText(CStiResultsDlg::kIdStiFemale).ToStdString()),
                            c.sti, 0.01);
                // The expected rating is looked up from the index as the dialog shows it, not from
                // c.sti, because the two may differ by up to 0.01.
                EXPECT_EQ(results->GetControlText(CStiResultsDlg::kIdStiRating).ToStdString(),
                          GetText(1000175) + ": " +
                              GetStiRating(
                                  std::stod(results->GetControlText(CStiResultsDlg::kIdSti).ToStdString())));
                // Every cell of the transfer table is the same m, at 0.63 Hz as at 12.5 Hz.
                CBandTableGrid* grid = results->GetGrid();
                EXPECT_EQ(grid->GetCellText(0, 0), "0.63Hz");
                EXPECT_EQ(grid->GetCellText(13, 0), "12.50Hz");
                // Nine cells sample the table at its start, middle and end. The band columns begin
                // at 1, since column 0 holds the modulation frequencies.
                for (int row : {0, 7, 13})
                    for (int band : {1, 4, 7})
                        EXPECT_NEAR(std::stod(grid->GetCellText(row, band)), m, 0.01) << row << " " << band;
            });
        RunCommand(sti_command::kDisplayStiRasti);
        EXPECT_EQ(answer.m_shown, 1);
        // The dialog showed the engine's set: the evaluator holds it.
        EXPECT_DOUBLE_EQ(view->m_stiEvaluator.m_snr.m_values[3], snr);
    }
}

// Pictures of both dialogs as a user sees them.
TEST_F(SpeechIntelligibilityMenuTest, PicturesOfTheDialogs)
{
    StiSnrTexts texts = {"15.0", "12.5", "--", "0.0", "-3.5", "10.0", "--"};
    // Dialogs are made with new and given up with Destroy, which leaves the deletion to the event
    // loop. The Pump at the end of the test lets it happen.
    auto* noise = new CStipaNoiseDlg(m_frame, texts);
    testsupport::SavePicture(noise, "sti-snr-dialog.png");
    noise->Destroy();

    CStiEvaluator evaluator;
    evaluator.m_snr.SetAll(5.0);
    std::vector<float> impulse(65536, 0.0f);
    impulse[0] = 1.0f;
    // A decaying tail so that the table is not flat.
    for (std::size_t i = 1; i < impulse.size(); ++i)
        impulse[i] =
            static_cast<float>((i % 7 == 0 ? 0.3 : -0.2) * std::exp(-static_cast<double>(i) / 4000.0));
    // The tail falls by a factor of e every 4000 samples, so a drop of 60 dB takes 6.9078 * 4000 =
    // 27631 samples, about 0.58 s at 48000 Hz. The 65536 samples leave room for that.
    evaluator.Evaluate(impulse.data(), static_cast<int>(impulse.size()), 48000);
    auto* results = new CStiResultsDlg(m_frame, evaluator);
    testsupport::SavePicture(results, "sti-results-dialog.png");
    results->Destroy();
    Pump(20);
}

namespace
{

// SetValue sends no event of its own, so one is made by hand once the box has its new state. The
// handler can read that state from the box or from the event. A second call on a ticked box
// unticks it.
void ClickBox(wxDialog& dialog, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(!box->GetValue());  // what the user's click does to the box
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// An id without a check box gives false, the same as an unticked box.
bool BoxChecked(wxDialog& dialog, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    return box && box->GetValue();
}

// The bracketed texts tell a clipboard that can't be opened from one without text, so a failed
// comparison shows which it was. Each successful Open needs its Close, because an open clipboard
// is barred to other programs.
std::string ClipboardText()
{
    if (!wxTheClipboard->Open())
        return "<cannot open>";
    std::string text = "<none>";
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data))
        text = data.GetText().utf8_string();
    wxTheClipboard->Close();
    return text;
}

}  // namespace

TEST_F(SpeechIntelligibilityMenuTest, TheStipaWindowsMethodBoxesExcludeEachOtherAndItsButtonsLeaveRequests)
{
    // Made directly and not by a measurement window, so no refresh takes its requests and the
    // flags set by the buttons remain to be checked.
    auto* window = new CStipaResultsDlg(m_frame);
    EXPECT_EQ(window->GetTitle(), "STI-PA");
    EXPECT_EQ(window->GetControlText(CStipaResultsDlg::kIdRasti), "RASTI");
    EXPECT_EQ(window->GetControlText(CStipaResultsDlg::kIdNtiStipa), "STIPA");
    EXPECT_FALSE(window->FindWindow(CStipaResultsDlg::kIdEnable)->IsShown());
    // Refers to the state inside the window, so it must not be used after Destroy. The buttons
    // write to it, and the test puts the lines for the copy into it.
    CStipaResultsState& state = window->GetState();

    // The steps are RASTI on, STIPA in its place, RASTI back again and RASTI off. With neither box
    // ticked the selected method is kMethodStipa.
    ClickBox(*window, CStipaResultsDlg::kIdRasti);
    EXPECT_TRUE(BoxChecked(*window, CStipaResultsDlg::kIdRasti));
    EXPECT_EQ(state.GetSelectedMethod(), CStipaResultsState::kMethodRasti);
    ClickBox(*window, CStipaResultsDlg::kIdNtiStipa);
    EXPECT_FALSE(BoxChecked(*window, CStipaResultsDlg::kIdRasti));
    EXPECT_TRUE(BoxChecked(*window, CStipaResultsDlg::kIdNtiStipa));
    EXPECT_EQ(state.GetSelectedMethod(), CStipaResultsState::kMethodNtiStipa);
    ClickBox(*window, CStipaResultsDlg::kIdRasti);
    EXPECT_TRUE(BoxChecked(*window, CStipaResultsDlg::kIdRasti));
    EXPECT_FALSE(BoxChecked(*window, CStipaResultsDlg::kIdNtiStipa));
    ClickBox(*window, CStipaResultsDlg::kIdRasti);
    EXPECT_FALSE(BoxChecked(*window, CStipaResultsDlg::kIdRasti));
    EXPECT_FALSE(BoxChecked(*window, CStipaResultsDlg::kIdNtiStipa));
    EXPECT_EQ(state.GetSelectedMethod(), CStipaResultsState::kMethodStipa);

    EXPECT_FALSE(state.m_snrRequest || state.m_noiseRequest || state.m_resetRequest);
    Click(*window, CStipaResultsDlg::kIdSnr);
    Click(*window, CStipaResultsDlg::kIdNoise);
    Click(*window, CStipaResultsDlg::kIdReset);
    EXPECT_TRUE(state.m_snrRequest && state.m_noiseRequest && state.m_resetRequest);

    auto* female = dynamic_cast<wxRadioButton*>(window->FindWindow(CStipaResultsDlg::kIdFemale));
    ASSERT_NE(female, nullptr);
    // Setting a radio button from code sends no event, so the choice is announced by hand. It
    // stays female from here on, which is why the copied text below contains that word.
    female->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, CStipaResultsDlg::kIdFemale);
    chosen.SetEventObject(female);
    female->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(state.m_gender, 1);
    window->EnableGender(false);
    EXPECT_FALSE(female->IsEnabled());
    window->EnableGender(true);

    // The copy takes the lines in their order, with the gender word.
    state.m_stiLine = "0.62   good";
    state.m_mtiLine = "MTI: 0.5";
    state.m_m1Line = "M1: 0.6";
    state.m_m2Line = "M2: 0.7";
    state.m_rmsLine = "RMS: 60.0";
    state.m_elapsedLine = "Elapsed Time 16s";
    state.m_method = CStipaResultsState::kMethodStipa;
    Click(*window, CStipaResultsDlg::kIdCopy);
    std::string pasted = ClipboardText();
    // Some platforms end clipboard lines with CR LF. Dropping the CR lets one expected text serve
    // for all of them.
    std::erase(pasted, '\r');
    EXPECT_EQ(pasted, "0.62   good\nMTI: 0.5\nM1: 0.6\nM2: 0.7\nRMS: 60.0\nfemale\nElapsed Time 16s");

    // Saving the RMS levels as the signal: a prompt for a "sti_snr" file.
    const std::string path = Path("rms.sti_snr");
    state.m_rms.SetAll(72.0);
    std::vector<platform::ui::FileDialogRequest> prompts;
    {
        platform::ui::ScopedFileDialogResponder files(
            [&](const platform::ui::FileDialogRequest& request)
            {
                prompts.push_back(request);
                return path;
            });
        Click(*window, CStipaResultsDlg::kIdSaveSignal);
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].save);
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(path));
    // The levels go into the file's SIGNAL section as numbers with two decimals, unlike the
    // table's own Save, which writes its cells as typed into the SNR section.
    EXPECT_EQ(ini.ReadString("STI Signal to Noise.SIGNAL", "1000Hz", "?"), "72.00");

    // A picture of the window with a filled table.
    const char* rows[] = {"60.1", "0.512", "0.604", "0.731"};
    // Columns 1 to 7 are the bands; column 0 is left alone. There are four texts to choose from,
    // so kRows must not be larger than four.
    for (int band = 1; band <= 7; ++band)
        for (int row = 0; row < CStipaResultsDlg::kRows; ++row)
            window->GetColumns()[band][row] = rows[row];
    // Up to here the texts were put into the state and the columns without touching a control.
    // This brings them into the window, and the check of the STI line below depends on it.
    window->RefreshResults();
    testsupport::SavePicture(window, "stipa-window.png");
    EXPECT_EQ(window->GetControlText(CStipaResultsDlg::kIdSti), "0.62   good");
    EXPECT_TRUE(window->GetValueDisplay(0)->IsShown());
    // The value displays float beside the window, so hiding it has to take them along. Pending
    // events are handled before the check.
    window->Hide();
    Pump(20);
    EXPECT_FALSE(window->GetValueDisplay(0)->IsShown());
    window->Destroy();
    Pump(20);
}

// The window shows the whole texts of its gender choice and its buttons in every language (the German
// ones were cut and "männlich" lay under "weiblich"), and its value displays float beside the
// buttons, not over them.
TEST_F(SpeechIntelligibilityMenuTest, TheStipaWindowShowsItsWholeTextsInEveryLanguage)
{
    for (int language = 0; language < LANGUAGE_COUNT; ++language)
    {
        SCOPED_TRACE(language);
        // Set before the window is made, because the window takes its texts then. The window is
        // destroyed before this scope ends, so it never outlives its language.
        const displaytest::ScopedLanguage scoped(language);
        auto* window = new CStipaResultsDlg(m_frame);
        // Comparing with an empty list instead of a count makes a failure print the labels that
        // are cut.
        EXPECT_EQ(testsupport::CutLabels(*window), std::vector<std::string>{});
        window->Show();
        Pump(20);
        // The value displays float, so their places and those of the buttons are compared in
        // screen coordinates. The window is shown first to give them a place on the screen.
        for (const int id :
             {CStipaResultsDlg::kIdReset, CStipaResultsDlg::kIdCopy, CStipaResultsDlg::kIdSaveSignal,
              CStipaResultsDlg::kIdSaveNoise, CStipaResultsDlg::kIdSnr, CStipaResultsDlg::kIdNoise})
            for (int k = 0; k < 2; ++k)
                EXPECT_FALSE(window->GetValueDisplay(k)->GetScreenRect().Intersects(
                    window->FindWindow(id)->GetScreenRect()))
                    << "value display " << k << " lies over " << window->GetControlText(id);
        if (language == LANGUAGE_GERMAN)
            testsupport::SavePicture(window, "stipa-window-german.png");
        window->Destroy();
        Pump(20);
    }
}

namespace
{

// The STI-PA window the measurement window made (hidden until "STI-PA").
CStipaResultsDlg* FindStipaWindow()
{
    // Goes through the top-level windows and gives the first match, or null when there is none.
    // Hidden windows are in that list too, which matters because this one starts hidden.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* stipa = dynamic_cast<CStipaResultsDlg*>(window))
            return stipa;
    return nullptr;
}

}  // namespace

TEST_F(SpeechIntelligibilityMenuTest, StiPaShowsTheWindowRunsTheAnalysisAndItsRequestsOpenTheirDialogs)
{
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    // The same window is looked at from two sides, through the measurement window's owned slot and
    // as the dialog itself. After the command both must report it as shown.
    COwnedWindow* owned = window->GetOwnedWindow(CSndViewWindow::kAuxStipa);
    ASSERT_NE(owned, nullptr);
    CStipaResultsDlg* stipa = FindStipaWindow();
    ASSERT_NE(stipa, nullptr);
    EXPECT_FALSE(stipa->IsShown());
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(sti_command::kStipa));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "STI-PA");

    RunCommand(sti_command::kStipa);
    EXPECT_TRUE(stipa->IsShown());
    EXPECT_TRUE(owned->IsWindowShown());
    CStipaAnalyzer& analyzer = m_engine.m_stipa;
    EXPECT_EQ(analyzer.m_running.load(), 1);
    // The command also starts the analysis, and a new start begins counting its samples from zero.
    EXPECT_EQ(analyzer.m_samplesSinceReset, 0);

    // The window's refresh shows what the analyser holds.
    analyzer.m_sampleRate = 48000.0;
    // Results set by hand in place of a measurement: 20 * 48000 samples at 48000 Hz make the "20s"
    // expected below.
    analyzer.m_samplesSinceReset = 20 * 48000;
    analyzer.m_stiSixBand = 0.71;
    for (std::size_t k = 0; k < 6; ++k)
    {
        // A power of 10^6 in the first band is 60 dB, and each further band is 0.1 in the exponent
        // or 1 dB higher. The first band stands in column 1, hence the "60.0dB" checked there.
        analyzer.m_bandPower[k] = std::pow(10.0, 6.0 + 0.1 * static_cast<double>(k));
        analyzer.m_mti[k] = 0.6 + 0.02 * static_cast<double>(k);
        analyzer.m_depth[0][k] = 0.7;
        analyzer.m_depth[1][k] = 0.65;
    }
    window->RefreshReadouts();
    EXPECT_EQ(stipa->GetControlText(CStipaResultsDlg::kIdElapsed), "20s");
    // Searching backwards from position 0 tests whether the line starts with this text. The CIS
    // follows from the index: 1 + log10(0.71) = 0.85.
    EXPECT_EQ(stipa->GetControlText(CStipaResultsDlg::kIdSti).ToStdString().rfind("STI: 0.71 CIS: 0.85 ", 0),
              0u);
    EXPECT_EQ(stipa->GetValueState(0).strValueText, "STI:0.71");
    EXPECT_EQ(stipa->GetColumns()[1][0], "60.0dB ");
    testsupport::SavePicture(stipa, "stipa-window-live.png");

    // No input: whatever the analyser's index says, there is no modulation to read.
    const std::array<double, 6> powers = {analyzer.m_bandPower[0], analyzer.m_bandPower[1],
                                          analyzer.m_bandPower[2], analyzer.m_bandPower[3],
                                          analyzer.m_bandPower[4], analyzer.m_bandPower[5]};
    const double sti = analyzer.m_stiSixBand;
    // Zero power in every band stands for no input. The index is set to 1.0 at the same time to
    // show that the readout goes by the power and not by a leftover index. Both are put back for
    // the steps that follow.
    analyzer.m_bandPower.fill(0.0);
    analyzer.m_stiSixBand = 1.0;
    window->RefreshReadouts();
    EXPECT_EQ(stipa->GetValueState(0).strValueText, "STI:--");
    EXPECT_EQ(stipa->GetValueState(1).strValueText, "CIS:--");
    EXPECT_EQ(stipa->GetControlText(CStipaResultsDlg::kIdSti).ToStdString().find("1.0"), std::string::npos)
        << stipa->GetControlText(CStipaResultsDlg::kIdSti);
    std::copy(powers.begin(), powers.end(), analyzer.m_bandPower.begin());
    analyzer.m_stiSixBand = sti;

    // Closing the window by its close box takes its value boxes along; showing it brings them back.
    EXPECT_TRUE(stipa->GetValueDisplay(0)->IsShown());
    // Closing hides the window and does not destroy it, so the pointer stays good and the menu
    // command can show the same window again.
    stipa->Close();
    Pump(50);
    EXPECT_FALSE(stipa->IsShown());
    EXPECT_FALSE(stipa->GetValueDisplay(0)->IsShown());
    EXPECT_FALSE(stipa->GetValueDisplay(1)->IsShown());
    // The window is hidden, so the command shows it. Given while the window is shown, as further
    // down, it hides the window and stops the analysis.
    RunCommand(sti_command::kStipa);
    EXPECT_TRUE(stipa->GetValueDisplay(0)->IsShown());

    // "SNR" asks for the signal-to-noise table at the next refresh.
    {
        testsupport::FillAndConfirm answer([&](wxDialog& dialog)
                                           { EXPECT_NE(dynamic_cast<CStipaNoiseDlg*>(&dialog), nullptr); });
        // The click leaves a request, the refresh takes it, and the dialog may come up later from
        // the event loop, hence the wait of up to 5 seconds. The extra pump gives a second dialog
        // time to appear, which the count would show.
        Click(*stipa, CStipaResultsDlg::kIdSnr);
        window->RefreshReadouts();
        EXPECT_TRUE(PumpUntil([&] { return answer.m_shown == 1; }, 5000));
        Pump(50);
        EXPECT_EQ(answer.m_shown, 1);
    }
    // ".wav" asks for the background noise: on, a level and a file; a level out of range is refused.
    const std::string noise = Path("noise.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(noise, 1, 44100, 4410,
                                            [](int, long n) { return 0.1 * std::sin(0.3 * n); }));
    {
        platform::ui::ScopedFileDialogResponder files([&](const platform::ui::FileDialogRequest&)
                                                      { return noise; });
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog, int showing)
            {
                auto* settings = dynamic_cast<CBackgroundNoiseDlg*>(&dialog);
                // An ASSERT needs a function that returns void, and this callback returns a bool.
                // A wrong dialog is therefore reported with EXPECT and the callback left by hand.
                EXPECT_NE(settings, nullptr);
                if (!settings)
                    return false;
                // This must hold at both showings. The first dialog is refused, so its tick never
                // reaches the analyser and the second one opens unticked again.
                EXPECT_FALSE(
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CBackgroundNoiseDlg::kIdActive))->GetValue());
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CBackgroundNoiseDlg::kIdActive))->SetValue(true);
                // The showings count from 0: the first types 250, which is out of range, the
                // second -12.5, which is taken.
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CBackgroundNoiseDlg::kIdLevel))
                    ->SetValue(showing == 0 ? "250" : "-12.5");
                Click(dialog, CBackgroundNoiseDlg::kIdChoose);
                EXPECT_EQ(dialog.FindWindow(CBackgroundNoiseDlg::kIdFile)->GetLabel().utf8_string(), noise);
                return true;
            });
        std::vector<std::string> messages;
        platform::ui::ScopedMessageBoxResponder boxes(
            [&](const platform::ui::MessageBoxRequest& request)
            {
                messages.push_back(request.text);
                return wxID_OK;
            });
        Click(*stipa, CStipaResultsDlg::kIdNoise);
        window->RefreshReadouts();
        EXPECT_TRUE(PumpUntil([&] { return answer.m_shown == 1; }, 5000));
        Pump(50);
        EXPECT_EQ(answer.m_refused, 1);
        // The level alone was wrong, yet the tick is dropped with it: a refused dialog stores no
        // part of its settings.
        EXPECT_EQ(analyzer.m_noiseEnabled, 0);
        // Asked again, the level is taken.
        Click(*stipa, CStipaResultsDlg::kIdNoise);
        window->RefreshReadouts();
        EXPECT_TRUE(PumpUntil([&] { return answer.m_shown == 2; }, 5000));
        Pump(50);
        // Still the single refusal of the first showing, so the second dialog was accepted, and
        // without another message.
        EXPECT_EQ(answer.m_refused, 1);
        EXPECT_EQ(messages.size(), 1u);
    }
    EXPECT_EQ(analyzer.m_noiseEnabled, 1);
    EXPECT_EQ(analyzer.m_noiseLevel, -12.5);
    EXPECT_EQ(analyzer.m_noiseFile, noise);

    // "STI-PA" again: hidden and stopped.
    RunCommand(sti_command::kStipa);
    EXPECT_FALSE(stipa->IsShown());
    EXPECT_EQ(analyzer.m_running.load(), 0);

    auto* picture = new CBackgroundNoiseDlg(m_frame);
    // The members are set directly, so TransferDataToWindow has to bring them into the controls
    // before the picture is taken.
    picture->m_active = true;
    picture->m_level = -12.5;
    picture->m_file = noise;
    picture->TransferDataToWindow();
    testsupport::SavePicture(picture, "stipa-background-noise-dialog.png");
    picture->Destroy();
    Pump(20);
}

namespace
{

// Plays a sine of the frequency into the analyser for three seconds: past its settling time.
void PlayTone(CStipaAnalyzer& analyzer, double frequency)
{
    constexpr double kRate = 48000.0;
    // The analyser must assume the rate at which the tone is made. With another one the tone would
    // be taken for a different frequency and might fall into a neighbouring octave.
    analyzer.m_sampleRate = kRate;
    std::vector<float> block(1024);
    // Runs on through all blocks, so the sine passes the block borders without a jump. A jump
    // would spread energy into other octaves.
    std::size_t n = 0;
    // Whole blocks are played until 144000 samples are reached: 141 blocks of 1024, which is
    // 144384 samples.
    for (int played = 0; played < 3 * 48000; played += static_cast<int>(block.size()))
    {
        for (float& sample : block)
            sample = static_cast<float>(
                0.1 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n++) / kRate));
        analyzer.ProcessBlock(block.data(), static_cast<int>(block.size()));
    }
}

// The first row of the window's table by column heading ("125Hz" ... "8000Hz").
std::map<std::string, std::string> LevelsByHeading(CStipaResultsDlg& window)
{
    // Column 0 names the rows and is left out. Equal headings would fall together in the map, so
    // the caller's check for 7 entries also shows that the headings differ.
    std::map<std::string, std::string> levels;
    CBandTableGrid* grid = window.GetGrid();
    for (int column = 1; column < grid->GetNumberCols(); ++column)
        levels[grid->GetColLabelValue(column).utf8_string()] = grid->GetCellText(0, column);
    return levels;
}

}  // namespace

// The background noise is mixed sample by sample into the one-channel input: with "Aktiv" on, a
// recording that is not chosen, cannot be read or has two channels is refused with a message that
// says so, and the analysis keeps its settings (it took them and mixed nothing, without a word).
TEST_F(SpeechIntelligibilityMenuTest, TheBackgroundNoiseRefusesARecordingItCannotMix)
{
    const std::string stereo = Path("stereo.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(stereo, 2, 44100, 4410,
                                            [](int, long n) { return 0.1 * std::sin(0.3 * n); }));
    // Each case pairs the file that the prompt returns with the part of the message that names the
    // problem. The empty file stands for a dialog in which "Auswahl" is not pressed.
    const struct
    {
        std::string file;
        std::string message;
    } cases[] = {{"", "\"Auswahl\""},
                 {Path("missing.wav"), "\"" + Path("missing.wav") + "\" cannot be read"},
                 {stereo, "\"" + stereo + "\" has 2 channels"}};
    CStipaAnalyzer& analyzer = m_engine.m_stipa;
    for (const auto& c : cases)
    {
        std::vector<std::string> messages;
        platform::ui::ScopedMessageBoxResponder boxes(
            [&](const platform::ui::MessageBoxRequest& request)
            {
                messages.push_back(request.text);
                return wxID_OK;
            });
        platform::ui::ScopedFileDialogResponder files([&](const platform::ui::FileDialogRequest&)
                                                      { return c.file; });
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CBackgroundNoiseDlg::kIdActive))->SetValue(true);
                // This level is within range, so the refusal comes from the recording. The level
                // of 0.0 checked afterwards shows that it was not stored either.
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CBackgroundNoiseDlg::kIdLevel))->SetValue("-6");
                if (!c.file.empty())
                    Click(dialog, CBackgroundNoiseDlg::kIdChoose);
            });
        // Called directly, without the window's request and refresh, so the dialog has been
        // answered by the time it returns and no pumping is needed.
        EditStipaBackgroundNoise(m_engine, m_frame);
        EXPECT_EQ(answer.m_refused, 1) << c.file;
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_EQ(analyzer.m_noiseEnabled, 0) << c.file;
        EXPECT_EQ(analyzer.m_noiseLevel, 0.0) << c.file;
        EXPECT_EQ(analyzer.m_noiseFile, "") << c.file;
    }
}

// A tone shows its level under its own octave's heading in every method, and the headings of
// octaves a method does not measure stay empty.
TEST_F(SpeechIntelligibilityMenuTest, AToneStandsUnderItsOwnOctaveHeadingInEveryMethod)
{
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    CStipaResultsDlg* stipa = FindStipaWindow();
    ASSERT_NE(stipa, nullptr);
    RunCommand(sti_command::kStipa);
    ASSERT_TRUE(stipa->IsShown());
    CStipaAnalyzer& analyzer = m_engine.m_stipa;

    // The empty headings depend on the method and the gender: without a box, male leaves out 250
    // Hz and female 125 Hz. RASTI fills 500 and 2000 Hz alone, and the last method fills all
    // seven.
    const struct
    {
        int box;     // the method box ticked, 0 for none
        int gender;  // radio button
        double tone;
        const char* heading;
        std::vector<std::string> empty;
    } cases[] = {
        {0, CStipaResultsDlg::kIdMale, 1000.0, "1000Hz", {"250Hz"}},
        {0, CStipaResultsDlg::kIdMale, 8000.0, "8000Hz", {"250Hz"}},
        {0, CStipaResultsDlg::kIdFemale, 500.0, "500Hz", {"125Hz"}},
        {CStipaResultsDlg::kIdRasti,
         CStipaResultsDlg::kIdMale,
         2000.0,
         "2000Hz",
         {"125Hz", "250Hz", "1000Hz", "4000Hz", "8000Hz"}},
        {CStipaResultsDlg::kIdNtiStipa, CStipaResultsDlg::kIdMale, 1000.0, "1000Hz", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.heading);
        auto* gender = dynamic_cast<wxRadioButton*>(stipa->FindWindow(c.gender));
        ASSERT_NE(gender, nullptr);
        gender->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, c.gender);
        chosen.SetEventObject(gender);
        gender->GetEventHandler()->ProcessEvent(chosen);
        // The same call at the end of the round unticks the box, so each case starts with no
        // method box ticked.
        if (c.box != 0)
            ClickBox(*stipa, c.box);
        // Reset is a request that the next refresh takes. The sample count of zero then proves the
        // new start, so no tone of the previous case is left in the levels.
        Click(*stipa, CStipaResultsDlg::kIdReset);
        window->RefreshReadouts();  // takes the method and gender, and starts a new measurement
        ASSERT_EQ(analyzer.m_samplesSinceReset, 0);
        PlayTone(analyzer, c.tone);
        // The table shows what the analyser held at the last refresh, so a second one is needed
        // after the tone.
        window->RefreshReadouts();

        const std::map<std::string, std::string> levels = LevelsByHeading(*stipa);
        ASSERT_EQ(levels.size(), 7u);
        std::string loudest;
        double highest = -1e9;
        for (const auto& [heading, text] : levels)
        {
            // An empty text means that the method does not measure the octave. An octave shown as
            // "--" is measured but has no level, so it counts as present and is passed over in the
            // search for the loudest.
            const bool absent = std::find(c.empty.begin(), c.empty.end(), heading) != c.empty.end();
            EXPECT_EQ(text.empty(), absent) << heading << ": \"" << text << "\"";
            if (!text.empty() && text != "--" && std::stod(text) > highest)
            {
                highest = std::stod(text);
                loudest = heading;
            }
        }
        // Catches levels that slip into a neighbouring column where a method leaves out an octave.
        EXPECT_EQ(loudest, c.heading);
        // -20 dB of full scale: a sine of amplitude 0.1.
        const std::string& level = levels.at(c.heading);
        if (!level.empty())
        {
            // The expected level is that of the sine's effective value: 0.1 / sqrt(2) = 0.0707,
            // and 20 * log10(0.0707) = -23.0 dB.
            EXPECT_NEAR(std::stod(level), -23.0, 1.0);
        }
        if (c.box != 0)
            ClickBox(*stipa, c.box);
    }
}

TEST_F(SpeechIntelligibilityMenuTest, SaveStiResultsWritesTheEvaluationsTable)
{
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    const std::string path = Path("results.txt");
    std::vector<platform::ui::FileDialogRequest> prompts;
    platform::ui::ScopedFileDialogResponder files(
        [&](const platform::ui::FileDialogRequest& request)
        {
            prompts.push_back(request);
            return path;
        });
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder boxes(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    // Without an evaluation: the message, no prompt.
    RunCommand(sti_command::kSaveStiResults);
    // The command has to find out that there is no evaluation before it asks for a file name.
    EXPECT_TRUE(prompts.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "STI  not available");

    std::vector<float> impulse(65536, 0.0f);
    impulse[0] = 1.0f;
    // At 250 dB the noise factor is 1 / (1 + 10^-25), which is 1 in double precision. The bare
    // impulse therefore gives an index close to 1, as the check against 0.99 expects.
    view->m_stiEvaluator.m_snr.SetAll(250.0);
    view->m_stiEvaluator.Evaluate(impulse.data(), static_cast<int>(impulse.size()), 48000);
    view->m_dImpulseSti = view->m_stiEvaluator.m_sti;
    RunCommand(sti_command::kSaveStiResults);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].save);
    EXPECT_NE(prompts[0].wildcard.find("*.txt"), std::string::npos) << prompts[0].wildcard;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("m.freq.", 0), 0u) << text.str();
    // The line break in front ties the search to the start of a line, so the end of "RASTI" can't
    // match. The number begins five characters on, after the line break and "STI:".
    const std::size_t at = text.str().find("\nSTI:");
    ASSERT_NE(at, std::string::npos) << text.str();
    EXPECT_NEAR(std::stod(text.str().substr(at + 5)), view->m_stiEvaluator.m_sti, 1e-6);
    EXPECT_GT(view->m_stiEvaluator.m_sti, 0.99);
    // Still the one message of the first attempt, so the successful save reported nothing.
    EXPECT_EQ(messages.size(), 1u);
}
