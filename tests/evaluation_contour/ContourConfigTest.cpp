/*
 * Checks how contour configurations are stored in a workspace, found again by name and turned into
 * sample settings. Tests that touch storage create their own workspace fixture, save variations of
 * one sample configuration and read them back, either through LoadContourConfig or straight from
 * the CONTOURCFG table. Two rules run through them: a name matches regardless of case, though an
 * exact match goes first, and each stored configuration holds a three-digit index that is reused
 * once free.
 */
#include "evaluation/contour/ContourConfig.h"

#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = TWorkspaceFixture::Workspace;

// Gives a complete configuration in which just the name varies; tests overwrite the single fields
// they are about.
TContourConfig SampleConfig(const QString& name)
{
    TContourConfig c;
    c.Name = name;
    c.ValueType = 2;
    c.SourceType = 1;
    c.DateTime = 36000;
    c.Coordinates = 1;
    c.DistanceToSurface = true;
    c.XMin = 3500000;
    // The half is exactly representable in a float of this size, so the value can be compared for
    // equality after loading.
    c.XMax = 3510000.5f;
    c.YMin = 5400000;
    c.YMax = 5410000;
    c.GridSize = 120;
    c.Exponent = 2;
    c.Label = true;
    c.Multicolour = true;
    c.Before = 2;
    c.After = 2;
    c.Sensors = {QStringLiteral("0000000001/0010"), QStringLiteral("0000000002/0020")};
    // The two levels differ in value, label flag and colour, so a mix-up between them would be
    // noticed.
    c.Levels = {{2.3, true, 0x0000FF}, {10, false, 0xFF0000}};
    return c;
}

// Lists the rows as "NAME=INDEX" in the order the table delivers them. The table is opened anew on
// each call, so the list reflects what has been stored by then.
QStringList Indexes(const QString& folder)
{
    auto table = OpenWorkspaceTable(folder, QStringLiteral("CONTOURCFG"), W);
    QStringList result;
    for (table->First(); !table->Eof(); table->Next())
        result << table->FieldByName(QStringLiteral("NAME")).AsString() + QLatin1Char('=') +
                      table->FieldByName(QStringLiteral("INDEX")).AsString();
    return result;
}

// Stored kinds out of range (a foreign or damaged row) are read as the nearest kind there is.
TEST(ContourConfig, LoadBoundsTheValueAndSourceType)
{
    TWorkspaceFixture ws;
    struct TCase {
        int ValueType, SourceType, LoadedValue, LoadedSource;
    };
    // Each case pairs a number that is too high with one that is too low, so both ends of both
    // ranges are met: value types end at 0 and 3, source types at 0 and 2. Thus 7 is loaded as 3
    // and -2 as 0.
    for (const TCase& c : {TCase{7, -2, 3, 0}, TCase{-1, 9, 0, 2}}) {
        TContourConfig saved = SampleConfig(QStringLiteral("Odd"));
        saved.ValueType = c.ValueType;
        saved.SourceType = c.SourceType;
        // Both rounds save under the same name, so the second one rewrites the configuration of
        // the first.
        ASSERT_EQ(SaveContourConfig(ws.WorkspaceFolder(), W, saved), TContourConfigResult::Done);
        TContourConfig loaded;
        ASSERT_EQ(LoadContourConfig(ws.WorkspaceFolder(), W, QStringLiteral("Odd"), loaded),
                  TContourConfigResult::Done);
        EXPECT_EQ(loaded.ValueType, c.LoadedValue) << c.ValueType;
        EXPECT_EQ(loaded.SourceType, c.LoadedSource) << c.SourceType;
    }
}

