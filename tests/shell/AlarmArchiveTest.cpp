/*
 * These tests fill an OLDALARM table in a temporary folder and check how archive rows are read,
 * filtered and deleted. SetUp creates the table, and Add then writes rows straight into it, past
 * the code under test. Messages reads them back through ReadAlarmArchive and reduces each row to
 * its message, so that one list comparison checks both the selection and the order. The last test
 * needs no table and checks how typed station and sensor numbers are padded.
 */
#include "shell/AlarmArchive.h"
#include "core/base/DateHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AlarmArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateAlarmArchiveTable(false, folder.path())); }

    void Add(double time, int id, int type, int workspace, const QString& station, const QString& sensor,
             const QString& message)
    {
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = QStringLiteral("OLDALARM");
        table.Open();
        table.Append();
        table.FieldByName("DATETIME").SetAsDateTime(time);
        table.FieldByName("ID").SetAsInteger(id);
        table.FieldByName("TYPE").SetAsInteger(type);
        table.FieldByName("WS_NR").SetAsInteger(workspace);
        table.FieldByName("STATION").SetAsString(station);
        table.FieldByName("SENSOR").SetAsString(sensor);
        table.FieldByName("MESSAGE").SetAsString(message);
        table.Post();
    }

    QStringList Messages(const TAlarmArchiveFilter& filter)
    {
        std::vector<TAlarmArchiveRow> rows;
        // A failed read is reported but does not stop the test; the caller's comparison then runs
        // on whatever rows were filled in.
        EXPECT_TRUE(ReadAlarmArchive(folder.path(), filter, rows));
        QStringList messages;
        for (const TAlarmArchiveRow& row : rows)
            messages << row.Message;
        return messages;
    }

    // Three days of entries of several sources and types.
    void AddSample()
    {
        // Times are in days, so day + 0.5 is noon. The first two rows share ID 0 on purpose, and
        // the last one has a type that no filter below lists.
        Add(day, 0, 1, 1, "0000000001", "0001", "redundant");
        Add(day + 0.5, 0, 0, 1, "", "", "popup acknowledged");
        Add(day + 1, 4, 100, 1, "0000000002", "0010", "station call");
        Add(day + 1.25, 5, 200, 2, "0000000001", "0001", "level");
        Add(day + 2, 6, 300, 1, "0000000001", "0002", "plausibility");
        Add(day + 2.5, 7, 42, 1, "0000000001", "0001", "unknown type");
    }

    QTemporaryDir folder;
    const double day = EncodeDate(2026, 3, 10);
};

TEST_F(AlarmArchiveTest, FiltersPickTheRowsNewestFirst)
{
    AddSample();
    struct TCase {
        const char* name;
        TAlarmArchiveFilter filter;
        QStringList expected;
    };
    TAlarmArchiveFilter byTime;
    byTime.ByTime = true;
    // Both bounds belong to the range: "station call" at day + 1 and "plausibility" at day + 2 lie
    // exactly on them and are expected, while day + 2.5 is out.
    byTime.Start = day + 1;
    byTime.End = day + 2;  // the end day's midnight, so later entries of that day stay out
    // The workspace is left unset and must not restrict the result: "level" from workspace 2 is
    // expected beside rows of workspace 1.
    TAlarmArchiveFilter bySensor;
    bySensor.BySource = true;
    bySensor.Station = "0000000001";
    bySensor.Sensor = "0001";
    TAlarmArchiveFilter byWorkspace;
    byWorkspace.BySource = true;
    byWorkspace.Workspace = 2;
    TAlarmArchiveFilter othersOnly;
    othersOnly.ByType = true;
    othersOnly.Types = {0};
    TAlarmArchiveFilter everyType;
    everyType.ByType = true;
    everyType.Types = {0, 1, 100, 200, 300};
    const TCase cases[] = {
        {"no filter", {}, {"unknown type", "plausibility", "level", "station call", "popup acknowledged", "redundant"}},
        {"time range", byTime, {"plausibility", "level", "station call"}},
        {"station and sensor", bySensor, {"unknown type", "level", "redundant"}},
        {"workspace", byWorkspace, {"level"}},
        {"only others ticked", othersOnly, {"popup acknowledged"}},
        {"an unlisted type never passes", everyType,
         {"plausibility", "level", "station call", "popup acknowledged", "redundant"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Messages(c.filter), c.expected) << c.name;
}

TEST_F(AlarmArchiveTest, DeletingFindsRowsByTimeNotByTheirSharedId)
{
    AddSample();
    std::vector<TAlarmArchiveRow> rows;
    // Rows come newest first, so index 1 is "plausibility", 3 is "station call", 4 is "popup
    // acknowledged" and 5 is "redundant", the other row with ID 0.
    ASSERT_TRUE(ReadAlarmArchive(folder.path(), {}, rows));
    // The second entry with ID 0 and two others; the first ID-0 row must stay.
    const std::vector<TAlarmArchiveRow> chosen = {rows[1], rows[3], rows[4]};
    ASSERT_EQ(chosen[2].Message, "popup acknowledged");
    EXPECT_TRUE(DeleteAlarmArchiveRows(folder.path(), chosen));
    EXPECT_EQ(Messages({}), QStringList({"unknown type", "level", "redundant"}));
}

TEST_F(AlarmArchiveTest, AMissingTableIsAFailureWithoutRows)
{
    QTemporaryDir empty;
    // The vector starts with one row, so that finding it empty afterwards proves that the failed
    // read cleared it.
    std::vector<TAlarmArchiveRow> rows = {{}};
    EXPECT_FALSE(ReadAlarmArchive(empty.path(), {}, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(DeleteAlarmArchiveRows(empty.path(), {{}}));
}

TEST(AlarmArchiveInput, StationAndSensorNumbersAreFilledWithZeros)
{
    // Station numbers are filled to ten digits and sensor numbers to four. An empty input stays
    // empty and does not turn into a row of zeros.
    EXPECT_EQ(PaddedStationInput("123"), "0000000123");
    EXPECT_EQ(PaddedSensorInput("7"), "0007");
    EXPECT_EQ(PaddedStationInput(""), "");
}

}  // namespace
