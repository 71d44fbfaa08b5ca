#pragma once

// Several sensors walked side by side, matched by time: each row is a time that at least one of
// the sensors has a value at (on the 0.1 s grid), in time order, and a sensor without a value at
// that time leaves its cell empty. Monitoring columns of one table share the table's cursor, so
// they all read the row the first one stands on.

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
    // A row is left and its time is not after end.
    bool RowNotAfter(double end) const;
    // The time of the current row: the earliest among the sensors' current values.
    double RowTime() const { return rowTime; }
    // The sensor has a value at the row's time; its cursor stands on it.
    bool HasValue(size_t sensor) const;
    // The last stored time of any of the sensors.
    double LastTime() const;
    // On to the next row: every sensor with a value in this row steps past its time.
    void Step();

private:
    TSensorData& First() const;
    void ReadSharedRow() const;
    void FindRow();

    const std::vector<TSheetSensor>& sensors;
    bool monitoring;
    bool rowLeft = false;
    double rowTime = 0;
};
