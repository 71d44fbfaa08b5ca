#pragma once

// What an apply changes beyond the sensor's store: the values the central database mirrors and
// the per-station value table. The steps themselves belong to the export above the graph; the
// editor works out what they get.

#include "core/series/DayBlockWriter.h"

#include <vector>

class TSensorData;

// The central database's share of an apply, in stored units.
struct TMirrorChanges {
    // Stored times between the buffer's first and last row that the buffer no longer holds.
    std::vector<double> DeletedTimes;
    // The buffer's rows changed in the editor (0x8000), flagged 0x4000 instead, as the store keeps
    // them.
    std::vector<TValueRow> WrittenRows;
};

// Read before the buffer is stored, while stored still holds the old days; the deleted times only
// when values were deleted in the buffer. The display chains of both cursors are restored.
TMirrorChanges EditMirrorChanges(TSensorData& stored, TSensorData& buffer, bool valuesDeleted);

// Days of values the per-station value tables keep.
constexpr int StationTableDays = 7;
// Whether an edit range ending at editEnd reaches into those days at now.
bool EditReachesStationTable(double editEnd, double now);
