#pragma once

// Converts the files of a workspace's raw-data pool into the sensors' stored series, without a
// window: each selected row of the pool's index is transferred into the extra target workspaces
// configured for the pool (last to first) and then into the pool's own workspace. A file and its
// row leave the pool only once every day of the file is stored; a problem leaves both, with the
// problem code in the row and a line in the program log.

#include <QString>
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
    // The settings file naming the pool's extra target workspaces; empty: none.
    QString ExtraTargetsFile;
    // Whether a target workspace can be reached now; without it, every workspace with a path.
    std::function<bool(int workspace)> WorkspaceAvailable;
};

struct TRawPoolOutcome {
    int Converted = 0; // rows converted into at least one workspace
    int Removed = 0;   // files removed from the pool with their rows
    int Problems = 0;  // conversions that reported a problem code or failed
};

// The pool folder of a workspace: its RAWDATA folder when that holds the index, else the
// workspace folder itself when that does; empty when neither does. Ends with "/".
QString RawPoolFolder(const QString& workspaceFolder);

// The extra targets of the pool of a workspace: section "REPLWS" + workspace, keys "1" to "99"
// whose value is not "-", without the pool's own workspace and workspaces without a path. In
// ascending order, each with its folder.
std::vector<std::pair<int, QString>> LoadExtraTargets(const QString& settingsFile, int poolWorkspace);

// Runs the conversion. Failures of single rows are logged and counted, never raised.
TRawPoolOutcome ConvertRawPool(const TRawPoolConversion& run);
