#pragma once

// Opens the job windows and wires them to each other: the one job manager, one job list window
// per kind, and the configuration windows, which refill the open job lists when they save.

#include <memory>

class IJobView;
class TJob;
class TJobCfgForm;
class TJobListForm;
class TJobManagerForm;
class TJobScheduler;
class TRunTextsFeed;

// The open job manager, or null.
TJobManagerForm* OpenJobManagerForm();
// Restores and raises the open job manager, or opens one over the scheduler.
TJobManagerForm* ShowJobManager(TJobScheduler& scheduler);
// Restores and raises the open job list of the kind, or creates the kind's table when missing and
// opens one. Null when the table cannot be created.
TJobListForm* ShowJobList(int kind, TJobScheduler& scheduler);
// A new configuration window of the kind (2 script, 3 export, 5 batch).
TJobCfgForm* ShowJobConfiguration(int kind, int jobIndex, bool editMode, TJobScheduler& scheduler);

// Registers the job manager as the main window's "Job Manager" (at start-up, once the program's
// scheduler exists).
void RegisterJobWindows();

// Makes and shows the run window of a polling or alarm job following its run's texts (the run
// services' window factory).
IJobView* OpenCommRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts);
