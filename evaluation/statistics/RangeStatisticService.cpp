/*
 * Makes the free function CalcRangeSum available through the registered IRangeStatisticService,
 * with the unit fixed at 1 second.
 */
#include "evaluation/statistics/RangeStatisticService.h"

#include "core/base/ServiceRegistry.h"
#include "evaluation/statistics/RangeStatistics.h"

double TRangeStatisticService::CalcRangeSum(TSensorData& cursor, int mode, double start, double end)
{
    // Without the leading :: the method's own name would hide the free function.
    return ::CalcRangeSum(cursor, mode, 1, start, end);
}

void RegisterRangeStatisticService()
{
    static TRangeStatisticService service;
    TService<IRangeStatisticService>::Register(&service);
}
