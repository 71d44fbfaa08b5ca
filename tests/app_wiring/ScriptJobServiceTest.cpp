/*
 * Drives one cycle change through two callers, a script and the web page, against a real scheduler
 * whose job was loaded from a configuration table on disk. Each pass builds its own data folder,
 * clock, services and scheduler, installs them through globals, and puts the globals back at its
 * end. The job is loaded before the table is held, and the table is let go before it is read back.
 */
#include "app/wiring/ScriptJobService.h"
#include "automation/jobs/CommJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/web/WebPageService.h"
#include "automation/wiring/PollingRunService.h"
#include "automation/wiring/WebJobPages.h"
#include "comm/polling/AzaConfig.h"
#include "comm/records/ConfigTables.h"
#include "core/base/ServiceRegistry.h"
#include "platform/table/Table.h"
#include "script/env/functions/JobFunctions.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// A polling job's cycle set by a script or from the web page while another user holds the job's
// configuration table: the script gets the table's error, and the job stays loaded with its cycle
// as it was.
TEST(ScriptJobService, ACycleChangeThatCannotBeWrittenLeavesTheJobLoaded)
{
    struct TRoad {
        const char* Name;
        std::function<void()> SetCycle;
        // Whether the table's EDatabaseError reaches the caller; the web page's call returns
        // without it.
        bool Raises;
    };
    const TRoad roads[] = {
        {"script",
         [] { ScriptJobService::Get()->ReplaceIdleReadingJob("North", [](int n) { SetAzaReadingCycle(n, 600, -1); }); },
         true},
        {"web page", [] { TService<IWebJobPages>::Get()->SetWebJobCycle("standard", "10 min", "AZA0"); }, false},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        QTemporaryDir folder;
        const QString savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        TClockScope clock{[] { return EncodeDate(2024, 3, 5) + EncodeTime(10, 20, 0); }};
        RegisterPollingRunService(true);
        RegisterScriptJobService(true);
        RegisterWebJobPages(true);
        TJobScheduler scheduler;
        TJobScheduler* savedScheduler = JobScheduler;
        JobScheduler = &scheduler;
        TAZAObj config;
        config.Params.Name = "North";
        config.Params.Workspace = 1;
        config.Entries.resize(1);
        // StandardCycle is left unset here, so the 86400 expected below is what the table gives
        // when neither request, 600 or "10 min", was stored.
        WriteAzaConfig(config, 0);
        ASSERT_NE(scheduler.LoadAutoReadJob(0, true), nullptr);

        bool raised = false;
        {
            // Held only to the end of this block, so ReadAzaConfig below finds the table released.
            std::unique_ptr<TTable> held = ProgramDataTable(AzaConfigTableName(0), true);
            held->Open();
            try {
                road.SetCycle();
            } catch (const EDatabaseError&) {
                raised = true;
            }
        }
        EXPECT_EQ(raised, road.Raises);
        EXPECT_NE(scheduler.FindJobByKindAndName(jkAutoRead, "North"), nullptr);
        TAZAObj back;
        ReadAzaConfig(back, 0);
        EXPECT_EQ(back.Params.StandardCycle, 86400);

        // The global must stop pointing at the local scheduler before this pass destroys it.
        JobScheduler = savedScheduler;
        RegisterWebJobPages(false);
        RegisterScriptJobService(false);
        RegisterPollingRunService(false);
        ProgramDataDir = savedDataDir;
    }
}
