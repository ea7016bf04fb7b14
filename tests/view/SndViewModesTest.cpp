// View modes, the analyser-mode commands and the settings slots of the measurement window.
#include <cctype>
#include <functional>

#include "ViewFixture.h"
#include "engine/AudioInSim.h"

namespace
{

using viewtest::FakeViewWindow;
using viewtest::ViewFixture;
namespace cmd = view_command;

// ---------------------------------------------------------------------------------------------
// GetViewMode: which of the slot's, the window's and the engine's flags wins.

struct ModeState
{
    // A row names the flags it sets. Members left out of a designated initialiser keep their
    // default of 0, so only the name has to be given.
    const char* name;
    int displayKind = 0;
    int attenuation = 0;
    // Codes from 256 up, as GetViewMode reports them, not indices into the flag array. It is a
    // list so that a row can set two flags at once and show which one wins, whatever order they
    // are written in.
    std::vector<int> impulseFlags = {};
    int polar = 0;
    int engineMode = 0;
    // Gate for the two sweep flags below: with 0 here, a set sweep flag is passed over and the
    // next lower priority decides.
    int sweepResultType = 0;
    int levelSweep = 0;
    int freqSweep = 0;
    int spectrogram = 0;
    // Bands per octave, 1 or 3 in the table. Apply also derives the bar graph flag from it, so a
    // row cannot set the one without the other.
    int bands = 0;
    int loudness = 0;
    int phonetogram = 0;
    int logger = 0;
    int expected = 0;
};

// Writes the flags straight into the slot, the view and the engine instead of going through
// commands, so that combinations can be set up that no single command would leave behind.
class SndViewModes : public ViewFixture
{
protected:
    // Puts one row's state in place. Every field is written, zeros included, because the rows
    // share one window and a flag left from the row before would otherwise decide the result.
    void Apply(const ModeState& s)
    {
        CSndView& view = View(0);
        CViewSettings& settings = Settings(0);
        // The loop below only sets flags, so the ones from the previous row have to go first.
        // Otherwise 257 from the oscilloscope row would still win in the level sweep row, for
        // example.
        view.ClearImpulsePlotFlags();
        // The array starts at code 256: 257 sets element 1 and 263 sets element 7.
        for (int code : s.impulseFlags)
            view.m_abImpulsePlot[static_cast<std::size_t>(code - 256)] = 1;
        settings.m_nDisplayKind = s.displayKind;
        settings.m_bAttenuationPlot = s.attenuation;
        settings.m_bPolar = s.polar;
        // The analyser mode belongs to the engine, which the windows share, while the other flags
        // belong to this window or its slot.
        m_engine.SetAnalyzerMode(s.engineMode);
        settings.m_nSweepResultType = s.sweepResultType;
        settings.m_bLevelSweepPlot = s.levelSweep;
        settings.m_bFreqSweepPlot = s.freqSweep;
        settings.m_bSpectrogram = s.spectrogram;
        settings.m_nBandsPerOctave = s.bands;
        // Both fields have to agree for a bar display. A bar graph flag without bands still shows
        // the spectrum, as one of the command cases further down relies on.
        settings.m_bBarGraph = s.bands > 0 ? 1 : 0;
        settings.m_bSpecificLoudness = s.loudness;
        settings.m_bPhonetogram = s.phonetogram;
        settings.m_bLoggerResults = s.logger;
    }
};

// Each row sets a winner together with something of lower rank. Read from the top, the order is
// display kind, custom plot, impulse flags, polar, engine mode, sweep results with a result type,
// spectrogram, bar graph, loudness, phonetogram, logger.
TEST_F(SndViewModes, GetViewModeFollowsThePriorityOfTheFlags)
{
    // One window serves the whole table, which is why Apply has to overwrite the complete state.
    MakeView();
    // Take the row with engine mode 2 and three bands: the bar graph flag is on, but the engine's
    // mode ranks higher, so the answer is 2 and not 32. With engine mode 0 the engine has no say
    // and the slot's flags decide.
    const ModeState cases[] = {
        {.name = "nothing set", .expected = 0},
        {.name = "scope in window beats all",
         .displayKind = 2,
         .attenuation = 1,
         .impulseFlags = {257},
         .engineMode = 2,
         .expected = 320},
        {.name = "level monitor", .displayKind = 1, .spectrogram = 1, .expected = 64},
        {.name = "custom plot beats impulse", .attenuation = 1, .impulseFlags = {256}, .expected = 281},
        {.name = "impulse beats engine MLS", .impulseFlags = {258}, .engineMode = 2, .expected = 258},
        {.name = "impulse 257 before 256", .impulseFlags = {256, 257}, .expected = 257},
        {.name = "impulse 256 before 259", .impulseFlags = {259, 256}, .expected = 256},
        {.name = "impulse 263 alone", .impulseFlags = {263}, .engineMode = 5, .expected = 263},
        {.name = "polar beats engine", .polar = 1, .engineMode = 1, .expected = 9},
        {.name = "engine impedance beats spectrogram", .engineMode = 5, .spectrogram = 1, .expected = 5},
        {.name = "level sweep without result type falls through",
         .levelSweep = 1,
         .spectrogram = 1,
         .expected = 6},
        {.name = "frequency sweep without result type falls through", .freqSweep = 1, .expected = 0},
        {.name = "level sweep result",
         .sweepResultType = 2,
         .levelSweep = 1,
         .freqSweep = 1,
         .expected = 128},
        {.name = "frequency sweep result", .sweepResultType = 2, .freqSweep = 1, .bands = 3, .expected = 96},
        {.name = "bar graph", .bands = 1, .loudness = 1, .expected = 32},
        {.name = "bar graph with MLS magnitude", .engineMode = 2, .bands = 3, .expected = 2},
        {.name = "bar graph with MLS phase", .engineMode = 3, .bands = 3, .expected = 3},
        {.name = "bar graph with MLS impulse", .engineMode = 4, .bands = 1, .expected = 4},
        {.name = "spectrogram beats bar graph", .spectrogram = 1, .bands = 3, .expected = 6},
        {.name = "loudness", .loudness = 1, .phonetogram = 1, .expected = 160},
        {.name = "phonetogram", .phonetogram = 1, .logger = 1, .expected = 288},
        {.name = "logger", .logger = 1, .expected = 271},
    };
    for (const ModeState& state : cases)
    {
        // Puts the row's name into a failure message, since the expectation below has the same
        // source line for the whole table.
        SCOPED_TRACE(state.name);
        Apply(state);
        EXPECT_EQ(View(0).GetViewMode(), state.expected);
    }
}

// Checks the writing side against the reading side: SetViewMode stores a code as flags and
// GetViewMode turns the flags back into a code, which is not the same number in each case.
TEST_F(SndViewModes, SetViewModeSelectsTheFlagsOfTheCode)
{
    CSndView& view = MakeView();
    CViewSettings& settings = Settings(0);

    // 256..263 set their impulse flag and nothing else.
    m_engine.SetAnalyzerMode(2);
    // The engine is left in mode 2 on purpose. The impulse flag hides it from GetViewMode, so the
    // engine has to be asked separately whether the call touched it.
    view.SetViewMode(258);
    EXPECT_EQ(view.GetViewMode(), 258);
    EXPECT_EQ(m_engine.GetAnalyzerMode(), 2);

    // 265 clears the impulse flags and sets none: the engine's mode shows again.
    view.SetViewMode(265);
    for (int flag : view.m_abImpulsePlot)
        EXPECT_EQ(flag, 0);
    // The 2 is the mode given to the engine at the start of the test; it was hidden by 258 and has
    // outlived both calls.
    EXPECT_EQ(view.GetViewMode(), 2);
    // ...or, with the engine in the spectrum, the slot's own mode.
    m_engine.SetAnalyzerMode(0);
    // Set before the two calls below. The 6 at the end therefore also shows that neither 257 nor
    // 270 resets the slot's own flags.
    settings.m_bSpectrogram = 1;
    view.SetViewMode(257);
    // 270 does here what 265 did above: it takes the impulse flag of 257 away and sets nothing in
    // its place.
    view.SetViewMode(270);
    EXPECT_EQ(view.GetViewMode(), 6);

    struct
    {
        // The code handed to SetViewMode. 10001 and 10002 are requests that do not read back: both
        // give mode 32 and differ in the bands they store, 1 and 3.
        int code;
        int expected;
        // Bands per octave after the call. The bar graph flag is expected to be on exactly when
        // this is above 0.
        int bands;
    } const codes[] = {
        {10001, 32, 1},
        {10002, 32, 3},
        {9, 9, 0},
        {281, 281, 0},
        {271, 271, 0},
        // A sweep-result flag without a plotted result type shows the spectrum.
        {96, 0, 0},
        {128, 0, 0},
        {0, 0, 0},
    };
    for (const auto& c : codes)
    {
        // Names the code in a failure message, since the rows have no name of their own.
        SCOPED_TRACE(c.code);
        // Every code but the impulse ones starts from a reset: the engine mode goes too.
        m_engine.SetAnalyzerMode(5);
        // Together with engine mode 5 this is leftover state for the call to clear. If the engine
        // mode survived, GetViewMode would answer 5; if only the spectrogram did, code 0 would
        // read back as 6.
        settings.m_bSpectrogram = 1;
        view.SetViewMode(c.code);
        // Checked on its own, because codes such as 9 and 281 rank above the engine's mode and
        // would read back correctly even with that mode still set.
        EXPECT_EQ(m_engine.GetAnalyzerMode(), 0);
        EXPECT_EQ(settings.m_bSpectrogram, 0);
        EXPECT_EQ(view.GetViewMode(), c.expected);
        EXPECT_EQ(settings.m_nBandsPerOctave, c.bands);
        EXPECT_EQ(settings.m_bBarGraph, c.bands > 0 ? 1 : 0);
    }
    // Supplies what code 128 lacked in the table. The type is set before the call and still counts
    // after it, so the reset inside SetViewMode leaves the result type alone.
    settings.m_nSweepResultType = 1;
    view.SetViewMode(128);
    EXPECT_EQ(view.GetViewMode(), 128);
}

// ---------------------------------------------------------------------------------------------
// The analyser-mode commands.

enum class XRange
{
    // The axis limits and the bin width are then not compared; title and log flag still are.
    None,           // not a time display
    DisplayLength,  // 0 .. engine display length x 1000 / rate
    FftSize,        // 0 .. FFT size x 1000 / rate (the window's own oscilloscope shows a whole block)
};

// One row of the command table: how to prepare the window, which command to press how often, and
// the state expected after the last press. Each row runs in a fixture of its own, so the presses
// count from a new workspace.
struct CommandCase
{
    // Also the source of the test's name, where characters other than letters and digits are
    // dropped.
    const char* name;
    int views;
    // Runs once the windows exist and before the first press, on the first window, the shared
    // engine and that window's slot. It must hold a function, since the test calls it without a
    // check.
    std::function<void(CSndView&, CSoundIn&, CViewSettings&)> prepare;
    int command;
    // Commands that step through several states are tested by the number of presses: the bar graph
    // shows third octaves after one, octaves after two, nothing after three, and third octaves
    // again after four.
    int presses;
    // Expected mode of the engine, kept apart from the window's view mode below. The two differ
    // when a flag of the slot decides, as with the bar graph: engine 0, view 32.
    int engineMode;
    int viewMode;
    // Check mark of the pressed command itself. Marks of other commands are looked at in the extra
    // expectations.
    bool checked;
    const char* xTitle;
    int xLog;
    // Tells which of the engine's lengths the time axis must span. The two oscilloscopes differ
    // here: the engine's own uses the display length, the one inside a single window the FFT size.
    XRange range;
    // Further expectations of the case (null: none).
    std::function<void(CSndView&, CSoundIn&, CViewSettings&, viewtest::FakeViewFrame&)> extra = nullptr;
};

// A lambda that does nothing rather than a null function, because calling an empty std::function
// throws.
const auto kNoPrepare = [](CSndView&, CSoundIn&, CViewSettings&) {};
constexpr const char* kHz = "Frequency [Hz]";
constexpr const char* kMs = "Time [ms]";

// Cases that press a command on a window of a new workspace.
const std::vector<CommandCase>& CommandCases()
{
    // Built on the first call, which comes from the suite's instantiation below, so the table does
    // not depend on the order in which static objects are initialised.
    static const std::vector<CommandCase> cases = {
        {"FFT analyzer leaves MLS", 1, [](CSndView&, CSoundIn& e, CViewSettings&) { e.SetAnalyzerMode(2); },
         cmd::kFftAnalyzer, 1, 0, 0, true, kHz, 1, XRange::None},
        {"FFT analyzer clears the spectrogram", 1,
         [](CSndView&, CSoundIn&, CViewSettings& s) { s.m_bSpectrogram = 1; }, cmd::kFftAnalyzer, 1, 0, 0,
         true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         { EXPECT_EQ(s.m_bSpectrogram, 0); }},
        {"MLS", 1, kNoPrepare, cmd::kMls, 1, 2, 2, true, kHz, 1, XRange::None},
        {"MLS ends the bar graph", 1, [](CSndView& v, CSoundIn&, CViewSettings&) { v.SetViewMode(10002); },
         cmd::kMls, 1, 2, 2, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // View mode 2 alone would not prove this, because the engine's MLS mode outranks a
             // bar graph flag that is still set.
             EXPECT_EQ(s.m_bBarGraph, 0);
             EXPECT_FALSE(v.IsCommandChecked(cmd::kBarGraph));
         }},
        {"oscilloscope, one window", 1,
         [](CSndView&, CSoundIn& e, CViewSettings&)
         {
             // Gives the engine a window function and a weighting that the command has to switch
             // off, and a window type it has to remember.
             e.m_nWindowType = 3;
             e.m_bWindowEnable = 1;
             e.m_nWeightingType = 2;
         },
         cmd::kOscilloscope, 1, 1, 1, true, kMs, 0, XRange::DisplayLength,
         [](CSndView& v, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // With a single window the oscilloscope is a mode of the engine, so the slot's
             // display kind stays 0.
             EXPECT_EQ(s.m_nDisplayKind, 0);
             // Type and enable flag are kept in one number: type 3 plus 256 for the window having
             // been on, so 259.
             EXPECT_EQ(v.m_nSavedWindowType, 3 + 256);
             EXPECT_EQ(e.m_bWindowEnable, 0);
             EXPECT_EQ(e.m_nWeightingType, 0);
             EXPECT_FALSE(v.IsCommandChecked(cmd::kFftAnalyzer));
         }},
        {"oscilloscope, two windows: only the pressed one", 2, kNoPrepare, cmd::kOscilloscope, 1, 0, 320,
         true, kMs, 0, XRange::FftSize,
         [](CSndView& v, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // With a second window open the engine stays as it was and the slot's display kind
             // makes the oscilloscope, which gives view mode 320 and leaves the other window
             // alone.
             EXPECT_EQ(s.m_nDisplayKind, 2);
             EXPECT_TRUE(v.IsTimeAxis());
         }},
        {"oscilloscope, two windows, second press returns", 2, kNoPrepare, cmd::kOscilloscope, 2, 0, 0, false,
         kHz, 1, XRange::None},
        {"oscilloscope, two windows, back to the MLS display", 2,
         [](CSndView&, CSoundIn& e, CViewSettings&) { e.SetAnalyzerMode(3); }, cmd::kOscilloscope, 2, 3, 3,
         false, kHz, 1, XRange::None},
        {"bar graph: third octave", 1, kNoPrepare, cmd::kBarGraph, 1, 0, 32, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The first press goes to the finer division, three bands per octave, and the
             // engine's band analysis has to follow the slot. Checking both catches a display that
             // asks for bands the engine does not compute.
             EXPECT_EQ(s.m_nBandsPerOctave, 3);
             EXPECT_EQ(e.m_nBandAnalyzerMode, 3);
         }},
        {"bar graph: octave", 1, kNoPrepare, cmd::kBarGraph, 2, 0, 32, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The second press goes from 3 bands to 1. The view mode is 32 either way, so only
             // the band count tells the two states apart.
             EXPECT_EQ(s.m_nBandsPerOctave, 1);
             EXPECT_EQ(e.m_nBandAnalyzerMode, 1);
         }},
        {"bar graph: off", 1, kNoPrepare, cmd::kBarGraph, 3, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The third press has to clear band count and flag together and also end the engine's
             // band analysis.
             EXPECT_EQ(s.m_nBandsPerOctave, 0);
             EXPECT_EQ(s.m_bBarGraph, 0);
             EXPECT_EQ(e.m_nBandAnalyzerMode, 0);
         }},
        {"bar graph: third octave again", 1, kNoPrepare, cmd::kBarGraph, 4, 0, 32, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         { EXPECT_EQ(s.m_nBandsPerOctave, 3); }},
        {"bar graph from the oscilloscope in the window", 2,
         [](CSndView& v, CSoundIn&, CViewSettings&) { v.OnOscilloscope(); }, cmd::kBarGraph, 1, 0, 32, true,
         kHz, 1, XRange::None},
        {"impedance", 1, [](CSndView&, CSoundIn& e, CViewSettings&) { e.SetAnalyzerMode(2); },
         cmd::kImpedance, 1, 5, 5, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn&, CViewSettings&, viewtest::FakeViewFrame&)
         {
             // Engine mode 5 has replaced the 2 set in the preparation, and the MLS button
             // reflects the engine's mode, so its mark must go.
             EXPECT_FALSE(v.IsCommandChecked(cmd::kMls));
             EXPECT_EQ(v.GetPlot().m_strYTitle, "impedance [Ohm]");
         }},
        {"spectrogram on", 1, [](CSndView&, CSoundIn& e, CViewSettings&) { e.SetAnalyzerMode(5); },
         cmd::kSpectrogram, 1, 0, 6, true, kHz, 1, XRange::None},
        {"spectrogram off", 1, kNoPrepare, cmd::kSpectrogram, 2, 0, 0, false, kHz, 1, XRange::None},
        {"distortion on", 1, [](CSndView&, CSoundIn&, CViewSettings& s) { s.m_bIntermodulation = 1; },
         cmd::kDistortion, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // Distortion and intermodulation exclude each other. The preparation turned
             // intermodulation on, so the press has to switch it off as well as turn the harmonics
             // on in the plot.
             EXPECT_EQ(s.m_bIntermodulation, 0);
             EXPECT_EQ(v.GetPlot().m_bHarmonics, 1);
         }},
        {"distortion off", 1, kNoPrepare, cmd::kDistortion, 2, 0, 0, false, kHz, 1, XRange::None},
        {"intermodulation on", 1, [](CSndView&, CSoundIn&, CViewSettings& s) { s.m_bHarmonicMarkers = 1; },
         cmd::kIntermodulation, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The same exclusion the other way round: the harmonic markers were on before the
             // press.
             EXPECT_EQ(s.m_bHarmonicMarkers, 0);
             EXPECT_FALSE(v.IsCommandChecked(cmd::kDistortion));
             EXPECT_EQ(v.GetPlot().m_bIntermodulation, 1);
             // The plot must carry the slot's two frequencies unchanged, hence the exact
             // comparison of doubles.
             EXPECT_EQ(v.GetPlot().m_dTone1, s.m_dImFrequency1);
             EXPECT_EQ(v.GetPlot().m_dTone2, s.m_dImFrequency2);
         }},
        {"intermodulation off", 1, kNoPrepare, cmd::kIntermodulation, 2, 0, 0, false, kHz, 1, XRange::None},
        {"peak: live and peak", 1, kNoPrepare, cmd::kPeak, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The math mode steps 0, 2, 1, 0 with each press: off, live with peak, peak alone,
             // off. The math function tells which curve is meant, 0 for the peak and 2 for the
             // average.
             EXPECT_EQ(s.m_nMathMode, 2);
             EXPECT_EQ(s.m_nMathFunction, 0);
         }},
        {"peak: peak only", 1, kNoPrepare, cmd::kPeak, 2, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         { EXPECT_EQ(s.m_nMathMode, 1); }},
        {"peak: off", 1, kNoPrepare, cmd::kPeak, 3, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         { EXPECT_EQ(s.m_nMathMode, 0); }},
        {"peak while the average shows", 1,
         [](CSndView&, CSoundIn&, CViewSettings& s)
         {
             // Average alone, the state after two presses of the average command. In the peak
             // command's own cycle, mode 1 would be followed by 0.
             s.m_nMathMode = 1;
             s.m_nMathFunction = 2;
         },
         cmd::kPeak, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // Changing from average to peak starts the peak cycle at its beginning, so the mode
             // becomes 2 instead of moving on from 1 to 0.
             EXPECT_EQ(s.m_nMathMode, 2);
             EXPECT_EQ(s.m_nMathFunction, 0);
             EXPECT_FALSE(v.IsCommandChecked(cmd::kAverage));
         }},
        {"peak with the bar graph holds the bars", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             // With bars on show the peak command works on the peak hold flag and leaves the math
             // curve alone. Its check mark follows the math curve and so stays off.
             v.SetViewMode(10002);
             // Set by hand so that the first press is known to turn the hold on, whatever a new
             // slot starts with.
             s.m_bPeakHold = 0;
         },
         cmd::kPeak, 1, 0, 32, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             EXPECT_EQ(s.m_bPeakHold, 1);
             // Had the press gone through the usual peak cycle, the mode would be 2 here.
             EXPECT_EQ(s.m_nMathMode, 0);
         }},
        {"peak with the bar graph, second press", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             v.SetViewMode(10002);
             // Starting from 0, two presses go to 1 and back to 0: with bars the command has two
             // states, not the three of the curve display.
             s.m_bPeakHold = 0;
         },
         cmd::kPeak, 2, 0, 32, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         { EXPECT_EQ(s.m_bPeakHold, 0); }},
        {"average: live and average", 1, kNoPrepare, cmd::kAverage, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The average command walks the same 2, 1, 0 cycle as the peak command, but with
             // function 2, and it also switches the engine's averaging on.
             EXPECT_EQ(s.m_nMathMode, 2);
             EXPECT_EQ(s.m_nMathFunction, 2);
             EXPECT_EQ(e.m_anAveragingSettings[0], 2);
             EXPECT_EQ(e.m_anAveragingSettings[1], 2);
             EXPECT_FALSE(v.IsCommandChecked(cmd::kPeak));
             EXPECT_EQ(v.GetPlot().m_nMathFunction, 2);
         }},
        {"average: average only", 1, kNoPrepare, cmd::kAverage, 2, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             EXPECT_EQ(s.m_nMathMode, 1);
             EXPECT_EQ(s.m_nMathFunction, 2);
         }},
        {"average: off", 1, kNoPrepare, cmd::kAverage, 3, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             EXPECT_EQ(s.m_nMathMode, 0);
             // Switching off resets the mode and leaves the function at 2. The check mark
             // therefore has to look at the mode as well, or the button would still seem pressed.
             EXPECT_EQ(s.m_nMathFunction, 2);
         }},
        // With bars the command switches the engine's averaging on and the math curve to its peak
        // kind; the average check mark stays off.
        {"average with the bar graph", 1,
         [](CSndView& v, CSoundIn&, CViewSettings&) { v.SetViewMode(10001); }, cmd::kAverage, 1, 0, 32, false,
         kHz, 1, XRange::None,
         [](CSndView& v, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // Compare the case without bars, where the same press gives function 2. Here the
             // function is 0, which is why the peak button is the one that ends up checked.
             EXPECT_EQ(s.m_nMathMode, 2);
             EXPECT_EQ(s.m_nMathFunction, 0);
             EXPECT_EQ(e.m_anAveragingSettings[0], 2);
             EXPECT_EQ(e.m_anAveragingSettings[1], 2);
             EXPECT_TRUE(v.IsCommandChecked(cmd::kPeak));
         }},
        {"average with the bar graph while averaging", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             // Bars first, then the averaging state by hand: mode 2 with function 2, a combination
             // that one press of the average command with bars does not produce.
             v.SetViewMode(10001);
             s.m_nMathMode = 2;
             s.m_nMathFunction = 2;
         },
         cmd::kAverage, 1, 0, 32, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // From an averaging state the press switches the curve off at once instead of going
             // on to mode 1, and puts the function back to 0.
             EXPECT_EQ(s.m_nMathMode, 0);
             EXPECT_EQ(s.m_nMathFunction, 0);
         }},
        {"average with bars but no band mode does nothing", 1,
         [](CSndView&, CSoundIn&, CViewSettings& s) { s.m_bBarGraph = 1; }, cmd::kAverage, 1, 0, 0, false,
         kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The preparation set the bar graph flag while the band count stayed 0. The command
             // then takes neither the path for bars nor the one for curves, so mode and averaging
             // keep their starting values.
             EXPECT_EQ(s.m_nMathMode, 0);
             EXPECT_EQ(e.m_anAveragingSettings[0], 0);
         }},
        {"dual channel: both", 1, kNoPrepare, cmd::kDualChannel, 1, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // The presses cycle through both channels, the first, the second and both again. The
             // check mark needs channel mode 3 and both channels active, so it is on for the first
             // and last of these states.
             EXPECT_EQ(e.m_nChannelMode, 3);
             EXPECT_EQ(s.m_Channels.GetChannel(0).m_bActive, 1);
             EXPECT_EQ(s.m_Channels.GetChannel(1).m_bActive, 1);
         }},
        {"dual channel: first only", 1, kNoPrepare, cmd::kDualChannel, 2, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // One channel is still shown, but the dual-channel mark is off because the second one
             // is hidden.
             EXPECT_EQ(s.m_Channels.GetChannel(0).m_bActive, 1);
             EXPECT_EQ(s.m_Channels.GetChannel(1).m_bActive, 0);
             // The engine analyses what the windows show.
             EXPECT_EQ(e.m_abChannelActive[1], 0);
         }},
        {"dual channel: second only", 1, kNoPrepare, cmd::kDualChannel, 3, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             EXPECT_EQ(s.m_Channels.GetChannel(0).m_bActive, 0);
             EXPECT_EQ(s.m_Channels.GetChannel(1).m_bActive, 1);
             // The engine's flags have swapped along with the slot's: the channel switched off by
             // the previous press is on again, and the first one is off.
             EXPECT_EQ(e.m_abChannelActive[0], 0);
             EXPECT_EQ(e.m_abChannelActive[1], 1);
         }},
        {"dual channel: both again", 1, kNoPrepare, cmd::kDualChannel, 4, 0, 0, true, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn&, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             EXPECT_EQ(s.m_Channels.GetChannel(0).m_bActive, 1);
             EXPECT_EQ(s.m_Channels.GetChannel(1).m_bActive, 1);
         }},
        {"dual channel with ASIO", 1, [](CSndView&, CSoundIn& e, CViewSettings&) { e.m_nInputMode = 5; },
         cmd::kDualChannel, 1, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings& s, viewtest::FakeViewFrame&)
         {
             // With this input mode the press sets the engine to two channels but leaves the
             // second one hidden in the window, so the check mark stays off even with channel mode
             // 3.
             EXPECT_EQ(e.m_nChannelMode, 3);
             EXPECT_EQ(s.m_Channels.GetChannel(0).m_bActive, 1);
             EXPECT_EQ(s.m_Channels.GetChannel(1).m_bActive, 0);
         }},
        {"dual channel on a mono file", 1,
         [](CSndView&, CSoundIn& e, CViewSettings&)
         {
             // Both values are needed for this case: the input is a file, and it delivers one
             // channel.
             e.m_nInputMode = CSoundIn::kInputFile;
             e.m_nDeviceChannels = 1;
         },
         cmd::kDualChannel, 1, 0, 0, false, kHz, 1, XRange::None,
         [](CSndView&, CSoundIn& e, CViewSettings&, viewtest::FakeViewFrame& f)
         {
             // The request for two channels ends in mode 1, and the user is told once, not once
             // for each channel.
             EXPECT_EQ(e.m_nChannelMode, 1);
             EXPECT_EQ(f.CountMessages("This is a mono file"), 1);
         }},
        {"lin/log x on the spectrum", 1, kNoPrepare, cmd::kLinLogX, 1, 0, 0, false, kHz, 0, XRange::None},
        {"lin/log x twice", 1, kNoPrepare, cmd::kLinLogX, 2, 0, 0, true, kHz, 1, XRange::None},
        {"lin/log x ignored in the oscilloscope", 1,
         [](CSndView& v, CSoundIn&, CViewSettings&) { v.OnOscilloscope(); }, cmd::kLinLogX, 1, 1, 1, false,
         kMs, 0, XRange::DisplayLength},
        {"lin/log x ignored with the loudness display", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             s.m_bSpecificLoudness = 1;
             // Starts on the logarithmic axis so that an ignored press can be seen: a press that
             // did toggle would leave 0. Axes are stored for each view mode, here under 160.
             s.m_ModeAxes[160].m_bLogX = 1;
             // The flags were written directly, so the plot has to be set up again for the
             // loudness mode before the command is tried.
             v.RestartDisplay();
         },
         cmd::kLinLogX, 1, 0, 160, true, "Critical Band Rate (bark)", 1, XRange::None},
        {"lin/log x ignored in a level sweep over dB", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             s.m_nSweepResultType = 1;
             s.m_bLevelSweepPlot = 1;
             // Option value 0 puts the input level in dB on the axis. There the scale stays linear
             // and the command is ignored.
             s.m_nSweepPlotOptions = 0;
             v.RestartDisplay();
         },
         cmd::kLinLogX, 1, 0, 128, false, "Input level [dB]", 0, XRange::None},
        {"lin/log x in a level sweep over V", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             s.m_nSweepResultType = 1;
             s.m_bLevelSweepPlot = 1;
             // The unit starts at bit 1 of the options: 1 there means volts, so the whole value is
             // 2. Unlike dB, this axis can be switched to logarithmic.
             s.m_nSweepPlotOptions = 1 << 1;
             v.RestartDisplay();
         },
         cmd::kLinLogX, 1, 0, 128, true, "Input level [V]", 1, XRange::None},
        {"lin/log x in a level sweep over output W", 1,
         [](CSndView& v, CSoundIn&, CViewSettings& s)
         {
             s.m_nSweepResultType = 1;
             s.m_bLevelSweepPlot = 1;
             // Unit 2 gives watts and bit 5 selects the output level instead of the input: 4 + 32
             // = 36.
             s.m_nSweepPlotOptions = (2 << 1) | (1 << 5);
             v.RestartDisplay();
         },
         cmd::kLinLogX, 1, 0, 128, true, "Output level [W]", 1, XRange::None},
    };
    return cases;
}

