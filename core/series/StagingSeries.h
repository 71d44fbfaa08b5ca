#pragma once

// A series gathered in memory before it is stored: the values an import reads and the results a
// time-correction sensor computes (other virtual sensors store theirs day by day as they go, and
// keep one empty only as the claim below). It keeps exactly the rows the sensor's temporary table would hold (the
// time to whole milliseconds, the value as the store's float, the flags; one row per time, in
// time order) in one sorted run per calendar day, so values that arrive in time order are
// appended and a value out of order only moves the rows of its own day. The day writer reads
// the rows from memory; while the object lives it holds the sensor's temporary table (empty) as
// its claim, so an editor, an import and an update of one sensor never work at once.

#include "core/series/TmpSensorData.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// The value as a staging series and the store keep it: the float nearest value. Raises ETableError
// for a value that is no number (the temporary table refused them).
float StagedValue(double value);

class TStagingSeries {
public:
    // Claims TDB<name>.DB in folder as TTmpSensorData does (EDatabaseError Locked with text 163
    // when another editor holds it). interval is the storage interval in 0.1 s (0 aperiodic).
    TStagingSeries(const QString& folder, const QString& name, std::int32_t interval, int workspace = 0);

    // Adds a row; the caller guarantees that no row has time t (a row there raises EDatabaseError
    // KeyViolation, as the table's primary index would). True.
    bool AppendValue(std::uint16_t flags, double t, double value);
    // Adds a row when none has time t (true). An existing row is overwritten only when
    // replaceExcluded is set, the new flags lack 0x2000 and the row's flags carry it (true);
    // otherwise false and the row stays.
    bool AddValue(std::uint16_t flags, bool replaceExcluded, double t, double value);
    // Deletes the rows from..to (0.1 s grid, both ends included).
    void DeleteRange(double from, double to);
    // Adds a placeholder row (0, flags 0x300A) at every point of the day's storage grid without a
    // row: from the first interval after 00:00 up to 24:00. Nothing for an aperiodic series.
    void FillMissingOfDay(double day);

    int RowCount() const { return rowCount; }
    // Time of the first and of the last row (0 without rows).
    double FirstTime() const;
    double LastTime() const;

    // Writes the rows into the sensor's store (SaveRowsToSensor with this series' interval).
    TDayWriterResult SaveToSensor(const QString& stationFolder, const QString& sensor, bool computed,
                                  bool allDays, bool keepNoOriginal, TDayWriterSettings extra = {});

private:
    struct TRow {
        double Time;
        float Value;
        std::uint16_t Flags;
    };
    using TDayRows = std::vector<TRow>;
    using TDays = std::map<qint64, TDayRows>;
    class TRowSource;

    // The day run for a time key, made when missing; the last one used is remembered, since
    // rows mostly arrive day after day.
    TDayRows& DayOf(double key);
    // The row at key, or the place where it belongs, in its day.
    TDayRows::iterator Seek(TDayRows& day, double key);
    void Insert(TDayRows& day, TDayRows::iterator at, const TRow& row);

    TTemporarySeriesTable claim;
    std::int32_t interval;
    TDays days;
    TDays::iterator lastDay;
    int rowCount = 0;
};
