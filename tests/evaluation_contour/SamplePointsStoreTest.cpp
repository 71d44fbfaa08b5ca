/*
 * Checks how stored sensor series become contour sample points. The fixture writes one day of
 * hourly values per sensor into a workspace, and CollectSamplePoints turns "station/sensor"
 * entries into points with the sensor's coordinates and a value chosen by the settings. The
 * station has to be added before its sensors, and a sensor's data store created before rows are
 * written to it.
 */
#include "evaluation/contour/SamplePoints.h"

#include "core/stations/StationRecords.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

namespace {

using seriestest::At;

class SamplePointsStore : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    const QString station = QStringLiteral("0000000001");

    // Adds the sensor record and a series that rises by one an hour from offset + 1 at 01:00 to
    // offset + 24 at 24:00, so expected values can be worked out by hand.
    void AddSensorWithSeries(const QString& number, float easting, float northing, float offset)
    {
        TSsParameter p;
        p.Nr = number;
        p.Name = QStringLiteral("Level ") + number;
        p.Easting = easting;
        p.Northing = northing;
        p.Height1 = 100;
        ws.AddSensor(station, p);
        CreateSensorDataStore(ws.StationFolder(station), number, 0);
        seriestest::WriteStoreRows(ws.StationFolder(station), number,
                                   seriestest::HourlyDay(At(2024, 5, 17), [offset](int hour) {
                                       return offset + float(hour);
                                   }));
    }

    TSampleSettings Settings(int valueType) const
    {
        TSampleSettings s;
        s.WorkspacePath = ws.WorkspaceFolder();
        s.Workspace = TWorkspaceFixture::Workspace;
        s.ValueType = valueType;
        s.Instant = At(2024, 5, 17, 6, 30);
        return s;
    }
};

TEST_F(SamplePointsStore, InstantAndDayValuesOfStoredSensors)
{
    ws.AddStation(station, QStringLiteral("Well"));
    AddSensorWithSeries(QStringLiteral("0010"), 3500000, 5400000, 0);
    AddSensorWithSeries(QStringLiteral("0020"), 3500100, 5400100, 10);
    // Sensor 0099 is never added, so its entry must yield no point, and the two others keep their
    // order.
    const QStringList entries = {station + QStringLiteral("/0010"), station + QStringLiteral("/0020"),
                                 station + QStringLiteral("/0099")};

    const TSampleSet instant = CollectSamplePoints(entries, Settings(0), {});
    ASSERT_EQ(instant.Points.size(), 2u);
    // 06:30 lies halfway between the stored 6 and 7, so the value is interpolated to 6.5.
    EXPECT_NEAR(instant.Points[0].Value, 6.5, 1e-4);
    EXPECT_NEAR(instant.Points[1].Value, 16.5, 1e-4);
    EXPECT_EQ(instant.Points[1].X, 3500100);

    const TSampleSet day = CollectSamplePoints(entries, Settings(1), {});
    ASSERT_EQ(day.Points.size(), 2u);
    // The mean of 1 to 24 is 12.5; the second sensor lies 10 higher at 22.5, which gives the range
    // of 10 below.
    EXPECT_NEAR(day.Points[0].Value, 12.5, 1e-4);
    EXPECT_NEAR(day.Range.Range(), 10, 1e-4);

    // Before the first stored value the instant has no value.
    TSampleSettings early = Settings(0);
    early.Instant = At(2024, 5, 16, 12);
    EXPECT_TRUE(CollectSamplePoints(entries, early, {}).Points.empty());

    // Distance to the surface: the sensor's height h1 minus the value.
    TSampleSettings distance = Settings(1);
    distance.DistanceToSurface = true;
    // Height1 is 100 and the day mean 12.5, so 100 - 12.5 = 87.5.
    EXPECT_NEAR(CollectSamplePoints(entries, distance, {}).Points[0].Value, 87.5, 1e-4);
}

} // namespace
