// Series gathered in memory: the same writes give the same store as through a temporary table,
// and the series claims the sensor's temporary table while it lives.

#include "core/series/StagingSeries.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"
#include "tests/core/SensorStoreTestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storetest;

namespace {

constexpr std::int32_t TenMinutes = 6000;

class StagingSeriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        station = dir.filePath("00000000.01");
        ASSERT_TRUE(QDir().mkpath(station));
        CreateSensorTable(station, 0);
        for (const char* sensor : {"0001", "0002"}) {
            ASSERT_TRUE(CreateSensorDataStore(station, sensor, 0));
            TSsParameter p;
            InitSensorParams(sensor, p);
            p.Interval = TenMinutes;
            ASSERT_TRUE(WriteSensorParams(station, sensor, p, 0));
        }
    }
    QTemporaryDir dir;
    QString station;
};

// One script of writes, run against the temporary table and the series in memory: rows out of
// order and across midnight, a second value at a time, an excluded value replaced, a range
// deleted over midnight, placeholders, values that only a float holds approximately.
template <typename TSeries> std::vector<bool> RunScript(TSeries& s)
{
    std::vector<bool> answers;
    answers.push_back(s.AddValue(0, false, March(2, 10), 1.1));
    answers.push_back(s.AddValue(0, false, March(2, 9, 50), 2.2));
    answers.push_back(s.AddValue(0, false, March(2, 10), 3.3)); // the first value stays
    answers.push_back(s.AddValue(0x2000, false, March(3, 0, 10), 4.4));
    answers.push_back(s.AddValue(0, true, March(3, 0, 10), 5.5)); // replaces the excluded one
    answers.push_back(s.AddValue(0, true, March(2, 10), 6.6));    // a good value stays
    answers.push_back(s.AppendValue(0, March(1, 23, 50), 1e-7));
    answers.push_back(s.AppendValue(0x8000, March(3, 12), 123456.789));
    answers.push_back(s.AddValue(0, false, March(2, 23, 50, 0, 0) + 0.0004 / 86400, 7.7));
    answers.push_back(s.AddValue(0, false, March(3), 8.8));
    s.DeleteRange(March(2, 23, 50), March(3, 0, 10)); // over midnight, both ends included
    answers.push_back(s.AddValue(0, false, March(3, 0, 10), 9.9));
    s.FillMissingOfDay(March(2));
    return answers;
}

TEST_F(StagingSeriesTest, GivesTheStoreATemporaryTableGives)
{
    std::vector<bool> fromTable, inMemory;
    {
        TTmpSensorData table(station, "0001", TenMinutes, {});
        fromTable = RunScript(table);
        table.SaveToSensor(station, "0001", false, false, false, {});
    }
    TStagingSeries series(station, "0002", TenMinutes);
    inMemory = RunScript(series);
    EXPECT_EQ(series.RowCount(), 1 + 144 + 1 + 1);
    EXPECT_DOUBLE_EQ(series.FirstTime(), March(1, 23, 50));
    EXPECT_DOUBLE_EQ(series.LastTime(), March(3, 12));
    series.SaveToSensor(station, "0002", false, false, false, {});

    EXPECT_EQ(inMemory, fromTable);
    EXPECT_EQ(FileBytes(DataFilePath(station, "0002")), FileBytes(DataFilePath(station, "0001")));
    const auto indexOf = [&](const char* sensor) {
        std::vector<std::pair<double, int>> days;
        for (const TIndexRow& row : ReadIndexRows(station, sensor))
            days.emplace_back(row.Day, row.Pointer);
        return days;
    };
    EXPECT_EQ(indexOf("0002"), indexOf("0001"));
}

TEST_F(StagingSeriesTest, ClaimsTheTemporaryTableWhileItLives)
{
    {
        TStagingSeries series(station, "0001", 0);
        EXPECT_TRUE(QDir(station).exists("TDB0001.DB"));
        try {
            TTmpSensorData editor(station, "0001", 0, {});
            ADD_FAILURE() << "an editor opened a claimed series";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Kind(), EDatabaseError::TKind::Locked);
            EXPECT_TRUE(error.Message().startsWith(LangText(163)));
        }
        series.AppendValue(0, March(1, 12), 1);
        try {
            series.AppendValue(0, March(1, 12), 2);
            ADD_FAILURE() << "a second row at one time";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Kind(), EDatabaseError::TKind::KeyViolation);
        }
        EXPECT_THROW(series.AddValue(0, false, March(1, 13), 1e39), ETableError);
        EXPECT_EQ(series.RowCount(), 1);
    }
    EXPECT_FALSE(QDir(station).exists("TDB0001.DB"));
    TTmpSensorData editor(station, "0001", 0, {});
    EXPECT_THROW(TStagingSeries(station, "0001", 0), EDatabaseError);
}

} // namespace
