/*
 * Decides whether the current user may configure a job. Workspace jobs are judged by the rights
 * for their workspace's folder, batch jobs by CurrentRights, and other kinds are allowed.
 */
#include "automation/jobadmin/JobRights.h"

#include "automation/jobs/JobTypes.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "shell/ShellState.h"
#include "shell/admin/AccessRights.h"
#include "shell/admin/MainWindowState.h"

#include <stdexcept>

namespace {
constexpr int NoPrivilegeText = 629;
}

bool JobConfigurationRight(int kind, int workspace)
{
    switch (kind) {
    case jkAutoRead:
    case jkScript:
    case jkExport:
        try {
            // The mask leaves a nonzero value when the bit is set, which converts to true.
            return GetAccessRights(WorkspaceFolder(workspace), InstallationId, CurrentUserName) &
                   RightConfigurationBit;
        } catch (const std::exception&) {
            return false;  // an unreadable rights file grants nothing
        }
    case jkBatch: return CurrentRights.Configuration;
    default: return true;
    }
}

// For direct commands, which need the refusal shown; JobConfigModel calls the silent test and
// reports through its own refusal.
bool CheckJobConfigurationRight(int kind, int workspace)
{
    if (JobConfigurationRight(kind, workspace))
        return true;
    ShowMessage(LangText(NoPrivilegeText));
    return false;
}
