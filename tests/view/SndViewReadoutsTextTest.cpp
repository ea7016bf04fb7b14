// The texts of the "Measurements" readouts from given curve statistics: the number formats, the
// limits that turn a value into "--", "invalid" or "no value", and which curve each window follows.
#include "ViewFixture.h"
#include "tests/support/PublishedDisplay.h"
#include "view/ParamViewRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using viewtest::ViewFixture;
using R = CReadoutTexts;

class SndViewReadoutsText : public ViewFixture
{
protected:
    // A spectrum window with two channels whose statistics the test writes.
    CSndView& MakeSpectrumView()
    {
        m_engine.m_nAnalysisChannels = 2;
        CSndView& view = MakeView();
        view.RestartDisplay();
        view.SetupCurves();
        EXPECT_EQ(view.GetPlot().GetCurveCount(), 2);
        return view;
    }

    static CCurveStatistics& Stats(CSndView& view, int channel)
    {
        return view.GetPlot().m_arrStats[static_cast<std::size_t>(channel)];
    }
};

TEST_F(SndViewReadoutsText, DistortionLinesFormatTheirRatiosWithinTheirLimits)
{
    struct Case
    {
        double thdN;
        double thd;
        const char* thdNText;
        const char* thdText;
    };
    const Case cases[] = {
        {0.01, 0.005, "1.0000%=-40.00dB", "0.5000%=-46.02dB"},
        {1.0, 4.0, "100.00%=0.00dB", "400.0%=12.04dB"},
        {1.01, 4.01, "--", "invalid"},
        {1e-9, -0.1, "--", "invalid"},
        {0.5, 0.0, "50.00%=-6.02dB", "--"},
    };
    CSndView& view = MakeSpectrumView();
    // The THD line belongs to the distortion display ("Distortion" on).
    view.GetSettings()->m_bHarmonicMarkers = 1;
    for (const Case& c : cases)
    {
        Stats(view, 0).m_dThdN = c.thdN;
        Stats(view, 0).m_dDistortion = c.thd;
        view.UpdateReadouts();
        const CReadoutTexts& first = view.GetReadoutTexts(0);
        EXPECT_EQ(first.Text(R::kFirstLineLabel), "THD+N");
        EXPECT_EQ(first.Text(R::kFirstLineValue), c.thdNText) << c.thdN;
        EXPECT_EQ(first.Text(R::kSecondLineLabel), "THD");
        EXPECT_EQ(first.Text(R::kSecondLineValue), c.thdText) << c.thd;
        // The second window has no distortion lines.
        EXPECT_EQ(view.GetReadoutTexts(1).Text(R::kFirstLineValue), "");
    }

    // With "Enable THD" off the THD line stays blank; with "Enable IMD" on it shows the
    // intermodulation instead and THD+N goes.
    view.GetSettings()->m_bHarmonicMarkers = 0;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kSecondLineValue), "");
    view.GetSettings()->m_bIntermodulation = 1;
    Stats(view, 0).m_dProductRatio = 1e-4;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kSecondLineLabel), "IMD");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kSecondLineValue), "1.0000%=-40.00dB");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kFirstLineValue), "");
}

// Where the readout has no THD or THD+N figure (no fundamental, no harmonic below the Nyquist
// frequency) the parameter windows read "--" too, in per cent as in dB; a measured figure passes.
TEST_F(SndViewReadoutsText, ParameterWindowsShowNoDistortionFigureWhereTheReadoutShowsNone)
{
    CSndView& view = MakeSpectrumView();
    view.GetSettings()->m_bHarmonicMarkers = 1;
    const auto reading = [&](int parameter)
    { return ReadParamView(parameter, 0, m_engine.m_ParamResults, SetupParamScale(parameter)).text; };
    Stats(view, 0).m_dThdN = 0.0;
    Stats(view, 0).m_dDistortion = 0.0;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kFirstLineValue), "--");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kSecondLineValue), "--");
    for (const int parameter : {0, 1, 2, 3})  // "THD", "THD %", "THD+N", "THD+N %"
        EXPECT_EQ(reading(parameter), kParamNoValue) << GetParamViewName(parameter);

    Stats(view, 0).m_dThdN = 0.01;
    Stats(view, 0).m_dDistortion = 0.005;
    view.UpdateReadouts();
    EXPECT_EQ(reading(1), "0.5000%");
    EXPECT_EQ(reading(3), "1.0000%");
}

