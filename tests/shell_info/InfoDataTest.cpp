/*
 * Checks how info entries are read from and deleted in a real table in a temporary folder. The
 * fixture writes rows on, inside and beyond the edges of a one-day period; each test then opens a
 * TInfoData on that folder, loads the period and compares the notes and values it holds. With a
 * sensor cursor the values pass through its display conversion, and without one they stay in
 * stored units. A load must come before the entries are looked at.
 */
#include "core/base/DateHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "core/base/StationNumbers.h"
#include "shell/info/InfoData.h"
#include "tests/support/TestSensorStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using seriestest::At;

struct TRow {
    double Time;
    int Kind;
    double Value, NewValue;
    const char* Note;
};

class InfoDataTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const double from = At(2026, 4, 1);
    const double to = At(2026, 4, 2);

    void SetUp() override
    {
        ASSERT_TRUE(CreateInfoDataTable(dir.path(), "INFO0001"));
        // The first and the second to last row lie exactly on the edges of the period, and the
        // last one an hour behind it. Kind 5 is none of the three kinds a load accepts. The value
        // -9999999 marks a missing number.
        const std::vector<TRow> rows = {
            {from, ikText, 1, -9999999, "at the start"},
            {from + 1 / 24.0, ikText, 1, -9999999, "observed"},
            {from + 2 / 24.0, ikImage, -9999999, 3, "picture"},
            {from + 3 / 24.0, ikSound, 2, 4, "sound"},
            {from + 4 / 24.0, 5, 1, 1, "other kind"},
            {to, ikText, -9999999, -9999999, "at the end"},
            {to + 1 / 24.0, ikText, 1, 1, "after"},
        };
        TTable table;
        table.DatabaseName = dir.path();
        table.TableName = "INFO0001";
        table.Open();
        for (const TRow& r : rows) {
            table.Append();
            table.FieldByName("DATETIME").SetAsDateTime(r.Time);
            table.FieldByName("INFOTYPE").SetAsInteger(r.Kind);
            table.FieldByName("SUBTYPE").SetAsInteger(0);
            table.FieldByName("VALUE").SetAsFloat(r.Value);
            table.FieldByName("VALUE2").SetAsFloat(-9999999);
            table.FieldByName("NEWVALUE").SetAsFloat(r.NewValue);
            table.FieldByName("NOTE").SetAsString(r.Note);
            table.Post();
        }
    }
    static QStringList Notes(const TInfoData& data)
    {
        QStringList notes;
        for (const TV3Info& info : data.Entries())
            notes << info.Note;
        return notes;
    }
};

}  // namespace

TEST_F(InfoDataTest, LoadsThePeriodAfterItsStartInDisplayUnitsByKind)
{
    seriestest::TTestStore store;
    TDisplayChainParams chain;
    chain.Transform = true;
    chain.Factor = 2;
    chain.Offset = 1;
    TBinSensorData cursor(store.Folder(), seriestest::TTestStore::Sensor, chain);
    // The sensor is given as "1", yet the table is INFO0001, so the number is padded to four
    // digits.
    TInfoData data(dir.path(), "1", &cursor);

    data.LoadRange(from, to);
    // The start is exclusive and the end inclusive, so a period that begins where another ended
    // does not load the edge entry twice.
    EXPECT_EQ(Notes(data), QStringList({"observed", "picture", "sound", "at the end"}));
    const std::vector<TV3Info>& e = data.Entries();
    EXPECT_FLOAT_EQ(e[0].Value, 3);             // 2 * 1 + 1
    EXPECT_FLOAT_EQ(e[0].ShownValue, 3);
    EXPECT_FLOAT_EQ(e[1].Value, MissingInfoValue);  // the missing mark is never converted
    // The stored new value 3 goes through the same conversion, 2 * 3 + 1 = 7, and is shown
    // although Value is missing.
    EXPECT_FLOAT_EQ(e[1].ShownValue, 7);        // the official value comes first
    EXPECT_FLOAT_EQ(e[3].ShownValue, MissingInfoValue);
    EXPECT_TRUE(data.CoversRange(from + 0.5, to));
    EXPECT_FALSE(data.CoversRange(from, to + 0.5));

    const std::vector<std::pair<int, QStringList>> filters = {
        {ifTexts, {"observed", "at the end"}}, {ifImages, {"picture"}}, {ifSounds, {"sound"}}, {ifNone, {}}};
    for (const auto& [filter, notes] : filters) {
        // Empties the list, so that entries loaded under the previous filter cannot satisfy this
        // round.
        data.Clear();
        data.KindFilter = filter;
        data.LoadRange(from, to);
        EXPECT_EQ(Notes(data), notes) << filter;
        // The loaded end is the one asked for, not the time of the last entry: with ifNone there
        // is no entry at all.
        EXPECT_DOUBLE_EQ(data.LoadedTo(), to);
    }
}

TEST_F(InfoDataTest, DeletesOnlyTheEntryAtExactlyItsTime)
{
    TInfoData data(dir.path(), "0001", nullptr);
    // One second beside the "observed" entry: a near time must not delete it.
    data.DeleteEntry(from + 1 / 24.0 + 1 / 86400.0);  // no entry there
    data.DeleteEntry(from + 2 / 24.0);
    data.LoadRange(from, to);
    EXPECT_EQ(Notes(data), QStringList({"observed", "sound", "at the end"}));
    EXPECT_FLOAT_EQ(data.Entries()[0].Value, 1);  // no cursor: stored units
    // The sensor must be a number; other text is refused in the constructor, before there is an
    // object to load with.
    EXPECT_THROW(TInfoData(dir.path(), "../x", nullptr), EInvalidNumber);
}
