/*
 * Keeps the parameter windows as a list of states, each with a meter and, if a factory supplies
 * one, a window that shows it. UpdateAll reads the results into each meter before it repaints the
 * window, so painting finds the new values in place. SaveToSettings and RestoreFromSettings carry
 * the list to and from the slots of the view settings, in list order.
 */
#include "view/ParamViewManager.h"

#include <algorithm>

#include "common/settings/WindowSettings.h"
#include "display/settings/ViewSettings.h"
#include "platform/NumberFormat.h"

namespace
{

constexpr double kHiddenReading = 1e99;

}  // namespace

void CParamViewState::UpdateText(const CParamResults& results)
{
    // The old extremes belong to another quantity, so a change of parameter restarts them and
    // looks up the new scale before the reading is taken.
    if (nParameter != nLastParameter)
    {
        meter.ResetStatistics();
        scale = SetupParamScale(nParameter);
        nLastParameter = nParameter;
    }
    const ParamReading reading = ReadParamView(nParameter, nChannel, results, scale);
    // With this text set, the meter shows it instead of formatting the number; the value still
    // drives the bar and the alarm colours.
    meter.strValueText = reading.text;
    meter.dValue = reading.value;
    meter.bValid = reading.valid ? 1 : 0;
    if (reading.presetMinMax)
    {
        // Mode 2 makes the meter show these numbers without updating them from the value.
        meter.nMinUpdateMode = 2;
        meter.nMaxUpdateMode = 2;
        meter.dMinimum = reading.minimum;
        meter.dMaximum = reading.maximum;
    }
    // Comes after the preset so that hiding wins when a reading asks for both.
    if (reading.hideMinMax)
    {
        meter.nMinUpdateMode = 0;
        meter.nMaxUpdateMode = 0;
        meter.dMinimum = kHiddenReading;
        meter.dMaximum = -kHiddenReading;
    }
    // Channels count from 0 inside and from 1 in the title, so channel 0 gives "1:".
    strTitle = platform::FormatC("%i:", nChannel + 1) + reading.title;
}

// The manager keeps ownership of the returned state; null means the limit is reached. The state
// has its own heap allocation, so its address stays the same when the vector grows and moves its
// entries.
CParamViewState* CParamViewManager::Create()
{
    if (static_cast<int>(m_views.size()) >= kMaxParamViews)
        return nullptr;
    Entry entry;
    entry.state = std::make_unique<CParamViewState>();
    if (m_factory)
        entry.window = m_factory(*entry.state);
    m_views.push_back(std::move(entry));
    return m_views.back().state.get();
}

int CParamViewManager::AddParamView()
{
    // The order of the test matters: back() is the new entry only if Create succeeded. At the
    // limit nothing is shown and the count stays as it was.
    if (Create() && m_views.back().window)
        m_views.back().window->ShowWindow();
    return GetCount();
}

void CParamViewManager::RemoveAll()
{
    m_views.clear();
}

void CParamViewManager::UpdateAll(const CParamResults& results)
{
    for (Entry& entry : m_views)
    {
        entry.state->UpdateText(results);
        if (entry.window)
            entry.window->Repaint();
    }
}

void CParamViewManager::ResetAll()
{
    for (Entry& entry : m_views)
        entry.state->meter.ResetStatistics();
}

