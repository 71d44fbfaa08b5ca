#pragma once

// One collection run of a KVR7000 station on a connected port, in the caller's thread: the
// first run of a logger reads its parameters (kept in the station's parameter file with their
// report beside it), every later run reads the data of the station's read kind and gives the
// station XML and the data lines for the import.

#include "KvrFunctions.h"

#include <QStringList>
#include <functional>

class TPexaPort;

// What a run tells its status window.
struct TKvrRunStatus {
    std::function<void(const QString&)> Caption;
    std::function<void(const QString&)> Information;
};

struct TKvrCollectRequest {
    TKvrAddress Own;
    TKvrAddress Station;
    int Workspace = 0;
    QString StationNumber;
    TDateTime Start = 0;
    TDateTime End = 0;
};

struct TKvrCollection {
    QStringList Xml;
    QStringList Lines;
};

// Empty outputs when the station has no row, no parameter file, or only read its parameters.
// Raises std::runtime_error when the parameter file, its report or the station XML cannot be
// written. tick: milliseconds of a monotonic clock (tests replace it).
TKvrCollection CollectKvrStation(TPexaPort& port, const TKvrCollectRequest& request, const TKvrRunStatus& status = {},
                                 std::function<qint64()> tick = {});
