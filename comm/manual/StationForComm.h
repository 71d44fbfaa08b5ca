#pragma once

// A station record as the communication window uses it: its communication settings copied into
// the run record, its real sensors as the window lists them, and the path it keeps.

#include "comm/records/CommRecords.h"

#include <QString>

// Reads the station and copies its communication settings into p; false when the record
// cannot be read (p unchanged then).
bool LoadStationForComm(const QString& workspaceFolder, const QString& station, int workspace, TKomParameter& p);

struct TStationSensors {
    QString ListText;    // "nr / name" CR LF per real sensor
    double NewestData = 0;  // the latest end of data among them; 0 none
};
// The station's real sensors (virtual ones are not read from a logger); empty without a
// sensor table.
TStationSensors LoadStationSensors(const QString& workspaceFolder, const QString& station, int workspace);

enum class TPathWrite { Written, NotRead, NotWritten };
// Keeps the path last used in the station record: written only when the record was read
// without error.
TPathWrite WriteStationPath(const QString& workspaceFolder, const QString& station, int workspace, int path);
