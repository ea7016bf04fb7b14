// The plot's own 3D view of the impulse plots: the held response's cumulative decay, switched by
// "3D viewer" in an impulse plot mode and turned with the arrow keys.
#include "display/ColorScheme.h"
#include "engine/SoundIn.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

namespace
{
// The level range the 3D view of an impulse starts with (dB).
constexpr double kLevelMin = -90.0;
constexpr double kLevelMax = 5.0;
}  // namespace

bool CSndView::ToggleImpulse3DView()
{
    if (!IsImpulsePlotMode())
        return false;
    m_impulse3D.m_bOn = m_impulse3D.m_bOn ? 0 : 1;
    m_impulse3D.m_bSetupPending = 1;
    m_engine.m_dWaterfallYMin = kLevelMin;
    m_engine.m_dWaterfallYMax = kLevelMax;
    m_impulse3D.m_fLevelMin = static_cast<float>(kLevelMin);
    m_impulse3D.m_fLevelMax = static_cast<float>(kLevelMax);
    m_pPlot->ForceRedraw();
    if (m_pWindow)
        m_pWindow->Invalidate();
    return true;
}

bool CSndView::IsImpulse3DViewShown() const
{
    return m_impulse3D.m_bOn && IsImpulsePlotMode();
}

bool CSndView::TurnImpulse3DView(ViewKey key)
{
    if (!IsImpulse3DViewShown())
        return false;
    constexpr double step = CImpulse3DView::kTurnStep;
    switch (key)
    {
        case ViewKey::Left:
            m_impulse3D.Turn(-step, 0.0);
            break;
        case ViewKey::Right:
            m_impulse3D.Turn(step, 0.0);
            break;
        case ViewKey::Up:
            m_impulse3D.Turn(0.0, step);
            break;
        case ViewKey::Down:
            m_impulse3D.Turn(0.0, -step);
            break;
        default:
            return false;
    }
    if (m_pWindow)
        m_pWindow->Invalidate();
    return true;
}

bool CSndView::DrawImpulse3DView(gfx::Canvas& canvas, const PlotRect& rect)
{
    if (!IsImpulse3DViewShown())
        return false;
    const bool held = m_impulse.IsHeld() && m_impulse.m_nFrames > 0;
    m_impulse3D.SetResponse(held ? m_impulse.Channel(0) : nullptr, held ? m_impulse.m_nFrames : 0,
                            held ? m_impulse.m_dSampleRate : 0.0);
    const CColorScheme& colors = m_pPlot->m_colorScheme;
    // The lines in the colour of the impulse's curve.
    CCurveStyle style;
    const gfx::Color lines =
        m_pPlot->GetCurveStyle(0, style) ? style.GetColor() : colors.GetColor(CColorScheme::RoleText);
    m_impulse3D.Draw(canvas, rect.left, rect.top, rect.right, rect.bottom,
                     colors.GetColor(CColorScheme::RolePlotBackground), lines,
                     colors.GetColor(CColorScheme::RoleText));
    return true;
}
