/*
 * Feeds readings to a monitoring manager whose program folder is a temporary directory. Sensors
 * are added and the table created before readings come in; one row is then appended and read back
 * through a sensor's series. Numbers match after padding with zeros, to ten digits for the station
 * and four for a sensor.
 */
#include "core/base/ProgramFolder.h"
#include "platform/table/Table.h"
#include "sonde/window/OnlineMonitoringManager.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(OnlineMonitoringManagerTest, ReadingsReachTheirPaddedSensorAndRowsStayOnDisk)
{
    QTemporaryDir home;
    // Set before the manager exists, so that its table lands in the temporary folder.
    SetProgramDir(home.path());
    TOnlineMonitoringManager manager(1, "12");
    EXPECT_EQ(manager.StationNo, "0000000012");
    manager.AddSensor("7", "Parameter 7 [u]", "u", 0, 14, 2);
    manager.AddSensor("0018", "", "m", 0, 100, 1);
    manager.CreateTable("5");
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Monitoring/MONITORING5.DB")));
    ASSERT_NE(manager.SensorRecord("0007"), nullptr);
    EXPECT_EQ(manager.SensorRecord("0007")->Aperiodic, 1);
    EXPECT_EQ(manager.SensorRecord("0018")->Name, "0018") << "no name: the number";
    const TDateTime t = EncodeDate(2024, 5, 1) + EncodeTime(10, 0, 5);
    manager.NewValue("7", false, 7.25f, t, 0x100);
    manager.NewValue("18", false, 1.5f, t, 0x100);
    manager.NewValue("99", false, 3.0f, t, 0x100);  // not monitored: dropped
    manager.AppendRow(t);
    TVirtualTmpSensorData* series = manager.SensorData("0007");
    ASSERT_NE(series, nullptr);
    series->First();
    EXPECT_FLOAT_EQ(float(series->CurValue), 7.25f);
    EXPECT_EQ(series->CurFlags, 0x100);
    EXPECT_TRUE(SameTime(series->CurTime, t));
    EXPECT_EQ(manager.SensorData("0099"), nullptr);
    // Both accepted readings share one row.
    EXPECT_EQ(manager.Collection().Table()->RecordCount(), 1);
}
