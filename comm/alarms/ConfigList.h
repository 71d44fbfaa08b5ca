#pragma once

// The configuration list of the polling and alarm configurations, without widgets: what the
// list shows, who may change it, when a configuration may be deleted or activated, and the jobs
// behind the configurations (through IConfigJobService, which the job scheduler's wiring fills).

#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class TConfigKind { Alarm = 0, Polling = 1 };  // also the job kinds

constexpr int JobNotLoaded = 6;
constexpr int JobStateRunning = 2;

// An item: the configuration's name, and its object: the number n, plus 65536 * its workspace
// for a polling configuration.
struct TConfigListItem {
    QString Name;
    int Object = 0;
    bool operator==(const TConfigListItem&) const = default;
};
constexpr int ConfigListObject(int number, int workspace)
{
    return number + 65536 * workspace;
}
constexpr int ConfigNumberOf(int object)
{
    return object & 0xFFFF;
}
constexpr int ConfigWorkspaceOf(int object)
{
    return object / 65536;
}

// Every configuration of the kind in the program data folder, in number order.
std::vector<TConfigListItem> ListConfigs(TConfigKind kind);
bool ConfigExists(TConfigKind kind, int number);
// The protocol file's full path (KAZAL<nnn>.TXT or KALML<nnn>.TXT).
QString ConfigProtocolPath(TConfigKind kind, int number);
// Deletes the table file, its ".VAL" companion and the protocol file.
void DeleteConfigFiles(TConfigKind kind, int number);

// Whether the current user may change configurations: of a polling configuration in its
// workspace, of an alarm configuration in the current workspace.
bool MayChangeConfig(TConfigKind kind, int workspace);

// The scheduler's jobs of the configurations; user-interface thread.
class IConfigJobService {
public:
    virtual ~IConfigJobService() = default;
    // The job state of the configuration's job; JobNotLoaded when it is not loaded.
    virtual int JobState(TConfigKind kind, int number) = 0;
    // Shows the job manager and loads the job (forced, with its dependencies).
    virtual bool ActivateJob(TConfigKind kind, int number) = 0;
    // A one-off run of a polling configuration over the days from..to: loads the job when needed
    // (then freed after its run), makes every entry due and starts it now.
    virtual bool StartOnce(int number, TDateTime from, TDateTime to) = 0;
};
// The job state through the service; JobNotLoaded without one.
int ConfigJobState(TConfigKind kind, int number);

// The refusals of the list's commands: 0 when allowed, else the text id to show; -1 when the
// configuration no longer exists (nothing to say).
int DeleteRefusal(TConfigKind kind, int object);
int ActivateRefusal(TConfigKind kind, int object);
// The date range of a one-off run: (start of from-day, start of to-day), or false when from is
// after to.
bool OneOffRange(TDateTime from, TDateTime to, TDateTime& start, TDateTime& end);