// Gives each row of the command table a fixture of its own, so that no row sees the engine or the
// slots of another.
class SndViewCommands : public ViewFixture, public ::testing::WithParamInterface<CommandCase>
{
};

// Runs one row: windows, preparation, presses, then the checks common to the table and last the
// row's own.
TEST_P(SndViewCommands, EngineModeViewModeCheckMarkAndAxes)
{
    const CommandCase& c = GetParam();
    MakeViews(c.views);
    CSndView& view = View(0);
    CViewSettings& settings = Settings(0);
    // The preparation may itself press a command or change the mode, so it comes after the windows
    // and before the presses that are counted.
    c.prepare(view, m_engine, settings);
    // OnCommand must return true at each press, also where the command is ignored or changes
    // nothing. False is kept for an unknown command.
    for (int press = 0; press < c.presses; ++press)
        ASSERT_TRUE(view.OnCommand(c.command));

    EXPECT_EQ(m_engine.GetAnalyzerMode(), c.engineMode);
    EXPECT_EQ(view.GetViewMode(), c.viewMode);
    // Asks about the command just pressed, so one column of the table serves toggles and mode
    // commands alike.
    EXPECT_EQ(view.IsCommandChecked(c.command), c.checked);
    const CPlot& plot = view.GetPlot();
    // Taken from the plot, not the slot, so this shows that the command has also set the display
    // up again.
    EXPECT_EQ(plot.m_strXTitle, c.xTitle);
    EXPECT_EQ(plot.m_viewRange.m_bXLog, c.xLog);
    const double rate = m_engine.m_nSampleRate;
    if (c.range != XRange::None)
    {
        // With 4800 samples at 48000 Hz, for example, the axis would run from 0 to 4800 * 1000 /
        // 48000 = 100 ms.
        const int length = c.range == XRange::FftSize ? m_engine.m_nFftSize : m_engine.m_nDisplayLength;
        EXPECT_EQ(plot.m_viewRange.m_dXMin, 0.0);
        EXPECT_DOUBLE_EQ(plot.m_viewRange.m_dXMax, length * 1000.0 / rate);
        // On a time axis one bin is one sample, so its width in ms depends on the rate alone and
        // is the same for both lengths.
        EXPECT_DOUBLE_EQ(plot.m_dBinWidth, 1000.0 / rate);
    }
    if (c.views > 1)
    {
        // The other window keeps what it showed.
        EXPECT_EQ(Settings(1).m_nDisplayKind, 0);
        // The second window has no flags of its own and shows the engine's mode: 0 in most
        // two-window rows, and 3 in the one that starts from the MLS display.
        EXPECT_EQ(View(1).GetViewMode(), m_engine.GetAnalyzerMode());
    }
    // Unlike the preparation, this may be null, and an empty std::function must not be called. It
    // comes last, so a row can rely on the common checks having been made.
    if (c.extra)
        c.extra(view, m_engine, settings, m_frame);
}

