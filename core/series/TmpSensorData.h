#pragma once

// Editable series in tables. TTableSeriesCursor is the cursor over one time column and one value
// and flags column pair of a table, ordered by time; TTmpSensorData keeps a whole series in its
// own temporary table TDB<name>.DB (the edit buffer of the graph editor) and writes it into the
// sensor's store in one pass. The monitoring tables (core/series/MonitoringTable.h) reuse the
// cursor for their columns. Imports and virtual sensors gather their values in memory instead
// (core/series/StagingSeries.h) and only claim the table.

#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataUnit.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TTable;
class TField;
class TTableAppender;

// The name of a temporary or monitoring table as it may become part of a file name: blanks
// around it removed; raises EInvalidNumber (core/base/StationNumbers.h) for an empty name, one longer
// than 64 characters, or one holding a path separator, a control character or "..".
QString CheckedTempTableName(const QString& name);

// A cursor over a table with a DATETIME column (primary index) and one value and flags column.
// Every operation ends by reading the row it stands on into CurTime, CurValue and CurFlags.
class TTableSeriesCursor : public TSensorData {
public:
    void MoveBy(int n) override;
    void MoveByDays(int n) override;
    void First() override;
    void FirstOfDay() override;
    void LastOfDay() override;
    bool Locate(double t) override;
    bool DayExists(double t) override;
    int CountBetween(double from, double to) override;
    double InterpolatedValue(double t, std::uint16_t& flags) override;

    // Loads the table's current row.
    void ReadRow();

protected:
    TTableSeriesCursor() = default;
    // The table and its columns; the table must be open.
    void Attach(TTable* table, int valueColumn, int flagsColumn);
    void Detach();

    // When a read re-selects the display chain's reference record.
    enum class TReselect { Keep, IfDayChanged, Always };
    void ReadCurrent(TReselect reselect, bool setMarks = true);
    // Time stored in the table's current row (0 without one).
    double RowTime() const;
    // Moves to the first row at or after t; false when there is none (the table then stands on its
    // last row with its end mark set).
    bool SeekNearest(double t);
    bool HasRows() const;

    // The display chain of the cursor: the stored value as shown.
    virtual float ShownValue(float stored) const { return stored; }
    // Selects the reference record for the storage day of CurTime.
    virtual void ReselectReference() {}

    TTable* table = nullptr;
    TField* timeField = nullptr;
    TField* valueField = nullptr;
    TField* flagsField = nullptr;
};

// Times stored in the tables are kept to whole milliseconds, as the table format holds them.
double TableTimeKey(double t);
// The same from t and RoundToMilliseconds(t), for a caller that has the rounded time already.
double TableTimeKey(double t, double rounded);
// Posts the row being edited; on failure the edit is cancelled (the table stays usable) and the
// error propagates.
void PostOrCancel(TTable& table);

// Live TTmpSensorData objects, for a diagnostic display.
extern std::atomic<int> OpenTmpSensorDataCount;

// A sensor's temporary table TDB<name>.DB in folder (columns DATETIME, VALUE, FLAGS; primary
// index on DATETIME), made anew and held exclusively while the object lives, then deleted. It is
// also the claim on the sensor's temporary series: an editor, an import and an update of one
// sensor never work at once.
class TTemporarySeriesTable {
public:
    // Replaces a left-over table of that name. A table that another editor holds is never
    // replaced: the constructor then raises EDatabaseError (Locked) with text 163. Other errors of
    // the table engine propagate; EInvalidNumber for a name that cannot be a file name. workspace
    // 0 takes the workspace of folder.
    TTemporarySeriesTable(const QString& folder, const QString& name, int workspace);
    // Closes the table and deletes its file (only that table's file).
    ~TTemporarySeriesTable();
    TTemporarySeriesTable(const TTemporarySeriesTable&) = delete;
    TTemporarySeriesTable& operator=(const TTemporarySeriesTable&) = delete;

    TTable& Table() { return *table; }
    QString FilePath() const { return filePath; }

private:
    std::unique_ptr<TTable> table;
    QString filePath;
};

// Writes rows (ordered by time) into the sensor's store in stationFolder with the day writer. The
// callbacks of extra (progress, cancel, the question before a day is deleted) are used; its
// interval and switches are set from the arguments. A stored day the rows no longer hold is
// deleted only when the user says so: without a question of the caller's, text 5338 is asked
// through the message service (AskQuestion), unless extra.Unattended keeps such days without
// asking. Errors propagate.
TDayWriterResult SaveRowsToSensor(TValueRowSource& rows, std::int32_t interval, const QString& stationFolder,
                                  const QString& sensor, bool computed, bool allDays, bool keepNoOriginal,
                                  TDayWriterSettings extra);

