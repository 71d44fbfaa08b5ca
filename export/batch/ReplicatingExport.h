#pragma once

// The replicating export: every sensor of a workspace (the rows of QUICKCFG3) exported from where
// its last successful export ended, the mark kept per sensor in the section's replication table
// (REPLICATE_TEXT<nn>, REPLICATE_ZRXP<nn>, REPLICATE_DBASEIII<nn>). Runs in the calling thread;
// a mark moves only after a successful write, never back, and never past the end exported.

#include <QString>
#include <QStringList>
#include <functional>

struct TReplicationRequest {
    QString WorkspaceFolder;  // ends with "/"
    int Workspace = 0;
    QString FolderTemplate;
    QString FileNameTemplate;
    int ExportType = 0;  // 0 free text, 9 ZRXP, 14 dBase
    int Section = 0;     // 1..10
    bool ClearFolders = false;
    bool CompleteStartDay = false;
    double Start = 0;  // 0: from each sensor's mark
    double End = 0;    // 0: to each sensor's data end
};

// The station and sensor in work ("station/sensor"), empty at the end.
using TReplicationStatus = std::function<void(const QString& text)>;

// The log lines of the run (sensors that could not be opened or written, folders not emptied).
QStringList RunReplicatingExport(const TReplicationRequest& request, const TReplicationStatus& showStatus);

// Section number of the workspace's EXPO.INI; a missing section gives a log line.
QStringList RunExpoIniExport(const QString& workspaceFolder, int section, double start, double end,
                             const TReplicationStatus& showStatus);

// Whether the files of folder may be deleted before a run: not an empty or relative path, not a
// file-system root, not the workspace folder or the program folder.
bool FolderMayBeCleared(const QString& folder, const QString& workspaceFolder);
