/*
 * Checks the import of one file into several sensors, from recognising the layout to the stored
 * values. The layout tests work on lines alone: they detect separator, date order and header lines
 * and assign columns to sensors by heading and unit. The import tests then run
 * ImportMultiColumnFile or ImportSondeLog on a workspace, and check the protocol as well as the
 * stations, sensors and values that result. The last test holds the shared reading of the lines
 * against separate single-column imports.
 */
#include "intake/import/MultiColumnImport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationParams.h"
#include "intake/import/MultiColumnLayout.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace importtest;

TEST(MultiColumnLayout, SondeLogShapesAndPlainFiles)
{
    struct TCase {
        const char* Name;
        QStringList Lines;
        QString Separator;
        bool SeparateFlags;
        bool SondeFlags;
        int DateOrder;
        int HeaderLines;
    };
    const TCase cases[] = {
        {"device log", {"Device : QV-5", "Log : x", "", "Date;Time;Temp", "12/03/2021;10:00:00;12.5"}, ";", false, true,
         1, 4},
        {"comma log",
         {"\"Log File Name : x\"", "", "\"Date\",\"Time\",\"Temp\"", "\"MMDDYY\",\"HHMMSS\",\"C\"",
          "03/12/21,10:00:00,12.5,\"\""},
         ",", true, true, 3, 4},
        {"blank log",
         {"Log File Name : x", "", "Date Time Temp", "DDMMYY HHMMSS C", "Date (DD/MM/YY) : 12/03/21",
          "12/03/21 10:00:00 12.5"},
         " ", false, true, 2, 5},
        {"plain", {"Date;Time;Temp", "12.03.2021;10:00;1"}, ";", false, false, 0, 0},
        // A semicolon log behind a preamble keeps its own separator, so the grid shows its columns.
        {"semicolon log",
         {"Log", "", "Date;Time;Temp", "DD.MM.YYYY;hh:mm:ss;C", "12.03.2021;10:00:00;12.5"}, ";", true, true, 2, 4},
    };
    for (const TCase& c : cases) {
        // A fresh definition for each case, so that nothing detected in one log carries over to
        // the next.
        TImportInfo d = NewMultiColumnDefinition();
        DetectMultiColumnLayout(c.Lines, d);
        EXPECT_EQ(d.Separator, c.Separator) << c.Name;
        EXPECT_EQ(d.SeparateFlags, c.SeparateFlags) << c.Name;
        EXPECT_EQ(d.SondeFlags, c.SondeFlags) << c.Name;
        EXPECT_EQ(d.DateOrder, c.DateOrder) << c.Name;
        EXPECT_EQ(d.HeaderLines, c.HeaderLines) << c.Name;
        EXPECT_TRUE(d.WithDate && d.WithTime) << c.Name;
    }
    // Index 2 has to stay the blank log, the case with a date line in its preamble. Its 12/03/21
    // is read day first, with the two-digit year taken as 2021.
    TImportInfo blank = NewMultiColumnDefinition();
    DetectMultiColumnLayout(cases[2].Lines, blank);
    EXPECT_EQ(blank.UseDate, EncodeDate(2021, 3, 12));
}

