#pragma once

// Preparing the batch export of a stored automatic-export configuration: the configuration's row
// of AUTOEXPO (by INDEX for a job, by NAME for the dialog), its sensor rows of EXPO<INDEX>, each
// read into a TExportInfo with the region, station and sensor names. Rows whose sensor no longer
// exists are dropped (with a program-log line).

#include "export/engine/ExportInfo.h"

#include <QString>
#include <vector>

struct TBatchExportPlan {
    std::vector<TExportInfo> Items;
    QString WorkspacePath;  // ends with "/"
    int Workspace = 0;
    QString ConfigIndex;    // three digits
    double Start = 0;       // 0: from each sensor's exported-until mark
    double End = 0;         // 0: to each sensor's data end
    double JobLastRun = 0;  // a job's last run: the start of a sensor without a mark
};

struct TBatchExportRequest {
    QString Configuration;  // the INDEX (byIndex, as a job gives it) or the NAME
    bool ByIndex = false;
    int Workspace = 0;
    double Start = 0;
    double End = 0;
};

// Fills plan; false with the reason in resultText. Without ByIndex the configuration's DATETIME
// becomes End (the dialog's start date of its next run).
bool PrepareBatchExport(const TBatchExportRequest& request, TBatchExportPlan& plan, QString& resultText);
