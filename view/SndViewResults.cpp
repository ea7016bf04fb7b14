// The measurement window's result tables: the values of its curves and markers for the "Results"
// window, and the room-acoustic records of its channels.
#include <algorithm>
#include <limits>

#include "engine/SoundIn.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"
#include "view/ViewTexts.h"

namespace
{

constexpr int kTextAxis = 1000108;
constexpr int kTextNoMarkers = 1000116;

}  // namespace

CRoomAcousticResults& CSndView::GetRoomAcousticResults(int channel)
{
    return m_roomAcoustics[static_cast<std::size_t>(std::clamp(channel, 0, kRoomAcousticRecords - 1))];
}

ResultsTable CSndView::MakeCurveResults() const
{
    ResultsTable table;
    const CPlot& plot = *m_pPlot;
    table.curveCount = std::clamp(plot.GetCurveCount(), 0, kMaxResultCurves);
    table.pointCount = GetCurvePointCount(0);
    table.headers.push_back("x-" + GetText(kTextAxis));
    for (int curve = 0; curve < table.curveCount; ++curve)
        table.headers.push_back(GetCurveName(curve));
    table.value = [this](int curve, int point) -> double
    {
        const CPlot& p = *m_pPlot;
        if (curve < 0)
            return p.GetXValue(point);
        if (GetCurvePointCount(curve) <= 0 || point < 0 || point >= GetCurvePointCount(curve))
            return 0.0;
        // A point of no power (a window that never measured) has no level: it reads as the
        // readouts do, not as the smallest level the display has.
        const float raw = p.GetCurveData(curve)[point];
        return p.HasDisplayValue(raw) ? p.ToDisplayValue(raw) : std::numeric_limits<double>::quiet_NaN();
    };
    table.noValue = GetText(view_text::kNoValue);
    return table;
}

ResultsTable CSndView::MakeMarkerResults() const
{
    ResultsTable table = MakeCurveResults();
    table.pointCount = std::clamp(m_engine.m_nMarkerCount, 0, CSoundIn::kMaxMarkers);
    table.value = [this](int curve, int marker) -> double
    {
        const int markers = std::clamp(m_engine.m_nMarkerCount, 0, CSoundIn::kMaxMarkers);
        if (markers == 0 || marker < 0 || marker >= markers)
            return 0.0;
        if (curve < 0)
            return m_engine.m_adMarkers[static_cast<std::size_t>(marker)];
        // A curve without a level at any point (a window that never measured) has none at the marker
        // either: the table reads as the readouts do, not the plot's empty figure there.
        const CPlot& p = *m_pPlot;
        const float* data = p.GetCurveData(curve);
        const int points = GetCurvePointCount(curve);
        const bool measured =
            data != nullptr &&
            std::any_of(data, data + std::max(points, 0), [&](float raw) { return p.HasDisplayValue(raw); });
        const double value = p.GetMarkerValue(marker, curve);
        if (!measured || (p.m_dataRange.m_bDecibel && value < kNoValueDb))
            return std::numeric_limits<double>::quiet_NaN();
        return value;
    };
    return table;
}

void CSndView::OnShowResults()
{
    if (m_pWindow)
        m_pWindow->ShowResultsTable(MakeCurveResults());
}

void CSndView::OnShowMarker()
{
    if (m_engine.m_nMarkerCount <= 0)
    {
        Frame()->ShowMessage(GetText(kTextNoMarkers));
        return;
    }
    if (m_pWindow)
        m_pWindow->ShowResultsTable(MakeMarkerResults());
}

void CSndView::OnWowAndFlutter()
{
    if (!m_pWindow)
        return;
    WowAndFlutterSettings settings = m_engine.GetWowAndFlutterSettings();
    if (!m_pWindow->EditWowAndFlutterSettings(settings, m_engine.GetWowAndFlutterBandwidths()))
        return;
    m_engine.SetWowAndFlutterSettings(settings);
    m_pWindow->ShowWowAndFlutterWindow(settings.active != 0);
    if (settings.active != 0)
        m_pWindow->ShowWowAndFlutterResults(m_engine.GetWowAndFlutterResults());
}
