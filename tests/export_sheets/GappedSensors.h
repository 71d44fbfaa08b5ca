#pragma once

// Two sensors put side by side whose times differ: B every 30 minutes of 1 March 2005 up to 20:00
// with 12:00 to 14:00 missing, A hourly up to 24:00 with 06:00 to 08:00 missing. B comes first, so
// its series ends before the other's. Values: B 100.5 and up (one decimal), A the hour (none).

#include "core/stations/StationRecords.h"
#include "tests/support/TestSensorStore.h"

#include <QDateTime>
#include <map>
#include <set>

class TGappedSensors {
public:
    TGappedSensors()
    {
        std::vector<TValueRow> rows[2];
        for (int minute = 30; minute <= 20 * 60; minute += 30)
            if (minute < 12 * 60 || minute > 14 * 60)
                Add(rows[0], 0, minute, 100.5 + minute / 30);
        for (int hour = 1; hour <= 24; ++hour)
            if (hour < 6 || hour > 8)
                Add(rows[1], 1, hour * 60, hour);
        for (int i = 0; i < 2; ++i)
            Stores[i].Write(rows[i], 0);
        Parameters[0].Name = "B";
        Parameters[0].Decimals = 1;
        Parameters[1].Name = "A";
        Parameters[1].Decimals = 0;
    }
    static double Day() { return seriestest::At(2005, 3, 1); }
    static QDateTime TimeOf(int minute)
    {
        return QDateTime(QDate(2005, 3, 1), QTime(0, 0)).addSecs(qint64(minute) * 60);
    }
    // The minutes of the day that any of the sensors has a value at, in order.
    std::set<int> Minutes() const
    {
        std::set<int> minutes;
        for (const auto& values : Values)
            for (const auto& [minute, value] : values)
                minutes.insert(minute);
        return minutes;
    }

    seriestest::TTestStore Stores[2];
    TSsParameter Parameters[2];
    std::map<int, double> Values[2]; // minute of the day -> value, per sensor

private:
    void Add(std::vector<TValueRow>& rows, int sensor, int minute, double value)
    {
        rows.push_back({RoundToMilliseconds(Day() + minute / 1440.0), value, 0});
        Values[sensor][minute] = value;
    }
};
