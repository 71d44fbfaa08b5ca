#pragma once

// The handheld side of the communication window: finding the program's data folder on the
// mounted handheld, listing its raw files, fetching the marked ones into the workspace's raw
// data pool and deleting on the handheld what was fetched. Device paths are written as on the
// handheld ("\My Documents\VANTOR3\") and resolved inside the mount folder only.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The data folder the handheld's settings name; empty when none.
QString ReadPdaProgramPath();
// Searches the handheld's folders below the pattern's folder (pattern "\*.*" searches all) for
// a folder RAWDATA inside a folder of the program's name; folder is then the device path of the
// folder holding it, ending in a backslash. "Windows" folders are never searched.
bool FindPdaDataFolder(const QString& pattern, QString& folder);

// The device path of a raw file of the data folder.
QString PdaDeviceFile(const QString& dataFolder, const QString& name);
// The names of the raw files of the data folder, sorted.
QStringList ListPdaFileNames(const QString& dataFolder);
// The file list's line of a raw file name: station / sensor / first day - last day /(name).
QString PdaListLine(const QString& name);

struct TPdaTransferRun {
    QString DataFolder;    // device path of the handheld's data folder
    QString WorkspaceDir;  // the workspace folder, ending in "/"
    bool ImmediateTransfer = false;
    const std::atomic<bool>* Cancel = nullptr;
    // A file that could not be fetched or was skipped, and why.
    std::function<void(const QString& message)> Report;
};

// Fetches the named files into the workspace's raw data pool, one after another until cancelled.
// Returns the names that were copied and stored; a failed file is reported and stays on the
// handheld.
QStringList TransferPdaFiles(const TPdaTransferRun& run, const QStringList& names);
// Deletes the named files on the handheld until cancelled; returns how many were deleted.
int DeletePdaFiles(const QString& dataFolder, const QStringList& names, const std::atomic<bool>* cancel);