// The parameter windows' distortion components "THD K1".."THD K10" are the selected curve's
// harmonics (2f, 3f ...) relative to its fundamental, in dB; without a fundamental they read "--".
TEST_F(SndViewReadoutsText, DistortionComponentsAreTheHarmonicsRelativeToTheFundamental)
{
    constexpr int kFirstComponent = 24;  // "THD K1"
    CSndView& view = MakeSpectrumView();
    const auto reading = [&](int k)
    {
        const int parameter = kFirstComponent + k - 1;
        return ReadParamView(parameter, 0, m_engine.m_ParamResults, SetupParamScale(parameter)).text;
    };
    CCurveStatistics& stats = Stats(view, 0);
    stats.m_dFundamentalLevel = 0.125;
    for (CSpectralLine& line : stats.m_arrHarmonics)
        line.m_dRawLevel = 0.0;
    stats.m_arrHarmonics[0].m_dRawLevel = 0.125 * 1e-4;   // 1 %
    stats.m_arrHarmonics[1].m_dRawLevel = 0.125 * 9e-6;   // 0.3 %
    stats.m_arrHarmonics[9].m_dRawLevel = 0.125 * 1e-10;  // 0.001 %
    view.UpdateReadouts();
    EXPECT_EQ(GetParamViewName(kFirstComponent), "THD K1");
    EXPECT_EQ(reading(1), "-40.00dB");
    EXPECT_EQ(reading(2), "-50.46dB");
    EXPECT_EQ(reading(3), kParamNoValue);
    EXPECT_EQ(reading(10), "-100.00dB");

    stats.m_dFundamentalLevel = 0.0;
    view.UpdateReadouts();
    EXPECT_EQ(reading(1), kParamNoValue);
}

// Before the engine has analysed a block since its input opened (an input that could not open)
// there is no level: the parameter windows read "--" on every scale, never "0.0000%". A block
// analysed reads its figures.
TEST_F(SndViewReadoutsText, ParameterWindowsShowNoLevelWhereNothingWasMeasured)
{
    CSndView& view = MakeSpectrumView();
    const auto reading = [&](int parameter, int scaleMode)
    {
        ParamScale scale = SetupParamScale(parameter);
        scale.nScaleMode = scaleMode;
        return ReadParamView(parameter, 0, m_engine.m_ParamResults, scale).text;
    };
    constexpr int kPeakLevel = 6;
    constexpr int kRms = 8;
    constexpr int kModes[] = {ParamScale::kLinear, ParamScale::kLinearPercent, ParamScale::kLogDb};
    ASSERT_EQ(m_engine.m_nAnalyzedFrames.load(), 0);
    testsupport::PublishDisplay(m_engine);
    view.UpdateReadouts();
    for (const int parameter : {kPeakLevel, kRms})
        for (const int mode : kModes)
            EXPECT_EQ(reading(parameter, mode), kParamNoValue)
                << GetParamViewName(parameter) << " mode " << mode;

    // One block of a sine of peak 0.5: RMS 0.3536, peak 0.5.
    m_engine.m_publishedBlockStatistics[0].meanSquare = 0.125;
    m_engine.m_publishedBlockStatistics[0].blockPeak = 0.5;
    m_engine.m_publishedBlockStatistics[0].blockMax = 0.5;
    m_engine.m_publishedBlockStatistics[0].blockMin = -0.5;
    m_engine.m_nAnalyzedFrames.store(4096);
    testsupport::PublishDisplay(m_engine);
    view.SetupCurves();
    view.UpdateReadouts();
    EXPECT_EQ(reading(kRms, ParamScale::kLinearPercent), "35.3553%");
    EXPECT_EQ(reading(kRms, ParamScale::kLogDb), "-9.03dB");
    EXPECT_EQ(reading(kPeakLevel, ParamScale::kLinear), "0.5000");
}

