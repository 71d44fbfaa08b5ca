#pragma once

// The day writer: stores the rows of a value table (time, value, flags; ordered by time) day by
// day into a sensor's series store. Per day it decides whether the day is written and whether
// the old block is kept as the day's original data, computes the block header and maintains the
// day's index row and the sensor's data period.
//
// Safety: a new block goes only into space that no committed index row refers to (core/series/
// BlockSpace.h), so the old block of a rewritten day stays intact until the index row moves; blocks
// are flushed to disk before the index rows that point at them are committed; the data file's
// writer lock is held for the whole call, so two writers never interleave blocks or index rows.

#include "core/series/SensorDataStore.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TTable;

// One row of a value table.
struct TValueRow {
    double Time = 0;
    double Value = 0;
    int Flags = 0;
};

// The rows to store, ordered by time.
class TValueRowSource {
public:
    virtual ~TValueRowSource() = default;
    // Fills row with the next row; false at the end.
    virtual bool Next(TValueRow& row) = 0;
    // Fills rows with up to capacity next rows; returns how many, 0 at the end. Sources that read
    // in bulk read faster this way than row by row. A failure after some rows returns those rows;
    // the next call raises it.
    virtual int NextRows(TValueRow* rows, int capacity);
    // Number of rows, for the progress display; 0 when unknown.
    virtual int RowCount() = 0;

protected:
    // A failure that ended a call of NextRows: raised now when no row came before it, else kept
    // for the next call; returns read.
    int RowsBeforeFailure(int read, std::exception_ptr failure);
    void RaiseHeldFailure();

private:
    std::exception_ptr heldFailure;
};

// Rows of a value table with the columns DATETIME, VALUE and FLAGS (or VALUE + suffix and
// FLAGS + suffix in a table of several sensors), read from the first row in the table's order by
// a scan that leaves the table's cursor where it was.
class TTableValueRows : public TValueRowSource {
public:
    explicit TTableValueRows(TTable& table, const QString& columnSuffix = QString());
    ~TTableValueRows() override;
    bool Next(TValueRow& row) override;
    int NextRows(TValueRow* rows, int capacity) override;
    int RowCount() override;

private:
    TTable& table;
    std::unique_ptr<class TTableScan> scan;
    std::vector<double> fields;  // the fields of the rows NextRows reads, three a row
};

// Rows held in memory.
class TVectorValueRows : public TValueRowSource {
public:
    explicit TVectorValueRows(const std::vector<TValueRow>& rows) : rows(rows) {}
    bool Next(TValueRow& row) override;
    int NextRows(TValueRow* rows, int capacity) override;
    int RowCount() override { return int(rows.size()); }

private:
    const std::vector<TValueRow>& rows;
    size_t position = 0;
};

// Records with their storage days (StorageDayAndTime), gathered to be handed to the day writer
// a day's share at a time (TDayWriter::AddDays); flags as the rows carry them.
struct TDayRecords {
    // The records of one storage day: those before End that no earlier stretch holds.
    struct TStretch {
        double Day;
        size_t End;
    };
    std::vector<TValueRecord> Records;
    std::vector<TStretch> Days;

    void Add(double day, const TValueRecord& record)
    {
        if (Days.empty() || Days.back().Day != day)
            Days.push_back({day, Records.size()});
        Records.push_back(record);
        Days.back().End = Records.size();
    }
    // A row as the day writer's Add takes it: its storage day and record time worked out here.
    void AddRow(const TValueRow& row)
    {
        double day = 0;
        TValueRecord record{static_cast<std::uint16_t>(row.Flags), static_cast<float>(row.Value), 0};
        StorageDayAndTime(row.Time, day, record.Time);
        Add(day, record);
    }
    void Clear()
    {
        Records.clear();
        Days.clear();
    }
};

struct TDayWriterSettings {
    std::int32_t StorageInterval = 0; // the sensor's storage interval in 0.1 s, 0 aperiodic
    bool Computed = false;            // the values were computed by a virtual sensor
    bool AllDays = false;             // every day of the table is written as changed
    bool NoOriginal = false;          // an overwritten day does not keep its old block
    bool VirtualSensor = false;       // the store belongs to a virtual sensor

    // Asked for each stored day that lies between two days of the table but has no rows in it
    // (only when neither Computed nor AllDays is set): true deletes the day's index row. Without
    // it such days are kept.
    std::function<bool(double day)> ConfirmDeleteDay;
    // Set by saves nobody watches (jobs, imports): TTmpSensorData::SaveToSensor then keeps such
    // days without asking; otherwise, without ConfirmDeleteDay, it asks the user (text 5338).
    bool Unattended = false;
    // Progress: percent of the rows done and the day being written.
    std::function<void(int percent, double day)> Progress;
    // Checked before each day: true stops; the days written so far stay written.
    std::function<bool()> CancelRequested;
    // Called with the writer lock held just before the index rows of every day up to throughDay
    // are committed, and just after: a writer that mirrors its values keeps them first and marks
    // them stored next, so no committed value is held in memory only and no other writer of the
    // sensor comes between.
    std::function<void(double throughDay)> BeforeCommit;
    std::function<void()> AfterCommit;
};

