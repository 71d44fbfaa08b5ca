/*
 * Works out what an apply changes in the central database by comparing the edit buffer with the
 * store. One pass over the buffer collects its changed rows and its first and last time; after
 * deletions a second pass looks between those for stored times the buffer lacks.
 */
#include "graph/editor/EditMirror.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "graph/editor/EditBuffer.h"

namespace {

// The times of stored from first to last that buffer has no row for; both walk forward together.
std::vector<double> TimesMissingFromBuffer(TSensorData& stored, TSensorData& buffer, double first, double last)
{
    std::vector<double> missing;
    buffer.First();
    stored.Locate(first);
    while (!stored.AtEnd && TimeNotAfter(stored.CurTime, last)) {
        // The buffer cursor stays on a match until the next stored time moves it on. With stored
        // times 1, 2, 3 and buffer times 1, 3, only 2 is missing.
        while (!buffer.AtEnd && TimeBefore(buffer.CurTime, stored.CurTime))
            buffer.MoveBy(1);
        if (buffer.AtEnd || !SameTime(buffer.CurTime, stored.CurTime))
            missing.push_back(stored.CurTime);
        stored.MoveBy(1);
    }
    return missing;
}

} // namespace

TMirrorChanges EditMirrorChanges(TSensorData& stored, TSensorData& buffer, bool valuesDeleted)
{
    TMirrorChanges changes;
    const TStoredValuesScope storedUnits(stored);
    const TStoredValuesScope bufferUnits(buffer);
    buffer.First();
    if (buffer.AtEnd || buffer.CountBetween(0, 1e6) == 0)
        return changes;
    buffer.First();
    const double first = buffer.CurTime;
    double last = first;
    for (; !buffer.AtEnd; buffer.MoveBy(1)) {
        last = buffer.CurTime;
        if (buffer.CurFlags & EditChangedFlag)
            changes.WrittenRows.push_back(
                {buffer.CurTime, buffer.CurValue, (buffer.CurFlags & ~EditChangedFlag) | vfChanged});
    }
    if (valuesDeleted)
        changes.DeletedTimes = TimesMissingFromBuffer(stored, buffer, first, last);
    return changes;
}

bool EditReachesStationTable(double editEnd, double now)
{
    // At now = 100.5 the limit is 92.5: a range ending at 93 reaches the table, one ending at 92
    // does not.
    return editEnd > now - (StationTableDays + 1);
}
