#pragma once

// The core fixture workspace with an automatic-export configuration "Tagesexport" (index "000")
// and stored series, for the batch export's tests.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "export/engine/ExportInfo.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

// The rows of the workspace's AUTOEXPO as "INDEX NAME", in table order.
inline QStringList AutoExportRows(const QString& workspaceFolder)
{
    QStringList rows;
    auto autoExpo = OpenWorkspaceTable(workspaceFolder, "AUTOEXPO", 1);
    for (autoExpo->First(); !autoExpo->Eof(); autoExpo->Next())
        rows << autoExpo->FieldByName("INDEX").AsString() + " " + autoExpo->FieldByName("NAME").AsString();
    return rows;
}

// English texts and the program options put back at the end.
class TOptionsScope {
public:
    TOptionsScope() : savedOptions(ProgramOptions), savedLanguage(LanguageOffset()) { SetLanguageOffset(10000); }
    ~TOptionsScope()
    {
        ProgramOptions = savedOptions;
        SetLanguageOffset(savedLanguage);
    }

private:
    TProgramOptions savedOptions;
    int savedLanguage;
};

class BatchFixture : public ::testing::Test {
protected:
    // Hourly values 1..24 of 10 and 11 March 2026 in the sensor's store.
    void StoreTwoDays(const QString& station, const QString& sensor)
    {
        std::vector<TValueRow> rows = seriestest::HourlyDay(Day(10), [](int h) { return double(h); });
        const auto second = seriestest::HourlyDay(Day(11), [](int h) { return 100.0 + h; });
        rows.insert(rows.end(), second.begin(), second.end());
        if (!QFile::exists(ws.StationFolder(station) + "/" + DayIndexTableName(sensor) + ".DB")) {
            ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(station), sensor, 1));
        }
        seriestest::WriteStoreRows(ws.StationFolder(station), sensor, rows);
    }
    static double Day(int day) { return seriestest::At(2026, 3, day); }
    // Hourly values of 10 and 11 March whose last two carry "not for statistics" (0x2000), as a
    // station sends them before they are checked.
    void StoreTwoDaysWithUncheckedEnd(const QString& station, const QString& sensor)
    {
        StoreTwoDays(station, sensor);
        auto day = seriestest::HourlyDay(Day(11), [](int h) { return 100.0 + h; });
        day[22].Flags = day[23].Flags = 0x2000;
        seriestest::WriteStoreRows(ws.StationFolder(station), sensor, day);
    }
    // The checked values of 11 March and a further day, 12 March.
    void StoreCheckedEndAndNextDay(const QString& station, const QString& sensor)
    {
        auto rows = seriestest::HourlyDay(Day(11), [](int h) { return 100.0 + h; });
        const auto next = seriestest::HourlyDay(Day(12), [](int h) { return 200.0 + h; });
        rows.insert(rows.end(), next.begin(), next.end());
        seriestest::WriteStoreRows(ws.StationFolder(station), sensor, rows);
    }
    // The value lines of an export file: ZRXP "#" records and the nil lines of gaps left out.
    static QStringList ValueLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray nil = ' ' + ProgramOptions.ZRXPNilValue.toLatin1();
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith('#') && !line.trimmed().endsWith(nil))
                lines << QString::fromLatin1(line.trimmed());
        return lines;
    }

    TExportInfo Item(const QString& station, const QString& sensor, const QString& fileName = "#N_#S.txt")
    {
        TExportInfo info;
        info.SetDefaults();
        info.StationNumber = station;
        info.SensorNumber = sensor;
        info.RegionNumber = "000000000001";
        info.ExportPath = out.path() + "/files";
        info.FileName = fileName;
        info.Overwrite = true;
        info.WithDate = info.WithTime = info.WithValue = true;
        return info;
    }
    // AUTOEXPO row and EXPO<index> with the items.
    void AddConfiguration(const QString& name, const QString& index, const std::vector<TExportInfo>& items,
                          double lastEnd = 0)
    {
        const QString folder = ws.WorkspaceFolder();
        if (!QFile::exists(folder + "AUTOEXPO.DB")) {
            ASSERT_TRUE(CreateAutoExportTable(folder));
        }
        auto autoExpo = OpenWorkspaceTable(folder, "AUTOEXPO", 1);
        autoExpo->Append();
        autoExpo->FieldByName("NAME").SetAsString(name);
        autoExpo->FieldByName("INDEX").SetAsString(index);
        autoExpo->FieldByName("DATETIME").SetAsDateTime(lastEnd);
        autoExpo->Post();
        ASSERT_TRUE(CreateAutoExportSetTable(folder, index));
        auto rows = OpenWorkspaceTable(folder, "EXPO" + index, 1);
        for (const TExportInfo& item : items) {
            QString error;
            ASSERT_TRUE(item.WriteToTable(*rows, item.ExportedUntil != 0, error)) << error.toStdString();
        }
    }
    // EXTRA of the configuration's row of the sensor.
    QString Mark(const QString& index, const QString& sensorId)
    {
        auto rows = OpenWorkspaceTable(ws.WorkspaceFolder(), "EXPO" + index, 1);
        if (!rows || !rows->Locate({"SENSOR"}, {sensorId}))
            return "<no row>";
        return rows->FieldByName("EXTRA").AsString().trimmed();
    }

    TWorkspaceFixture ws;
    QTemporaryDir out;
    TOptionsScope options;
};
