// The "DSP" menu of a real measurement window: each command opens its dialog, the dialog is
// answered through its controls from inside its loop, and the engine holds what was chosen; the
// check marks follow the engine. A free filter chosen in the designer attenuates a live tone by the
// designer's own preview response. Pictures of each dialog are saved.
#include "display/ui/DispPropSheet.h"
#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/RiaaFilterDlg.h"
#include "dsp/DesignedFilter.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/ui/DspDialogs.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace
{

using testsupport::On;
using testsupport::Press;
using testsupport::RunWithSteps;

// Drives the DSP commands of a live CSndView from the command to the engine state. A test sends a
// command with OnCommand, RunWithSteps answers the dialog that opens with one callback per step,
// and the outcome is read from the engine's settings, the view's check marks, its readouts or its
// curves. Messages arrive in two places: boxes are answered by the fixture and kept in m_boxes,
// while the hum filter's advice goes to m_frameServices. The font variable below is set during
// static initialisation, before any SetUp asks for the toolkit.
const bool g_fontsPinned = [] { return setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0; }();

// Looks the control up by id and casts it to the class the caller expects. A missing id and a
// control of another class both give null and are reported with the id. The reference lets a
// setter or getter be chained directly.
template <class Control>
Control& Find(wxWindow& dialog, int id)
{
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

// LiveViewParts supplies the engine, the window and the view. This class adds the output folder
// and the recording of message boxes.
class DspDialogsTest : public ::testing::Test, public viewtest::LiveViewParts
{
protected:
    static constexpr int kFlatTop = 4;

    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // The FFT size of 4096 is relied on later: the tone test places its tone on a bin of this
        // size, and the hum test expects it to be too coarse for 50 Hz. A failure here is fatal,
        // so the test body does not run.
        ASSERT_TRUE(OpenLiveView(4096, kFlatTop));
        m_folder = std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(m_folder);
        m_responder = std::make_unique<platform::ui::ScopedMessageBoxResponder>(
            [this](const platform::ui::MessageBoxRequest& request)
            {
                // The text is kept for the test and the box is answered at once, so a refused
                // entry does not wait for a person.
                m_boxes.push_back(request.text);
                return wxID_OK;
            });
    }
    void TearDown() override
    {
        // The callback writes to m_boxes, which is declared after m_responder and so destroyed
        // before it. Releasing the responder here ends the callback while its target still exists.
        // TearDown also runs after a skipped SetUp, when the pointer is still null and reset does
        // nothing.
        m_responder.reset();
        CloseLiveView();
    }
    // Types `value` into the designer's field `id` and presses OK, which is refused: the dialog that
    // stays open is then cancelled. The count of dialog steps run.
    std::size_t TypeRefusedDesignerValue(CSndView& view, int command, int id, const char* value)
    {
        // The second step needs the dialog to be still open after OK. Callers therefore compare
        // the returned count with 2: an accepted value would close the dialog after the first
        // step.
        return RunWithSteps([&] { view.OnCommand(command); },
                            {On<CFilterDesignerDlg>(
                                 [&](CFilterDesignerDlg& dialog)
                                 {
                                     // ChangeValue sets the text without sending a text event, so
                                     // the value is looked at when OK is pressed.
                                     Find<wxTextCtrl>(dialog, id).ChangeValue(value);
                                     Press(dialog, wxID_OK);
                                 }),
                             On<CFilterDesignerDlg>(
                                 [&](CFilterDesignerDlg& dialog)
                                 {
                                     EXPECT_TRUE(dialog.IsModal());
                                     // Ends the loop with Cancel, since the refused text is still
                                     // in the field and another OK would be refused as well.
                                     dialog.EndModal(wxID_CANCEL);
                                 })});
    }

    // Saves a picture of the dialog as it shows now.
    void Picture(wxDialog& dialog, const std::string& name)
    {
        // The capture reads the screen, so pending painting has to be finished first or the
        // picture would show old contents.
        testsupport::LetPaint();
        dialog.Update();
        const wxImage picture = platform::ui::CaptureScreen(dialog.GetScreenRect());
        // A fatal assertion leaves only this helper. The calling step goes on and still closes its
        // dialog.
        ASSERT_TRUE(picture.IsOk());
        EXPECT_TRUE(
            picture.SaveFile((m_folder / ("dsp-dialog-" + name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }

    void SavePictureOfView(const std::string& name)
    {
        EXPECT_TRUE(m_window->RenderImage().SaveFile((m_folder / ("dsp-view-" + name + ".png")).string(),
                                                     wxBITMAP_TYPE_PNG));
    }

    // Returns the engine's own object, so the tests see changes at once and can preset values by
    // writing through it.
    CChannelConditioning& Conditioning() { return m_engine.m_conditioning; }

    std::filesystem::path m_folder;
    std::unique_ptr<platform::ui::ScopedMessageBoxResponder> m_responder;
    std::vector<std::string> m_boxes;
};

// "Filter #3" with "Elliptic" and order 4 writes the slot of every input channel; Cancel changes
// nothing; the check mark follows the first channel's slot.
TEST_F(DspDialogsTest, FilterThreeWritesTheSlotOfEveryChannel)
{
    CSndView& view = View();
    // The commands of the free filters follow each other, and the offset is also the index into
    // designed: offset 2 is "Filter #3" and designed[2].
    const int command = view_command::kFirstFreeFilter + 2;
    EXPECT_FALSE(view.IsCommandChecked(command));
    // Switches the slot off before the first run, so a tick that survives Cancel would show.
    Conditioning().m_settings[0].designed[2].m_bEnabled = 0;

    std::size_t ran = RunWithSteps(
        [&] { EXPECT_TRUE(view.OnCommand(command)); },
        {On<CFilterDesignerDlg>(
            [&](CFilterDesignerDlg& dialog)
            {
                Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdEnable).SetValue(true);
                Find<wxChoice>(dialog, CFilterDesignerDlg::kIdType).SetSelection(2);
                Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdOrder).ChangeValue("4");
                EXPECT_TRUE(dialog.FindWindow(CFilterDesignerDlg::kIdCopyAsOverlay)->IsEnabled());
                Press(dialog, CFilterDesignerDlg::kIdRefresh);
                Picture(dialog, "filter-designer");
                // Everything was filled in and refreshed before this Cancel, so the run shows that
                // neither the controls nor the preview write to the engine on their own.
                dialog.EndModal(wxID_CANCEL);
            })});
    EXPECT_EQ(ran, 1u);
    // Reads the sixth channel and not the one preset above, because OK would have written to every
    // channel.
    EXPECT_EQ(Conditioning().m_settings[5].designed[2].m_bEnabled, 0);

    ran = RunWithSteps([&] { EXPECT_TRUE(view.OnCommand(command)); },
                       {On<CFilterDesignerDlg>(
                           [&](CFilterDesignerDlg& dialog)
                           {
                               Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdEnable).SetValue(true);
                               Find<wxChoice>(dialog, CFilterDesignerDlg::kIdType).SetSelection(2);
                               Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdOrder).ChangeValue("4");
                               Press(dialog, wxID_OK);
                           })});
    EXPECT_EQ(ran, 1u);
    for (const auto& channel : Conditioning().m_settings)
    {
        // The stored kind is one more than the list position: entry 2 was selected and 3 is
        // stored.
        EXPECT_EQ(channel.designed[2].m_nDesignKind, 3);
        EXPECT_EQ(channel.designed[2].m_nOrder, 4);
        EXPECT_EQ(channel.designed[2].m_bEnabled, 1);
        // The neighbouring slot must still be the same in all channels, so writing slot 2 has not
        // spilled into slot 1.
        EXPECT_EQ(channel.designed[1].m_bEnabled, Conditioning().m_settings[0].designed[1].m_bEnabled);
    }
    EXPECT_TRUE(view.IsCommandChecked(command));
    // Fails only if the next filter shows a check mark while its own slot is off, which would mean
    // the mark follows the wrong slot.
    EXPECT_FALSE(view.IsCommandChecked(command + 1) &&
                 Conditioning().m_settings[0].designed[3].m_bEnabled == 0);

    // An order outside 1..8 is refused and the dialog stays open.
    m_boxes.clear();
    // 9 is the first order above the limit. The value 4 stored by the earlier OK must survive the
    // refusal.
    ran = TypeRefusedDesignerValue(view, command, CFilterDesignerDlg::kIdOrder, "9");
    EXPECT_EQ(ran, 2u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("between 1 and 8"), std::string::npos) << m_boxes[0];
    EXPECT_EQ(Conditioning().m_settings[0].designed[2].m_nOrder, 4);
}

// A corner frequency beyond the designer's range is refused; the message gives the limits in full.
TEST_F(DspDialogsTest, FilterCornerOutOfRangeNamesItsLimitsInFull)
{
    CSndView& view = View();
    m_boxes.clear();
    const std::size_t ran = TypeRefusedDesignerValue(view, view_command::kFirstFreeFilter,
                                                     CFilterDesignerDlg::kIdUpper, "2000000000");
    EXPECT_EQ(ran, 2u);
    ASSERT_EQ(m_boxes.size(), 1u);
    // The upper limit must appear with all its digits. A format such as %g would print it as 1e+09
    // and fail here.
    EXPECT_NE(m_boxes[0].find(": please enter a number between 0 and 1000000000."), std::string::npos)
        << m_boxes[0];
}

// A live 2 kHz tone through a Butterworth low-pass at 500 Hz of order 2 chosen in the designer:
// the peak falls by the preview's own response at 2 kHz, within 0.1 dB.
TEST_F(DspDialogsTest, AFreeFilterAttenuatesTheToneByThePreviewResponse)
{
    // Turns -6 dB into a linear amplitude: 10 to the power -0.3 is about 0.501.
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    // One bin is 48000 / 4096 = 11.71875 Hz wide, and 168 bins give 1968.75 Hz. A tone on a bin
    // centre is read without a loss from lying between bins.
    const double tone = 1968.75;  // a bin of the 4096-point FFT at 48 kHz
    // The simulated input is installed before the start command, so the measurement runs on this
    // tone from its beginning.
    m_engine.SetInputDevice(CSoundIn::kInputSimulated,
                            std::make_unique<viewtest::ToneInput>(tone, amplitude));
    CSndView& view = View();
    view.OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(4));
    // The level comes back through a reference because ASSERT_EQ returns without a value and so
    // needs a function returning void. sscanf returns 1 once the number has been converted.
    const auto readPeak = [&](double& level)
    {
        const CReadoutTexts& texts = view.GetReadoutTexts(0);
        ASSERT_EQ(std::sscanf(texts.Text(CReadoutTexts::kPeakValue).c_str(), "%lfdB", &level), 1)
            << texts.Text(CReadoutTexts::kPeakValue);
    };
    double before = 0.0;
    readPeak(before);

    double previewDb = 0.0;
    RunWithSteps([&] { view.OnCommand(view_command::kFirstFreeFilter); },
                 {On<CFilterDesignerDlg>(
                     [&](CFilterDesignerDlg& dialog)
                     {
                         Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdEnable).SetValue(true);
                         Find<wxChoice>(dialog, CFilterDesignerDlg::kIdType).SetSelection(0);
                         Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdOrder).ChangeValue("2");
                         // A lower corner of 0 with an upper corner of 500 describes the low-pass.
                         // The fields and switches are all set explicitly, so the result does not
                         // depend on the values the dialog opened with.
                         Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdLower).ChangeValue("0");
                         Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdUpper).ChangeValue("500");
                         Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdStopBand).SetValue(false);
                         Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdCascade).SetValue(false);
                         // The preview has to be recomputed from the new entries before its step
                         // and response are read below.
                         Press(dialog, CFilterDesignerDlg::kIdRefresh);
                         // The preview point nearest to the tone.
                         const double step = dialog.GetPreviewStep();
                         // Rounds to the nearest preview point. With a step of 10 Hz, for example,
                         // 1968.75 / 10 gives index 197, which stands for 1970 Hz.
                         const auto index = static_cast<std::size_t>(std::lround(tone / step));
                         ASSERT_LT(index, dialog.GetPreviewResponse().size());
                         // The response is a linear gain, hence 20 times the logarithm: a gain of
                         // 0.1 would give -20 dB.
                         const double exact = 20.0 * std::log10(dialog.GetPreviewResponse()[index]);
                         previewDb = exact;
                         Picture(dialog, "filter-designer-low-pass");
                         Press(dialog, wxID_OK);
                     })});
    // The tone lies almost two octaves above the corner, where a second-order low-pass is down by
    // about 24 dB. The check also catches a dialog step that never ran, because previewDb would
    // still be 0.
    ASSERT_LT(previewDb, -20.0);
    EXPECT_EQ(m_engine.GetState(), CSoundIn::kStateRunning);
    // Waits for new refreshes so that the second reading is not one taken before the filter was
    // chosen.
    ASSERT_TRUE(WaitForRefreshes(6));
    double after = 0.0;
    readPeak(after);
    // The preview samples the response on its own grid; the design at the tone itself:
    CDesignedFilter filter;
    // Takes the settings as the engine holds them, so the expected value also depends on OK having
    // stored them properly.
    filter.SetSettings(Conditioning().m_settings[0].designed[0]);
    // The rate must be set before Design, because the digital filter's coefficients depend on the
    // ratio of corner to sample rate.
    filter.m_dSampleRate = kRate;
    filter.Design();
    const double atTone = 20.0 * std::log10(filter.GetResponse(tone));
    EXPECT_NEAR(previewDb, atTone, 0.1);
    // Comparing the difference of two readings removes the tone's own level and any constant
    // offset in the readout.
    EXPECT_NEAR(after - before, atTone, 0.1) << before << " " << after;
    SavePictureOfView("filtered-tone");
}

