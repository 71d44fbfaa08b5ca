// Regression and trend over stored series, and the exported-until marks of automatic and
// replicating export configurations.

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "tests/script_env_functions/FunctionScripts.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <cmath>

namespace {

class EvaluationFunctionTest : public FunctionScriptTest {
protected:
    EvaluationFunctionTest()
    {
        // Sensor 0002 of the same station: 2 x hour + 1 at the same times, 05:00 flagged.
        std::vector<TValueRow> rows =
            seriestest::HourlyDay(EncodeDate(2024, 1, 10), [](int hour) { return 2.0 * hour + 1; });
        // Rows start at 01:00, so index 4 is 05:00. The bit is the one the base fixture sets on
        // the 24:00 value of sensor 0001 to keep it out of statistics.
        rows[4].Flags = 0x2000;
        CreateSensorDataStore(workspace.StationFolder("0000000001"), "0002", 0);
        seriestest::WriteStoreRows(workspace.StationFolder("0000000001"), "0002", rows);
        // Sensor 0003: the same line on a two-hourly grid.
        std::vector<TValueRow> twoHourly;
        // Time counts in days, so Time * 24 is a whole number of hours except for floating point
        // error; lround removes that error before the parity test. Whole days add a multiple of 24
        // and leave the parity alone, so 02:00, 04:00 and so on up to 24:00 remain.
        for (const TValueRow& row :
             seriestest::HourlyDay(EncodeDate(2024, 1, 10), [](int hour) { return 2.0 * hour + 1; }))
            if (std::lround(row.Time * 24) % 2 == 0)
                twoHourly.push_back(row);
        workspace.AddSensor("0000000001", "0003", "Pegel 2h");
        CreateSensorDataStore(workspace.StationFolder("0000000001"), "0003", 0);
        seriestest::WriteStoreRows(workspace.StationFolder("0000000001"), "0003", twoHourly, 72000);
    }

    // Names a table in the workspace folder but neither creates nor opens it; the caller must do
    // that before using rows or fields.
    std::unique_ptr<TTable> Table(const QString& name)
    {
        auto table = std::make_unique<TTable>();
        table->DatabaseName = workspace.WorkspaceFolder();
        table->TableName = name;
        return table;
    }
    // The table must be open. Fields and values pair up by index, so values needs at least as many
    // entries as fields. Post comes last because it stores the row begun by Append.
    void AddRow(TTable& table, const QStringList& fields, const QVariantList& values)
    {
        table.Append();
        for (qsizetype i = 0; i < fields.size(); ++i)
            table.FieldByName(fields[i]).SetValue(values[i]);
        table.Post();
    }
    // The automatic export "Daily" over EXPO001 with one row per sensor key and EXTRA text.
    void CreateDailyExport(const QList<QPair<QString, QString>>& rows)
    {
        CreateAutoExportTable(workspace.WorkspaceFolder());
        CreateAutoExportSetTable(workspace.WorkspaceFolder(), "001");
        auto list = Table("AUTOEXPO");
        list->Open();
        // INDEX 001 ties the configuration to its set table EXPO001, so both must carry the same
        // number.
        AddRow(*list, {"NAME", "INDEX"}, {"Daily", "001"});
        auto set = Table("EXPO001");
        set->Open();
        for (const auto& [sensor, extra] : rows)
            AddRow(*set, {"SENSOR", "EXTRA"}, {sensor, extra});
    }
    QString Extra(const QString& sensor)
    {
        // Opens a table of its own at each call, so it reads what the script has stored rather
        // than rows held from before. The sensor key must be one of those passed to
        // CreateDailyExport.
        auto table = Table("EXPO001");
        table->Open();
        table->Locate({"SENSOR"}, {sensor});
        return table->FieldByName("EXTRA").AsString();
    }
};

} // namespace

