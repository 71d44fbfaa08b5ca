#pragma once

// Fills the export jobs' slot (IExportRunService) with the export subsystem's runs: the batch
// export of an automatic-export configuration in its worker, which reports "[i/n]" as the job's
// status text and ends the job (result text and Stop, or Stop "cancelled") in the user-interface
// thread; the replicating export of an EXPO.INI section (its log into the program log); the
// SYNOP bulletins of a workspace.

// Registers the service for the program's run (and removes it with false).
void RegisterExportRunService(bool active);
