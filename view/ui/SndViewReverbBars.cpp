// The measurement window's reverberation bars: a millisecond bar chart over the plot's upper left
// part, shown while the decay analysis has band times.
#include <algorithm>

#include "display/ui/MsBarChart.h"
#include "view/ui/SndViewWindow.h"

namespace
{
constexpr int kBarWidth = 56;
constexpr int kHeight = 150;
constexpr int kLeft = 70;
constexpr int kTop = 30;
// The scale reaches the next full 100 ms above the longest time.
constexpr int kScaleStep = 100;
}  // namespace

void CSndViewWindow::ShowReverbBars(const std::vector<int>& milliseconds,
                                    const std::vector<std::string>& names)
{
    if (milliseconds.empty())
    {
        if (m_pReverbBars && m_pReverbBars->IsShown())
            m_pReverbBars->Hide();
        return;
    }
    const int count = static_cast<int>(milliseconds.size());
    const int width = std::max(120, std::min(GetClientSize().x - kLeft - 10, count * kBarWidth + 20));
    if (!m_pReverbBars)
        m_pReverbBars = new CMsBarChart(this, wxPoint(kLeft, kTop), wxSize(width, kHeight));
    else if (m_pReverbBars->GetSize() != wxSize(width, kHeight))
        m_pReverbBars->SetSize(kLeft, kTop, width, kHeight);
    m_reverbBarTimes = milliseconds;
    m_pReverbBars->m_pSource = m_reverbBarTimes.data();
    m_pReverbBars->m_nSourceCount = count;
    m_pReverbBars->m_names = names;
    const int longest = *std::max_element(milliseconds.begin(), milliseconds.end());
    m_pReverbBars->m_nScaleMax = (std::max(longest, 1) / kScaleStep + 1) * kScaleStep;
    if (!m_pReverbBars->IsShown())
        m_pReverbBars->Show();
    m_pReverbBars->Refresh();
    m_pReverbBars->Update();
}
