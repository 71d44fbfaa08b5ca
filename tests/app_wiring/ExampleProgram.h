#pragma once

// What the program starts before its main window, as app/main.cpp starts it, on the example
// workspace of a test's program folder.

#include "app/wiring/ProgramParts.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "platform/settings/Registry.h"
#include "shell/ExampleWorkspace.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

inline void StartExampleProgram(const QString& programFolder, const QString& settingsFolder, TJobScheduler& jobs,
                                TMessageQueue& queue)
{
    ASSERT_TRUE(CreateExampleWorkspace(programFolder, TodayDate()));
    SetProgramDir(programFolder);
    SetSettingsFolder(settingsFolder);
    ProgramOptions = TProgramOptions();
    RegisterProgramParts();
    StartProgramServices();
    TService<IJobSchedulerService>::Register(&jobs);
    TService<IMessageQueueService>::Register(&queue);
    RunMainBlock();
}
