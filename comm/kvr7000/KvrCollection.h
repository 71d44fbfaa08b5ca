#pragma once

// One collection run of a KVR7000 station on a connected port, in the caller's thread: the
// first run of a logger reads its parameters (kept in the station's parameter file with their
// report beside it), every later run reads the data of the station's read kind and gives the
// station XML and the data lines for the import.

#include "KvrFunctions.h"
#include "KvrTransfer.h"

#include <QStringList>
#include <functional>

class TPexaPort;

// What a run tells its status window. Each part may be empty.
struct TKvrRunStatus {
    std::function<void(const QString&)> Caption;
    std::function<void(const QString&)> Information;
    TKvrTransferSink Transfer;
    // true when a run begins to talk to the logger, false when it is done with it.
    std::function<void(bool)> Running;
};

// Where runs that are given no status show theirs: the status window registers itself at start;
// until then (and in tests) runs show nothing. The display's parts are called in the run's
// thread and must only queue work for the window.
void SetKvrStatusDisplay(std::function<TKvrRunStatus()> display);
TKvrRunStatus KvrStatusDisplay();

struct TKvrCollectRequest {
    TKvrAddress Own;
    TKvrAddress Station;
    int Workspace = 0;
    QString StationNumber;
    TDateTime Start = 0;
    TDateTime End = 0;
    std::function<bool()> Cancelled;  // the run's owner asked to stop; empty: never
};

// How a run ended.
enum class TKvrRunOutcome {
    NoStation,         // no row, or its parameter file is missing or empty
    ParametersRead,    // the logger's first run: its parameters were read and kept
    ParametersFailed,  // the parameters did not come; the next run asks again
    DataRead,          // data lines came
    NoData,            // the data transfer brought no data line
};

struct TKvrCollection {
    TKvrRunOutcome Outcome = TKvrRunOutcome::NoStation;
    QStringList Xml;
    QStringList Lines;
    // Why the station XML file could not be written; the lines are given all the same.
    QString FileError;
};

// Writes the lines, each ended by CR LF, beside the file and renames them into place. Raises
// std::runtime_error when that fails.
void ReplaceKvrTextFile(const QString& path, const QStringList& lines);

// Empty outputs when the station has no row, no parameter file, or only read its parameters.
// Raises std::runtime_error when the parameter file or its report cannot be written; a station
// XML that cannot be written is told in FileError. tick: milliseconds of a monotonic clock (tests replace it).
TKvrCollection CollectKvrStation(TPexaPort& port, const TKvrCollectRequest& request, const TKvrRunStatus& status = {},
                                 std::function<qint64()> tick = {});
