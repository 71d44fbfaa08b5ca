/*
 * Fills the graph editor's buffer with the stored values of whole days. The shown range is first
 * widened to midnights; the copy then walks the source cursor forward once and appends, in one
 * transaction, the rows later than the last one copied. A scope object keeps the source's display
 * switches off meanwhile, and the states it saved go to the buffer at the end.
 */
#include "graph/editor/EditBuffer.h"

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"

#include <algorithm>
#include <cmath>

TStoredValuesScope::TStoredValuesScope(TSensorData& data)
    : data(data), transform(data.Transform), reference(data.UseReference)
{
    data.Transform = false;
    data.UseReference = false;
}

TStoredValuesScope::~TStoredValuesScope()
{
    data.Transform = transform;
    data.UseReference = reference;
}

TEditRange EditRangeOf(double startTime, double endTime)
{
    const double endDay = std::floor(endTime);
    // An end a hair below midnight counts as that midnight too, hence the second test and the
    // rounding. For example 10.25 to 12.5 gives 10 to 13, while 10.25 to 12 gives 10 to 12.
    const bool endsAtMidnight = SameTime(endTime, endDay) || SameTime(endTime, endDay + 1);
    return {std::floor(startTime), endsAtMidnight ? std::round(endTime) : endDay + 1};
}

TEditCopyResult CopyIntoEditBuffer(TSensorData& source, TTmpSensorData& buffer, const TEditRange& range,
                                   const TEditCopyProgress& progress, const std::atomic<bool>* cancel)
{
    TEditCopyResult result;
    {
        TStoredValuesScope stored(source);
        buffer.Transform = false;
        buffer.UseReference = false;
        // A row at the starting midnight belongs to the day before; met in the loop it would count
        // as a duplicate, because lastCopied begins there.
        source.Locate(range.Start + TenthOfSecond);
        // One transaction: a year of values is one disk sync, not one per value.
        buffer.InOneTransaction([&] {
            TTmpSensorData::TBulkAppend rows(buffer);
            double lastCopied = range.Start;
            double dayInWork = DayOfTimeStamp(range.Start);
            const double span = std::max(range.End - range.Start, TenthOfSecond);
            while (!source.AtEnd && TimeNotAfter(source.CurTime, range.End)) {
                const double t = source.CurTime;
                if (TimeAfter(t, lastCopied)) {
                    if (const double day = DayOfTimeStamp(t); day != dayInWork) {
                        if (cancel && cancel->load()) {
                            result.Cancelled = true;
                            return;
                        }
                        dayInWork = day;
                        if (progress)
                            progress(int(100 * (t - range.Start) / span), day);
                    }
                    rows.Append(source.CurFlags, t, source.CurValue);
                    lastCopied = t;
                } else {
                    result.DuplicatesFound = true;
                }
                source.MoveBy(1);
            }
        });
        buffer.Factor = source.Factor;
        buffer.Offset = source.Offset;
        // The source's own switches are still off inside this scope, so the saved states are
        // taken.
        buffer.Transform = stored.Transform();
        buffer.UseReference = stored.Reference();
    }
    return result;
}
