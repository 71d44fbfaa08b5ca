#pragma once

// Where a graph ruler lands when it is dropped or placed at a time: on the stored value at or
// after the time; on a periodic series on the storage grid, with a missing grid point shown as
// "no value" (flags 0x3000).

#include <QString>
#include <cstdint>

class TSensorData;

constexpr std::uint16_t RulerNoValueFlags = 0x3000;

struct TRulerPoint {
    double Time = 0;
    double Value = 0;
    std::uint16_t Flags = RulerNoValueFlags;
};

// intervalTenths: the storage interval of a periodic series, 0 for an aperiodic one.
TRulerPoint SnapRuler(TSensorData& cursor, double t, int intervalTenths);

// The time a ruler's text shows: date and time of single values; of aggregated values the
// period that ends at the ruler (the day before, the month before, the year before).
QString RulerTimeText(double t, int valueType);
// The value with the given decimals, or "---" for a point without a value (with aggregated
// values any flag counts).
QString RulerValueText(const TRulerPoint& point, int decimals, bool aggregated);
