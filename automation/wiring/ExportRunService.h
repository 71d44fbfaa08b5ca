#pragma once

// Fills the export jobs' slot (IExportRunService) with the export subsystem's runs: the batch
// export of an automatic-export configuration in its worker, which reports "[i/n]" as the job's
// status text and ends the job (result text and Stop, or Stop "cancelled") in the user-interface
// thread; the replicating export of an EXPO.INI section (its log into the program log, its first
// line as the job's result); the SYNOP bulletins of a workspace.

#include <QString>
#include <QStringList>
#include <functional>

// Registers the service for the program's run (and removes it with false).
void RegisterExportRunService(bool active);

// How a job's EXPO.INI section runs: the program shows it as the batch export dialog does (status
// bar, "Log" window); without a runner it runs unseen. Returns the log's lines.
using TExpoIniRunner =
    std::function<QStringList(const QString& workspaceFolder, int section, double start, double end)>;
void SetExpoIniRunner(TExpoIniRunner runner);