// "Copy curve as overlay": the preview of a 4th-order Butterworth low-pass at 1 kHz becomes the
// window's overlay "Filter #2" in dB, and follows the closed form of the bilinear design (-3.01 dB at
// the corner, 24.3 dB down an octave above) within 0.05 dB. Unticked, no overlay is made.
TEST_F(DspDialogsTest, CopyCurveAsOverlayPutsThePreviewIntoTheWindow)
{
    CSndView& view = View();
    // Runs the designer with the same filter each time and varies only the overlay tick. The
    // result is the number of steps run, which is 1 when the dialog opened and was answered.
    const auto design = [&](bool copy)
    {
        return RunWithSteps(
            [&] { view.OnCommand(view_command::kFirstFreeFilter + 1); },
            {On<CFilterDesignerDlg>(
                [&](CFilterDesignerDlg& dialog)
                {
                    Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdEnable).SetValue(true);
                    Find<wxChoice>(dialog, CFilterDesignerDlg::kIdType).SetSelection(0);
                    Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdOrder).ChangeValue("4");
                    Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdLower).ChangeValue("0");
                    Find<wxTextCtrl>(dialog, CFilterDesignerDlg::kIdUpper).ChangeValue("1000");
                    Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdStopBand).SetValue(false);
                    Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdCascade).SetValue(false);
                    Find<wxCheckBox>(dialog, CFilterDesignerDlg::kIdCopyAsOverlay).SetValue(copy);
                    Press(dialog, CFilterDesignerDlg::kIdRefresh);
                    Press(dialog, wxID_OK);
                })});
    };
    // Searches by name and gives -1 if no curve is called "Filter #2", the name that belongs to
    // slot index 1.
    const auto findCurve = [&]
    {
        for (int curve = 0; curve < view.GetCurveCount(); ++curve)
            if (view.GetCurveName(curve) == "Filter #2")
                return curve;
        return -1;
    };

    // The unticked run comes first, because an overlay made by the ticked run would still be there
    // and hide a wrong result.
    ASSERT_EQ(design(false), 1u);
    EXPECT_EQ(findCurve(), -1);
    // The stored overlay must be empty too, not just missing from the list of curves.
    EXPECT_EQ(View().GetSettings()->m_Overlays[1].m_Curve.m_nCount, 0);

    ASSERT_EQ(design(true), 1u);
    EXPECT_EQ(Conditioning().m_settings[0].designed[1].m_nOrder, 4);
    const int curve = findCurve();
    ASSERT_GE(curve, 0);
    EXPECT_EQ(view.GetOverlaySlotOfCurve(curve), 1);
    // The curve must hold one point for each preview point. The loop below uses the preview's
    // count as its limit, so a mismatch ends the test here.
    ASSERT_EQ(view.GetCurvePointCount(curve), CFilterDesignerDlg::kPreviewPoints);
    // The bilinear transform maps a frequency f to tan(pi * f / rate), so the corner has to be
    // mapped in the same way as the points compared with it.
    const double corner = std::tan(std::numbers::pi * 1000.0 / kRate);
    int checked = 0;
    // Every seventh point is compared, starting with the second.
    for (int i = 1; i < CFilterDesignerDlg::kPreviewPoints; i += 7)
    {
        const double f = view.GetCurveXValue(curve, i);
        // At 10 kHz the expected curve is already about 85 dB down, and points above that are left
        // out.
        if (f > 10000.0)
            break;
        const double ratio = std::tan(std::numbers::pi * f / kRate) / corner;
        // The exponent is twice the order of 4. At 2000 Hz the ratio is about 2.009, its eighth
        // power about 265, and the result about -24 dB.
        const double exact = -10.0 * std::log10(1.0 + std::pow(ratio, 8));
        ASSERT_NEAR(view.GetCurveDisplayValue(curve, i), exact, 0.05) << f << " Hz";
        ++checked;
    }
    // Without this count, a curve whose frequencies begin above 10 kHz would leave the loop at
    // once and pass with nothing compared.
    EXPECT_GT(checked, 100);
    SavePictureOfView("filter-overlay");
}

