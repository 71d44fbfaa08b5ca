#pragma once

// Converts the files of a workspace's raw-data pool into the sensors' stored series: each
// selected row of the pool's index is transferred into the extra target workspaces configured for
// the pool (last to first) and then into the pool's own workspace. A file and its row leave the
// pool only once every target stored every day of the file; an unreachable target or a problem in
// any target leaves both, with the first problem code in the row and a line in the program log.
// The pool window and the unattended runs (polling jobs, manual reads) share this one routine.

#include "core/base/MessageService.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

struct TRawPoolConversion {
    int Workspace = 0; // the pool's workspace, 1..99
    // Which rows: those a polling job registered ("A"), those a manual read registered ("M");
    // with neither, every row.
    bool JobRows = false;
    bool ManualRows = false;
    bool DeleteAfter = true; // remove a file and its row once all its days are stored
    // The central-database export (when switched on) keeps one batch over the whole run, which
    // every file's transfer joins, so the run's values reach it as one hand-over; its failures go
    // to the alarm list and never stop the run. The pool window converts two or more selected rows
    // without it.
    bool HoldCentralConnection = true;
    // The settings file naming the pool's extra target workspaces; empty: none.
    QString ExtraTargetsFile;
    // Whether a target workspace can be reached now; without it, every workspace with a path.
    std::function<bool(int workspace)> WorkspaceAvailable;
    // Only the rows of these files, in this order (the pool window's selection); empty: the rows
    // chosen by the marks above.
    QStringList Files;
    bool Interactive = false; // the transfer may ask (Confirm); never in unattended runs
    std::function<bool(const TQuestion& question)> Confirm;
    std::function<void(double day, int percent)> Progress;
    // Told the file before its row is converted.
    std::function<void(const QString& file)> RowStarted;
    // Asked before each row; true ends the run there (Escape in the pool window).
    std::function<bool()> StopRequested;
    // A transfer reported a problem: the code and the time of its first warning.
    std::function<void(const QString& code, double warningTime)> ProblemFound;
};

struct TRawPoolOutcome {
    int Converted = 0; // rows converted into at least one workspace
    int Removed = 0;   // files removed from the pool with their rows
    int Problems = 0;  // conversions that reported a problem code or failed
};

// The pool folder of a workspace: its RAWDATA folder when that holds the index, else the
// workspace folder itself when that does; empty when neither does. Ends with "/".
QString RawPoolFolder(const QString& workspaceFolder);

// The settings file of the pools' extra targets in the program data folder; empty when missing.
QString ExtraTargetsFile(const QString& programDataFolder);

// The extra targets of the pool of a workspace: section "REPLWS" + workspace, keys "1" to "99"
// whose value is not "-", without the pool's own workspace and workspaces without a path. In
// ascending order, each with its folder.
std::vector<std::pair<int, QString>> LoadExtraTargets(const QString& settingsFile, int poolWorkspace);

// "Problem ~ occurred while transferring raw data!" with the code, and the warning time in
// brackets when there is one (the date alone at midnight).
QString RawProblemText(const QString& code, double warningTime);

// Runs the conversion on the workspace's pool. Failures of single rows are logged and counted,
// never raised.
TRawPoolOutcome ConvertRawPool(const TRawPoolConversion& run);
// The same on the pool in poolFolder (the pool window may show any pool folder).
TRawPoolOutcome ConvertRawPoolIn(const QString& poolFolder, const TRawPoolConversion& run);

// Where the pool window learns about the targets: whether a workspace can be reached now, and the
// settings file of the extra targets.
struct TRawPoolTargets {
    std::function<bool(int workspace)> Available;
    std::function<QString()> SettingsFile;
};