INSTANTIATE_TEST_SUITE_P(Table, SndViewCommands, ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info)
                         {
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so the spaces, commas, colons and slashes of the row names
                             // are left out.
                             std::string name;
                             // The cast matters because std::isalnum is undefined for negative
                             // values other than EOF, and plain char may be signed.
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             // The index keeps names unique even if two rows become equal once
                             // their punctuation is gone. The third row, for example, is called
                             // MLS_2.
                             return name + "_" + std::to_string(info.index);
                         });

// Tells an unknown id from a known command that has nothing to do: the former returns false, the
// latter true.
TEST_F(SndViewModes, UnknownCommandIsRefused)
{
    CSndView& view = MakeView();
    EXPECT_FALSE(view.OnCommand(12345));
    EXPECT_FALSE(view.IsCommandChecked(12345));
}

// ---------------------------------------------------------------------------------------------
// Settings slots.

class SndViewSlots : public ViewFixture
{
protected:
    // A stopped window that has drawn its first picture on its idle turn; `first` is its count of
    // drawings then.
    CSndView& StoppedWithItsFirstPicture(int& first)
    {
        CSndView& view = MakeView();
        // Takes the count after the first drawing, so that the tests compare against it and do not
        // depend on how many drawings that took.
        first = DrawFirstPicture(view).m_nDraws;
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // cannot be used in a function that returns one. A caller that needs to stop has to check
        // `first` again.
        EXPECT_GE(first, 1) << "the first picture";
        return view;
    }
};