TEST(MultiColumnLayout, AutoMappingByHeadingsAndUnits)
{
    // Each entry is heading, colon, unit, then the parameter number; "bad" has none of this and is
    // dropped, which leaves three keys.
    const QMap<QString, int> keys = SondeParameterKeys({"TEMP:°C=1", "PH:UNITS=7", "COND:µS/CM=12", "bad"});
    ASSERT_EQ(keys.size(), 3);

    TImportInfo d = NewMultiColumnDefinition();
    // The units row as a UTF-8 file reads in Windows-1252; "UNIT" finds "UNITS".
    const QString utf8Degrees = QString::fromLatin1("\xC2\xB0" "C");
    // Units from an OEM (code page 850) file read in Windows-1252: the degree sign reads as "\u00F8"
    // and the micro sign as "\u00E6"; both are read back as the OEM meant them.
    const QString oemUnits = QStringLiteral(";;\u00F8C;Unit;\u00E6S/cm");
    // A column is assigned when heading and unit both fit a key, whatever their case. Temp with
    // the degree unit finds parameter 1, which is padded to sensor "0001", and Cond finds 12,
    // which becomes "0012".
    AutoMapColumns({"Date;Time;Temp;pH;Cond", oemUnits, "12.03.2021;10:00;1;2;3"}, d, 5, keys);
    EXPECT_EQ(d.Mapping, (QMap<int, QString>{{3, "0001"}, {4, "0007"}, {5, "0012"}}));
    d = NewMultiColumnDefinition();
    // The heading Other with unit x fits no key, so column 5 stays out of the mapping. The literal
    // for the degree sign is split before its C because C is a hexadecimal digit and would be
    // drawn into the escape.
    AutoMapColumns({"Date;Time;Temp;pH;Other", ";;" + utf8Degrees + ";Unit;x", "12.03.2021;10:00;1;2;3"}, d, 5, keys);
    EXPECT_EQ(d.DateColumn, 1);
    EXPECT_EQ(d.TimeColumn, 2);
    EXPECT_EQ(d.Mapping, (QMap<int, QString>{{3, "0001"}, {4, "0007"}}));

    // Attribute columns after each value: heading k goes to column 2k - 3.
    TImportInfo comma = NewMultiColumnDefinition();
    comma.Separator = ",";
    // By that rule the third heading, Temp, stays at column 3 and the fourth, pH, moves to 2 x 4 -
    // 3 = 5, which is where 7.1 stands in the data line.
    AutoMapColumns({"\"Log File Name : x\"", "", "\"Date\",\"Time\",\"Temp\",\"pH\"", "\"MMDDYY\",\"HHMMSS\",\"°C\",\"Units\"",
                    "03/12/21,10:00:00,12.5,\"\",7.1,\"\""},
                   comma, 50, keys);
    EXPECT_EQ(comma.Mapping, (QMap<int, QString>{{3, "0001"}, {5, "0007"}}));

    // Only as many headings as the grid has columns.
    TImportInfo narrow = NewMultiColumnDefinition();
    // With a grid of three columns pH is not assigned, although its heading and unit fit a key.
    AutoMapColumns({"Date;Time;Temp;pH", ";;°C;Units"}, narrow, 3, keys);
    EXPECT_EQ(narrow.Mapping, (QMap<int, QString>{{3, "0001"}}));
}

