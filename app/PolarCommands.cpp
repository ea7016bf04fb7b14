// The directivity measurement's commands of the active measurement window.
#include <wx/event.h>

#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/ui/PolarSweepCommands.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "view/SndView.h"

namespace commands
{

// Acts on the active view and does nothing without one; an id outside the four cases is ignored.
void PolarCommand(CMainFrame& frame, int id)
{
    CSndView* view = frame.GetActiveView();
    if (!view)
        return;
    switch (id)
    {
        case kPolarSweepSettingsCommand:
            OnPolarSweepSettings(*view, MakeSndViewHostFactory(*view, std::string()));
            break;
        case kPolarPlotSettingsCommand:
            OnPolarPlotSettings(*view);
            break;
        case kPolarSaveCommand:
            OnPolarSave(*view);
            break;
        case kPolarLoadCommand:
            OnPolarLoad(*view);
            break;
        default:
            break;
    }
}

void UpdatePolarCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event)
{
    CSndView* view = frame.GetActiveView();
    // An id that neither branch below names, such as the sweep settings, is enabled whenever there
    // is a view, even during a sweep.
    bool enabled = view != nullptr;
    // Saving needs results; the plot settings and loading wait for a running sweep's end.
    if (view && id == kPolarSaveCommand)
    {
        // The cast gives null when the view holds no polar state or one of another type, and
        // saving is then disabled. Otherwise it takes at least one measured angle and no running
        // sweep.
        const CPolarWindowState* state = dynamic_cast<const CPolarWindowState*>(view->m_pPolarState.get());
        enabled = state && state->m_results.m_nAngleCount > 0 && !IsPolarSweepRunning(*view);
    }
    else if (view && (id == kPolarPlotSettingsCommand || id == kPolarLoadCommand))
        enabled = !IsPolarSweepRunning(*view);
    event.Enable(enabled);
}

}  // namespace commands
