// A station value table after an edit: the sensor's recent rows replaced by the edited series,
// its older rows gone, the other sensors' rows kept.

#include "core/db/WorkspaceTables.h"
#include "export/formats/StationValueTable.h"
#include "platform/table/Table.h"
#include "tests/support/TestSensorStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

using namespace seriestest;

namespace {

using TRow = std::tuple<QString, double, double, int>; // sensor, time, value, flags

// Expected times and the times read in Rows() get the same rounding, so rows can be compared with
// exact equality.
double T(int day, int hour = 0)
{
    return RoundToMilliseconds(At(2005, 3, day, hour));
}

class StationValueTable : public ::testing::Test {
protected:
    // The kept period is counted back from now, so the clock is pinned to 10 March 2005 09:30.
    // TearDown withdraws the pinned source so that it does not outlast the test.
    void SetUp() override { SetNowSource([] { return At(2005, 3, 10, 9, 30); }); }
    void TearDown() override { SetNowSource({}); }

    // Returns the rows in the order the table yields them. The tests compare by position, so a
    // changed order fails them too.
    std::vector<TRow> Rows() const
    {
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = "0000001234";
        table.Open();
        std::vector<TRow> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows.emplace_back(table.FieldByName("SENSOR").AsString(), RoundToMilliseconds(table.FieldByName("TIMESTAMP").AsDateTime()),
                              table.FieldByName("VALUE").AsFloat(), table.FieldByName("FLAG").AsInteger());
        return rows;
    }
    void Put(const std::vector<TRow>& rows)
    {
        ASSERT_TRUE(CreateValueTable("0000001234", folder.path()));
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = "0000001234";
        table.Open();
        for (const auto& [sensor, time, value, flags] : rows) {
            table.Append();
            table.FieldByName("SENSOR").SetAsString(sensor);
            table.FieldByName("TIMESTAMP").SetAsDateTime(time);
            table.FieldByName("VALUE").SetAsFloat(value);
            table.FieldByName("FLAG").SetAsInteger(flags);
            table.Post();
        }
    }

    QTemporaryDir folder;
    TTestStore store;
};

} // namespace

TEST_F(StationValueTable, RecentRowsReplacedOlderRemovedOtherSensorsKept)
{
    // The kept period begins on 4 March (now minus seven days plus one).
    Put({{"0001", T(3, 23), 1, 0},
         {"0001", T(4, 12), 2, 0},
         {"0001", T(9, 12), 3, 0},
         {"0002", T(1), 7, 0}});
    // The value of 3 March lies before the kept period and must not reach the table.
    store.Write({{T(3, 12), 10, 0}, {T(5, 12), 20, 0x4000}, {T(9, 12), 30, 0}});
    auto data = store.Open();
    // Short numbers reach the padded ones: 1234 means table 0000001234 and 1 means sensor 0001.
    WriteEditedValuesToStationTable(folder.path(), "1234", "1", *data);
    // The row of 3 March 23:00 is gone, 4 March stays although the series has no value there, 5
    // March arrives with its flag 0x4000, and 9 March changes from 3 to 30. Sensor 0002 keeps its
    // row of 1 March, though it is older than the period.
    EXPECT_EQ(Rows(), std::vector<TRow>({{"0001", T(4, 12), 2, 0},
                                         {"0001", T(5, 12), 20, 0x4000},
                                         {"0001", T(9, 12), 30, 0},
                                         {"0002", T(1), 7, 0}}));
}

TEST_F(StationValueTable, AMissingTableIsCreatedAndUnusableNumbersNeverNameOne)
{
    store.Write({{T(9, 12), 30, 0}});
    auto data = store.Open();
    // Put was not called, so this call has to create the table before it can store the row.
    WriteEditedValuesToStationTable(folder.path(), "0000001234", "0001", *data);
    EXPECT_EQ(Rows(), std::vector<TRow>({{"0001", T(9, 12), 30, 0}}));
    // The station number names the table, so one with path parts must end in an exception; a
    // sensor number with a slash is refused as well.
    EXPECT_ANY_THROW(WriteEditedValuesToStationTable(folder.path(), "../x", "0001", *data));
    EXPECT_ANY_THROW(WriteEditedValuesToStationTable(folder.path(), "1234", "a/b", *data));
}
