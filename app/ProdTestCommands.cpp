// The production test's command of the "Plug-Ins" menu.
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/ui/ProdTestDlgs.h"

namespace commands
{

void ProductionTestSettings(CMainFrame& frame, int)
{
    ShowProductionTestSettings(&frame);
}

}  // namespace commands
