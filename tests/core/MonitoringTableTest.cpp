// Monitoring tables: the shared table's columns, appended rows and the per-sensor views.

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/series/MonitoringTable.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Times are days with a fraction, so a minute is 1/1440 of a day.
double Minute(int minute)
{
    return EncodeDate(2024, 5, 1) + minute / 1440.0;
}

class MonitoringTableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the collection is destroyed, and its table with it, before the folder
    // is removed.
    TSensorCollection collection{dir.path()};

    // The two names are written differently on purpose: "1" has no leading zeros and "0012" has,
    // and both must survive in the column names.
    void Create()
    {
        collection.AddSensor("1");
        collection.AddSensor("0012");
        collection.CreateTable("3");
    }
};

QStringList ColumnNames(TTable& table)
{
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i)
        names << table.Fields(i).FieldName();
    return names;
}

TEST_F(MonitoringTableTest, ColumnsFollowTheOrderOfAddingUnderTheNamesAsGiven)
{
    {
        // The block ends this collection before the fixture's own one creates its table in the
        // same folder.
        TSensorCollection letters(dir.path());
        letters.AddSensor("A");
        letters.AddSensor("B");
        letters.CreateTable("AB");
        EXPECT_EQ(ColumnNames(*letters.Table()),
                  QStringList({"DATETIME", "VALUEA", "FLAGSA", "VALUEB", "FLAGSB"}));
    }
    Create();
    EXPECT_EQ(ColumnNames(*collection.Table()),
              QStringList({"DATETIME", "VALUE1", "FLAGS1", "VALUE0012", "FLAGS0012"}));
    EXPECT_EQ(collection.Table()->Fields(1).Def().Type, TFieldType::Float);
    EXPECT_EQ(collection.Table()->Fields(2).Def().Type, TFieldType::Word);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("MONITORING3.DB")));
    ASSERT_NE(collection.ViewOf("0012"), nullptr);
    EXPECT_EQ(collection.ViewOf("0012")->SensorName, "0012");
    // Names are matched as text and not as numbers, so "12" does not find "0012".
    EXPECT_EQ(collection.ViewOf("12"), nullptr);
}

TEST_F(MonitoringTableTest, NamesThatCannotNameColumnsOrFilesAreRefused)
{
    // The refused names include a quote, a path, an empty name, a leading blank, a hyphen, a
    // letter outside ASCII and a name of 21 characters. The next line shows that 20 characters and
    // an underscore are accepted.
    for (const char* name : {"1\"; x", "../1", "", " 1", "A-B", "\xC3\xA4", "ABCDEFGHIJKLMNOPQRSTU"})
        EXPECT_THROW(collection.AddSensor(QString::fromUtf8(name)), EInvalidNumber) << name;
    collection.AddSensor("ABCDEFGHIJKLMNOPQRS_");
    collection.AddSensor("a7");
    // "a7" and "A7" count as the same name, although each would be valid by itself.
    EXPECT_THROW(collection.AddSensor("A7"), std::invalid_argument);
    EXPECT_THROW(collection.CreateTable("../x"), EInvalidNumber);
    EXPECT_THROW(collection.CreateTable(""), EInvalidNumber);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MonitoringTableTest, RowsTakeThePendingValuesWhichStayForLaterRows)
{
    Create();
    collection.AppendRow(Minute(1));  // nothing set yet: zeros
    collection.SetValue("1", 0x0101, 4.5f);
    collection.AppendRow(Minute(2));
    collection.SetValue("0012", 0x2000, -3);
    collection.AppendRow(Minute(3));
    // A row belongs to all sensors, so each view's last time moves on, even for a sensor that got
    // no new value.
    for (int i = 0; i < collection.Count(); ++i)
        EXPECT_EQ(collection.View(i)->LastTime, Minute(3));
    EXPECT_EQ(collection.LastRowTime(), Minute(3));

    TVirtualTmpSensorData& a = *collection.ViewOf("1");
    TVirtualTmpSensorData& b = *collection.ViewOf("0012");
    a.First();
    EXPECT_FLOAT_EQ(a.CurValue, 0);
    EXPECT_EQ(a.CurFlags, 0);
    a.MoveBy(1);
    EXPECT_FLOAT_EQ(a.CurValue, 4.5f);
    EXPECT_EQ(a.CurFlags, 0x0101);
    a.MoveBy(1);
    EXPECT_TRUE(SameTime(a.CurTime, Minute(3)));
    // No value was set for "1" before the third row, so it repeats the 4.5 of the second.
    EXPECT_FLOAT_EQ(a.CurValue, 4.5f);
    // The views share one cursor: the other view reads the row the first one stands on.
    b.ReadRow();
    EXPECT_TRUE(SameTime(b.CurTime, Minute(3)));
    EXPECT_FLOAT_EQ(b.CurValue, -3);
    EXPECT_EQ(b.CurFlags, 0x2000);
}

TEST_F(MonitoringTableTest, ViewCursorOperations)
{
    // Five rows ten minutes apart, at minutes 0 to 40, with the values 0 to 4.
    Create();
    for (int m = 0; m < 5; ++m) {
        collection.SetValue("1", 0, float(m));
        collection.AppendRow(Minute(10 * m));
    }
    TVirtualTmpSensorData& a = *collection.ViewOf("1");
    EXPECT_TRUE(a.Locate(Minute(20)));
    EXPECT_FLOAT_EQ(a.CurValue, 2);
    EXPECT_FALSE(a.Locate(Minute(15)));
    EXPECT_FLOAT_EQ(a.CurValue, 2);  // the next row
    // The start is included and the end is not: minutes 10 and 20 count, 30 does not.
    EXPECT_EQ(a.CountBetween(Minute(10), Minute(30)), 2);
    EXPECT_EQ(a.CountBetween(Minute(10), Minute(1000)), 4);

    // After the last row: stands on the last row, at the end, not found.
    EXPECT_FALSE(a.Locate(Minute(100)));
    EXPECT_TRUE(a.AtEnd);
    EXPECT_FLOAT_EQ(a.CurValue, 4);

    // Starts with all bits set, so the zero checked below must have been written by the call.
    std::uint16_t flags = 0xFFFF;
    // Minute 25 lies halfway between the values 2 and 3.
    EXPECT_NEAR(a.InterpolatedValue(Minute(25), flags), 2.5, 1e-6);
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(a.DayExists(0));
    // These views refuse to convert values in either direction.
    EXPECT_THROW(a.TransformValue(1, 0), std::logic_error);
    EXPECT_THROW(a.ReTransformValue(1, 0), std::logic_error);
}

TEST_F(MonitoringTableTest, ErrorsLeaveTheTableUsableAndTheFileStays)
{
    // There is no table to append to before CreateTable().
    EXPECT_THROW(collection.AppendRow(Minute(1)), std::logic_error);
    Create();
    EXPECT_THROW(collection.SetValue("0099", 0, 1), std::out_of_range);
    collection.AppendRow(Minute(1));
    // A second row with the same time is refused. The next append must still work, which leaves
    // two rows.
    EXPECT_THROW(collection.AppendRow(Minute(1)), EDatabaseError);
    collection.AppendRow(Minute(2));
    EXPECT_EQ(collection.Table()->RecordCount(), 2);
    {
        TSensorCollection other(dir.path());
        other.AddSensor("5");
        other.CreateTable("4");
    }
    // The collection that made this table is already gone; its file is not removed with it.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("MONITORING4.DB")));
    // Creating the table again starts it empty.
    collection.CreateTable("3");
    EXPECT_EQ(collection.Table()->RecordCount(), 0);
}

}  // namespace
