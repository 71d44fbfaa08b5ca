#pragma once

// Several sensors walked side by side by position: the first sensor's values set the rows, and
// every cursor steps one value per row. Monitoring columns of one table share the table's cursor,
// so they all read the row the first one stands on.

#include <QString>
#include <vector>

class TSensorData;
struct TSsParameter;

// The most sensors put side by side.
constexpr int MaxSheetSensors = 51;

// The message for a count of sensors that cannot be put side by side; empty when it can.
QString SideBySideCountError(size_t count);

struct TSheetSensor {
    TSensorData* Data;
    const TSsParameter* Parameter;
};

class TSideBySideCursors {
public:
    explicit TSideBySideCursors(const std::vector<TSheetSensor>& sensors);

    // Every cursor on its first value after start (monitoring columns: the first row at or after
    // start + 0.1 s, or the first row when start is 0).
    void Position(double start);
    // The first sensor stands on a value not after end.
    bool RowNotAfter(double end) const;
    TSensorData& First() const { return *sensors.front().Data; }
    // The sensor has a value in this row (its own series may end before the first one's).
    bool HasValue(size_t sensor) const;
    // Every cursor one value on.
    void Step();

private:
    void ReadSharedRow() const;

    const std::vector<TSheetSensor>& sensors;
    bool monitoring;
};
