#pragma once

// SYNOP bulletins of a workspace: for one observation hour a header "AAXX DDHH4", one report line
// per station of the workspace's SYNOP_STATIONS.TXT, and "NNNN", into one file per station or one
// file for all. SYNOP_PARAMS.TXT names the sensor of each quantity; a station's free parameter
// text gives its altitude and WMO index.

#include <QString>

// The system time zone's standard offset, UTC minus local standard time, in days (no daylight
// saving).
double SystemStandardBias();

// The station's report line at utcTime; false (report empty) when its parameters cannot be read.
bool BuildSynopReport(int workspace, const QString& station, bool debug, QString& report, double utcTime);

// observationTime: local time on a whole hour. utcBias: UTC minus local standard time in days.
void RunSynopExport(const QString& folder, const QString& fileNameTemplate, int workspace, double observationTime,
                    bool append, bool oneFile, bool debug, double utcBias = SystemStandardBias());
