#pragma once

// The import engine: the one road by which a text file (or lines held in memory) of one of the
// import formats becomes stored values of one sensor. It resolves the sensor, lets the reader of
// the format fill the sensor's staging series, merges the read values with the stored days or
// lets them replace those days, stores the days, mirrors the stored values into a per-station
// value table and the remote export, and hands the newest value to the new-value road.
//
// Every run returns a result text whose first character tells the outcome: "+" and text 627
// "Data read from ~ to ~" followed by " [" lines read "/" values stored "]", or "-" and the
// message, with one of the error codes of TImportError.

#include "core/base/MessageService.h"
#include "intake/import/ImportProblems.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TImportInfo;
class TTable;
struct TSharedFreeTextLines;

// The numbers are kept in the automatic import's notices and retry decisions.
enum TImportError : int {
    ieNone = 0,            // stored (or "-" + text 626 when the user declined the store)
    ieFileUnreadable = 1,  // the file cannot be opened
    ieStoreUnusable = 2,   // the stored series cannot be opened or written
    ieNoSensor = 3,        // no sensor record
    ieTableInUse = 4,      // the temporary table is in use
    ieTableNotMade = 5,    // the temporary table cannot be made
    ieBadHeader = 10,      // the header names no station and sensor
    // Nothing stored; also ends a blank-separated file (types 11, 12) at its first line that does
    // not read, and the message then names that line.
    ieNothingStored = 11,
    ieFileNotFound = 12,
    ieOffInterval = 13,    // a time stamp off the sensor's storage interval
    ieStopped = 14,        // the run was stopped before it stored anything (the program closes)
};

struct TImportRequest {
    QString WorkspacePath; // with trailing "/"
    int ImportType = 0;
    QString FileName;
    // The sensor's station folder; with it, StationSensor must name the sensor.
    QString StationFolder;
    double ValuesStart = 0; // values-only free-text files
    double ValuesStep = 0;
    // In and out: station "/" sensor (10 + 1 + 4 characters); read from the header when not so.
    QString StationSensor;
    bool NoOriginals = false;
    TImportInfo* Definition = nullptr; // type 0 needs one; restored on every exit
    std::optional<QStringList> Lines;  // read instead of the file (type 0 only)
    // The file's number of the first of Lines (a later block of a file), for the problems' lines.
    int FirstLineNumber = 1;
    // With Lines: their fields, shared by several runs over them (one per column).
    TSharedFreeTextLines* SharedLines = nullptr;
    bool MarkEdited = false;
    TTable* StationTable = nullptr; // open per-station value table, or none
    // Interactive runs (the graph window): asked before the store (Yes, No, Cancel) and when a UVF
    // file's station differs from the window's (a warning, Yes and No). True for Yes. Without it
    // the run is unattended and stores at once.
    std::function<bool(const TQuestion& question)> Confirm;
    std::function<void(int percent, const QString& text)> Progress;
    // Asked once the values are read, before the store: when it holds, nothing is stored and the
    // run ends with ieStopped. Once the store has begun the run ends whole.
    std::function<bool()> Stopped;
};

struct TImportResult {
    int ErrorCode = 0;
    QString Text;
    TImportProblems Problems; // lines that could not be read as they stand, with their line numbers
    double FirstDay = 0;
    double LastDay = 0;
    int LinesRead = 0;
    int ValuesStored = 0;
    bool Ok() const { return Text.startsWith('+'); }
};

TImportResult ImportFile(TImportRequest& request);

// Rows of the per-station value table older than the keep period (today and the six days before)
// removed for the sensor.
void PurgeStationTable(TTable& table, const QString& sensor, double now);
// Writes one imported value into the per-station value table: a new row, or the values of an
// existing row whose flags carry 0x2000 when the new flags do not.
void MirrorIntoStationTable(TTable& table, const QString& sensor, double t, double value, int flags);
