#pragma once

// The header of one stored day block as the day information window corrects it: the momentary
// extremes and two block flags change, every other byte (the block length too) is written back as
// it was read. A header is written only while the block at its offset is still the one read.

#include "core/series/SensorDataStore.h"

#include <QString>
#include <array>

using TDayHeaderBytes = std::array<unsigned char, DayBlockHeaderSize>;

// What the window changes in a header; the extremes in stored units, their times in 0.1 s after
// the day's start (1..864000).
struct TDayHeaderEdit {
    bool MomentaryValid = true;
    bool Computed = false;
    bool MomentaryChanged = false; // the extremes below replace the stored ones
    double MomMin = 0;
    std::int32_t MomMinTime = 0;
    double MomMax = 0;
    std::int32_t MomMaxTime = 0;
};

// The stored header with the edit applied: flag 0x10 set unless the momentary values are valid,
// 0x20 as Computed; changed extremes are written as a pair ordered minimum first.
TDayBlockHeader EditedDayHeader(TDayBlockHeader stored, const TDayHeaderEdit& edit);

// A time of day (a day fraction) in whole seconds as header time: 0.1 s, midnight 864000.
std::int32_t HeaderTimeOfDay(double timeOfDay);

// The 74 header bytes at offset of the data file; false when they cannot be read whole.
bool ReadDayHeaderBytes(const QString& dataFile, std::int64_t offset, TDayHeaderBytes& bytes);

// Writes header at offset under the data file's writer lock, flushed, when the bytes there are
// still expected and belong to day; else (or on a failing write) the reason, and nothing is
// written. Empty on success.
QString WriteDayHeader(const QString& dataFile, std::int64_t offset, double day, const TDayHeaderBytes& expected,
                       const TDayBlockHeader& header);

// Deletes the index rows of the days firstDay..lastDay (whole days, both included) from the store
// of sensor in stationFolder, under the data file's writer lock and in one transaction, so a
// failure deletes none; the blocks stay in the data file. Returns the number of days deleted.
// Errors of the table engine and the store propagate.
int DeleteStoredDays(const QString& stationFolder, const QString& sensor, int workspace, double firstDay,
                     double lastDay);

// The headers of every stored day, from the last index row back to the first, read without
// writing: per day "SSVDate: " the index row's day, "SSDDate: " the block's base date ("NoDate "
// and the number when it is none), "TotalCount: " and "StatCount: " the counts, then a line of
// dashes; a day whose block names another day or holds more than 86400 values is indented by five
// blanks. Errors of the table engine and the store propagate.
QStringList DayHeaderDump(const QString& stationFolder, const QString& sensor, int workspace);