struct TDayWriterResult {
    int DaysWritten = 0;
    double FirstDayWritten = 0; // 0 when none
    double LastDayWritten = 0;
    bool Cancelled = false;
};

// The question asked before a stored day without rows in the table is deleted.
QString DeleteDayQuestion(double day);

// Writes the rows into the store whose index table (SSV<sensor>, open and writable) and data
// file (open for reading and writing) are given. sensorRow, when given, is the sensor's current
// SS_DATEI row: its data period (DATEN_VON, DATEN_BIS, DATEN_NEU) follows the days written.
// Errors of the table engine and the file system end the call and propagate; the days whose index
// rows were already committed stay written.
TDayWriterResult WriteValueDays(TTable& indexTable, TSensorDataFile& dataFile, TValueRowSource& rows,
                                TTable* sensorRow, const TDayWriterSettings& settings);

// The day writer fed one row at a time, for rows that are computed as they are stored: rows
// arrive in time order; a day is written when the first row of a later day arrives, and the last
// one by Finish. It holds the data file's writer lock for its whole life, commits as
// WriteValueDays does, and rolls back what it has not committed when it ends without Finish (an
// error, a caller that gave up). rowCount, when known, is for the progress display.
class TDayWriter {
public:
    TDayWriter(TTable& indexTable, TSensorDataFile& dataFile, TTable* sensorRow,
               const TDayWriterSettings& settings, int rowCount = 0);
    ~TDayWriter();
    TDayWriter(const TDayWriter&) = delete;
    TDayWriter& operator=(const TDayWriter&) = delete;

    // Errors as WriteValueDays, raised when the row's day is written.
    void Add(const TValueRow& row);
    // Add for a row whose storage day and record time (StorageDayAndTime of its time) the caller
    // knows already, as a walk over a time grid does.
    void AddRecord(double day, std::int32_t time, float value, int flags);
    // AddRecord for the records from the from-th on, a day's share in one call: for rows whose
    // days a reader or a computation works out in runs. Stops when the writer is cancelled.
    void AddDays(const TDayRecords& records, size_t from = 0);
    // Adds the rows up to their end or until the writer is cancelled.
    void AddAll(TValueRowSource& rows);
    // CancelRequested stopped the writer; the rows added since are dropped.
    bool Cancelled() const;
    // Writes the last day and commits.
    TDayWriterResult Finish();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl;
};

// A TDayWriter over the store of the sensor in stationFolder: opens the data file, the day index
// and the sensor's SS_DATEI row (in the session of the folder's workspace) and keeps them open
// until Finish. settings.VirtualSensor is read from the row. Raises EDatabaseError Missing when
// the sensor has no row.
class TSensorStoreWriter {
public:
    TSensorStoreWriter(const QString& stationFolder, const QString& sensor, const TDayWriterSettings& settings,
                       int rowCount = 0);
    ~TSensorStoreWriter();

    void Add(const TValueRow& row) { writer->Add(row); }
    void AddRecord(double day, std::int32_t time, float value, int flags)
    {
        writer->AddRecord(day, time, value, flags);
    }
    void AddDays(const TDayRecords& records, size_t from = 0) { writer->AddDays(records, from); }
    void AddAll(TValueRowSource& rows) { writer->AddAll(rows); }
    bool Cancelled() const { return writer->Cancelled(); }
    // Writes the last day, commits and closes the store.
    TDayWriterResult Finish();

private:
    TDayWriterSettings settings;
    TSensorDataFile dataFile;
    std::unique_ptr<TTable> indexTable;
    std::unique_ptr<TTable> sensorTable;
    std::unique_ptr<TDayWriter> writer;
};

// Writes the rows into the existing store of the sensor in stationFolder: opens its day index (in
// the store's session; workspace 0 finds it from the folder) and its data file, writes, closes
// both. sensorRow as for WriteValueDays.
TDayWriterResult WriteRowsToSensor(const QString& stationFolder, const QString& sensor,
                                   const std::vector<TValueRow>& rows, const TDayWriterSettings& settings,
                                   int workspace = 0, TTable* sensorRow = nullptr);

// The day writer for a sensor: reads TYP_VIRTUELL from the sensor's SS_DATEI row, then writes
// the rows. The caller opens and closes the tables and the file.
TDayWriterResult StoreSensorRows(TTable& sensorRow, TTable& indexTable, TSensorDataFile& dataFile,
                                 TValueRowSource& rows, TDayWriterSettings settings);

// The day writer over a value table: reads TYP_VIRTUELL from the sensor's SS_DATEI row and the
// columns DATETIME, VALUE and FLAGS (with the sensor number appended to VALUE and FLAGS when
// columnSuffix is set) from the value table. The caller opens and closes the tables and the file.
TDayWriterResult StoreTempTableDays(const QString& stationFolder, const QString& sensor, TTable& sensorRow,
                                    TTable& indexTable, TSensorDataFile& dataFile, TTable& valueTable,
                                    TDayWriterSettings settings, bool columnSuffix);