TEST_F(SndViewReadoutsText, PeakAndLevelShowNoValueBelowTheDecibelFloor)
{
    CSndView& view = MakeSpectrumView();
    Stats(view, 0).m_dMaximum = -300.5;
    Stats(view, 0).m_dPeak = -300.5;
    Stats(view, 0).m_dSum = 0.0;
    Stats(view, 0).m_dLobeSum = 0.0;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kPeakValue), "no value");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kLevelValue), "no value");

    // A curve without a point in view has no peak in any unit: its maximum is still the search's
    // start value, which is no measurement.
    for (const int decibels : {1, 0})
    {
        view.GetPlot().m_dataRange.m_bDecibel = decibels;
        Stats(view, 0).m_bEmpty = true;
        Stats(view, 0).m_dMaximum = -1e38;
        Stats(view, 0).m_dPeak = -1e38;
        view.UpdateReadouts();
        EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kPeakValue), "no value") << decibels;
    }
    view.GetPlot().m_dataRange.m_bDecibel = 1;
    Stats(view, 0).m_bEmpty = false;

    // A level of 0.5 (mean square) reads -3.0 dB and 707 mV; the peak with the ladder's decimals.
    Stats(view, 0).m_dMaximum = -12.5;
    Stats(view, 0).m_dPeak = -12.5;
    Stats(view, 0).m_dXOfMaximum = 1000.0;
    m_engine.m_bWindowEnable = 0;
    // The in-band line of a spectrum reads the band widened by the window's lobe.
    Stats(view, 0).m_dSum = 0.5;
    Stats(view, 0).m_dLobeSum = 0.5;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kPeakValue), "-12.50dB");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kPeakPosition), "1000.0Hz");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kLevelValue), "-3.0dB/707.1mV");
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kLevelLabel), "Inband level");
}

// Where the curve under the cursor holds no number (a ratio of two silent channels, as the
// impedance of a silent input is), the cursor's value reads "no value", not "nan" with a unit.
TEST_F(SndViewReadoutsText, CursorOverNoNumberShowsNoValue)
{
    CSndView& view = MakeSpectrumView();
    for (const double y : {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        view.GetPlot().m_dCursorY = y;
        view.UpdateReadouts();
        EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kCursorValue), "no value") << y;
    }
    view.GetPlot().m_dCursorY = -12.5;
    view.UpdateReadouts();
    EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kCursorValue).rfind("-12.5", 0), 0u)
        << view.GetReadoutTexts(0).Text(R::kCursorValue);
}

TEST_F(SndViewReadoutsText, TheSecondWindowKeepsCurveOneWhateverIsSelected)
{
    m_engine.m_bPeakInterpolate = 0;
    CSndView& view = MakeSpectrumView();
    Stats(view, 0).m_dMaximum = -10.0;
    Stats(view, 1).m_dMaximum = -20.0;
    for (int selected : {0, 1})
    {
        view.GetPlot().m_nActiveCurve = selected;
        view.UpdateReadouts();
        EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kPeakValue), selected == 0 ? "-10.000dB" : "-20.00dB");
        EXPECT_EQ(view.GetReadoutTexts(1).Text(R::kPeakValue), "-20.00dB");
        EXPECT_EQ(view.GetReadoutTexts(1).m_strTitle, "Measurement V:1 Ch#2");
    }
    EXPECT_EQ(view.GetReadoutTexts(0).m_strTitle, "Measurement V:1 Ch#2");
}

TEST_F(SndViewReadoutsText, TheResultRingKeepsEightRecordsAndPublishesTheNewest)
{
    m_engine.m_bPeakInterpolate = 0;
    CSndView& view = MakeSpectrumView();
    for (int refresh = 0; refresh < 11; ++refresh)
    {
        Stats(view, 0).m_dMaximum = -refresh;
        view.UpdateReadouts();
        EXPECT_DOUBLE_EQ(view.GetPublishedRecord().m_adPeak[0], -refresh);
        EXPECT_EQ(view.GetPublishedRecord().m_nChannels, 2);
    }
}

TEST_F(SndViewReadoutsText, TheImpulseVariantShowsTheEngineReverberationTime)
{
    CSndView& view = MakeSpectrumView();
    m_engine.SetAnalyzerMode(4);
    m_engine.m_bImpulseVariant = 1;
    ASSERT_EQ(view.GetViewMode(), 36);
    struct Case
    {
        double time;
        const char* text;
    };
    for (const Case& c : {Case{0.0, "--"}, Case{1.234, "1.23s"}, Case{19.99, "19.99s"}, Case{20.0, "--"}})
    {
        m_engine.m_dDecayTime = c.time;
        testsupport::PublishDisplay(m_engine);
        view.UpdateReadouts();
        EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kExtraValue), c.text) << c.time;
        EXPECT_EQ(view.GetReadoutTexts(0).Text(R::kExtraLabel), "reverb. time RT60");
    }
}

}  // namespace