TEST_F(EvaluationFunctionTest, RegressionAndTrend)
{
    // The results are a, b, m and r, with the first sensor as y in y = a + b * x. In the first
    // case the flagged 24:00 drops out, so m is 276 / 23 = 12. In the second x = 2h + 1, which
    // gives h = -0.5 + 0.5x; without 05:00 the mean is 271 / 22 = 12.318. The third pairs 02:00 to
    // 22:00, 132 / 11 = 12. Trend gives 24 per day for a rise of 1 per hour, starting from 1, the
    // value at 01:00. A period without values overwrites the preset 5 with 0 in both variables,
    // printed back to back.
    RunTable({
        {"var a, b, m, r: Float; Regression('1', '1', '1', '1', EncodeDate(2024, 1, 10), EncodeDate(2024, 1, "
         "11), a, b,"
         "m, r); Print(FormatFloat('0.000', a) + ' ' + FormatFloat('0.000', b) + ' ' + FormatFloat('0.000', "
         "r) + ' ' +"
         "FormatFloat('0.0', m))",
         "0,000 1,000 1,000 12,0"},
        // The flagged value of the second sensor is left out, the later ones still pair.
        {"var a, b, m, r: Float; Regression('1', '1', '1', '2', EncodeDate(2024, 1, 10), EncodeDate(2024, 1, "
         "11), a, b,"
         "m, r); Print(FormatFloat('0.000', a) + ' ' + FormatFloat('0.000', b) + ' ' + FormatFloat('0.000', "
         "r) + ' ' +"
         "FormatFloat('0.000', m))",
         "-0,500 0,500 1,000 12,318"},
        // An hourly sensor against a two-hourly one pairs the values where the times meet.
        {"var a, b, m, r: Float; Regression('1', '1', '1', '3', EncodeDate(2024, 1, 10), EncodeDate(2024, 1, "
         "11), a, b, m, r); Print(FormatFloat('0.000', a) + ' ' + FormatFloat('0.000', b) + ' ' + "
         "FormatFloat('0.000', r) + ' ' + FormatFloat('0.0', m))",
         "-0,500 0,500 1,000 12,0"},
        {"var a, b: Float; Trend('1', '1', EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), a, b);"
         "Print(FormatFloat('0.00', a) + ' ' + FormatFloat('0.00', b))",
         "1,00 24,00"},
        {"var a, b: Float; a := 5; b := 5; Trend('1', '1', EncodeDate(2024, 2, 10), EncodeDate(2024, 2, 11), "
         "a, b);"
         "Print(a); Print(b)",
         "0,000,00"},
    });
}

TEST_F(EvaluationFunctionTest, ExportedUntilMarksOfAutomaticExports)
{
    // EXTRA starts with the mark as 14 digits, year to second; the word rest stands for further
    // text that must survive a change of the mark.
    CreateDailyExport({{"0000000001/0001", "20240101000000rest"},
                       {"0000000002/0001", "20240102000000"},
                       {"0000000002/0002", "20240103000000"}});
    // The configuration name is found whatever its case. A sensor without a row and an unknown
    // configuration both give date zero, which prints as 30.12.1899.
    EXPECT_EQ(Run("Print(DateTimeToStr(GetExportedUntil('daily', '1', '1')) + ' ' +"
                  "DateTimeToStr(GetExportedUntil('Daily', '1', '9')) + ' ' + "
                  "DateTimeToStr(GetExportedUntil('None', '1', '1')))"),
              "01.01.2024 30.12.1899 30.12.1899");
    // Reading without station and sensor changes nothing.
    EXPECT_EQ(Run("Print(DateTimeToStr(GetExportedUntil('Daily', '', '')))"), "30.12.1899");
    EXPECT_EQ(Extra("0000000001/0001"), "20240101000000rest");
    // With station and sensor given, the call returns the new mark. Just the 14 digits are
    // replaced, so rest still follows them.
    EXPECT_EQ(Run("Print(DateTimeToStr(SetExportedUntil('Daily', EncodeDate(2024, 2, 1), '1', '1')))"),
              "01.02.2024");
    EXPECT_EQ(Extra("0000000001/0001"), "20240201000000rest");
    // Without a station every row of the sensor; without both every row.
    EXPECT_EQ(Run("Print(SetExportedUntil('Daily', EncodeDate(2024, 3, 1), '', '1'))"), "30.12.1899");
    // The row has moved although the call returned date zero: without a station the return value
    // does not tell whether a mark was set. Sensor 0002 of the same station keeps its January
    // date.
    EXPECT_EQ(Extra("0000000002/0001"), "20240301000000");
    EXPECT_EQ(Extra("0000000002/0002"), "20240103000000");
    EXPECT_EQ(Run("SetExportedUntil('Daily', EncodeDate(2024, 4, 1), '', '')"), "");
    EXPECT_EQ(Extra("0000000002/0002"), "20240401000000");
    // An unknown configuration leaves the rows of Daily alone, even with station and sensor both
    // empty.
    EXPECT_EQ(Run("Print(SetExportedUntil('Unknown', EncodeDate(2024, 5, 1), '', ''))"), "30.12.1899");
    EXPECT_EQ(Extra("0000000002/0002"), "20240401000000");
}