// Follows three windows through opening, closing the middle one and opening another, to show that
// a slot index is reused but its settings are not.
TEST_F(SndViewSlots, WindowsTakeTheFirstFreeSlotAndAClosedOneComesBackFresh)
{
    MakeViews(3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(View(i).GetViewIndex(), i);
        EXPECT_EQ(View(i).GetSettings(), m_document.m_viewSettings[static_cast<std::size_t>(i)].get());
        // Slot and window point at each other. The owner is what tells a slot in use from one that
        // merely holds stored settings.
        EXPECT_EQ(Settings(i).m_pOwnerView, &View(i));
    }
    EXPECT_EQ(m_document.m_nInitialisedViews, 3);

    // The middle window changes its display, then closes: its settings go with it.
    Settings(1).m_bSpectrogram = 1;
    // Values unlike those of a new slot. Without them, the checks on the reopened window could not
    // tell fresh settings from inherited ones.
    Settings(1).m_nRefreshMs = 40;
    Settings(1).m_ModeAxes[0].m_dYMin = -33.0;
    DestroyView(1);
    // Closing frees the slot object itself and does not just clear its owner. An object left
    // behind would be taken over by the next window with the old settings in it.
    EXPECT_EQ(m_document.m_viewSettings[1], nullptr);
    EXPECT_EQ(m_document.m_nInitialisedViews, 2);

    CSndView& fresh = MakeView();
    // The gap at 1 is filled before a new slot at 3 is used.
    EXPECT_EQ(fresh.GetViewIndex(), 1);
    CViewSettings& settings = *fresh.GetSettings();
    EXPECT_EQ(settings.m_bSpectrogram, 0);
    EXPECT_EQ(settings.m_nRefreshMs, CSndView::kDefaultRefreshMs);
    EXPECT_EQ(settings.m_ModeAxes[0].m_dYMin, -100.0);
    EXPECT_EQ(fresh.GetViewMode(), 0);
    EXPECT_EQ(m_document.m_nInitialisedViews, 3);
    // The others keep their indices.
    EXPECT_EQ(View(0).GetViewIndex(), 0);
    // Position in the fixture's list and slot index have parted: after the middle window went, the
    // third one is second in the list but still holds slot 2.
    EXPECT_EQ(View(1).GetViewIndex(), 2);
}

