#pragma once

// Shared set-up of the series store tests: a store in a temporary folder, written with the day
// writer, and its index rows.

#include "core/base/DateHelpers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace storetest {

inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

inline std::unique_ptr<TTable> OpenDayIndex(const QString& folder, const QString& sensor, bool readOnly = false)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = DayIndexTableName(sensor);
    table->ReadOnly = readOnly;
    if (!OpenTableEx(*table, false)) // retried while another writer commits
        table->Open();
    return table;
}

inline TDayWriterResult WriteRows(const QString& folder, const QString& sensor, const std::vector<TValueRow>& rows,
                                  const TDayWriterSettings& settings)
{
    return WriteRowsToSensor(folder, sensor, rows, settings);
}

inline TDayWriterSettings AllDays(std::int32_t interval)
{
    TDayWriterSettings s;
    s.StorageInterval = interval;
    s.AllDays = true;
    return s;
}

inline TDayWriterSettings EditSave(std::int32_t interval)
{
    TDayWriterSettings s;
    s.StorageInterval = interval;
    return s;
}

struct TIndexRow {
    double Day;
    int Pointer;
    int Original;
    int Flags;
};

inline std::vector<TIndexRow> ReadIndexRows(const QString& folder, const QString& sensor)
{
    auto index = OpenDayIndex(folder, sensor, true);
    std::vector<TIndexRow> rows;
    for (index->First(); !index->Eof(); index->Next()) {
        rows.push_back({index->FieldByName("SSV_DATE").AsDateTime(), index->FieldByName("SSV_PTR").AsInteger(),
                        index->FieldByName("SSV_UPTR").AsInteger(), index->FieldByName("SSV_FLAGS").AsInteger()});
        EXPECT_EQ(index->FieldByName("SSV_PTR2").AsInteger(), -1);
        EXPECT_EQ(index->FieldByName("SSV_INFPTR").AsInteger(), -1);
    }
    return rows;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The golden store: a periodic day whose last value is stamped at midnight, an aperiodic day
// with values flagged 0x1000 and 0x2000, a day edited twice with its original kept, a gap day
// and a last day of two values.
inline double March(int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return At(2023, 3, day, hour, minute, second, msec);
}

// The folder made as a station folder with sensor 0001's store and its SS_DATEI row.
inline QString MakeSensorStation(const QString& station)
{
    EXPECT_TRUE(QDir().mkpath(station));
    EXPECT_TRUE(CreateSensorDataStore(station, "0001", 0));
    CreateSensorTable(station, 0);
    TSsParameter p;
    InitSensorParams("0001", p);
    EXPECT_TRUE(WriteSensorParams(station, "0001", p, 0));
    return station;
}

inline void WriteGoldenStore(const QString& folder)
{
    ASSERT_TRUE(CreateSensorDataStore(folder, "0001", 0));
    std::vector<TValueRow> periodic;
    for (int hour = 1; hour <= 24; ++hour)
        periodic.push_back({March(1) + hour / 24.0, hour * 1.5, 0});
    periodic.back().Time = March(2); // exactly midnight: 24:00 of 1 March
    WriteRows(folder, "0001", periodic, AllDays(36000));

    const std::vector<TValueRow> aperiodic = {
        {March(2, 0, 0, 0, 100), 10, 0}, {March(2, 6), 12, 0x2000},         {March(2, 7, 30), 14, 0},
        {March(2, 12), 0, 0x1000},       {March(2, 18), 20, 0},             {March(2, 23, 59, 59, 900), 16, 0},
        {March(3, 8), 5, 0},             {March(3, 16), 7, 0},              {March(5, 12), 30, 0},
        {March(5, 18), 31, 0}};
    WriteRows(folder, "0001", aperiodic, AllDays(0));

    WriteRows(folder, "0001", {{March(3, 8), 5, 0}, {March(3, 12), 6, 0x8000}, {March(3, 16), 7.5, 0x8000}},
              EditSave(0));
    WriteRows(folder, "0001", {{March(3, 8), 5, 0}, {March(3, 12), 6.5, 0x8000}, {March(3, 16), 7.5, 0x4000}},
              EditSave(0));
}

// Offsets of the golden store's blocks.
constexpr int BlockMarch1 = 0;           // 24 values
constexpr int BlockMarch2 = 290;         // 6 values
constexpr int BlockMarch3Original = 418; // 2 values
constexpr int BlockMarch5 = 510;         // 2 values
constexpr int BlockMarch3Edit1 = 602;    // 3 values
constexpr int BlockMarch3Edit2 = 703;    // 3 values
constexpr int GoldenStoreSize = 804;

} // namespace storetest
