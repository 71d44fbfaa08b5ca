#pragma once

// A sensor store in a temporary folder for the tests of what reads series: written with the day
// writer, single days written block by block where a test needs momentary extremes.

#include "core/base/DateHelpers.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace seriestest {

inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second);
}

// Hourly values 01:00..24:00 of one day, value(hour) each.
template <class F>
std::vector<TValueRow> HourlyDay(double day, F value)
{
    std::vector<TValueRow> rows;
    for (int hour = 1; hour <= 24; ++hour)
        rows.push_back({RoundToMilliseconds(day + hour / 24.0), value(hour), 0});
    return rows;
}

// Stores the rows (ordered by time) in the series store of sensor in folder, every day they touch
// written anew.
void WriteStoreRows(const QString& folder, const QString& sensor, const std::vector<TValueRow>& rows,
                    std::int32_t interval = 36000);

class TTestStore {
public:
    static constexpr const char* Sensor = "0001";

    TTestStore();
    QString Folder() const { return folder; }
    // Stores the rows (ordered by time), every day they touch written anew.
    void Write(const std::vector<TValueRow>& rows, std::int32_t interval = 36000);
    // Stores one day as a block of its own whose header carries the given momentary extremes.
    void WriteDayWithMomentary(double day, const std::vector<TValueRow>& rows, float momMin, double momMinTime,
                               float momMax, double momMaxTime);
    std::unique_ptr<TBinSensorData> Open() const;

private:
    QTemporaryDir dir;
    QString folder;
};

} // namespace seriestest
