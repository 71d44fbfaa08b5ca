#pragma once

// The work phase of a polling run: the stations of the configuration are called one group
// after the other over the port the run object claimed; per entry the last stored value, the
// instantaneous value and the stored data are read, and what failed goes into the protocol.
// Runs in a worker thread; windows and the station tree are reached only through the run
// object's status listener and new-value sink, which hand over to the user-interface thread.

#include "comm/polling/AzaConfig.h"

#include <functional>

class TAzaRunObj;
struct TKomParameter;

struct TAzaStationSource {
    // Fills the connection's station settings; false when the station is not in the workspace.
    std::function<bool(const QString& station, TKomParameter& params)> LoadStation;
    // Fills the entry's sensor name, unit and read-mode digit.
    std::function<void(const QString& station, TAZAEntry& entry)> LoadSensor;
};

// The station source of the workspace folder (station and sensor tables).
TAzaStationSource WorkspaceStationSource(const QString& workspaceFolder, int workspace);

// Whole days of a stored-data read: the one-off range, or back from t0 to the day before the
// last successful read (3 days for a new entry, at most maxDays).
void AzaStoredDataRange(const TAzaRunObj& run, const TAZAEntry& entry, TDateTime t0, int maxDays, TDateTime& from,
                        TDateTime& to);

// The work itself. An exception of one station's reads is caught, logged and ends only that
// station; the port is closed at the end whatever happened.
void RunAzaWork(TAzaRunObj& run, const TAzaStationSource& stations, const QString& workspaceFolder);
