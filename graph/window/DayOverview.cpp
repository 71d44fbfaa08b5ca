/*
 * Steps through the days of the range and the daily records side by side, the k-th record standing
 * for the k-th day, and stops when either runs out.
 */
#include "graph/window/DayOverview.h"

#include "graph/window/IntervalRecords.h"

#include <algorithm>

namespace {
constexpr std::uint16_t NoBlockFlags = 0x1C;
constexpr std::uint16_t NoDataFlags = 0xC000;
} // namespace

std::vector<TDayMark> DayOverview(const TIntervalRecords& days, int sourceType, double first, double last,
                                  double yMin, double yMax)
{
    std::vector<TDayMark> marks;
    if (last <= first)
        return marks;
    const double span = yMax - yMin;
    int k = 1;
    for (double d = first; d < last && k <= days.Count(); d += 1, ++k) {
        const TIntervalRecord& day = days.Record(k);
        // With first 100 and last 110, the fifth record is day 104 and lands at 0.4.
        const double position = (d - first) / (last - first);
        // A flat y range would divide by zero, so its values sit at 0.5.
        if (day.BlockFlags == NoBlockFlags)
            marks.push_back({position, true, 0});
        else if (day.Flags != NoDataFlags)
            marks.push_back({position, false, span > 0 ? std::clamp((day.Of(sourceType) - yMin) / span, 0.0, 1.0) : 0.5});
    }
    return marks;
}