TEST(ContourConfig, SampleSettingsTakeTheKindsAndCoordinatesOfTheConfiguration)
{
    TContourConfig c = SampleConfig(QStringLiteral("x"));
    // The instant is the argument 45000.5, not the 36000 in the configuration's own DateTime.
    TSampleSettings s = ContourSampleSettings(c, QStringLiteral("/ws/"), 4, 45000.5);
    EXPECT_EQ(s.WorkspacePath, QStringLiteral("/ws/"));
    EXPECT_EQ(s.Workspace, 4);
    EXPECT_EQ(s.ValueType, 2);
    EXPECT_EQ(s.SourceType, 1);
    EXPECT_EQ(s.Instant, 45000.5);
    EXPECT_EQ(s.Coordinates, ccMapPosition);
    EXPECT_TRUE(s.DistanceToSurface);
    c.Coordinates = 5; // no kind of its own: Gauss-Krueger
    EXPECT_EQ(ContourSampleSettings(c, {}, 0, 0).Coordinates, ccGaussKrueger);
}

TEST(ContourConfig, SaveAndLoadKeepEverySetting)
{
    TWorkspaceFixture ws;
    const TContourConfig saved = SampleConfig(QStringLiteral("Groundwater May"));
    ASSERT_EQ(SaveContourConfig(ws.WorkspaceFolder(), W, saved), TContourConfigResult::Done);
    TContourConfig loaded;
    // Asked for in other case than it was saved; the loaded name must still be the stored
    // spelling.
    ASSERT_EQ(LoadContourConfig(ws.WorkspaceFolder(), W, QStringLiteral("GROUNDWATER may"), loaded),
              TContourConfigResult::Done);
    EXPECT_EQ(loaded.Name, saved.Name);
    EXPECT_EQ(loaded.ValueType, 2);
    EXPECT_EQ(loaded.SourceType, 1);
    EXPECT_EQ(loaded.DateTime, 36000);
    EXPECT_EQ(loaded.Coordinates, 1);
    EXPECT_TRUE(loaded.DistanceToSurface);
    EXPECT_EQ(loaded.XMax, saved.XMax);
    EXPECT_EQ(loaded.YMin, saved.YMin);
    EXPECT_EQ(loaded.GridSize, 120);
    EXPECT_EQ(loaded.Exponent, 2);
    EXPECT_TRUE(loaded.Label && loaded.Multicolour);
    EXPECT_EQ(loaded.Before, 2);
    EXPECT_EQ(loaded.After, 2);
    EXPECT_EQ(loaded.Sensors, saved.Sensors);
    // ASSERT ends the test here if a level is absent, before the list is indexed.
    ASSERT_EQ(loaded.Levels.size(), 2u);
    EXPECT_EQ(loaded.Levels[0].Level, 2.3);
    EXPECT_FALSE(loaded.Levels[1].Label);
    EXPECT_EQ(loaded.Levels[1].Color, 0xFF0000u);
}

TEST(ContourConfig, SameNameInOtherCaseRewritesAndNewNamesTakeTheLowestFreeIndex)
{
    TWorkspaceFixture ws;
    const QString folder = ws.WorkspaceFolder();
    ASSERT_EQ(SaveContourConfig(folder, W, SampleConfig(QStringLiteral("A"))), TContourConfigResult::Done);
    ASSERT_EQ(SaveContourConfig(folder, W, SampleConfig(QStringLiteral("B"))), TContourConfigResult::Done);
    // Matches the stored "B", so saving it must not add a row. Index 001 stays and the name takes
    // the new spelling.
    TContourConfig renamed = SampleConfig(QStringLiteral("b"));
    renamed.Sensors = {QStringLiteral("0000000003/0030")};
    ASSERT_EQ(SaveContourConfig(folder, W, renamed), TContourConfigResult::Done);
    EXPECT_EQ(Indexes(folder), (QStringList{QStringLiteral("A=000"), QStringLiteral("b=001")}));
    TContourConfig loaded;
    ASSERT_EQ(LoadContourConfig(folder, W, QStringLiteral("B"), loaded), TContourConfigResult::Done);
    // The sample's two sensors must be gone, so a rewrite replaces the list and does not add to
    // it.
    EXPECT_EQ(loaded.Sensors, renamed.Sensors);

    // After "000" is removed, the next new configuration takes it again.
    {
        // The inner block lets the table go out of scope before the next save works on the same
        // data.
        auto table = OpenWorkspaceTable(folder, QStringLiteral("CONTOURCFG"), W);
        ASSERT_TRUE(table->Locate({QStringLiteral("NAME")}, {QStringLiteral("A")}));
        table->Delete();
    }
    ASSERT_EQ(SaveContourConfig(folder, W, SampleConfig(QStringLiteral("C"))), TContourConfigResult::Done);
    // Looks for the entry anywhere in the list, as the position of the new row does not matter
    // here.
    EXPECT_TRUE(Indexes(folder).contains(QStringLiteral("C=000")));
}

