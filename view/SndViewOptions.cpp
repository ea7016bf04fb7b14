// The measurement window's option commands: the toolbar's smoothing list, the generators'
// frequency links, the custom report note, and the third-octave band sums of a spectrum.
#include <algorithm>
#include <cmath>

#include "display/settings/ViewSettings.h"
#include "engine/GeneratorMatrix.h"
#include "engine/SoundIn.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

namespace
{

// Nominal third-octave centre frequencies from 1 Hz to 125 kHz.
constexpr std::array<double, 10> kDecade = {1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0};
// Ten centres make a decade, so band 51 is entry 1 of decade 5: 1.25 * 10^5 = 125 kHz, the last
// one.
constexpr int kBandTableSize = 52;
// The smoothing value below which a selection also sets the width.
constexpr int kLargestWidth = 256;

// The remainder picks the entry and the whole-number division the decade: band 33 gives 2.0 * 10^3
// = 2000 Hz. The band must not be negative, for the remainder is used as an array index.
double NominalCentre(int band)
{
    return kDecade[static_cast<std::size_t>(band % 10)] * std::pow(10.0, band / 10);
}

constexpr const char* kCustomReportText =
    "Custom measurement reports can be built to your specification: the measurement steps, limits, "
    "figures and layout of a report that fits your product and your test procedure.\n"
    "Ask your Tessarin supplier for details.";

}  // namespace

// Treats `power` as evenly spaced bins from 0 Hz up to half the rate. A band counts only when both
// its edges lie within `lowest` to `highest`. Returns how many bands were written, which the
// shorter of the two output spans limits; entries past that number keep their old content.
int SumThirdOctaveBands(std::span<float> centres, std::span<float> sums, std::span<const float> power,
                        double rate, double lowest, double highest)
{
    // Half a third-octave, as the ratio from a centre to either edge: the 1000 Hz band runs from
    // about 890.9 to 1122.5 Hz.
    const double e = std::pow(2.0, 1.0 / 6.0);
    const auto points = static_cast<double>(power.size());
    const std::size_t capacity = std::min(centres.size(), sums.size());
    // Written as a negation so that a NaN rate is turned away together with zero and negative
    // ones.
    if (!(rate > 0.0))
        return 0;
    std::size_t count = 0;
    for (int band = 0; band < kBandTableSize && count < capacity; ++band)
    {
        const double d = NominalCentre(band);
        const double upper = e * d;
        // The edges rise with the band number, so the first band above the limit ends the search,
        // while a band that starts too low is only passed over.
        if (upper > highest)
            break;
        const double lower = d / e;
        if (lower < lowest)
            continue;
        // Bins inside the spectrum only: the highest frequency may lie above half the rate.
        const auto first =
            static_cast<std::size_t>(std::min(points, std::floor(2.0 * points * lower / rate)));
        // `end` is exclusive. With 1000 points at a rate of 48000 a bin is 24 Hz wide, and the
        // 1000 Hz band takes bins 37 to 45. A band narrower than a bin can find `first` equal to
        // `end`; it is still listed, with the sum 0.
        const auto end = static_cast<std::size_t>(std::min(points, std::floor(2.0 * points * upper / rate)));
        double sum = 0.0;
        for (std::size_t i = first; i < end; ++i)
            sum += power[i];
        centres[count] = static_cast<float>(d);
        sums[count] = static_cast<float>(sum);
        ++count;
    }
    return static_cast<int>(count);
}

void CSndView::OnAddParamView()
{
    m_paramViews.AddParamView();
}

// Without a window the origin stays at 0, 0, and the views line up from the plot's left margin.
void CSndView::OnAlignParamViews()
{
    int x = 0;
    int y = 0;
    if (m_pWindow)
        m_pWindow->GetScreenOrigin(x, y);
    m_paramViews.ArrangeSideBySide(x + CPlot::kMarginLeft, y);
}

// `monitorMode` matters only while bit 0 of the display kind is clear; a monitor that is already
// on keeps its set-up. The existing parameter views are replaced either way.
void CSndView::OnLeqPreset(int monitorMode)
{
    if (!m_pSettings)
        return;
    if ((m_pSettings->m_nDisplayKind & 1) == 0)
    {
        // The preset switches the monitor on (the set-up keeps that switch as it finds it), then
        // the set-up starts it.
        m_pSettings->m_nDisplayKind |= 1;
        m_engine.m_nLevelMonitorMode = 1;
        LevelMonitorSetup(monitorMode, 1);
    }
    m_paramViews.RemoveAll();
    constexpr int kLeq = 17;
    constexpr int kSpl = 35;
    constexpr int kCPeak = 23;
    constexpr int kTime = 20;
    constexpr gfx::Color kGreen = 0x00FF00;
    for (const int parameter : {kLeq, kSpl, kCPeak, kTime})
    {
        // The count before the call is the new view's index. If the call returns that same number,
        // the preset stops with the views it has so far.
        const int count = m_paramViews.GetCount();
        if (m_paramViews.AddParamView() == count)
            break;
        CParamViewState& state = m_paramViews.GetState(count);
        state.nParameter = parameter;
        state.meter.crText = kGreen;
        // The C peak reading shows its value alone, without the bar.
        if (parameter == kCPeak)
            state.meter.bBarEnable = 0;
    }
    OnAlignParamViews();
}