// An empty station widens the change to all stations, but an empty sensor beside a given station
// does not widen it to all sensors. The row of station 2 therefore keeps its mark and the call
// returns date zero.
TEST_F(EvaluationFunctionTest, SettingAMarkWithOnlyAStationChangesNoRow)
{
    CreateDailyExport({{"0000000002/0001", "20240102000000"}});
    EXPECT_EQ(Run("Print(SetExportedUntil('Daily', EncodeDate(2024, 3, 1), '2', ''))"), "30.12.1899");
    EXPECT_EQ(Extra("0000000002/0001"), "20240102000000");
}

TEST_F(EvaluationFunctionTest, ExportedUntilMarksOfReplicatingExports)
{
    // Both sections match OLD when case is ignored. The only table made below is number 03, so the
    // expected date appears only if the name leads to section 3 and not to the earlier match in
    // section 1.
    QFile ini(workspace.WorkspaceFolder() + "EXPO.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[1]\r\nCONFIG_NAME=Old\r\n[3]\r\nCONFIG_NAME=old\r\n");
    // Closing writes out the buffered text, which the script run has to find in the file.
    ini.close();
    auto table = Table("REPLICATE_TEXT03");
    table->FieldDefs = {{"MS_SS_NR", TFieldType::String, 14}, {"OK_UNTIL", TFieldType::DateTime}};
    table->CreateTable();
    table->Open();
    // The key is the 10-digit station followed by the 4-digit sensor without a slash, 14
    // characters, unlike the SENSOR keys of automatic exports.
    AddRow(*table, {"MS_SS_NR", "OK_UNTIL"}, {"00000000010001", EncodeDate(2024, 1, 5)});
    table->Close();
    EXPECT_EQ(Run("Print(DateTimeToStr(GetExportedUntil('OLD', '1', '1')))"), "05.01.2024");
    // Reading the mark again in the same script shows that the new date was stored and not merely
    // returned.
    EXPECT_EQ(Run("Print(DateTimeToStr(SetExportedUntil('OLD', EncodeDate(2024, 1, 6), '1', '1')) + ' ' +"
                  "DateTimeToStr(GetExportedUntil('OLD', '1', '1')))"),
              "06.01.2024 06.01.2024");
}

namespace {

// Stands in for the graph windows and notes the requests in the order they arrive. Both methods
// report success, so the script sees no failure from here.
class TRecordingGraphs : public IGraphWindowService {
public:
    bool CloseAllGraphWindows() override { return true; }
    bool OpenSensorGraph(int workspace, const QString& station, const QString& sensor, bool addToOpenWindow,
                         bool, double start, double end) override
    {
        // Station and sensor go in through one arg call, which fills both places at once. The
        // unnamed flag is not recorded. Whole days print without decimals: 10 January 2024 is day
        // 45301.
        Opened << QStringLiteral("%1 %2/%3 %4 %5-%6")
                      .arg(workspace)
                      .arg(station, sensor)
                      .arg(addToOpenWindow ? "add" : "new")
                      .arg(start)
                      .arg(end);
        return true;
    }
    QStringList Opened;
};

} // namespace

TEST_F(EvaluationFunctionTest, OpenGraphWindowOpensAllSensorsOrNone)
{
    // The tree and the recorder live on the stack while global registrations point at them, so
    // both are unregistered before the test returns.
    TStationTree tree;
    SetMainStationTree(&tree);
    ProgramOptions.Load_Cfg_On_Demand = false;
    AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    TRecordingGraphs graphs;
    TService<IGraphWindowService>::Register(&graphs);
    const QString period = "EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), ";
    // A station without its sensor is left out.
    EXPECT_EQ(Run("OpenGraphWindow(" + period + "'1', '1', '2')"), "");
    // The pairs are checked before any window opens: 1/1 and 2/10 exist, yet the missing 3/9 keeps
    // them from opening too.
    EXPECT_EQ(Run("OpenGraphWindow(" + period + "'1', '1', '2', '10', '3', '9')"),
              "|Runtime Error: OpenGraphWindow: Sensor 3/9 not found! [line: 1, column: 1, pos: 1]");
    EXPECT_EQ(Run("OpenGraphWindow(" + period + "'1', '1', '2', '10')"), "");
    TService<IGraphWindowService>::Register(nullptr);
    SetMainStationTree(nullptr);
    // The first call gives one entry, the failed second none and the third two. Within a call the
    // first sensor opens a new window and the next is added to it.
    EXPECT_EQ(graphs.Opened,
              QStringList({"1 0000000001/0001 new 45301-45302", "1 0000000001/0001 new 45301-45302",
                           "1 0000000002/0010 add 45301-45302"}));
}