// With a blank as separator a run of blanks counts as one, and blanks at the ends give no cell.
// With other separators an empty cell between two values is kept, so that later cells keep their
// column number, and only the one after a trailing separator is dropped.
TEST(MultiColumnLayout, GridCells)
{
    EXPECT_EQ(GridCells("  a   b c ", " "), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(GridCells("a;b;", ";"), (QStringList{"a", "b"}));
    EXPECT_EQ(GridCells("a;;b", ";"), (QStringList{"a", "", "b"}));
}

// Runs each import under German formats and in a workspace of its own, because the test lines
// write decimals with a comma.
class MultiColumnImportTest : public ::testing::Test {
protected:
    // Date and time in the first two columns, the day first.
    static TImportInfo DatedDefinition(const QMap<int, QString>& mapping)
    {
        TImportInfo d = NewMultiColumnDefinition();
        d.DateColumn = 1;
        d.TimeColumn = 2;
        d.DateOrder = 2;
        d.Mapping = mapping;
        return d;
    }
    TGermanFormats formats;
    TWorkspaceFixture ws;
};

// Short numbers are padded before use: station "123" becomes 0000000123 and sensor "1" becomes
// 0001. The protocol lists what was created first and then the result of each column, in column
// order.
TEST_F(MultiColumnImportTest, CreatesTheStationAndSensorsAndImportsEachColumn)
{
    TImportInfo d = DatedDefinition({{3, "1"}, {4, "0002"}});
    TMultiColumnImport run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.Station = "123";
    run.FileName = "sonde.txt";
    run.Lines = {"12.03.2021;10:00:00;12,5;7,1", "12.03.2021;10:15:00;12,7;x"};
    run.Definition = &d;
    // Describes parameter 1 only: name, heading, unit, lowest and highest value. Sensor 0002 has
    // no entry and is created all the same.
    run.SondeParameters = SondeParameterList({"1=Temperature;TEMP;°C;-5;40"});
    std::vector<int> columns;
    // Notes the reported columns, to show that each is announced once and in order.
    run.Progress = [&](int column, int) { columns.push_back(column); };
    const TMultiColumnOutcome outcome = ImportMultiColumnFile(run);
    // A lower bound only, since the unreadable "x" in the second column can add lines after the
    // results.
    ASSERT_GE(outcome.Protocol.size(), 5) << outcome.Protocol.join('\n').toStdString();
    EXPECT_EQ(outcome.Protocol[0], "+Created station 0000000123");
    EXPECT_EQ(outcome.Protocol[1], "+Created sensor 0001");
    EXPECT_EQ(outcome.Protocol[2], "+Created sensor 0002");
    EXPECT_TRUE(outcome.Protocol[3].startsWith("+[0000000123/0001] ")) << outcome.Protocol[3].toStdString();
    EXPECT_TRUE(outcome.Protocol[4].startsWith("+[0000000123/0002] ")) << outcome.Protocol[4].toStdString();
    EXPECT_EQ(columns, (std::vector<int>{3, 4}));
    EXPECT_FALSE(outcome.ColumnFailed.value(3));

    TSsParameter sensor;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000123"), "0001", 1, sensor));
    // The name of the new sensor is put together from the name and unit in the parameter list, and
    // its upper axis limit is the 40 given there.
    EXPECT_EQ(sensor.Name, "Temperature [°C]");
    EXPECT_EQ(sensor.Unit.trimmed(), "°C");
    EXPECT_EQ(sensor.YMax, 40.f);
    EXPECT_EQ(sensor.Aperiodic, 1);
}

// The station text must be refused before it becomes part of a path. A single line starting with
// "-" reports it and the outcome names no station.
TEST_F(MultiColumnImportTest, AStationNumberThatIsNoNumberMakesNothing)
{
    TImportInfo d = NewMultiColumnDefinition();
    d.Mapping = {{3, "0001"}};
    TMultiColumnImport run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.Station = "../x";
    run.Definition = &d;
    const TMultiColumnOutcome outcome = ImportMultiColumnFile(run);
    ASSERT_EQ(outcome.Protocol.size(), 1);
    EXPECT_TRUE(outcome.Protocol[0].startsWith("-"));
    EXPECT_TRUE(outcome.Station.isEmpty());
    // Looks beside the workspace folder, where "../x" would lead.
    EXPECT_FALSE(QDir(ws.WorkspaceFolder() + "..").exists("x"));
}

// The whole path in one call: the log is written to the temporary file, its layout is detected,
// headings and units are matched with the keys, and the mapped columns are imported. The pH column
// has an empty units cell and is found by the key "PH:", whose unit is empty too.
TEST_F(MultiColumnImportTest, ASondeLogIsSavedMappedAndImported)
{
    const QStringList log = {"Device : QV-5", "", "Date;Time;Temp;pH", "YYYY/MM/DD;hh:mm:ss;C;",
                             "2021/03/12;10:00:00;12.5;7.1",
                             "2021/03/12;10:15:00;12.7;7.2"};
    const TMultiColumnOutcome outcome =
        ImportSondeLog(TWorkspaceFixture::Workspace, "77", ws.ProgramFolder(), log, {{"TEMP:C", 1}, {"PH:", 7}},
                       SondeParameterList({"1=Temperature;TEMP;C;-5;40", "7=pH;PH;;0;14"}));
    EXPECT_EQ(ReadSystemTextFile(ws.ProgramFolder() + "/Monitoring/TmpLogFile.txt"), log);
    // One line for the station, two for the sensors and two for the results; a sixth would mean
    // that some line could not be read.
    ASSERT_EQ(outcome.Protocol.size(), 5) << outcome.Protocol.join('\n').toStdString();
    EXPECT_EQ(outcome.Protocol[0], "+Created station 0000000077");
    EXPECT_TRUE(outcome.Protocol[3].startsWith("+[0000000077/0001] ")) << outcome.Protocol[3].toStdString();
    EXPECT_TRUE(outcome.Protocol[4].startsWith("+[0000000077/0007] ")) << outcome.Protocol[4].toStdString();
}

// Without keys no column can be assigned. This has to be noticed before the station is created, so
// the protocol holds one failure line and no folder appears.
TEST_F(MultiColumnImportTest, ASondeLogWithoutAColumnOfAKnownParameterSaysSoAndCreatesNothing)
{
    const QStringList log = {"Device : QV-5", "", "Date;Time;Temp;pH", "YYYY/MM/DD;hh:mm:ss;C;",
                             "2021/03/12;10:00:00;12.5;7.1"};
    const TMultiColumnOutcome outcome =
        ImportSondeLog(TWorkspaceFixture::Workspace, "77", ws.ProgramFolder(), log, {}, SondeParameterList({}));
    ASSERT_EQ(outcome.Protocol.size(), 1);
    EXPECT_TRUE(outcome.Protocol[0].startsWith("-")) << outcome.Protocol[0].toStdString();
    // The folder name of a station has a dot before its last two digits: 0000000077 is kept in
    // 00000000.77.
    EXPECT_FALSE(QDir(ws.WorkspaceFolder()).exists("00000000.77"));
}

// Sensor 0003 exists already while 0004 is created by the import, so the two columns start from
// different states. A bad date or time costs both columns the line, but a missing field costs only
// the column it belongs to.
TEST_F(MultiColumnImportTest, EachColumnReadsTheSharedLinesWithItsOwnGapsAndProblems)
{
    importtest::AddImportStation(ws);
    TImportInfo d = DatedDefinition({{3, "0003"}, {4, "0004"}});
    TMultiColumnImport run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.Station = "12";
    run.FileName = "sonde.txt";
    run.Lines = {"12.03.2021;10:00:00;1,5;7,1", "",
                 "xx.03.2021;10:15:00;2,5;7,2", // no date
                 "12.03.2021;25:99;3,5;7,3",    // no time
                 "12.03.2021;10:45:00;4,5",     // nothing for the second column
                 "12.03.2021;11:00:00;5,5;7,5"};
    run.Definition = &d;
    const TMultiColumnOutcome outcome = ImportMultiColumnFile(run);
    const QString protocol = outcome.Protocol.join('\n');
    // Of the six lines the blank one is not counted, which leaves 5. Column 3 stores 3 of them
    // (10:00, 10:45 and 11:00), and column 4 stores 2, as it has no field at 10:45.
    EXPECT_TRUE(protocol.contains(QRegularExpression(R"(\+\[0000000012/0003\] .*\[5/3\])"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QRegularExpression(R"(\+\[0000000012/0004\] .*\[5/2\])"))) << protocol.toStdString();
    // Each column's result is followed by the lines it could not read: the second column also
    // names the line that has no field for it.
    const QStringList dateAndTime = {"  " + LangText2(8100, "3", "xx.03.2021"), "  " + LangText2(8101, "4", "25:99")};
    const struct {
        QString Sensor;
        QStringList NotRead;
    } columns[] = {{"0003", QStringList{"  " + LangText1(8120, "2")} + dateAndTime},
                   {"0004", QStringList{"  " + LangText1(8120, "3")} + dateAndTime +
                                QStringList{"  " + LangText2(8190, "5", "12.03.2021;10:45:00;4,5")}}};
    for (const auto& column : columns) {
        // Searched by its beginning, because the position depends on how many lines come before
        // it.
        const auto result =
            std::find_if(outcome.Protocol.begin(), outcome.Protocol.end(), [&](const QString& line) {
                return line.startsWith("+[0000000012/" + column.Sensor + "] ");
            });
        ASSERT_NE(result, outcome.Protocol.end()) << column.Sensor.toStdString();
        // Takes just as many lines after the result as are expected; if the protocol ends sooner,
        // the shorter list fails the comparison.
        EXPECT_EQ(outcome.Protocol.mid(result - outcome.Protocol.begin() + 1, column.NotRead.size()), column.NotRead)
            << column.Sensor.toStdString();
    }
    const double day = EncodeDate(2021, 3, 12);
    // Times are given in hours of the day, so 10.75 is 10:45, and are divided by 24 below to get
    // the stored fraction of a day.
    const struct {
        const char* Sensor;
        std::vector<std::pair<double, float>> Values;
    } expected[] = {{"0003", {{10, 1.5f}, {10.75, 4.5f}, {11, 5.5f}}}, {"0004", {{10, 7.1f}, {11, 7.5f}}}};
    for (const auto& e : expected) {
        const std::vector<importtest::TValue> stored = importtest::StoredValues(ws, e.Sensor);
        ASSERT_EQ(stored.size(), e.Values.size()) << e.Sensor;
        for (size_t i = 0; i < stored.size(); ++i) {
            // The tolerance of 1e-6 day is a little under 0.1 seconds.
            EXPECT_NEAR(stored[i].Time, day + e.Values[i].first / 24, 1e-6) << e.Sensor;
            EXPECT_FLOAT_EQ(stored[i].Value, e.Values[i].second) << e.Sensor;
        }
    }
}

// Lines split once for all columns must read every field as a single-column import of the same
// lines reads it: quotes, blanks around fields, markers, hexadecimal and missing values.
TEST_F(MultiColumnImportTest, SharedLinesReadEveryFieldAsASingleColumnImport)
{
    // Every round imports the same lines twice, once with both columns together and once for each
    // column alone, and expects the stored values to agree. No expected numbers are written down:
    // the single-column import sets the standard.
    importtest::AddImportStation(ws);
    const struct {
        const char* Separator;
        bool SondeFlags;
        QStringList Lines;
    } cases[] = {
        {";",
         false,
         {"12.03.2021; 10:00:00 ;\"1,5\"; 7,1# ", "'12.03.2021';10:15:00;2,5[3];$1F", "",
          "12.03.2021;10:30:00;---;1,2/", "12.03.2021;10:45:00;-0,25;1e2", "12.03.2021;11:00;$x;abc",
          "12.03.2021;1115;\"4\",5;+,5"}},
        {",",
         true,
         {"\"12.03.2021\",\"10:00:00\",\"1.5#\",\"7.1\"", "12.03.2021,10:15:00,2.5?,N/A",
          "12.03.2021,10:30:00,NAN,~8", "12.03.2021,10:45:00, 3 ,1e39"}},
        {" ", true, {"12.03.2021  10:00:00   1.5   7.1@", "12.03.2021 10:15:00 * 2"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Each round needs sensors of its own, because the cases use the same date and times and
        // would otherwise mix their values. The shared import gets 0010 and 0011, then 0012 and
        // 0013, then 0014 and 0015.
        const QString shared[] = {QString::number(10 + 2 * round).rightJustified(4, '0'),
                                  QString::number(11 + 2 * round).rightJustified(4, '0')};
        TImportInfo d = DatedDefinition({{3, shared[0]}, {4, shared[1]}});
        d.Separator = c.Separator;
        d.SondeFlags = c.SondeFlags;
        TMultiColumnImport run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.Station = "12";
        run.FileName = "sonde.txt";
        run.Lines = c.Lines;
        run.Definition = &d;
        ImportMultiColumnFile(run);
        for (int column : {3, 4}) {
            // The single imports use 0053 and 0054 in the first round and end at 0058 in the
            // third, so they never meet the shared sensors.
            const QString single = QString::number(50 + 2 * round + column).rightJustified(4, '0');
            TSsParameter p;
            InitSensorParams(single, p);
            // Aperiodic like the sensors that the shared import creates, so that both sides store
            // under the same conditions.
            p.Aperiodic = 1;
            p.Interval = 0;
            ws.AddSensor(importtest::Station, p);
            TImportInfo own = DatedDefinition({});
            // Separator and flag setting must match the shared definition, or the two imports
            // would read the lines by different rules.
            own.Separator = c.Separator;
            own.SondeFlags = c.SondeFlags;
            own.FixedSeparator = true;
            own.ValueColumn = column;
            importtest::ImportLines(ws, single, c.Lines, own);
            const auto expected = importtest::StoredValues(ws, single);
            // Columns 3 and 4 belong to entries 0 and 1 of the shared sensors.
            const auto got = importtest::StoredValues(ws, shared[column - 3]);
            ASSERT_EQ(got.size(), expected.size()) << c.Separator << column;
            // Two empty stores would agree as well, so at least one value is required.
            ASSERT_FALSE(got.empty()) << c.Separator << column;
            for (size_t i = 0; i < got.size(); ++i) {
                // Compared exactly, without a tolerance: both imports start from the same text and
                // must arrive at the same time, value and flags.
                EXPECT_EQ(got[i].Time, expected[i].Time) << c.Separator << column << ' ' << i;
                EXPECT_EQ(got[i].Value, expected[i].Value) << c.Separator << column << ' ' << i;
                EXPECT_EQ(got[i].Flags, expected[i].Flags) << c.Separator << column << ' ' << i;
            }
        }
        ++round;
    }
}
