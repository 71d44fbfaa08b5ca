// The export against a real database server through ODBC: tables, procedure, values, purge,
// connection failures and master data.

#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "export/oracle/OracleExport.h"
#include "export/oracle/OracleStatements.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UserLocaleRun.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Stands in for the alarm list and keeps station, sensor and message as one text, such as
// "0000000012/0001 Invalid Timestamp: ...". Times and numbers passed along are dropped.
class RecordingAlarmList : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int, int) override
    {
        entries << station + "/" + sensor + " " + message;
    }
    QStringList entries;
};

// Settings for a table of measured values. An empty attribute name means a table without a flags
// column; with combine set, station and sensor share the station column and the sensor column is
// not used.
TOracleConfiguration ValueSettings(const TPgTestServer& server, const QString& table, bool combine,
                                   const QString& attribute)
{
    TOracleConfiguration s;
    s.Enabled = true;
    s.DatabaseName = server.DataSource;
    s.UserName = server.User;
    s.Password = server.Password;
    s.TableName = table;
    s.CombineId = combine;
    s.FnTimestamp = "Zeit";
    s.FnStationId = "Station";
    s.FnSensorId = "Sensor";
    s.FnValue = "Wert";
    s.FnAttribute = attribute;
    return s;
}

class OracleServerTest : public ::testing::Test {
protected:
    void SetUp() override { TService<IAlarmListService>::Register(&alarms); }
    // The registration holds a plain pointer to a member of this fixture, so it has to be taken
    // back before the fixture is destroyed.
    void TearDown() override { TService<IAlarmListService>::Register(nullptr); }

    // The rows of a statement, read on a connection of its own.
    std::vector<QStringList> Rows(const TPgTestServer& server, const QString& statement)
    {
        TSqlConnection check;
        // The checks here are EXPECT because a fatal assertion cannot be used in a function that
        // returns a value. Being a separate connection, it sees only what the export has
        // committed.
        EXPECT_EQ(check.Connect(server.DataSource, server.User, server.Password), "");
        const TSqlRows rows = check.Query(statement);
        EXPECT_EQ(rows.Error, "") << statement.toStdString();
        return rows.Rows;
    }

    RecordingAlarmList alarms;
};

double At(int day, int hour)
{
    return EncodeDate(2024, 3, day) + EncodeTime(hour, 0, 0);
}

} // namespace