// Settings can be in the document before any window is, for instance from a loaded workspace. The
// window has to adopt them, not replace them with defaults.
TEST_F(SndViewSlots, AStoredSlotWithoutOwnerIsTakenWithItsSettings)
{
    auto stored = std::make_unique<CViewSettings>();
    stored->m_bSpectrogram = 1;
    // Kept for comparison, since the unique pointer gives up its object in the next line. Equal
    // addresses show that the very same object was taken over.
    CViewSettings* raw = stored.get();
    m_document.m_viewSettings[0] = std::move(stored);
    CSndView& view = MakeView();
    EXPECT_EQ(view.GetViewIndex(), 0);
    EXPECT_EQ(view.GetSettings(), raw);
    // The stored spectrogram flag is already in force without any command or restart.
    EXPECT_EQ(view.GetViewMode(), 6);
}

// Repeats the initial update on windows that already hold a slot. It must not take a second slot,
// count the window twice or start the timers that belong to a running measurement.
TEST_F(SndViewSlots, SecondInitialUpdateKeepsTheSlotAndSetsTheTimersAgain)
{
    MakeViews(2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        CSndView& view = View(i);
        FakeViewWindow& window = Window(i);
        CViewSettings* slot = view.GetSettings();
        // Counts how often the timer was set, not whether it exists: a timer set and killed again
        // within the call would go unnoticed otherwise.
        const int refreshSets = window.SetCount(CSndView::kTimerRefresh);
        const int progressSets = window.SetCount(CSndView::kTimerProgress);
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetViewIndex(), i);
        EXPECT_EQ(view.GetSettings(), slot);
        EXPECT_EQ(m_document.m_nInitialisedViews, 2);
        // Slots 0 and 1 are taken, so a window that wrongly asked for another one would land in
        // slot 2.
        EXPECT_EQ(m_document.m_viewSettings[2], nullptr);
        // The refresh, the progress and the MP3 conversion stand still until the measurement runs.
        EXPECT_EQ(window.SetCount(CSndView::kTimerRefresh), refreshSets);
        EXPECT_EQ(window.SetCount(CSndView::kTimerProgress), progressSets);
        for (const int id : {CSndView::kTimerRefresh, CSndView::kTimerProgress, CSndView::kTimerMp3})
            EXPECT_FALSE(window.HasTimer(id)) << id;
        // The program-wide start-up belongs to the first window only.
        EXPECT_EQ(window.HasTimer(CSndView::kTimerStartup), i == 0);
        EXPECT_TRUE(window.HasTimer(CSndView::kTimerRestart));
    }
}