class TTmpSensorData : public TTableSeriesCursor {
public:
    // Creates the table TDB<name>.DB in folder, replacing a left-over table of that name, and
    // opens it exclusively. A table that another editor holds is never replaced: the constructor
    // then raises EDatabaseError (Locked) with text 163. Other errors of the table engine
    // propagate; EInvalidNumber for a name that cannot be a file name. interval is the storage
    // interval in 0.1 s (0 aperiodic); workspace 0 takes the workspace of folder.
    TTmpSensorData(const QString& folder, const QString& name, std::int32_t interval,
                   const std::array<TChainReference, ChainReferenceCount>& references, int workspace = 0);
    // Closes the table and deletes its file (only that table's file).
    ~TTmpSensorData() override;

    void Last() override;
    double TransformValue(double stored, double t) override;
    double ReTransformValue(double shown, double t) override;

    // Time of the last row; the cursor moves there.
    double GetLastTime();

    // Appends a row; the caller guarantees that no row has time t (the primary index refuses a
    // duplicate with the engine's key violation). True.
    bool AppendValue(std::uint16_t flags, double t, double value);
    // Appends rows as AppendValue does, through the table's bulk path (one prepared statement of
    // plain numbers): for copying many rows. Neither the buffer's cursor nor another of its writes
    // may be used while it appends; the cursor reads the new rows when it moves next.
    class TBulkAppend {
    public:
        explicit TBulkAppend(TTmpSensorData& buffer);
        ~TBulkAppend();
        TBulkAppend(const TBulkAppend&) = delete;
        TBulkAppend& operator=(const TBulkAppend&) = delete;
        void Append(std::uint16_t flags, double t, double value);

    private:
        TTmpSensorData& buffer;
        std::unique_ptr<TTableAppender> rows;
    };
    // Appends a row when none has time t (true). An existing row is overwritten only when
    // replaceExcluded is set, the new flags lack 0x2000 and the row's flags carry it (true);
    // otherwise false and the row stays.
    bool AddValue(std::uint16_t flags, bool replaceExcluded, double t, double value);
    // Overwrites the row at t unless flags carry 0x1000 (false, nothing changes); appends when
    // there is none. True when written.
    bool SetValue(std::uint16_t flags, double t, double value);
    // Writes value and flags (or ORs the flags in) into the row at t (within 0.01 s); nothing
    // when there is none.
    void EditValueAt(std::uint16_t flags, bool orFlags, double t, double value);
    // The same for the row the cursor stands on, keeping the selected reference record.
    void SetCurrentValue(std::uint16_t flags, bool orFlags, double value);
    void SetCurrentFlags(std::uint16_t flags, bool orFlags);
    // Deletes the rows from..to (0.1 s grid, both ends included).
    void DeleteRange(double from, double to);
    // Runs write with every row it writes in one transaction of the table (one disk sync instead
    // of one per row); an exception rolls them back and propagates. A call inside write joins the
    // running transaction.
    void InOneTransaction(const std::function<void()>& write);
    // Adds a placeholder row (0, flags 0x300A) at every point of the day's storage grid without a
    // row: from the first interval after 00:00 up to 24:00. Nothing for an aperiodic table.
    void FillMissingOfDay(double day);

    // Writes the table into the sensor's store in stationFolder (SaveRowsToSensor with this
    // table's interval).
    TDayWriterResult SaveToSensor(const QString& stationFolder, const QString& sensor, bool computed, bool allDays,
                                  bool keepNoOriginal, TDayWriterSettings extra = {});

    // UseReference := any reference record dated; selects the record for CurTime's storage day.
    void SelectReference();

    QString FilePath() const { return storage.FilePath(); }

protected:
    float ShownValue(float stored) const override;
    void ReselectReference() override;

private:
    // A shown value for time t turned into the stored value (the chain undone).
    double ToStored(double value, double t);
    // CurTime := t, re-selecting the reference record when the storage day changes.
    void MoveChainTo(double t);
    float UndoChain(float value) const;
    void WriteRow(double t, double stored, int flags);

    TTemporarySeriesTable storage;
    bool counted = false;
    int transactionDepth = 0;
};
