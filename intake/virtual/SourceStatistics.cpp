#include "intake/virtual/SourceStatistics.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptionsLock.h"

TDayStatistic ReadDayStatistic(TSensorData& series, int rule, double day)
{
    TDayStatistic statistic;
    series.Locate(day + 1.0 / TenthsPerDay);
    if (series.AtEnd || DayOfTimeStamp(series.CurTime) != day)
        return statistic;
    switch (rule) {
    case 0:
        statistic.Complete = !(series.BlockFlags & (bfErrorValues | bfIncomplete));
        break;
    case 1:
        // A ratio of 0 still asks for one valid value: the mean and total of a day without one are
        // placeholders, not figures.
        statistic.Complete = series.BlockValidCount > 0 && series.BlockCount > 0 &&
                             double(series.BlockValidCount) / series.BlockCount >=
                                 CurrentProgramOptions().Tolerance_Percent / 100.0;
        break;
    default:
        statistic.Complete = series.BlockValidCount > 0;
        break;
    }
    statistic.Mean = series.BlockMean;
    statistic.Sum = series.BlockSum;
    return statistic;
}