// Stopped, the refresh and the progress stand still (0: not running); the window's idle turn sets
// them going when the measurement was started elsewhere. Running at the usual refresh period, the
// progress ticks in the refresh's wake-ups and has no timer of its own. The MP3 conversion's timer
// runs at neither pace without a recording to convert (the progress tick also looks at the DIN
// 15905 period).
TEST_F(SndViewSlots, PeriodicTimersStandStillWhileTheMeasurementDoesNotRun)
{
    // A simulated input lets the engine reach its running state without a sound device.
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
    m_engine.m_nInputMode = CSoundIn::kInputSimulated;
    CSndView& view = MakeView();
    FakeViewWindow& window = Window(0);
    struct Periods
    {
        // Timer periods in ms, with 0 for a timer that is not set.
        int refresh, progress, mp3;
    };
    const auto expectPeriods = [&](const Periods& expected)
    {
        const auto period = [&window](int id)
        {
            // Looks the timer up without changing the map, where operator[] would add an entry for
            // a timer that is not there.
            const auto found = window.m_timers.find(id);
            return found == window.m_timers.end() ? 0 : found->second;
        };
        EXPECT_EQ(period(CSndView::kTimerRefresh), expected.refresh);
        EXPECT_EQ(period(CSndView::kTimerProgress), expected.progress);
        EXPECT_EQ(period(CSndView::kTimerMp3), expected.mp3);
    };
    const Periods stopped{0, 0, 0};
    // The progress has no timer although it is running, because the default refresh period carries
    // it.
    const Periods running{CSndView::kDefaultRefreshMs, 0, 0};
    {
        SCOPED_TRACE("fresh window");
        expectPeriods(stopped);
    }
    view.OnCommand(view_command::kStart);
    ASSERT_EQ(m_engine.GetState(), CSoundIn::kStateRunning);
    {
        SCOPED_TRACE("started from the window");
        expectPeriods(running);
    }
    // A display restart while running keeps the refresh at its own period.
    view.RestartDisplay();
    EXPECT_EQ(window.m_timers[CSndView::kTimerRefresh], CSndView::kDefaultRefreshMs);
    view.OnCommand(view_command::kStop);
    {
        SCOPED_TRACE("stopped");
        expectPeriods(stopped);
    }
    view.RestartDisplay();
    // A restart of a stopped window must not bring the refresh timer back, although the same call
    // keeps it going while the measurement runs.
    EXPECT_FALSE(window.HasTimer(CSndView::kTimerRefresh));
    // Started elsewhere (another window, a remote command): the window's next idle turn, after the
    // event that started it, catches up.
    m_engine.RestartInput();
    ASSERT_EQ(m_engine.GetState(), CSoundIn::kStateRunning);
    // Starting the engine directly tells the window nothing. It finds out here, by looking at the
    // engine's state on its idle turn.
    view.OnIdle();
    {
        SCOPED_TRACE("started elsewhere");
        expectPeriods(running);
    }
}

