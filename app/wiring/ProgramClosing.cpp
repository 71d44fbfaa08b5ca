#include "app/wiring/ProgramClosing.h"

#include "app/wiring/ProgramParts.h"
#include "core/base/ProgramClosing.h"
#include "core/base/Services.h"
#include "core/series/NewValues.h"
#include "export/oracle/OracleExportService.h"
#include "shell/Heartbeat.h"
#include "shell/command/CommandSocketService.h"
#include "shell/ui/DesktopCommands.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/Vantor3Form.h"

namespace {

void StopTakingWork(THeartbeat& heartbeat)
{
    StopDesktopCommands();
    heartbeat.StopTicks();
    StopTakingCommands();
    if (IWebServerService* web = TService<IWebServerService>::Get())
        web->StopWebServer();
}

} // namespace

bool CloseProgram(TVantor3Form* mainWindow, TSplashForm* splash, const QDeadlineTimer& bound)
{
    THeartbeat& heartbeat = mainWindow->Heartbeat();
    StopTakingWork(heartbeat);
    const bool ended =
        ServeEventsUntil([&heartbeat] { return CommandWorkEnded() && !heartbeat.MessagingBusy(); }, bound);
    SetNewValueHandoverOpen(false);
    ProcessLeftNewValues();
    if (!ended)
        return false;

    // What the export cannot write is listed before the main window takes its alarm list along.
    RegisterOracleExportService(false);
    FreeLastingWindows();
    delete mainWindow;
    StopCommandInterface();
    delete splash;
    StopProgramServices();
    return true;
}
