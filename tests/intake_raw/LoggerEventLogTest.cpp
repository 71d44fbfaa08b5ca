/*
 * Imports logger event logs into a temporary workspace and reads the resulting rows back from the
 * station's tables. One log can fill two tables: MSINFO for the station and INFO0001 for its
 * sensor 0001, and the importer returns the number of entries added to both together. Entries
 * turns a table into pairs of time and note, which the tests compare with texts built from
 * LangText, so the expectations follow the language table instead of fixed wording. LimitEventText
 * is also tested alone, without a workspace.
 */
#include "intake/raw/LoggerEventLog.h"

#include "core/base/LangTexts.h"
#include "intake/raw/DateTimeText.h"
#include "platform/table/Table.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace rawtest;

namespace {

double At(int hour, int minute)
{
    // Times are days with a fraction: 12:30 is 750 minutes, so 750 / 1440 = 0.5208 is added to the
    // date.
    return EncodeDate(2026, 12, 13) + (hour * 60 + minute) / 1440.0;
}

// Returns the rows in table order, without sorting. If values is given, VALUE and VALUE2 of each
// row are appended to it in turn, so row i stands at 2 * i and 2 * i + 1.
std::vector<std::pair<double, QString>> Entries(const TWorkspaceFixture& ws, const QString& table,
                                                std::vector<double>* values = nullptr)
{
    TTable t;
    t.DatabaseName = ws.StationFolder(Station);
    t.TableName = table;
    t.Open();
    std::vector<std::pair<double, QString>> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.push_back({t.FieldByName("DATETIME").AsDateTime(), t.FieldByName("NOTE").AsString()});
        if (values) {
            values->push_back(t.FieldByName("VALUE").AsFloat());
            values->push_back(t.FieldByName("VALUE2").AsFloat());
        }
    }
    return out;
}

} // namespace

TEST(LoggerEventLog, EventsBecomeStationAndSensorEntriesOnce)
{
    TWorkspaceFixture ws;
    AddTransferStation(ws);
    const QByteArray log = RawFixture("eventlog.raw");
    std::vector<double> shown;
    // The 8 counts both tables: six station entries and two sensor entries. The callback must run
    // once for each of them.
    EXPECT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), QString(), QString(), log,
                                   [&](double d) { shown.push_back(d); }),
              8);
    EXPECT_EQ(shown.size(), 8u);

    const auto station = Entries(ws, "MSINFO");
    const std::vector<std::pair<double, QString>> expected = {
        {At(10, 15), LangText(5362) + " " + LangText(51)},
        {At(10, 20), LangText(5362) + " " + LangText(52)},
        {At(11, 0), LangText(5360) + ": " + DateTimeToStr(At(11, 0)) + " -> " + DateTimeToStr(At(11, 30))},
        {At(12, 0), "COM2 - Communication error - Container: NOT ACKNOWLEDGE received"},
        {At(12, 10), "Communication started"},
        {At(12, 30), LangText(5363)},
    };
    // Stops the test on a wrong count, as the loop below indexes station by the size of expected.
    ASSERT_EQ(station.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(station[i].first, expected[i].first, 1e-7) << i;
        EXPECT_EQ(station[i].second, expected[i].second) << i;
    }

    std::vector<double> values;
    const auto sensor = Entries(ws, "INFO0001", &values);
    ASSERT_EQ(sensor.size(), 2u);
    // The limit alarm came before any alarm time: it stands at -1.
    EXPECT_EQ(sensor[0].first, -1.0);
    EXPECT_EQ(sensor[0].second, LangText(5006) + "! " + LangText(5005) + " (Gavrel) <= 50.0 " + LangText(51));
    EXPECT_DOUBLE_EQ(values[0], 52.5);
    // The limit alarm carries one value, so VALUE2 holds -9999999; the 12:30 entry below fills
    // both fields, 175 and 150.
    EXPECT_DOUBLE_EQ(values[1], -9999999);
    EXPECT_NEAR(sensor[1].first, At(12, 30), 1e-7);
    EXPECT_EQ(sensor[1].second, LangText(5364));
    EXPECT_DOUBLE_EQ(values[2], 175);
    EXPECT_DOUBLE_EQ(values[3], 150);

    // Again: nothing new.
    EXPECT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), QString(), QString(), log), 0);
    EXPECT_EQ(Entries(ws, "MSINFO").size(), expected.size());
}

TEST(LoggerEventLog, LimitTexts)
{
    const QString alarm = LangText(5006) + "! " + LangText(5005) + " ";
    // The last five characters of an item are the limit, scaled by decimals: 01234 with 2 gives
    // 12.34, 00007 with 0 gives 7. Digits that cannot be read, as in 0xx07, give 0.0 and not an
    // error.
    struct {
        const char* item;
        int decimals;
        QString text;
    } cases[] = {
        {"K52 81 00000", 0, alarm + LangText(373) + " 2 (Gavrel)"},
        {"K52 90 00000", 0, alarm + LangText(5353) + " " + LangText(51)},
        {"K52 91 00000", 0, alarm + LangText(5353) + " " + LangText(52)},
        {"K52A13 01234", 2, alarm + "(Tallimar 7) >= 12.34 " + LangText(52)},
        {"K52 29 00007", 0, alarm + "(Tolvex repetitive) >= 7"},
        {"K52 10 0xx07", 1, alarm + "<= 0.0 " + LangText(51)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitEventText(c.item, c.decimals), c.text) << c.item;
}

TEST(LoggerEventLog, MissingFileOrFolderMakesNoEntry)
{
    TWorkspaceFixture ws;
    EXPECT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), ws.WorkspaceFolder(), "ED404", std::nullopt), 0);
    EXPECT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), ws.WorkspaceFolder(), "../x", std::nullopt), 0);
    EXPECT_EQ(ImportLoggerEventLog(QString(), QString(), QString(), RawFixture("eventlog.raw")), 0);
    // A station without a folder: entries are dropped silently.
    EXPECT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), QString(), QString(), RawFixture("eventlog.raw")),
              0);
}

TEST(LoggerEventLog, ObserverValuesBeyondTheLoggerRangeAreKept)
{
    TWorkspaceFixture ws;
    AddTransferStation(ws);
    // The K20 item sets two decimals, so 100000 in the first K36 item is 1000 and -40000 in the
    // second is -400. The later item ends up in VALUE, the earlier one in VALUE2.
    const QByteArray log = "K01100000012K012      00\n"
                           "K85 0012    K06 12340001\n"
                           "K30 13.12.26K20        2\n"
                           "K32 13.12.26K29 12:30:00\n"
                           "K36100000001K36-40000001\n"
                           "K23      0 1\n";
    // Two entries are added, but only one of them belongs to the sensor's table.
    ASSERT_EQ(ImportLoggerEventLog(ws.WorkspaceFolder(), QString(), QString(), log), 2);
    std::vector<double> values;
    const auto sensor = Entries(ws, "INFO0001", &values);
    ASSERT_EQ(sensor.size(), 1u);
    EXPECT_DOUBLE_EQ(values[0], -400);
    EXPECT_DOUBLE_EQ(values[1], 1000);
}