// The progress ticks every 200 ms while the measurement runs. A refresh period that divides that
// carries it, every so many refresh ticks, so that the window's thread wakes no more often than the
// refresh; any other period leaves it its own timer. Frozen, the refresh draws nothing and its
// ticks still carry the progress.
TEST_F(SndViewSlots, TheProgressTicksAtItsOwnPeriodInTheRefreshsWakeUpsWhereTheyMeet)
{
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
    m_engine.m_nInputMode = CSoundIn::kInputSimulated;
    CSndView& view = MakeView();
    FakeViewWindow& window = Window(0);
    view.OnCommand(view_command::kStart);
    ASSERT_EQ(m_engine.GetState(), CSoundIn::kStateRunning);
    struct Case
    {
        // Refresh period to try, in ms. Whether it divides 200 decides between the two members
        // below, of which exactly one is 0 in each case.
        int refreshMs;
        int progressTimerMs;          // 0: none
        int refreshTicksPerProgress;  // 0: the refresh's ticks carry no progress
    };
    // Enough for at least two progress ticks wherever the refresh carries them. The division
    // rounds down: at 40 ms five refresh ticks make one, so 12 give 2.
    constexpr int kRefreshTicks = 12;
    // 150 does not divide 200, and 300 is longer than it, so both need the separate timer. The
    // closing 100 repeats the first case, to see that this timer is taken away again when it is no
    // longer needed.
    for (const Case& c : {Case{100, 0, 2}, Case{50, 0, 4}, Case{200, 0, 1}, Case{40, 0, 5}, Case{150, 200, 0},
                          Case{300, 200, 0}, Case{100, 0, 2}})
    {
        SCOPED_TRACE(c.refreshMs);
        // The new period is picked up by the restart in the next line, which also decides whether
        // the progress needs a timer.
        view.GetSettings()->m_nRefreshMs = c.refreshMs;
        view.RestartDisplay();
        EXPECT_EQ(window.m_timers[CSndView::kTimerRefresh], c.refreshMs);
        EXPECT_EQ(window.HasTimer(CSndView::kTimerProgress), c.progressTimerMs != 0);
        if (c.progressTimerMs != 0)
        {
            EXPECT_EQ(window.m_timers[CSndView::kTimerProgress], c.progressTimerMs);
        }
        // No new block resets the count of progress ticks, and with no bin width the progress
        // figure never runs over.
        view.m_bDisplayFrozen = 1;
        view.GetPlot().m_dBinWidth = 0.0;
        view.m_nProgressCounter = 0;
        for (int k = 0; k < kRefreshTicks; ++k)
            view.OnTimer(CSndView::kTimerRefresh);
        // At 100 ms two refresh ticks make one progress tick, so 12 give 6. With a separate timer
        // the refresh ticks must add nothing, or the progress would run too fast.
        EXPECT_EQ(view.m_nProgressCounter,
                  c.refreshTicksPerProgress ? kRefreshTicks / c.refreshTicksPerProgress : 0);
        if (c.progressTimerMs != 0)
        {
            // The separate timer adds one tick per call, counted from the 0 just confirmed.
            view.OnTimer(CSndView::kTimerProgress);
            EXPECT_EQ(view.m_nProgressCounter, 1);
        }
        view.m_bDisplayFrozen = 0;
    }
    view.OnCommand(view_command::kStop);
    EXPECT_FALSE(window.HasTimer(CSndView::kTimerProgress));
    EXPECT_FALSE(window.HasTimer(CSndView::kTimerRefresh));
    // Stopped, the refresh (run by the idle turn) carries no progress.
    view.m_nProgressCounter = 0;
    // The ticks are handed in directly although the timer is gone, so this shows that the refresh
    // itself looks at the engine's state before it carries the progress.
    for (int k = 0; k < kRefreshTicks; ++k)
        view.OnTimer(CSndView::kTimerRefresh);
    EXPECT_EQ(view.m_nProgressCounter, 0);
}

// Stopped, the window draws on its idle turn (after the events of a wake-up) only what changed
// meanwhile: its first picture, a display restart asked for, a new title; an idle turn with
// nothing new draws nothing, and no refresh timer runs.
TEST_F(SndViewSlots, AStoppedWindowDrawsOnItsIdleTurnOnlyWhatChanged)
{
    int first = 0;
    CSndView& view = StoppedWithItsFirstPicture(first);
    FakeViewWindow& window = Window(0);
    // Two idle turns in a row, since idle turns come often and neither may draw when nothing is
    // new.
    view.OnIdle();
    view.OnIdle();
    EXPECT_EQ(window.m_nDraws, first);
    EXPECT_FALSE(view.RefreshPending());
    // The request is an atomic flag in the engine. Storing it directly stands for a request from
    // outside the window.
    m_engine.m_bDisplayRestartRequest.store(1);
    EXPECT_TRUE(view.RefreshPending());
    view.OnIdle();
    // The idle turn has to take the request back. Left at 1, it would cause a drawing on each
    // following idle turn.
    EXPECT_EQ(m_engine.m_bDisplayRestartRequest.load(), 0);
    EXPECT_EQ(window.m_nDraws, first + 1);
    view.OnIdle();
    EXPECT_EQ(window.m_nDraws, first + 1);
    view.GetSettings()->m_strWindowTitle = "Bench microphone";
    view.OnIdle();
    EXPECT_EQ(window.m_strTitle, "Bench microphone");
    EXPECT_FALSE(window.HasTimer(CSndView::kTimerRefresh));
}

// Stopped, a pointer moved over the plot draws once on the idle turn that follows (the cursor's
// figures are read off the held curve where it stands); a pointer that stays draws nothing more.
TEST_F(SndViewSlots, AStoppedWindowDrawsOnItsIdleTurnWhenThePointerMoved)
{
    int first = 0;
    CSndView& view = StoppedWithItsFirstPicture(first);
    FakeViewWindow& window = Window(0);
    // Stops the test here if no picture came, because the helper's own check does not end it and
    // the counts below would mean nothing.
    ASSERT_GE(first, 1);
    view.OnIdle();
    ASSERT_EQ(window.m_nDraws, first);

    // A move marks the picture as out of date but does not draw. Several moves before one idle
    // turn can then share a single drawing.
    view.OnMouseMove(0, 120, 80);
    EXPECT_TRUE(view.RefreshPending());
    view.OnIdle();
    EXPECT_EQ(window.m_nDraws, first + 1);
    view.OnIdle();
    EXPECT_EQ(window.m_nDraws, first + 1);
    // Same position as the last move, so nothing is pending. The comparison is with the position,
    // not with the arrival of a message.
    view.OnMouseMove(0, 120, 80);
    EXPECT_FALSE(view.RefreshPending()) << "the pointer stayed where it was";
    view.OnMouseMove(0, 300, 80);
    view.OnIdle();
    EXPECT_EQ(window.m_nDraws, first + 2);
    EXPECT_FALSE(window.HasTimer(CSndView::kTimerRefresh));
}

