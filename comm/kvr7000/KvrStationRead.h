#pragma once

// A KVR7000 station read as a connection's read of stored data: one collection run, then the
// station description applied to the workspace and the data lines imported as .MIS blocks. The
// lines of the last successful import are kept in "import.txt" in the driver's KVR folder.

#include "KvrCollection.h"

struct TKvrStationRead {
    TKvrCollection Collection;
    QString StationResult; // of applying the station XML: "+", "-..." or empty when nothing applied it
    QString ImportResult;  // of importing the data lines: "+", "-..." or empty without lines
};

// Applies the outputs of a run to the workspace. Raises std::runtime_error when the imported
// lines cannot be kept.
TKvrStationRead ApplyKvrCollection(const TKvrCollection& collection, int workspace,
                                   const QString& workspacePath);

// One collection run with the registered status display, then its outputs applied.
TKvrStationRead ReadKvrStation(TPexaPort& port, const TKvrCollectRequest& request,
                               const QString& workspacePath);

// "import.txt" in the driver's KVR folder.
QString KvrImportFile();
