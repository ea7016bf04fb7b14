// The polar diagram of the window (view mode 9): the directivity commands fill the angles and the
// levels; the plot draws them over the angle grid.
#include <algorithm>
#include <cmath>

#include "display/Plot.h"
#include "view/SndView.h"

void CSndView::SetupPolarCurves()
{
    CPlot& plot = *m_pPlot;
    const int angles = std::clamp(m_nPolarAngles, 0, static_cast<int>(m_afPolarX.size()));
    const int curves =
        angles > 0 ? std::clamp(m_nPolarCurves, 0, static_cast<int>(m_afPolarY.size()) / angles) : 0;
    plot.m_arrChannelData.fill(nullptr);
    plot.m_nStride = -1;
    if (angles == 0 || curves == 0)
    {
        plot.m_pData = nullptr;
        plot.m_pPolarAngles = nullptr;
        plot.m_dataRange.m_nPoints = 0;
        plot.m_nChannels = 0;
        return;
    }
    // The levels are in the display's unit; a decibel plot takes values that it turns into
    // decibels itself.
    m_afPolarPlotValues.assign(m_afPolarY.begin(),
                               m_afPolarY.begin() + static_cast<std::ptrdiff_t>(angles) * curves);
    if (plot.m_dataRange.m_bDecibel)
    {
        const double factor = plot.m_dataRange.m_dLogFactor != 0.0 ? plot.m_dataRange.m_dLogFactor : 20.0;
        for (float& value : m_afPolarPlotValues)
            value = static_cast<float>(std::pow(10.0, (value - plot.m_dataRange.m_dLogOffset) / factor));
    }
    plot.m_pData = m_afPolarPlotValues.data();
    plot.m_pPolarAngles = m_afPolarX.data();
    // The angles are the points' x values: the curve statistics, and with them the readouts, find
    // the loudest angle and scan the angles shown, not bins of the spectrum the sweep measured.
    plot.m_pXTable = m_afPolarX.data();
    plot.m_dataRange.m_nPoints = angles;
    plot.m_nChannels = curves;
}
