#include "app/wiring/ProgramClosing.h"

#include "app/wiring/ProgramParts.h"
#include "automation/wiring/JobHostService.h"
#include "comm/ui/CommMainDlgForm.h"
#include "core/base/ProgramClosing.h"
#include "core/base/Services.h"
#include "core/series/NewValues.h"
#include "export/oracle/OracleExportService.h"
#include "shell/Heartbeat.h"
#include "shell/command/CommandSocketService.h"
#include "shell/ui/DesktopCommands.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/Vantor3Form.h"

#include <chrono>

namespace {

void StopTakingWork(THeartbeat& heartbeat)
{
    StopDesktopCommands();
    heartbeat.StopTicks();
    if (IJobSchedulerService* jobs = TService<IJobSchedulerService>::Get())
        jobs->StopJobWorkers();
    StopTakingCommands();
    StopRawConversions();
    CancelCommunicationRuns();
    if (IWebServerService* web = TService<IWebServerService>::Get())
        web->BeginWebServerStop();
}

bool WebConnectionsEnded()
{
    const IWebServerService* web = TService<IWebServerService>::Get();
    return !web || web->WebServerEnded();
}

bool JobWorkersEnded()
{
    const IJobSchedulerService* jobs = TService<IJobSchedulerService>::Get();
    return !jobs || jobs->JobWorkersEnded();
}

// While the program closes no box opens: a box, or a question, of work that ends meanwhile would
// hold the closing until someone answers it.
class TClosingMessagesScope {
public:
    TClosingMessagesScope() { SetClosingMessages(true); }
    ~TClosingMessagesScope() { SetClosingMessages(false); }
    TClosingMessagesScope(const TClosingMessagesScope&) = delete;
    TClosingMessagesScope& operator=(const TClosingMessagesScope&) = delete;
};

} // namespace

bool CloseProgram(TVantor3Form* mainWindow, TSplashForm* splash, const QDeadlineTimer& bound)
{
    const TClosingMessagesScope closingMessages;
    THeartbeat& heartbeat = mainWindow->Heartbeat();
    StopTakingWork(heartbeat);
    const bool ended = ServeEventsUntil(
        [&heartbeat] {
            return CommandWorkEnded() && RawConversionsEnded() && CommunicationRunsEnded() &&
                   !heartbeat.MessagingBusy() && WebConnectionsEnded() && JobWorkersEnded();
        },
        bound);
    SetNewValueHandoverOpen(false);
    ProcessLeftNewValues();
    if (!ended)
        return false;

    // No worker hands the mirror queue values any more; it writes what waits in what is left of
    // the bound and keeps the rest for the next start, and what it cannot write is listed before
    // the main window takes its alarm list along. A worker given up may still be inside the
    // database's client libraries, whose cleanup at the process's end would pull them from under it.
    if (!CloseOracleExportService(
            std::chrono::duration_cast<std::chrono::milliseconds>(bound.remainingTimeAsDuration())))
        return false;
    FreeLastingWindows();
    delete mainWindow;
    StopCommandInterface();
    delete splash;
    StopProgramServices();
    return true;
}