// Hum: base 50 Hz at 48 kHz with an FFT of 4096 resolves 11.72 Hz, more than 5 Hz: the message asks
// for 16384 and the values are stored anyway.
TEST_F(DspDialogsTest, HumFilterAsksForAFinerResolution)
{
    // 48000 / 4096 is 11.72 Hz. Doubling the size to 8192 still leaves 5.86 Hz, above the 5 Hz
    // allowed for this base, so 16384 with 2.93 Hz is the first size that fits.
    EXPECT_EQ(
        HumResolutionMessage(48000, 4096, 50.0),
        "Currently the frequency resolution is 11.72Hz. Please increase the FFT size to at least 16384");
    EXPECT_EQ(HumResolutionMessage(48000, 16384, 50.0), "");
    // The permitted resolution depends on the base frequency: 44100 / 8192 = 5.38 Hz is fine
    // enough for 60 Hz here but too coarse for 50 Hz in the next check.
    EXPECT_EQ(HumResolutionMessage(44100, 8192, 60.0), "");
    EXPECT_EQ(HumResolutionMessage(44100, 8192, 50.0),
              "Currently the frequency resolution is 5.38Hz. Please increase the FFT size to at least 16384");

    CSndView& view = View();
    RunWithSteps([&] { view.OnCommand(view_command::kHumFilter); },
                 {On<CHumFilterDlg>(
                     [&](CHumFilterDlg& dialog)
                     {
                         Find<wxCheckBox>(dialog, CHumFilterDlg::kIdEnable).SetValue(true);
                         Find<wxTextCtrl>(dialog, CHumFilterDlg::kIdBase).ChangeValue("50");
                         Find<wxTextCtrl>(dialog, CHumFilterDlg::kIdMaximum).ChangeValue("1000");
                         Picture(dialog, "hum");
                         Press(dialog, wxID_OK);
                     })});
    // This advice goes through the frame's services and not through a message box, so m_boxes
    // would not show it.
    ASSERT_EQ(m_frameServices.messages.size(), 1u);
    EXPECT_NE(m_frameServices.messages[0].find("at least 16384"), std::string::npos);
    EXPECT_EQ(m_engine.m_bHumSuppression, 1);
    EXPECT_EQ(m_engine.m_dHumFundamental, 50.0);
    EXPECT_EQ(m_engine.m_dHumUpperLimit, 1000.0);
    EXPECT_TRUE(view.IsCommandChecked(view_command::kHumFilter));
}

