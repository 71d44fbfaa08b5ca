#pragma once

// One automatic-import cycle over the watched folders (the heartbeat runs it once a minute):
// every complete file of a folder goes through an import script chosen by its extension, the
// alarm, information and station-alarm readers, or the import by extension; the sensors that got
// data are handed to the optional scripts after each folder or after the cycle.
//
// A file counts as complete when its size and modification time are the same as at the previous
// cycle, so a file still being written waits (this platform has no exclusive-open test).

#include "core/base/ServiceRegistry.h"
#include "shell/autoimport/AutoImportSettings.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// Import scripts belong to the script environment, which registers this.
class IImportScriptService {
public:
    virtual ~IImportScriptService() = default;
    // Runs an import script for one file; false when it raised (result may still be set).
    virtual bool RunImportScript(const QString& file, const QString& script, int workspace, bool automatic,
                                 const QString& sensor, QString& result) = 0;
    // Runs a script with the keys of the sensors that got data.
    virtual void RunImportedSensorsScript(const QString& script, int workspace, const QStringList& keys,
                                          QString& result) = 0;
};

// "ww/ssssssssss/nnnn": workspace, station and sensor of an imported sensor, a "0" in front
// when shorter than 18 characters.
QString ImportedSensorKey(int workspace, const QString& stationSensor);

class TAutoImportRunner {
public:
    // One cycle; returns the number of files imported.
    int Run(const TAutoImportSettings& settings);

    // The status bar text ("Auto Import: " + file name; empty at the end).
    std::function<void(const QString& text)> ShowStatus;
    // Whether the workspace can be reached now; by default whether its folder exists.
    std::function<bool(int workspace)> WorkspaceAvailable;
    // Open graph windows that follow new data reload (after a folder brought data).
    std::function<void()> RefreshAfterNewData;

private:
    struct TSnapshot {
        qint64 Size = -1;
        QDateTime Modified;
    };
    bool IsComplete(const QString& path, QMap<QString, TSnapshot>& seen);
    // One file; returns its result text and fills the sensors it imported.
    QString ImportOne(const TAutoImportFolder& folder, const QString& path, QStringList& imported,
                      QMap<QString, QString>& openTables, bool& rescan);

    QMap<QString, TSnapshot> snapshots;
};