TEST_F(SndViewSlots, ClosingAWindowKillsItsTimers)
{
    MakeView();
    // The stand-in window outlives the view for this check.
    auto window = std::move(m_views[0].window);
    DestroyView(0);
    for (int id : {CSndView::kTimerRefresh, CSndView::kTimerStartup, CSndView::kTimerProgress,
                   CSndView::kTimerRestart, CSndView::kTimerMp3})
        EXPECT_FALSE(window->HasTimer(id)) << id;
}

}  // namespace

namespace
{

class SndViewFullDocument : public viewtest::ViewFixture
{
};

TEST_F(SndViewFullDocument, AWindowBeyondTheLastSlotGetsNoneAndLeavesTheCountAsItWas)
{
    // Fills all slots first. The two assertions that follow end the test if this failed, since the
    // rest assumes that none is free.
    MakeViews(CViewDocument::kMaxViews);
    ASSERT_EQ(View(CViewDocument::kMaxViews - 1).GetViewIndex(), CViewDocument::kMaxViews - 1);
    ASSERT_EQ(m_document.m_nInitialisedViews, CViewDocument::kMaxViews);

    CSndView& extra = MakeView();
    // The window object still exists without a slot, marked by null settings and index -1. The
    // members called on it below have to cope with both.
    EXPECT_EQ(extra.GetSettings(), nullptr);
    EXPECT_EQ(extra.GetViewIndex(), -1);
    // One message for the refused window, and none for those that did get a slot.
    EXPECT_EQ(m_frame.CountMessages("No more measurement windows can be opened."), 1);
    // No slot of another window was taken.
    for (int i = 0; i < CViewDocument::kMaxViews; ++i)
        ASSERT_EQ(Settings(i).m_pOwnerView, &View(i));

    // A window without settings runs every command without effect.
    for (int id = view_command::kResetZoom; id <= view_command::kLinLogX; ++id)
        extra.OnCommand(id);
    extra.OnTimer(CSndView::kTimerRefresh);
    // Without settings there are no flags to read, and the answer falls back to the plain
    // spectrum.
    EXPECT_EQ(extra.GetViewMode(), 0);
    EXPECT_FALSE(extra.IsCommandChecked(view_command::kBarGraph));

    // The count is of windows that hold a slot: neither a repeated initial update nor closing the
    // window without a slot may move it.
    extra.OnInitialUpdate();
    // The repeated update looks for a slot again and finds none, so the count stays at the
    // maximum.
    EXPECT_EQ(m_document.m_nInitialisedViews, CViewDocument::kMaxViews);
    // The window without a slot was opened last and so stands at index kMaxViews. The window at
    // index 0 closed further down does hold a slot, and there the count has to drop.
    DestroyView(CViewDocument::kMaxViews);
    EXPECT_EQ(m_document.m_nInitialisedViews, CViewDocument::kMaxViews);
    DestroyView(0);
    EXPECT_EQ(m_document.m_nInitialisedViews, CViewDocument::kMaxViews - 1);
}

}  // namespace

namespace
{

// Every toggle's check mark follows the state it toggles: the channel buttons, the dual-channel
// button and the smoothing button (which only shows the state), also after a mode change and
// after a workspace replaced the window's settings.
TEST_F(SndViewModes, ToggleButtonsShowTheStateTheyToggle)
{
    CSndView& view = MakeView();
    for (int id :
         {cmd::kPeak, cmd::kAverage, cmd::kDualChannel, cmd::kChannel1, cmd::kChannel2, cmd::kSmoothing})
        EXPECT_TRUE(cmd::IsToggleCommand(id)) << id;
    for (int id : {cmd::kReset, cmd::kYAutoScale, cmd::kResetZoom, cmd::kDisplayProperties})
        EXPECT_FALSE(cmd::IsToggleCommand(id)) << id;

    // Two presses per channel check both directions and bring the channel back to where it
    // started, so the checks after the loop begin from the same state.
    for (const int id : {cmd::kChannel1, cmd::kChannel2})
        for (int press = 0; press < 2; ++press)
        {
            const int channel = id == cmd::kChannel1 ? 0 : 1;
            // Read from the slot before each press and not assumed, so the loop works whichever
            // channels a new window shows.
            const bool shown = Settings(0).m_Channels.GetChannel(channel).m_bActive != 0;
            EXPECT_EQ(view.IsCommandChecked(id), shown);
            view.OnCommand(id);
            EXPECT_EQ(Settings(0).m_Channels.GetChannel(channel).m_bActive != 0, !shown);
            EXPECT_EQ(view.IsCommandChecked(id), !shown);
        }
    // Takes the conditions of the dual-channel mark one at a time: first a hidden second channel,
    // then both channels with mode 3, then both channels with mode 0. Only the middle combination
    // is checked.
    Settings(0).m_Channels.GetChannel(1).m_bActive = 0;
    EXPECT_FALSE(view.IsCommandChecked(cmd::kDualChannel));
    m_engine.m_nChannelMode = 3;
    Settings(0).m_Channels.GetChannel(1).m_bActive = 1;
    EXPECT_TRUE(view.IsCommandChecked(cmd::kDualChannel));
    m_engine.m_nChannelMode = 0;
    EXPECT_FALSE(view.IsCommandChecked(cmd::kDualChannel));

    EXPECT_FALSE(view.IsCommandChecked(cmd::kSmoothing));
    m_engine.m_bSmoothing = 1;
    EXPECT_TRUE(view.IsCommandChecked(cmd::kSmoothing));
    EXPECT_FALSE(view.IsCommandEnabled(cmd::kSmoothing)) << "the list beside it chooses the smoothing";
    EXPECT_TRUE(view.IsCommandEnabled(cmd::kPeak));

    // Through a mode change and back.
    view.OnCommand(cmd::kAverage);
    view.OnCommand(cmd::kOscilloscope);
    view.OnCommand(cmd::kFftAnalyzer);
    EXPECT_TRUE(view.IsCommandChecked(cmd::kAverage));
    EXPECT_FALSE(view.IsCommandChecked(cmd::kPeak));

    // A workspace replaces the slot: the buttons show the loaded state before the next set-up.
    auto loaded = std::make_unique<CViewSettings>();
    // Chosen as the opposite of what the window shows now: peak in place of average, and the
    // second channel without the first. A button that still used the old state would give the
    // wrong answer.
    loaded->m_nMathMode = 1;
    loaded->m_nMathFunction = 0;
    loaded->m_Channels.GetChannel(0).m_bActive = 0;
    loaded->m_Channels.GetChannel(1).m_bActive = 1;
    // The assignment destroys the old settings object, so a pointer or reference to it taken
    // earlier must not be used from here on. The checks that follow need the view to find the new
    // object through the document.
    m_document.m_viewSettings[static_cast<std::size_t>(view.GetViewIndex())] = std::move(loaded);
    EXPECT_TRUE(view.IsCommandChecked(cmd::kPeak));
    EXPECT_FALSE(view.IsCommandChecked(cmd::kAverage));
    EXPECT_FALSE(view.IsCommandChecked(cmd::kChannel1));
    EXPECT_TRUE(view.IsCommandChecked(cmd::kChannel2));
    // The set-up that follows a load must keep the loaded state and not return to the average
    // chosen before.
    view.RestartDisplay();
    EXPECT_TRUE(view.IsCommandChecked(cmd::kPeak));
}

}  // namespace