// Hum: a base frequency that puts no line at or below the maximum frequency and below half the rate
// makes no filter.
TEST_F(DspDialogsTest, HumFilterWithoutALineIsRefused)
{
    struct Case
    {
        double rate;
        double base;
        double maximum;
        bool refused;
    };
    // The cases sit on both sides of each limit. A base of 800 with a maximum of 800 still has a
    // line, 801 has none; 22049 is below half of 44100, 22050 is not. The maximum of 1e9 is far
    // above any of these rates, so there half the rate alone decides.
    const Case cases[] = {
        {44100, 50, 800, false},    {44100, 800, 800, false},  {44100, 22049, 1e9, false},
        {48000, 23000, 1e9, false}, {44100, 0, 800, true},     {44100, 801, 800, true},
        {44100, 22050, 1e9, true},  {44100, 30000, 1e9, true}, {96000, 50000, 1e9, true},
    };
    for (const Case& c : cases)
    {
        // The initialiser takes base, maximum and rate in that order after the leading 1, while
        // Case lists the rate first.
        const std::string message = HumNoLineMessage({1, c.base, c.maximum, c.rate});
        EXPECT_EQ(!message.empty(), c.refused)
            << c.rate << " Hz, base " << c.base << ", maximum " << c.maximum;
        if (c.refused)
        {
            // The message names half the rate even where the maximum was the limit that failed:
            // base 801 with maximum 800 at 44100 Hz must still mention 22050 Hz.
            EXPECT_NE(message.find(platform::FormatC("half the sample rate (%.0f Hz)", c.rate / 2)),
                      std::string::npos)
                << message;
        }
    }
}