void CParamViewManager::SaveToSettings(CViewSettings& settings) const
{
    // Clears every slot first, so that slots beyond the present number of windows do not bring
    // closed ones back at the next restore.
    for (CParamView_settings& slot : settings.m_ParamViews)
    {
        slot.m_bInUse = 0;
        slot.m_Placement.Reset();
    }
    const std::size_t count = std::min(m_views.size(), settings.m_ParamViews.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const CParamViewState& state = *m_views[i].state;
        const MeterState& meter = state.meter;
        CParamView_settings& slot = settings.m_ParamViews[i];
        slot.m_bInUse = 1;
        slot.m_nParameter = state.nParameter;
        slot.m_nChannel = state.nChannel;
        slot.m_bMeter = meter.bBarEnable;
        slot.m_bMeterVertical = meter.bBarVertical;
        slot.m_dMin = meter.dScaleMin;
        slot.m_dMax = meter.dScaleMax;
        slot.m_dThreshold = meter.dThreshold;
        slot.m_nBackColour = static_cast<int>(meter.crBackground);
        slot.m_nTextColour = static_cast<int>(meter.crText);
        slot.m_nDisplayWord2 = static_cast<int>(meter.crBarBelow);
        slot.m_nDisplayWord3 = static_cast<int>(meter.crBarAbove);
        slot.m_bText = meter.bTextEnable;
        slot.m_bTextVertical = meter.bTextVertical;
        slot.m_nTextSize = meter.nFontSize;
        slot.m_strLabel = meter.strLabel;
        slot.m_bLabelLine = meter.bMinMaxEnable;
        if (const CParamViewWindow* window = m_views[i].window.get())
        {
            int x = 0, y = 0, width = 0, height = 0;
            window->GetPlacement(x, y, width, height);
            // The window reports a size, while the rectangle holds edges: x 10 with width 300
            // gives a right edge of 310.
            WindowRect rect{x, y, x + width, y + height};
            slot.m_Placement.m_rect = rect;
            slot.m_Placement.m_placement.length = CWindow_settings::kPlacementBytes;
            slot.m_Placement.m_placement.showCmd = window->IsWindowShown() ? kShowNormal : kShowHide;
            slot.m_Placement.m_placement.normalPosition = rect;
            slot.m_Placement.m_bHidden = window->IsWindowShown() ? 0 : 1;
            slot.m_Placement.m_bValid = 1;
        }
    }
}

// Replaces the present windows with the stored ones, one for each slot in use, until the limit
// stops it.
void CParamViewManager::RestoreFromSettings(CViewSettings& settings)
{
    RemoveAll();
    for (CParamView_settings& slot : settings.m_ParamViews)
    {
        if (!slot.m_bInUse)
            continue;
        CParamViewState* state = Create();
        if (!state)
            break;
        MeterState& meter = state->meter;
        // Stored numbers may lie outside the present tables, so both indexes are brought into
        // range before UpdateText uses them.
        state->nParameter = std::clamp(slot.m_nParameter, 0, kParamViewParameters - 1);
        state->nChannel = std::clamp(slot.m_nChannel, 0, CParamResults::kChannels - 1);
        meter.bBarEnable = slot.m_bMeter;
        meter.bBarVertical = slot.m_bMeterVertical;
        meter.dScaleMin = slot.m_dMin;
        meter.dScaleMax = slot.m_dMax;
        meter.dThreshold = slot.m_dThreshold;
        // Keeps the low 24 bits, the colour itself; a stored -1 becomes 0xFFFFFF.
        meter.crBackground = static_cast<gfx::Color>(slot.m_nBackColour) & 0xFFFFFF;
        meter.crText = static_cast<gfx::Color>(slot.m_nTextColour) & 0xFFFFFF;
        meter.crBarBelow = static_cast<gfx::Color>(slot.m_nDisplayWord2) & 0xFFFFFF;
        meter.crBarAbove = static_cast<gfx::Color>(slot.m_nDisplayWord3) & 0xFFFFFF;
        meter.bTextEnable = slot.m_bText;
        meter.bTextVertical = slot.m_bTextVertical;
        meter.nFontSize = slot.m_nTextSize;
        meter.strLabel = slot.m_strLabel;
        meter.bMinMaxEnable = slot.m_bLabelLine;
        CParamViewWindow* window = m_views.back().window.get();
        const WindowRect r = ClampWindowRect(slot.m_Placement.m_rect);
        if (window)
        {
            // An unusable rectangle leaves the window at its own default place, but it is still
            // shown.
            if (IsUsableWindowRect(r.left, r.top, r.right, r.bottom))
                window->SetPlacement(r.left, r.top, r.right - r.left, r.bottom - r.top);
            window->ShowWindow();
        }
        // The window now stands for the slot. Restoring again from the same settings creates
        // nothing for it until SaveToSettings marks it in use.
        slot.m_bInUse = 0;
    }
}

// Lines up the windows from x to the right with a common top edge, keeping their sizes. With x at
// 10, a window 200 wide puts the next one at 210; hidden windows take no room.
void CParamViewManager::ArrangeSideBySide(int x, int y)
{
    for (Entry& entry : m_views)
    {
        if (!entry.window || !entry.window->IsWindowShown())
            continue;
        int left = 0, top = 0, width = 0, height = 0;
        entry.window->GetPlacement(left, top, width, height);
        entry.window->SetPlacement(x, y, width, height);
        x += width;
    }
}
