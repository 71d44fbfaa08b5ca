#pragma once

// What the series painter needs of the evaluations' statistics: the mean, time-weighted mean and
// total of a day, month or year, and the sum of a range. The evaluation subsystem registers the
// service (TService<IPeriodStatisticService>); until then aggregated graphs find no values.

#include "core/base/ServiceRegistry.h"

class TSensorData;
struct TSsParameter;

struct TPeriodValue {
    bool HasValue = false; // false: the statistic reports no value for the period
    double Mean = 0;
    double WeightedMean = 0;
    double Sum = 0;

    // The value of source type 0 mean, 1 time-weighted mean, 2 sum.
    double Of(int sourceType) const { return sourceType == 2 ? Sum : sourceType == 1 ? WeightedMean : Mean; }
};

class IPeriodStatisticService {
public:
    virtual ~IPeriodStatisticService() = default;
    // The statistic of the day, month or year (value type 1, 2, 3) that starts at periodStart,
    // by the sensor's completeness rule.
    virtual TPeriodValue PeriodValue(TSensorData& cursor, const TSsParameter& sensor, int valueType,
                                     int sourceType, double periodStart) = 0;
    // Over (start, end]: sumKind 0 the sum of the values, 1 the time integral divided by
    // unitSeconds; values flagged not for statistics are left out.
    virtual double RangeSum(TSensorData& cursor, int sumKind, int unitSeconds, double start, double end) = 0;
};

using PeriodStatisticService = TService<IPeriodStatisticService>;