// The switches toggle their flags and show them as check marks.
TEST_F(DspDialogsTest, SwitchesToggleTheirFlags)
{
    CSndView& view = View();
    // The flag is a callable and not a copied value, so each use reads the current state after a
    // command.
    struct Case
    {
        int command;
        std::function<int()> flag;
    };
    const Case cases[] = {
        {view_command::kNotch1kHz, [&] { return m_engine.m_bNotch1kHz; }},
        {view_command::kDcBlock, [&] { return m_engine.m_bDcBlock; }},
        {view_command::kIdFilter, [&] { return m_engine.m_bIdFilter; }},
        {view_command::kMusicalNotes, [&] { return view.GetPlot().m_bNoteNames; }},
    };
    for (const Case& c : cases)
    {
        // The starting state is read and not assumed, so the test holds whether a switch begins on
        // or off.
        const int before = c.flag();
        EXPECT_EQ(view.IsCommandChecked(c.command), before != 0) << c.command;
        EXPECT_TRUE(view.OnCommand(c.command));
        EXPECT_EQ(c.flag(), before ? 0 : 1) << c.command;
        EXPECT_EQ(view.IsCommandChecked(c.command), before == 0) << c.command;
        // The second command must undo the first, which also leaves each switch as it was found.
        view.OnCommand(c.command);
        EXPECT_EQ(c.flag(), before) << c.command;
    }
}

