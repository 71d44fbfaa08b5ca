#pragma once

// The live readings of one monitored sensor held in memory, for an online graph window: the
// window reads them on every paint, where reading the monitoring table would wait on the store.
// The cursor moves as a cursor over the monitoring table does (its begin and end marks included),
// so the window draws the same curve from either.

#include "core/series/SensorDataUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TVirtualTmpSensorData;

class TLiveSeries : public TSensorData {
public:
    // Sets the reading at t (kept to the table's whole milliseconds): appended after the last,
    // replacing one at the same time, otherwise put in its place.
    void Put(double t, float value, std::uint16_t flags);
    // Copies every value of source, from its first on (source's cursor moves).
    void CopyFrom(TSensorData& source);
    int Count() const { return int(points.size()); }

    void MoveBy(int n) override;
    void MoveByDays(int n) override;
    void First() override;
    void Last() override;
    void FirstOfDay() override;
    void LastOfDay() override;
    bool Locate(double t) override;
    bool DayExists(double t) override;
    int CountBetween(double from, double to) override;
    double InterpolatedValue(double t, std::uint16_t& flags) override;
    // Monitored values have no display chain: raise std::logic_error.
    double TransformValue(double stored, double t) override;
    double ReTransformValue(double shown, double t) override;

private:
    struct TPoint {
        double Time;
        float Value;
        std::uint16_t Flags;
    };
    double PointTime() const;
    // To the first point at or after t; false when there is none (then on the last, at the end).
    bool Seek(double t);
    void Next();
    void Prior();
    void Read(bool setMarks = true);

    std::vector<TPoint> points;
    int position = -1;
    bool atFirst = true; // the marks of the position, as a table cursor keeps them
    bool atLast = true;
};

// The copies of a monitoring run's sensors that a window draws from.
class TLiveRunCopies {
public:
    // The copy of source's readings so far, made at the first call; null for a null source.
    TLiveSeries* CopyOf(TVirtualTmpSensorData* source);
    // Every copy takes its sensor's pending reading at t, as the run's table row at t will.
    void TakeRow(double t);

private:
    struct TCopy {
        TVirtualTmpSensorData* Source;
        std::unique_ptr<TLiveSeries> Series;
    };
    std::vector<TCopy> copies;
};
