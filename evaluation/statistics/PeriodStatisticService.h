#pragma once

// The day, month and year statistics offered to the graph drawing layer, which draws aggregated
// curves but cannot call this library directly: registered once at start-up.

#include "graph/draw/PeriodStatistics.h"

class TPeriodStatisticService : public IPeriodStatisticService {
public:
    // A period with data that fails the sensor's completeness rule has no value.
    TPeriodValue PeriodValue(TSensorData& cursor, const TSsParameter& sensor, int valueType, int sourceType,
                             double periodStart) override;
    TIntervalRecord IntervalRecord(TSensorData& cursor, const TSsParameter& sensor, int valueType, int sourceType,
                                   double periodStart, int yearMonthOffset, TIntervalExtremes& extremes) override;
    double RangeSum(TSensorData& cursor, int sumKind, int unitSeconds, double start, double end) override;
};

// Registers the one program-wide instance.
void RegisterPeriodStatisticService();