// RIAA writes every channel; the delay goes to the chosen channel and the dialog reopens with the
// first channel's values; a channel above 64 is refused.
TEST_F(DspDialogsTest, RiaaAndDelay)
{
    CSndView& view = View();
    RunWithSteps([&] { view.OnCommand(view_command::kRiaaFilter); },
                 {On<CRiaaFilterDlg>(
                     [&](CRiaaFilterDlg& dialog)
                     {
                         Find<wxCheckBox>(dialog, CRiaaFilterDlg::kIdEnable).SetValue(true);
                         Find<wxCheckBox>(dialog, CRiaaFilterDlg::kIdInverse).SetValue(true);
                         Picture(dialog, "riaa");
                         Press(dialog, wxID_OK);
                     })});
    // The dialog step named no channel, so both values are expected in every one.
    for (const auto& channel : Conditioning().m_settings)
    {
        EXPECT_EQ(channel.riaaEnabled, 1);
        EXPECT_EQ(channel.riaaInverse, 1);
    }
    EXPECT_TRUE(view.IsCommandChecked(view_command::kRiaaFilter));

    // Gives the first channel a known delay, so the 7 shown by the dialog can be traced to it.
    Conditioning().m_settings[0].delaySamples = 7;
    Conditioning().m_settings[0].delayActive = 0;
    RunWithSteps([&] { view.OnCommand(view_command::kChannelDelay); },
                 {On<CDelayDlg>(
                     [&](CDelayDlg& dialog)
                     {
                         EXPECT_EQ(Find<wxTextCtrl>(dialog, CDelayDlg::kIdDelay).GetValue(), "7");
                         EXPECT_EQ(Find<wxTextCtrl>(dialog, CDelayDlg::kIdChannel).GetValue(), "1");
                         Find<wxTextCtrl>(dialog, CDelayDlg::kIdDelay).ChangeValue("480");
                         // The dialog counts channels from 1 and the settings from 0, so channel 3
                         // is stored at index 2.
                         Find<wxTextCtrl>(dialog, CDelayDlg::kIdChannel).ChangeValue("3");
                         Find<wxCheckBox>(dialog, CDelayDlg::kIdActive).SetValue(true);
                         Picture(dialog, "delay");
                         Press(dialog, wxID_OK);
                     })});
    EXPECT_EQ(Conditioning().m_settings[2].delaySamples, 480);
    EXPECT_EQ(Conditioning().m_settings[2].delayActive, 1);
    // The dialog opened with this channel's values, but OK must write only to the chosen one.
    EXPECT_EQ(Conditioning().m_settings[0].delaySamples, 7);

    m_boxes.clear();
    const std::size_t ran =
        RunWithSteps([&] { view.OnCommand(view_command::kChannelDelay); },
                     {On<CDelayDlg>(
                          [&](CDelayDlg& dialog)
                          {
                              // The dialog shows the first channel's 7 again, not the 480 just
                              // given to channel 3.
                              EXPECT_EQ(Find<wxTextCtrl>(dialog, CDelayDlg::kIdDelay).GetValue(), "7");
                              // 65 is the first number above the limit of 64, so OK must leave the
                              // dialog open for the Cancel step.
                              Find<wxTextCtrl>(dialog, CDelayDlg::kIdChannel).ChangeValue("65");
                              Press(dialog, wxID_OK);
                          }),
                      On<CDelayDlg>([&](CDelayDlg& dialog) { dialog.EndModal(wxID_CANCEL); })});
    EXPECT_EQ(ran, 2u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("between 1 and 64"), std::string::npos) << m_boxes[0];
}

