#include "script/env/functions/SeriesFits.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"

#include <utility>
#include <vector>

namespace {

using TPoints = std::vector<std::pair<double, double>>; // x, y

// The least-squares line y = c0 + c1 x; both 0 without points, c1 0 when every x is the same.
std::pair<double, double> FitLine(const TPoints& points)
{
    if (points.empty()) {
        return {0, 0};
    }
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (const auto& [x, y] : points) {
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double n = double(points.size());
    const double denominator = n * sumXX - sumX * sumX;
    const double c1 = denominator != 0 ? (n * sumXY - sumX * sumY) / denominator : 0;
    return {(sumY - c1 * sumX) / n, c1};
}

bool Counts(const TSensorData& cursor)
{
    return (cursor.CurFlags & vfNotForStatistics) == 0;
}

// The pairs (value of sensor 2, value of sensor 1) at every time both have a value that counts,
// the two series walked side by side: the cursor behind steps on, so series on different time
// grids pair only where their times meet.
TPoints PairedValues(TSensorData& sensor1, TSensorData& sensor2, double start, double end)
{
    TPoints points;
    sensor1.Locate(start);
    if (&sensor2 == &sensor1) {
        for (; !sensor1.AtEnd && TimeNotAfter(sensor1.CurTime, end); sensor1.MoveBy(1))
            if (Counts(sensor1))
                points.emplace_back(sensor1.CurValue, sensor1.CurValue);
        return points;
    }
    sensor2.Locate(start);
    while (!sensor1.AtEnd && !sensor2.AtEnd && TimeNotAfter(sensor1.CurTime, end)) {
        if (SameTime(sensor1.CurTime, sensor2.CurTime)) {
            if (Counts(sensor1) && Counts(sensor2))
                points.emplace_back(sensor2.CurValue, sensor1.CurValue);
            sensor1.MoveBy(1);
            sensor2.MoveBy(1);
        } else if (TimeBefore(sensor1.CurTime, sensor2.CurTime)) {
            sensor1.MoveBy(1);
        } else {
            sensor2.MoveBy(1);
        }
    }
    return points;
}

} // namespace

TRegressionFit FitRegression(TSensorData& sensor1, TSensorData& sensor2, double start, double end)
{
    const TPoints points = PairedValues(sensor1, sensor2, start, end);
    TRegressionFit fit;
    if (points.empty()) {
        return fit;
    }
    std::tie(fit.C0, fit.C1) = FitLine(points);
    for (const auto& point : points) {
        fit.Mean += point.second;
    }
    fit.Mean /= double(points.size());
    double residual = 0;
    double total = 0;
    for (const auto& [x, y] : points) {
        residual += (y - (fit.C1 * x + fit.C0)) * (y - (fit.C1 * x + fit.C0));
        total += (y - fit.Mean) * (y - fit.Mean);
    }
    fit.R2 = total != 0 ? 1 - residual / total : 0;
    return fit;
}

TTrendFit FitTrend(TSensorData& sensor, double start, double end)
{
    sensor.Locate(start);
    TPoints points;
    double origin = 0;
    while (!sensor.AtEnd && TimeNotAfter(sensor.CurTime, end)) {
        if (Counts(sensor)) {
            if (points.empty()) {
                origin = sensor.CurTime;
            }
            points.emplace_back(sensor.CurTime - origin, sensor.CurValue);
        }
        sensor.MoveBy(1);
    }
    const auto [c0, c1] = FitLine(points);
    return {c0, c1};
}