TEST(ContourConfig, NamesThatDifferOnlyInCaseEachLoadAndSaveTheirOwnConfiguration)
{
    TWorkspaceFixture ws;
    const QString folder = ws.WorkspaceFolder();
    // Gives each configuration its own single sensor, which later tells which one was really
    // loaded.
    const auto withSensor = [](const QString& name, const QString& sensor) {
        TContourConfig config = SampleConfig(name);
        config.Sensors = {sensor};
        return config;
    };
    ASSERT_EQ(SaveContourConfig(folder, W, withSensor("Test A", "0000000001/0010")), TContourConfigResult::Done);
    ASSERT_EQ(SaveContourConfig(folder, W, withSensor("Other", "0000000002/0020")), TContourConfigResult::Done);
    {
        // Written directly: saving a new name in other case rewrites the row it matches.
        auto table = OpenWorkspaceTable(folder, QStringLiteral("CONTOURCFG"), W);
        ASSERT_TRUE(table->Locate({QStringLiteral("NAME")}, {QStringLiteral("Other")}));
        table->Edit();
        // Turns the row with index 001 into "test a", next to "Test A" with 000. The two now
        // differ in case alone.
        table->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("test a"));
        table->Post();
    }
    // The exact spelling must win over the earlier row that matches only without regard to case.
    // Otherwise "Test A" with index 000 would be overwritten.
    ASSERT_EQ(SaveContourConfig(folder, W, withSensor("test a", "0000000003/0030")), TContourConfigResult::Done);
    EXPECT_EQ(Indexes(folder), (QStringList{QStringLiteral("Test A=000"), QStringLiteral("test a=001")}));
    for (const auto& [name, sensor] : {std::pair{"Test A", "0000000001/0010"}, std::pair{"test a", "0000000003/0030"}}) {
        TContourConfig loaded;
        ASSERT_EQ(LoadContourConfig(folder, W, name, loaded), TContourConfigResult::Done);
        EXPECT_EQ(loaded.Name, name);
        EXPECT_EQ(loaded.Sensors, QStringList{sensor}) << name;
    }
}

TEST(ContourConfig, UnknownNameChangesNothing)
{
    TWorkspaceFixture ws;
    ASSERT_EQ(SaveContourConfig(ws.WorkspaceFolder(), W, SampleConfig(QStringLiteral("A"))),
              TContourConfigResult::Done);
    TContourConfig config;
    // A marker in the target: a failed load must return NotFound and leave the caller's
    // configuration untouched.
    config.Name = QStringLiteral("kept");
    EXPECT_EQ(LoadContourConfig(ws.WorkspaceFolder(), W, QStringLiteral("missing"), config),
              TContourConfigResult::NotFound);
    EXPECT_EQ(config.Name, QStringLiteral("kept"));
    EXPECT_TRUE(config.Sensors.isEmpty());
}

TEST(ContourConfig, FreeIndexes)
{
    EXPECT_EQ(FirstFreeConfigIndex({}), QStringLiteral("000"));
    // The gap is filled first: with 000 and 002 taken the answer is 001, not 003.
    EXPECT_EQ(FirstFreeConfigIndex({QStringLiteral("000"), QStringLiteral("002")}), QStringLiteral("001"));
    // Takes all thousand indexes from 000 to 999. With no three-digit number left, the result is
    // an empty string.
    QStringList all;
    for (int i = 0; i <= 999; ++i)
        all << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_TRUE(FirstFreeConfigIndex(all).isEmpty());
}

} // namespace