// The two filterbanks list their own centres and store into their own bank.
TEST_F(DspDialogsTest, FilterbanksAndDemodulator)
{
    CSndView& view = View();
    RunWithSteps([&] { view.OnCommand(view_command::kThirdOctaveFilterbank); },
                 {On<CFilterbankDlg>(
                     [&](CFilterbankDlg& dialog)
                     {
                         EXPECT_EQ(dialog.GetTitle(), "1/3 octave filterbank");
                         auto& centres = Find<wxChoice>(dialog, CFilterbankDlg::kIdCentre);
                         // Forty third-octave steps run from 10 Hz to 80 kHz, ten to a decade. The
                         // count is checked first because the selection below depends on the
                         // list's layout.
                         ASSERT_EQ(centres.GetCount(), 40u);
                         EXPECT_EQ(centres.GetString(0), "10.00");
                         EXPECT_EQ(centres.GetString(39), "80000.00");
                         // Index 25 lies two and a half decades above 10 Hz, at about 3162 Hz,
                         // which has the nominal value 3150.
                         centres.SetSelection(25);  // 3150 Hz
                         Find<wxCheckBox>(dialog, CFilterbankDlg::kIdEnable).SetValue(true);
                         Find<wxCheckBox>(dialog, CFilterbankDlg::kIdStopBand).SetValue(true);
                         Picture(dialog, "third-octave-filterbank");
                         Press(dialog, wxID_OK);
                     })});
    EXPECT_EQ(Conditioning().m_nThirdOctaveBand, 25);
    EXPECT_EQ(Conditioning().m_bThirdOctave, 1);
    // Follows the stop-band tick. The octave run below leaves that box alone, and its counterpart
    // is expected to be 0.
    EXPECT_EQ(Conditioning().m_nThirdOctaveSet, 1);
    // Enabling one bank must not switch on the other.
    EXPECT_EQ(Conditioning().m_bOctave, 0);

    RunWithSteps([&] { view.OnCommand(view_command::kOctaveFilterbank); },
                 {On<CFilterbankDlg>(
                     [&](CFilterbankDlg& dialog)
                     {
                         auto& centres = Find<wxChoice>(dialog, CFilterbankDlg::kIdCentre);
                         ASSERT_EQ(centres.GetCount(), 8u);
                         EXPECT_EQ(centres.GetString(0), "63.00");
                         // The last of the eight entries: seven octaves above 63 Hz is 63 * 128 =
                         // 8064, nominally 8 kHz.
                         centres.SetSelection(7);
                         Find<wxCheckBox>(dialog, CFilterbankDlg::kIdEnable).SetValue(true);
                         Press(dialog, wxID_OK);
                     })});
    EXPECT_EQ(Conditioning().m_nOctaveBand, 7);
    EXPECT_EQ(Conditioning().m_bOctave, 1);
    EXPECT_EQ(Conditioning().m_nOctaveSet, 0);
    // The third-octave choice must survive storing the octave bank, which shows that the two do
    // not share a band index.
    EXPECT_EQ(Conditioning().m_nThirdOctaveBand, 25);

    RunWithSteps([&] { view.OnCommand(view_command::kDemodulator); },
                 {On<CDemodulatorDlg>(
                     [&](CDemodulatorDlg& dialog)
                     {
                         EXPECT_GT(Find<wxChoice>(dialog, CDemodulatorDlg::kIdBandwidth).GetCount(), 1u);
                         Find<wxRadioButton>(dialog, CDemodulatorDlg::kIdAm).SetValue(true);
                         Find<wxChoice>(dialog, CDemodulatorDlg::kIdBandwidth).SetSelection(3);
                         // The order is picked by its text and not by its position, because the
                         // number itself is what gets stored.
                         Find<wxChoice>(dialog, CDemodulatorDlg::kIdOrder).SetStringSelection("6");
                         Find<wxCheckBox>(dialog, CDemodulatorDlg::kIdActive).SetValue(true);
                         Find<wxTextCtrl>(dialog, CDemodulatorDlg::kIdCentre).ChangeValue("10000");
                         Picture(dialog, "demodulator");
                         Press(dialog, wxID_OK);
                     })});
    // The switch and the demodulator's settings are both found at index 1.
    CDemodulator& demodulator = Conditioning().GetDemodulator(1);
    EXPECT_EQ(Conditioning().m_bDemodulator[1], 1);
    EXPECT_EQ(demodulator.m_bAm, 1);
    // The AM and FM flags are separate, so choosing AM must also leave FM off.
    EXPECT_EQ(demodulator.m_bFm, 0);
    // The bandwidth is stored as its position in the list, 3, unlike the order below, which is
    // stored as the number 6.
    EXPECT_EQ(demodulator.m_nCutoff, 3);
    EXPECT_EQ(demodulator.m_nOrder, 6);
    EXPECT_EQ(demodulator.m_dCarrier, 10000.0);
}

}  // namespace