TEST_F(OracleServerTest, ValuesAreMirroredOncePerTimeInEveryTableLayout)
{
    REQUIRE_PG_TEST_SERVER(server);
    struct TCase {
        const char* table;
        bool combine;
        const char* attribute;
        const char* idColumns;
    };
    // Covers both choices twice: separate or combined id, with or without flags. The quotes in the
    // first table name make sure that identifiers are quoted and not just pasted into the
    // statements.
    const TCase cases[] = {
        {"Werte \"A\"", false, "Flags", "\"Station\", \"Sensor\""},
        {"WerteB", true, "Flags", "\"Station\""},
        {"WerteC", false, "", "\"Station\", \"Sensor\""},
        {"WerteD", true, "", "\"Station\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.table);
        TOracleExport e(ValueSettings(*server, c.table, c.combine, c.attribute));
        ASSERT_EQ(e.CreateValueTable(), "");
        EXPECT_FALSE(e.IsConnected()); // the command closes what it opened
        // False connects without purging old values.
        ASSERT_EQ(e.Connect(false), "");
        // Four writes leave two rows. The second write has the time and sensor of the first and
        // replaces 1.5 by 2.25, the third is flagged invalid and is not stored, and the fourth
        // belongs to another sensor.
        EXPECT_EQ(e.WriteValue(1, "0000000012", At(1, 10), "0001", 1.5f, 0), "");
        EXPECT_EQ(e.WriteValue(1, "0000000012", At(1, 10), "0001", 2.25f, EditedValueFlag), "");
        EXPECT_EQ(e.WriteValue(1, "0000000012", At(1, 11), "0001", 9.0f, InvalidValueFlag | 1), "");
        EXPECT_EQ(e.WriteValue(1, "0000000012", At(1, 10), "0002", 3.0f, 0), "");
        EXPECT_EQ(e.Disconnect(), "");

        const QString table = QuoteIdentifier(c.table);
        const QString flags = QString(c.attribute).isEmpty() ? QString() : ", \"Flags\"";
        // The sort works on column positions, which mean different things in the two layouts. With
        // separate ids column 2 is the same station everywhere and column 3 puts sensor 0001
        // first; with a combined id column 2 sorts downwards and puts 0002 first. The comparison
        // below swaps its expectations for that reason.
        const auto rows = Rows(*server, QString("SELECT \"Zeit\", %1, \"Wert\"%2 FROM %3 ORDER BY 2 DESC, 3")
                                            .arg(c.idColumns, flags, table));
        ASSERT_EQ(rows.size(), 2u);
        QStringList first{"2024-03-01 10:00:00"};
        first << (c.combine ? QStringList{"00000000120002"} : QStringList{"0000000012", "0002"}) << "3.00";
        QStringList second{"2024-03-01 10:00:00"};
        second << (c.combine ? QStringList{"00000000120001"} : QStringList{"0000000012", "0001"}) << "2.25";
        if (!flags.isEmpty()) {
            first << "0";
            // The edited flag as a number; the value written with it replaced one with flags 0.
            second << "16384";
        }
        EXPECT_EQ(rows[0], c.combine ? first : second);
        EXPECT_EQ(rows[1], c.combine ? second : first);
    }
}

TEST_F(OracleServerTest, TheProcedureAndTheTraceFollowTheSettingsInForce)
{
    REQUIRE_PG_TEST_SERVER(server);
    TOracleConfiguration s = ValueSettings(*server, "Wechsel", false, "");
    TOracleExport e(s);
    ASSERT_EQ(e.CreateValueTable(), "");
    ASSERT_EQ(e.Connect(false), "");
    ASSERT_EQ(e.WriteValue(1, "0000000001", At(2, 1), "0001", 1, 0), "");
    // The column is added behind the export's back, and the row already written keeps NULL in it,
    // which is read as an empty text below.
    ASSERT_EQ(Rows(*server, "ALTER TABLE \"Wechsel\" ADD COLUMN \"F\" INTEGER").size(), 0u);
    QTemporaryDir home;
    // Redirects the program folder so that the trace file is created below the temporary folder.
    TProgramDirScope programDir(home.path());
    s.FnAttribute = "F";
    s.UseMonitor = true;
    // The new settings have to be in force before the procedure is created again, because its
    // parameters and columns follow them.
    e.SetSettings(s);
    ASSERT_EQ(e.CreateInsertProcedure(), "");
    EXPECT_TRUE(e.IsConnected()); // the writer's connection stays open
    ASSERT_EQ(e.WriteValue(1, "0000000001", At(2, 2), "0001", 2, EditedValueFlag), "");
    const auto rows = Rows(*server, "SELECT \"F\" FROM \"Wechsel\" ORDER BY \"Zeit\"");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "");
    EXPECT_EQ(rows[1][0], "16384");
    // The trace follows the settings in force too: values, never the password.
    QFile trace(home.filePath("LogFiles/OracleTrace.log"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString traced = QString::fromUtf8(trace.readAll());
    // The file begins with the second value: the first was written while the monitor was off.
    EXPECT_TRUE(traced.startsWith("Stored Procedure: 0000000001/0001 2.00 ")) << traced.toStdString();
    EXPECT_FALSE(traced.contains(server->Password));
}

TEST_F(OracleServerTest, DeletionListsAnImplausibleTimeAndStillDeletes)
{
    REQUIRE_PG_TEST_SERVER(server);
    TGermanFormats formats;
    TOracleExport e(ValueSettings(*server, "Loeschen", false, "Flags"));
    ASSERT_EQ(e.CreateValueTable(), "");
    ASSERT_EQ(e.Connect(false), "");
    // Day 50 counted from 30 December 1899 is 18 February 1900. Writing such a time adds no alarm
    // entry; only the deletion below does.
    ASSERT_EQ(e.WriteValue(1, "0000000012", 50, "0001", 1, 0), "");
    ASSERT_EQ(e.WriteValue(1, "0000000012", At(3, 4), "0001", 1, 0), "");
    ASSERT_EQ(e.WriteValue(1, "0000000012", At(3, 4), "0002", 1, 0), "");
    EXPECT_EQ(e.DeleteValue(1, "0000000012", 50, "0001"), "");
    ASSERT_EQ(alarms.entries.size(), 1);
    EXPECT_EQ(alarms.entries[0], "0000000012/0001 Invalid Timestamp: 18.02.1900 00:00");
    // A time off the whole second by a fraction still finds its row; the other sensor stays.
    EXPECT_EQ(e.DeleteValue(1, "0000000012", At(3, 4) + 0.2 / 86400, "0001"), "");
    EXPECT_EQ(alarms.entries.size(), 1);
    const auto rows = Rows(*server, "SELECT \"Sensor\" FROM \"Loeschen\"");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "0002");
}

TEST_F(OracleServerTest, PurgeRunsOnTheFirstConnectionAndThenOnceADay)
{
    REQUIRE_PG_TEST_SERVER(server);
    TDateTime now = EncodeDate(2024, 6, 1) + EncodeTime(12, 0, 0);
    // The clock reads now through a reference, so each change of now below takes effect at once.
    TClockScope clock([&] { return now; });
    TOracleConfiguration s = ValueSettings(*server, "Purge", false, "");
    s.Days = 30;
    TOracleExport e(s);
    ASSERT_EQ(e.CreateValueTable(), "");
    // 1 June minus 30 days is 2 May, counted from midnight although the clock shows noon. A value
    // of exactly 00:00 stays, one of an hour earlier goes.
    const TDateTime oldest = EncodeDate(2024, 5, 2); // today 00:00 minus 30 days is kept
    const auto write = [&](TDateTime t) { ASSERT_EQ(e.WriteValue(1, "0000000001", t, "0001", 1, 0), ""); };
    const auto count = [&] { return Rows(*server, "SELECT COUNT(*) FROM \"Purge\"")[0][0]; };

    ASSERT_EQ(e.Connect(false), "");
    write(oldest - 1.0 / 24);
    write(oldest);
    e.Disconnect();
    ASSERT_EQ(e.Connect(true), ""); // the first purging connection of the run
    EXPECT_EQ(count(), "1");
    write(oldest - 1.0 / 24);
    e.Disconnect();
    // It is now 09:36 on 2 June. The date has changed, but the interval counts from the last purge
    // and not from midnight, so the old value written above survives.
    now += 0.9;
    ASSERT_EQ(e.Connect(true), ""); // less than a day later
    EXPECT_EQ(count(), "2");
    e.Disconnect();
    now += 0.1;
    // The limit is now 3 May 00:00, which removes both the late value of 1 May and the one of 2
    // May 00:00 that was kept before.
    ASSERT_EQ(e.Connect(true), ""); // a day later the limit has moved on by a day too
    EXPECT_EQ(count(), "0");
    write(oldest - 1.0 / 24);
    // Two days later a purge would be due, yet Connect on an open connection returns before it
    // gets that far.
    now += 2;
    EXPECT_EQ(e.Connect(true), ""); // already open: nothing happens
    EXPECT_EQ(count(), "1");
    e.Disconnect();

    // Zero days switches the purge off: the row is far past any earlier limit and still stays.
    s.Days = 0;
    e.SetSettings(s);
    ASSERT_EQ(e.Connect(true), "");
    EXPECT_EQ(count(), "1");
}

// A hand-edited ORACLE.TXT with a negative day count must not empty the table.
TEST_F(OracleServerTest, ANegativeDaysSettingPurgesNothing)
{
    REQUIRE_PG_TEST_SERVER(server);
    TSqlConnection admin; // a fresh table on every run of the test
    ASSERT_EQ(admin.Connect(server->DataSource, server->User, server->Password), "");
    ASSERT_EQ(admin.Execute("DROP TABLE IF EXISTS \"PurgeNegativ\""), "");
    TOracleConfiguration s = ValueSettings(*server, "PurgeNegativ", false, "");
    // Taken literally, today minus -5 days is a limit five days ahead, and every stored value
    // would be older than that.
    s.Days = -5;
    TOracleExport e(s);
    ASSERT_EQ(e.CreateValueTable(), "");
    ASSERT_EQ(e.Connect(false), "");
    // Two days old by the real clock, as no other clock is set in this test.
    ASSERT_EQ(e.WriteValue(1, "0000000001", TodayDate() - 2, "0001", 1, 0), "");
    e.Disconnect();
    ASSERT_EQ(e.Connect(true), "");
    e.Disconnect();
    EXPECT_EQ(Rows(*server, "SELECT COUNT(*) FROM \"PurgeNegativ\"")[0][0], "1");
}

TEST_F(OracleServerTest, AWrongPasswordSetsConnectFailedUntilTheNextGoodConnection)
{
    REQUIRE_PG_TEST_SERVER(server);
    TOracleConfiguration s = ValueSettings(*server, "Egal", false, "");
    s.Password = "falsch";
    TOracleExport e(s);
    // Not having tried yet is not a failure.
    EXPECT_FALSE(e.ConnectFailed());
    EXPECT_NE(e.Connect(true), "");
    EXPECT_TRUE(e.ConnectFailed());
    EXPECT_FALSE(e.IsConnected());
    EXPECT_EQ(e.LastPurge(), 0); // no purge without a connection
    // Commands that open their own connection report the failed login as well.
    EXPECT_NE(e.CreateStationTable(), "");
    s.Password = server->Password;
    // The same object takes the corrected password, and the next successful connection clears the
    // failure mark.
    e.SetSettings(s);
    EXPECT_EQ(e.Connect(true), "");
    EXPECT_FALSE(e.ConnectFailed());
}

TEST_F(OracleServerTest, MasterDataOfARegionIsWrittenAndUpdated)
{
    REQUIRE_PG_TEST_SERVER(server);
    TOracleConfiguration s = ValueSettings(*server, "", false, "");
    // The quote in this table name and the quote, semicolon and dashes in the station names below
    // check that names and values pass through the statements unchanged.
    s.MsTableName = "Mess\"stellen";
    s.FnmsStationId = "Nr";
    s.FnmsStationName = "Name";
    s.FnmsStationPhone = "Telefon";
    s.SsTableName = "Sensoren";
    s.FnssStationId = "MsNr";
    s.FnssSensorId = "SsNr";
    s.FnssSensorName = "Name";
    TOracleExport e(s);
    ASSERT_EQ(e.CreateStationTable(), "");
    ASSERT_EQ(e.CreateSensorTable(), "");

    TStationTree tree;
    // The tree has a workspace, a region, stations and sensors, one level each. The export starts
    // from the region node and finds the objects through the nodes' data.
    TTreeNode* region = tree.AddChild(tree.AddChild(nullptr, "WS"), "Alle");
    std::vector<std::shared_ptr<TMS>> stations;
    for (const char* number : {"0000000001", "0000000002"}) {
        auto station = std::make_shared<TMS>();
        station->Number = number;
        // The character at index 9 is the last digit, so the first station is named "Pegel 1';
        // --".
        station->Name = QString("Pegel ") + number[9] + "'; --";
        station->PhoneNumber = "0123";
        TTreeNode* node = tree.AddChild(region, station->Name);
        node->SetData(station);
        for (const char* sensorNumber : {"0001", "0002"}) {
            auto sensor = std::make_shared<TSensor>();
            sensor->Number = sensorNumber;
            sensor->Name = QString("Sensor ") + sensorNumber;
            tree.AddChild(node, sensor->Name)->SetData(sensor);
        }
        stations.push_back(station);
    }
    ASSERT_EQ(e.ExportStations(region), "");
    ASSERT_EQ(e.ExportSensors(region), "");
    // The tree shares these objects, so the second export sees the new names. The node captions
    // keep the old text, which shows that the export reads the objects and not the captions.
    stations[1]->Name = "Umbenannt";
    stations[1]->PhoneNumber = "999";
    // The second sensor of the first station, expected again as row 1 of the sensors.
    region->Item(0)->Item(1)->DataAs<TSensor>()->Name = "Neu";
    ASSERT_EQ(e.ExportStations(region), "");
    ASSERT_EQ(e.ExportSensors(region), "");

    const auto stationRows = Rows(*server, "SELECT * FROM \"Mess\"\"stellen\" ORDER BY 1");
    // Still two stations and four sensors after two exports: rows that exist are updated, not
    // added again.
    ASSERT_EQ(stationRows.size(), 2u);
    EXPECT_EQ(stationRows[0], (QStringList{"0000000001", "Pegel 1'; --", "0123"}));
    EXPECT_EQ(stationRows[1], (QStringList{"0000000002", "Umbenannt", "999"}));
    const auto sensorRows = Rows(*server, "SELECT * FROM \"Sensoren\" ORDER BY 1, 2");
    ASSERT_EQ(sensorRows.size(), 4u);
    EXPECT_EQ(sensorRows[1], (QStringList{"0000000001", "0002", "Neu"}));
    EXPECT_EQ(sensorRows[3], (QStringList{"0000000002", "0002", "Sensor 0002"}));

    s.MsTableName = "Fehlt";
    e.SetSettings(s);
    EXPECT_NE(e.ExportStations(region), ""); // a failing lookup ends the export with its text
}

// The values above, mirrored by a German and a French user, reach the server as they are.
TEST_F(OracleServerTest, ValuesAreMirroredUnderADecimalCommaLocale)
{
    REQUIRE_PG_TEST_SERVER(server);
    // The test is named as text, so renaming it means changing this string too. Under such a
    // locale a careless conversion would turn 2.25 into "2,25".
    ExpectPassingUnderDecimalCommaLocales(
        QStringLiteral("OracleServerTest.ValuesAreMirroredOncePerTimeInEveryTableLayout"));
}
