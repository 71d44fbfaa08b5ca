#include "core/base/ColumnFit.h"
#include "core/base/ProgramFolder.h"
#include "platform/table/Table.h"
#include "sonde/window/OnlineMonitoringManager.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(OnlineMonitoringManagerTest, ReadingsReachTheirPaddedSensorAndRowsStayOnDisk)
{
    QTemporaryDir home;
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
    EXPECT_EQ(manager.Collection().Table()->RecordCount(), 1);
}

// A name or unit one character longer than the sensor record's column is refused before any
// reading is taken, and the sensor is not registered; exactly the width is kept whole.
TEST(OnlineMonitoringManagerTest, ANameOrUnitLongerThanItsColumnIsRefusedNotCut)
{
    QTemporaryDir home;
    SetProgramDir(home.path());
    TOnlineMonitoringManager manager(1, "");
    const QString name(SensorNameWidth, 'n');
    const QString unit(SensorUnitWidth, 'u');
    struct TCase {
        const char* Number;
        QString Name;
        QString Unit;
        QString Refusal;  // empty: registered whole
    };
    const std::vector<TCase> cases = {
        {"1", name, unit, {}},
        {"2", name + 'n', unit, ColumnFitRefusal("NAME", name + 'n', SensorNameWidth)},
        {"3", name, unit + 'u', ColumnFitRefusal("UNIT", unit + 'u', SensorUnitWidth)},
    };
    for (const TCase& c : cases) {
        QString refusal;
        try {
            manager.AddSensor(c.Number, c.Name, c.Unit, 0, 10, 1);
        } catch (const std::invalid_argument& e) {
            refusal = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(refusal, c.Refusal) << c.Number;
        const TSsParameter* record = manager.SensorRecord(TOnlineMonitoringManager::SensorNumber(c.Number));
        EXPECT_EQ(record != nullptr, c.Refusal.isEmpty()) << c.Number;
        if (record) {
            EXPECT_EQ(record->Name, c.Name);
            EXPECT_EQ(record->Unit, c.Unit);
        }
    }
    manager.CreateTable("6");
    EXPECT_EQ(manager.SensorData("0002"), nullptr);
}

