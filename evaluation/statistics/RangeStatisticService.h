#pragma once

// The range statistics offered to the series readers of the station database, which cannot call
// this library directly: registered once at start-up.

#include "core/series/ValueReaders.h"

class TRangeStatisticService : public IRangeStatisticService {
public:
    // Mode 1 integrates per second.
    double CalcRangeSum(TSensorData& cursor, int mode, double start, double end) override;
};

// Registers the one program-wide instance.
void RegisterRangeStatisticService();