void CSndView::SaveParamViews()
{
    if (m_pSettings)
        m_paramViews.SaveToSettings(*m_pSettings);
}

// Works as a switch: a second call removes the link. A ratio link that is active is replaced, as
// there is one coupling value for both kinds, and channel 0 becomes the master.
void CSndView::OnLinkFrequencyDiff()
{
    CGeneratorMatrix& matrix = m_engine.m_generatorMatrix;
    if (matrix.m_coupling == CGeneratorMatrix::kCouplingOffset)
    {
        matrix.m_coupling = CGeneratorMatrix::kCouplingNone;
        return;
    }
    matrix.m_coupling = CGeneratorMatrix::kCouplingOffset;
    matrix.SelectMasterChannel(0);
}

void CSndView::OnLinkFrequencyFactor()
{
    CGeneratorMatrix& matrix = m_engine.m_generatorMatrix;
    if (matrix.m_coupling == CGeneratorMatrix::kCouplingRatio)
    {
        matrix.m_coupling = CGeneratorMatrix::kCouplingNone;
        return;
    }
    matrix.m_coupling = CGeneratorMatrix::kCouplingRatio;
    matrix.SelectMasterChannel(0);
}

void CSndView::OnLinkVolume()
{
    if (!m_pWindow)
        return;
    m_pWindow->RunLinkVolume(m_dLinkVolume, [this](std::int64_t wParam, std::int64_t lParam)
                             { OnLinkVolumeValue(wParam, lParam); });
}

// The two parameters carry a fraction: 3 and 4 give 0.75. A zero divisor leaves the last volume in
// place.
int CSndView::OnLinkVolumeValue(std::int64_t wParam, std::int64_t lParam)
{
    if (lParam != 0)
        m_dLinkVolume = static_cast<double>(wParam) / static_cast<double>(lParam);
    return 0;
}

void CSndView::OnGeneratorLevel()
{
    if (m_pWindow)
        m_pWindow->ShowGeneratorLevel(m_engine.m_generatorMatrix);
}

void CSndView::OnOutputMatrix()
{
    if (!m_pWindow)
        return;
    // The window edits a copy, so a refused dialog leaves the generator's settings as they were.
    CGeneratorMatrix_settings settings;
    settings.Copy(m_engine.m_generatorMatrix.m_settings);
    if (m_pWindow->EditOutputMatrix(settings))
        m_engine.m_generatorMatrix.m_settings.Copy(settings);
}

void CSndView::OnCustomReport()
{
    if (CViewFrame* frame = Frame())
        frame->ShowInformation(kCustomReportText);
}

void CSndView::ResetCustomPlot()
{
    m_customPlot.Reset();
}

// `names` must be in the order of `kSmoothingValues`, since the index found in one is used in the
// other. A text that is not found counts as entry 0.
long CSndView::OnSmoothingSelected(const std::string& text, const std::vector<std::string>& names)
{
    std::size_t entry = 0;
    for (std::size_t i = 0; i < names.size() && i < kSmoothingValues.size(); ++i)
    {
        if (names[i] == text)
        {
            entry = i;
            break;
        }
    }
    const int value = kSmoothingValues[entry];
    if (value > 0)
    {
        m_engine.m_bSmoothing = 1;
        // Values from `kLargestWidth` up switch smoothing on but leave the width as it was.
        if (value < kLargestWidth)
            m_engine.m_nSmoothingOctaves = value;
    }
    else
    {
        m_engine.m_bSmoothing = 0;
    }
    return 0;
}

// Entry 0 stands for smoothing switched off. A width that matches no entry falls back to the last
// one.
int CSndView::SmoothingListEntry(int current) const
{
    int wanted = 0;
    if (m_engine.m_bSmoothing)
    {
        wanted = static_cast<int>(kSmoothingValues.size()) - 1;
        for (std::size_t i = 1; i < kSmoothingValues.size(); ++i)
        {
            if (kSmoothingValues[i] == m_engine.m_nSmoothingOctaves)
            {
                wanted = static_cast<int>(i);
                break;
            }
        }
    }
    // Two entries with the same value are equally right, so the current one is kept and the list
    // does not jump. The range check comes first because `current` is used as an index.
    const bool known = current >= 0 && current < static_cast<int>(kSmoothingValues.size());
    if (known && kSmoothingValues[static_cast<std::size_t>(current)] ==
                     kSmoothingValues[static_cast<std::size_t>(wanted)])
        return current;
    return wanted;
}

void CSndView::UpdateSmoothingList()
{
    CViewFrame* frame = Frame();
    if (!frame)
        return;
    const int current = frame->GetSmoothingEntry();
    const int wanted = SmoothingListEntry(current);
    if (wanted != current)
        frame->SelectSmoothingEntry(wanted);
}
