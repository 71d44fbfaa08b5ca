#include "core/series/DayWriteRule.h"

TDayWriteDecision DecideDayWrite(const TDayWriteCase& day)
{
    if (!day.Stored)
        return {day.Changed, false};
    const TStoredDayBlock& stored = *day.Stored;
    // A virtual sensor's store keeps no originals: its days are computed again at will.
    const bool mayKeepOriginal = !day.VirtualSensor && !stored.OriginalKept;
    if (day.Changed) {
        // A computed day never replaces a day entered or edited by hand.
        if (day.VirtualSensor && day.Computed && stored.Readable && !stored.Computed)
            return {false, false};
        return {true, mayKeepOriginal && !day.NoOriginal};
    }
    // An unchanged day of another length differs from the stored one: it is written, keeping
    // the stored block where it may; without that, only a shorter day is written.
    const std::int64_t growth = day.NewLength - stored.Length;
    if (growth != 0 && mayKeepOriginal)
        return {true, true};
    return {growth < 0, false};
}
