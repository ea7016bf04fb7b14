// The production test's commands: the settings of the "Plug-Ins" menu, and the operator's panel
// and the run, which go to the active measurement window.
#include "applications/ui/ProdTestCommands.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/ui/ProdTestDlgs.h"

namespace commands
{

void ProductionTestSettings(CMainFrame& frame, int)
{
    ShowProductionTestSettings(&frame);
}

void ProductionTestPanel(CMainFrame& frame, int)
{
    if (CSndView* view = frame.GetActiveView())
        OnProductionTestPanel(*view, &frame, [&frame](int command) { frame.PostCommand(command); });
}

void ProductionTestRun(CMainFrame& frame, int)
{
    if (CSndView* view = frame.GetActiveView())
        OnProductionTestRun(*view, &frame, [&frame](int command) { frame.PostCommand(command); });
}

}  // namespace commands
