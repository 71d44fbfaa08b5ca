#pragma once

// What the pool window does with single rows of a raw-data pool besides converting them: list
// them, delete a file with its row, pack the index, copy files into another pool, copy files from
// outside in, and name a row's station and sensor. Every write to the index holds
// RawDataFileLock, so polling threads registering new files never overlap it; rows are found by
// their file name, never by position.

#include <QString>
#include <optional>
#include <vector>

class TDbfFile;
class TStationTree;

struct TRawPoolEntry {
    double From = 0; // ED_VONDAT
    double To = 0;   // ED_BISDAT
    QString Station; // ED_MSNR, upper case
    QString Sensor;  // ED_GBNR, upper case
    QString Mark;    // ED_UBRNM_J
    QString Problem; // ED_FEHLER
    QString File;    // ED_DDATEI, trimmed
};

// The record of a file's row, found by its name (ignoring case) among the rows not deleted.
std::optional<int> FindRawPoolRecord(const TDbfFile& index, const QString& file);

// The rows of the pool folder's index not marked deleted; none when the folder has no index.
// Raises EDbfError when the index cannot be read.
std::vector<TRawPoolEntry> ReadRawPoolEntries(const QString& poolFolder);

// Deletes the file and its row; false when the row is gone or the file cannot be deleted (the
// row stays then). The row stays in the index, marked deleted, until PackRawPool.
bool DeleteRawPoolEntry(const QString& poolFolder, const QString& file);

// Removes the deleted rows from the index; false (logged) when that failed: the rows then stay
// marked deleted until a later pack.
bool PackRawPool(const QString& poolFolder);

// Copies the entry's file into targetFolder's pool under a new name and registers it there with
// the entry's numbers and days. Empty when the file does not exist (nothing is registered);
// otherwise the new file's name. Raises ERawFileError or EDbfError.
QString CopyRawPoolEntry(const QString& poolFolder, const TRawPoolEntry& entry, const QString& targetFolder);

// What a raw file from outside tells about itself.
struct TExternalRawFile {
    QString Station;
    QString Sensor;
    double From = 0; // 0 when the file holds no date
    double To = 0;
};

// Reads a raw file from outside: its first and last date, station and sensor numbers ("INFO" for
// an event log, "00" in front of an 8-character station number).
TExternalRawFile ReadExternalRawFile(const QString& path);

// Stores a raw file from outside into the pool; empty, storing nothing, when the file holds no
// date or no complete station (10 characters) and sensor (4) numbers. Otherwise the pool's new
// file name. Raises ERawFileError or EDbfError.
QString CopyExternalRawFile(const QString& poolFolder, const QString& path);

// "station name  /  sensor name" of a row for the status bar: the names in the tree's workspace,
// "INFO" for an event log, "-" for a name not found.
QString RawPoolEntryNames(const TStationTree& tree, int workspace, const TRawPoolEntry& entry);

