// The tracking sweeps and the data logger of the active measurement window.
#include "app/AnalyzerApp.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "view/SndView.h"

namespace commands
{

void TrackingSweep(CMainFrame& frame, int id)
{
    CSndView* view = frame.GetActiveView();
    if (!view)
        return;
    const MeasurementHostFactory factory = MakeSndViewHostFactory(*view, "");
    switch (id)
    {
        case kFrequencySweepCommand:
            OnFrequencySweep(*view, factory);
            break;
        case kLevelSweepCommand:
            OnLevelSweep(*view, factory);
            break;
        case kFrequencyLevelSweepCommand:
            On2dFrequencyLevelSweep(*view, factory);
            break;
        case kDataLoggerCommand:
            OnDataLogger(*view, factory);
            break;
        default:
            break;
    }
}

void UpdateTrackingSweep(CMainFrame& frame, int /*id*/, wxUpdateUIEvent& event)
{
    event.Enable(frame.GetActiveView() != nullptr);
}

}  // namespace commands
