// Temporary series tables: the editing rules, placeholder rows, the cursor over the table, the
// display chain, exclusive use of the table file and saving back into the series store.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/TmpSensorData.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"
#include "tests/core/SensorStoreTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace storetest;

namespace {

// Value-initialised references for tests that do not use the reference step.
const std::array<TChainReference, ChainReferenceCount> NoReferences{};

// Gives a time in May 2024 as a day number with a fraction. The 24:00 value of a day is written as
// midnight of the next one.
double May(int day, int hour = 0, int minute = 0, int second = 0)
{
    return At(2024, 5, day, hour, minute, second);
}

// Gives each test a temporary folder that goes away with the fixture. Make puts tables straight
// into it, which is enough for editing tests; tests that save back need MakeSensorStation, because
// saving requires the store and the sensor's row in SS_DATEI.
class TmpSensorDataTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A station folder with sensor 0001: its empty store and its SS_DATEI row.
    QString MakeSensorStation() { return storetest::MakeSensorStation(dir.filePath("00000000.01")); }
    // An interval of 0 makes an aperiodic table. The name becomes part of the file name, so two
    // tables alive at once need different names; the second of the same name is refused.
    std::unique_ptr<TTmpSensorData> Make(std::int32_t interval = 0, const QString& name = "0001")
    {
        return std::make_unique<TTmpSensorData>(dir.path(), name, interval, NoReferences);
    }
    // Times and flags of every row, in order.
    static std::vector<std::pair<double, int>> Rows(TTmpSensorData& data)
    {
        std::vector<std::pair<double, int>> rows;
        data.First();
        // The range covers every date used here, so a count of 0 means an empty table, where the
        // cursor has no row to read.
        if (data.CountBetween(0, 1e6) == 0)
            return rows;
        data.First();
        while (true) {
            rows.push_back({data.CurTime, data.CurFlags});
            // The walk ends when AtEnd is set or when the time no longer changes. The second
            // condition keeps the last row from being listed twice and the loop from running on.
            const double before = data.CurTime;
            data.MoveBy(1);
            if (data.AtEnd || data.CurTime == before)
                break;
        }
        return rows;
    }
};

TEST_F(TmpSensorDataTest, PlaceholderRowsFillTheStorageDayUpTo24Hours)
{
    // The interval is in tenths of a second: 6000 is ten minutes, and 86400 / 600 gives the 144
    // rows expected below. The hour of the argument plays no part, it just picks the day.
    auto data = Make(6000);
    data->FillMissingOfDay(May(3, 15));
    auto rows = Rows(*data);
    ASSERT_EQ(rows.size(), 144u);
    EXPECT_TRUE(SameTime(rows.front().first, May(3, 0, 10)));
    EXPECT_TRUE(SameTime(rows.back().first, May(4)));  // 24:00 of 3 May
    for (const auto& row : rows)
        EXPECT_EQ(row.second, 0x300A);

    // Filling leaves existing rows alone: the row at 00:30 lies on the grid and keeps its value
    // and flags.
    auto other = Make(6000, "0002");
    other->AppendValue(0, May(3, 0, 30), 7);
    other->FillMissingOfDay(May(3));
    EXPECT_EQ(Rows(*other).size(), 144u);  // 143 added
    EXPECT_TRUE(other->Locate(May(3, 0, 30)));
    EXPECT_FLOAT_EQ(other->CurValue, 7);
    EXPECT_EQ(other->CurFlags, 0);

    // Without an interval there is no grid, so there is nothing to fill.
    auto aperiodic = Make(0, "0003");
    aperiodic->FillMissingOfDay(May(3));
    EXPECT_TRUE(Rows(*aperiodic).empty());
}

TEST_F(TmpSensorDataTest, AddValueAndSetValueRules)
{
    // The row already there has value 1 and the new one 2, so expectedValue tells which of them
    // survived.
    struct TCase {
        const char* what;
        int existingFlags;  // -1: no row at the time
        bool setValue;      // SetValue instead of AddValue
        int newFlags;
        bool replace;
        bool expectedResult;
        double expectedValue;
    };
    // AddValue takes a free time, or replaces an excluded row (0x2000) if replacing is allowed and
    // the new value is not excluded itself. SetValue also writes over a normal row, but a missing
    // value (0x1000) is accepted just at a free time and never wipes out an existing value.
    const TCase cases[] = {
        {"add to an empty time", -1, false, 0, false, true, 2},
        {"add over an excluded row with replacing", 0x2000, false, 0, true, true, 2},
        {"add an excluded value over an excluded row", 0x2000, false, 0x2000, true, false, 1},
        {"add over an excluded row without replacing", 0x2000, false, 0, false, false, 1},
        {"add over a normal row", 0, false, 0, true, false, 1},
        {"set over a row", 0, true, 0x4000, false, true, 2},
        {"set a missing value over a row", 0, true, 0x1000, false, false, 1},
        {"set a missing value at a new time", -1, true, 0x1000, false, true, 2},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = Make(0, QString::number(++n));
        const double t = May(2, 12);
        if (c.existingFlags >= 0)
            data->AppendValue(c.existingFlags, t, 1);
        const bool result = c.setValue ? data->SetValue(c.newFlags, t, 2) : data->AddValue(c.newFlags, c.replace, t, 2);
        EXPECT_EQ(result, c.expectedResult);
        ASSERT_TRUE(data->Locate(t));
        EXPECT_FLOAT_EQ(data->CurValue, c.expectedValue);
        // A refused call must leave the flags as untouched as the value.
        EXPECT_EQ(data->CurFlags, c.expectedResult ? c.newFlags : c.existingFlags);
        // One row in every case: replacing must not add a second row at the same time.
        EXPECT_EQ(Rows(*data).size(), 1u);
    }
    // A duplicate append fails with the key violation and leaves the table usable.
    auto data = Make();
    data->AppendValue(0, May(2), 1);
    EXPECT_THROW(data->AppendValue(0, May(2), 1), EDatabaseError);
    EXPECT_TRUE(data->AppendValue(0, May(2, 1), 1));
}

TEST_F(TmpSensorDataTest, EditingAndDeletingRows)
{
    auto data = Make();
    for (int h = 1; h <= 6; ++h)
        data->AppendValue(0x0001, May(2, h), h);
    // The second argument decides whether the old flags stay: with true 0x8000 joins 0x0001 to
    // give 0x8001, with false 0x8000 stands alone.
    data->EditValueAt(0x8000, true, May(2, 3), 30);
    data->EditValueAt(0x8000, false, May(2, 4), 40);
    data->EditValueAt(0x8000, false, May(2, 4, 30), 99);  // no row there: nothing
    ASSERT_TRUE(data->Locate(May(2, 3)));
    EXPECT_FLOAT_EQ(data->CurValue, 30);
    EXPECT_EQ(data->CurFlags, 0x8001);
    ASSERT_TRUE(data->Locate(May(2, 4)));
    EXPECT_EQ(data->CurFlags, 0x8000);
    // These calls work on the row under the cursor, here 04:00 from the Locate above. ReadRow then
    // fetches the row again, so the checks see what the table holds and not what the object
    // remembers.
    data->SetCurrentValue(0x2000, true, 41);
    data->SetCurrentFlags(0x0100, false);
    data->ReadRow();
    EXPECT_FLOAT_EQ(data->CurValue, 41);
    EXPECT_EQ(data->CurFlags, 0x0100);
    EXPECT_EQ(Rows(*data).size(), 6u);

    data->DeleteRange(May(2, 2), May(2, 2));  // exactly that row
    EXPECT_FALSE(data->Locate(May(2, 2)));
    // A Locate that finds nothing leaves the cursor on the next later row, here 03:00.
    EXPECT_TRUE(SameTime(data->CurTime, May(2, 3)));
    // The end lies past the last row; 04:00, 05:00 and 06:00 go, and 01:00 and 03:00 stay.
    data->DeleteRange(May(2, 4), May(2, 23));  // through the end
    auto rows = Rows(*data);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(SameTime(rows[1].first, May(2, 3)));
    data->DeleteRange(0, May(3));
    EXPECT_TRUE(Rows(*data).empty());
    data->DeleteRange(0, May(3));  // an empty table: nothing
    // With no current row this has to return quietly instead of failing.
    data->SetCurrentFlags(1, false);
}

TEST_F(TmpSensorDataTest, CursorOverTheTable)
{
    auto data = Make();
    // The values are chosen for the interpolation below: there is a gap of three days between 4
    // and 6.
    data->AppendValue(0, May(1, 6), 1);
    data->AppendValue(0, May(1, 18), 2);
    data->AppendValue(0, May(2), 3);  // 24:00 of 1 May, calendar day 2 May
    data->AppendValue(0, May(2, 12), 4);
    data->AppendValue(0, May(5, 12), 6);

    // The start counts and the end does not: the first range includes the row at 18:00, while the
    // second leaves out the row at midnight of 2 May and so gives 2.
    EXPECT_EQ(data->CountBetween(May(1, 18), May(30)), 4);
    EXPECT_EQ(data->CountBetween(May(1), May(2)), 2);

    ASSERT_TRUE(data->Locate(May(1, 6)));
    data->LastOfDay();  // calendar days: the 24:00 value belongs to 2 May here
    EXPECT_TRUE(SameTime(data->CurTime, May(1, 18)));
    data->Locate(May(2, 12));
    data->FirstOfDay();
    EXPECT_TRUE(SameTime(data->CurTime, May(2)));
    data->Locate(May(5, 12));
    data->LastOfDay();  // the last calendar day: stays on the last row
    EXPECT_TRUE(SameTime(data->CurTime, May(5, 12)));
    data->First();
    // One day after 06:00 on 1 May is 06:00 on 2 May, where no row exists; the cursor goes on to
    // 12:00 and not back to the midnight row.
    data->MoveByDays(1);
    EXPECT_TRUE(SameTime(data->CurTime, May(2, 12)));
    // Asking for the last time also moves the cursor to the last row, so a caller that needs its
    // position must locate it again.
    const double last = data->GetLastTime();
    EXPECT_TRUE(SameTime(last, May(5, 12)));
    EXPECT_EQ(last, data->CurTime);
    data->First();
    // Standing on the first row is not yet AtBegin. The flag is set by a move that tries to go
    // before it, and the cursor stays on that row.
    EXPECT_FALSE(data->AtBegin);
    data->MoveBy(-1);
    EXPECT_TRUE(data->AtBegin);
    EXPECT_TRUE(SameTime(data->CurTime, May(1, 6)));

    std::uint16_t flags = 0;
    // 12:00 lies midway between 06:00 with 1 and 18:00 with 2. Before the first row its value is
    // returned unchanged.
    EXPECT_DOUBLE_EQ(data->InterpolatedValue(May(1, 12), flags), 1.5);
    EXPECT_EQ(flags, 0);
    EXPECT_DOUBLE_EQ(data->InterpolatedValue(May(1), flags), 1);  // before the first row
    // Across more than one storage day without values: interpolated, but no value at that time.
    EXPECT_DOUBLE_EQ(data->InterpolatedValue(May(4), flags), 5);
    EXPECT_EQ(flags, 0x3000);
    // The switch lifts the limit on the gap: the flags no longer mark the time as having no value.
    data->InterpolateAcrossDays = true;
    data->InterpolatedValue(May(4), flags);
    EXPECT_EQ(flags, 0);
    // After the last row the last two rows are used.
    EXPECT_DOUBLE_EQ(data->InterpolatedValue(May(8, 12), flags), 8);
    EXPECT_TRUE(data->DayExists(0));
}

TEST_F(TmpSensorDataTest, DisplayChainWithReferenceAndOutputSteps)
{
    std::array<TChainReference, ChainReferenceCount> refs{};
    refs[0] = {May(2), 100, 2};  // from 2 May: shown = 100 - stored
    TTmpSensorData data(dir.path(), "0001", 0, refs);
    EXPECT_FALSE(data.Transform);
    EXPECT_FALSE(data.UseReference);
    // Reading applies the reference step first and then factor and offset; writing runs the same
    // chain backwards. A stored 30 on 2 May is shown as 2 * (100 - 30) + 1 = 141.
    data.Factor = 2;
    data.Offset = 1;
    data.Transform = true;
    data.UseReference = true;

    data.AppendValue(0, May(1, 12), 61);   // no reference yet: (61 - 1) / 2 = 30
    data.AppendValue(0, May(2, 12), 141);  // 100 - (141 - 1) / 2 = 30
    // With both steps off the object shows the stored numbers, which proves that AppendValue
    // converted them on the way in.
    data.Transform = false;
    data.UseReference = false;
    data.First();
    EXPECT_FLOAT_EQ(data.CurValue, 30);
    data.MoveBy(1);
    EXPECT_FLOAT_EQ(data.CurValue, 30);
    EXPECT_FALSE(data.UseReference);  // reading never switches the reference step back on

    data.Transform = true;
    data.UseReference = true;
    data.First();
    EXPECT_FLOAT_EQ(data.CurValue, 61);
    data.MoveBy(1);
    EXPECT_FLOAT_EQ(data.CurValue, 141);
    // One time lies before the reference starts and one after it. 12.5 is shown as 26 on 1 May and
    // as 176 on 3 May, and both must come back as 12.5.
    for (double t : {May(1, 3), May(3, 3)}) {
        const double shown = data.TransformValue(12.5, t);
        EXPECT_DOUBLE_EQ(data.ReTransformValue(shown, t), 12.5);
    }
    EXPECT_DOUBLE_EQ(data.TransformValue(12.5, May(3)), 2 * (100 - 12.5) + 1);

    // Factor 0 has no inverse: the output step is skipped instead of dividing by zero.
    data.Factor = 0;
    data.UseReference = false;
    EXPECT_DOUBLE_EQ(data.ReTransformValue(7, May(3)), 7);
    // Transform is still on here, so the append goes through the skipped step and has to store 5
    // unchanged.
    data.AppendValue(0, May(3, 12), 5);
    data.Transform = false;
    data.Locate(May(3, 12));
    EXPECT_FLOAT_EQ(data.CurValue, 5);
}

TEST_F(TmpSensorDataTest, TableFileIsHeldExclusivelyAndRemovedWithItsObject)
{
    // Shares the table's base name but not its extension, so it shows that the cleanup removes no
    // more than the table's own files.
    QFile stray(dir.filePath("TDB0001.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // The counter is shared by all tables of the process, so the checks use differences from this
    // starting value.
    const int before = OpenTmpSensorDataCount;
    {
        auto first = Make(0, "0001");
        first->AppendValue(0, May(1), 1);
        EXPECT_EQ(OpenTmpSensorDataCount, before + 1);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("TDB0001.DB")));
        // Caught by hand because the kind and the message matter as well as the type. The refused
        // attempt must change neither the counter nor the table already open.
        try {
            Make(0, "0001");
            ADD_FAILURE() << "a held table was replaced";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Kind(), EDatabaseError::TKind::Locked);
            EXPECT_TRUE(error.Message().startsWith(LangText(163)));
        }
        // The first editor's table is untouched.
        EXPECT_TRUE(first->Locate(May(1)));
        EXPECT_FLOAT_EQ(first->CurValue, 1);
        EXPECT_EQ(OpenTmpSensorDataCount, before + 1);
        auto second = Make(0, "0002");
    }
    EXPECT_EQ(OpenTmpSensorDataCount, before);
    // Both tables have gone with their objects, and the stray file is all that remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"TDB0001.txt"}));

    // A table left over by a crash is replaced by a fresh, empty one.
    {
        // The block closes this table before Make runs. The file is then present but held by
        // nobody, which is what separates a leftover from a table in use.
        TTable leftOver;
        leftOver.DatabaseName = dir.path();
        leftOver.TableName = "TDB0003";
        leftOver.FieldDefs = {{"DATETIME", TFieldType::DateTime, 0, false}};
        leftOver.CreateTable();
    }
    auto fresh = Make(0, "0003");
    EXPECT_EQ(fresh->CountBetween(0, 1e6), 0);
    EXPECT_NE(fresh->FilePath(), QString());
}

// Apply reads the buffer on threads of its own; the buffer stays the first editor's throughout.
TEST_F(TmpSensorDataTest, BufferStaysExclusiveAfterEachApply)
{
    const QString station = MakeSensorStation();
    TTmpSensorData data(station, "0001", 600, NoReferences);
    // Each value is the number of its minute, so a later read can be checked by arithmetic: 12:00
    // on 3 March is 2.5 days in, minute 3600.
    data.InOneTransaction([&] {
        for (int minute = 1; minute <= 3 * 1440; ++minute)
            data.AppendValue(0, March(1) + minute / 1440.0, minute);
    });
    TDayWriterSettings unattended;
    unattended.Unattended = true;
    // Two rounds, because the hold on the file must be back after every save and not just after
    // the first.
    for (int apply = 1; apply <= 2; ++apply) {
        SCOPED_TRACE(apply);
        EXPECT_EQ(data.SaveToSensor(station, "0001", false, true, false, unattended).DaysWritten, 3);
        EXPECT_EQ(RunSecondUser({"write", data.FilePath()}), 3);
        EXPECT_EQ(RunSecondUser({"editor", station, "0001"}), 3);
        EXPECT_TRUE(data.Locate(March(3, 12)));
        EXPECT_FLOAT_EQ(data.CurValue, 2.5 * 1440);
        // Saving leaves the buffer complete, so the editor can go on working with it.
        EXPECT_EQ(data.CountBetween(0, 1e6), 3 * 1440);
    }
}

TEST_F(TmpSensorDataTest, NamesThatCannotBeFileNamesAreRefused)
{
    // Blank names, path separators, a colon and a line break are refused before a table is
    // created; the empty folder at the end confirms it. Blanks around a usable name are simply
    // trimmed.
    for (const char* name : {"", "  ", "../0001", "a/b", "a\\b", "x:y", "a\nb"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Make(0, name), EInvalidNumber);
    }
    EXPECT_EQ(CheckedTempTableName(" _cut "), "_cut");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Saving the golden store's writes through temporary tables gives the golden data file.
TEST_F(TmpSensorDataTest, SavingBackGivesTheGoldenStore)
{
    const QString station = MakeSensorStation();

    // Every call creates a buffer, saves it and lets it go again, which frees the table name for
    // the next call.
    auto save = [&](std::int32_t interval, const std::vector<TValueRow>& rows, bool allDays) {
        TTmpSensorData data(station, "0001", interval, NoReferences);
        for (const TValueRow& row : rows)
            data.AppendValue(static_cast<std::uint16_t>(row.Flags), row.Time, row.Value);
        data.SaveToSensor(station, "0001", false, allDays, false);
    };
    std::vector<TValueRow> periodic;
    for (int hour = 1; hour <= 24; ++hour)
        periodic.push_back({March(1) + hour / 24.0, hour * 1.5, 0});
    periodic.back().Time = March(2);
    save(36000, periodic, true);
    // The day's limits on the tenth grid: 100 ms after midnight is the first time of 2 March and
    // 23:59:59.900 the last one before its 24:00 value.
    save(0,
         {{March(2, 0, 0, 0, 100), 10, 0}, {March(2, 6), 12, 0x2000}, {March(2, 7, 30), 14, 0},
          {March(2, 12), 0, 0x1000}, {March(2, 18), 20, 0}, {March(2, 23, 59, 59, 900), 16, 0},
          {March(3, 8), 5, 0}, {March(3, 16), 7, 0}, {March(5, 12), 30, 0}, {March(5, 18), 31, 0}},
         true);
    // Saved without allDays, so the edited rows decide which days are written.
    save(0, {{March(3, 8), 5, 0}, {March(3, 12), 6, 0x8000}, {March(3, 16), 7.5, 0x8000}}, false);
    save(0, {{March(3, 8), 5, 0}, {March(3, 12), 6.5, 0x8000}, {March(3, 16), 7.5, 0x4000}}, false);

    // The file is compared byte by byte, so the rows and the order of the four saves above belong
    // together with the golden file; changing one of them means a new reference.
    EXPECT_EQ(FileBytes(DataFilePath(station, "0001")), FileBytes(TestDataPath("store/SSD0001")));
    EXPECT_EQ(QDir(station).entryList({"TDB*"}, QDir::Files), QStringList());
    TSsParameter saved;
    ASSERT_TRUE(ReadSensorParams(nullptr, station, "0001", 0, saved));
    // Saving also updates the data range in SS_DATEI. It holds days, so the end is 5 March and not
    // the last value's 18:00.
    EXPECT_DOUBLE_EQ(saved.DataFrom, March(1));
    EXPECT_DOUBLE_EQ(saved.DataTo, March(5));

    // A sensor without its row in SS_DATEI is refused before anything is written.
    ASSERT_TRUE(CreateSensorDataStore(station, "0002", 0));
    TTmpSensorData data(station, "0002", 0, NoReferences);
    data.AppendValue(0, March(7), 1);
    EXPECT_THROW(data.SaveToSensor(station, "0002", false, true, false), EDatabaseError);
    EXPECT_EQ(QFileInfo(DataFilePath(station, "0002")).size(), 0);
}

// A buffer read in runs that split its days (a few thousand rows each), with some days edited,
// stores what the writer fed row by row stores from the same rows.
TEST_F(TmpSensorDataTest, SavingDaysThatSpanTheReadersRunsStoresWhatTheRowWriterStores)
{
    const QString station = MakeSensorStation();
    const QString rowByRow = dir.filePath("rows");
    ASSERT_TRUE(QDir().mkpath(rowByRow));
    // The comparison store needs no station around it, since WriteRows goes directly to the writer
    // and not through SaveToSensor.
    ASSERT_TRUE(CreateSensorDataStore(rowByRow, "0001", 0));
    std::vector<TValueRow> rows;
    for (int minute = 1; minute <= 12 * 1440; ++minute) {
        // Subtracting 1 keeps the 24:00 value with its own day: minute 1440 gives day 0, minute
        // 1441 gives day 1.
        const int day = (minute - 1) / 1440;
        // Days 1, 4, 7 and 10 receive edit marks, because each holds at least two multiples of
        // 500. They are the four days the save below must write.
        const int flags = day % 3 == 1 && minute % 500 == 0 ? vfEditMark : (minute % 97 == 0 ? vfNoValue : 0);
        rows.push_back({March(1) + minute / 1440.0, 10 + (minute % 1000) * 0.25, flags});
    }
    WriteRows(station, "0001", rows, AllDays(600));
    WriteRows(rowByRow, "0001", rows, AllDays(600));
    // All values change, but the eight unmarked days must keep their old ones in the store. A day
    // written by mistake shows up in the byte comparison.
    for (TValueRow& row : rows)
        row.Value += 1;

    TDayWriterSettings unattended;
    unattended.Unattended = true;
    {
        TTmpSensorData data(station, "0001", 600, NoReferences);
        data.InOneTransaction([&] {
            for (const TValueRow& row : rows)
                data.AppendValue(static_cast<std::uint16_t>(row.Flags), row.Time, row.Value);
        });
        EXPECT_EQ(data.SaveToSensor(station, "0001", false, false, false, unattended).DaysWritten, 4);
    }
    TDayWriterSettings editSave = EditSave(600);
    editSave.Unattended = true;
    WriteRows(rowByRow, "0001", rows, editSave);
    EXPECT_EQ(FileBytes(DataFilePath(station, "0001")), FileBytes(DataFilePath(rowByRow, "0001")));
    const std::vector<TIndexRow> saved = ReadIndexRows(station, "0001");
    const std::vector<TIndexRow> written = ReadIndexRows(rowByRow, "0001");
    // Stops here if the sizes differ, because the loop reads both lists with one index.
    ASSERT_EQ(saved.size(), written.size());
    // The pointers must match too, so the days have to lie at the same places in both data files.
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].Day, written[i].Day);
        EXPECT_EQ(saved[i].Pointer, written[i].Pointer);
        EXPECT_EQ(saved[i].Original, written[i].Original);
        EXPECT_EQ(saved[i].Flags, written[i].Flags);
    }
}

TEST_F(TmpSensorDataTest, AUserSaveAsksBeforeADeletedDayGoesAndAnUnattendedOneKeepsIt)
{
    const QString station = MakeSensorStation();
    // Leaves out 2 March unless all days are saved, while the days around it carry the given
    // flags. The gap inside the saved range is what raises the question.
    auto save = [&](std::uint16_t flags, bool allDays, TDayWriterSettings extra) {
        TTmpSensorData data(station, "0001", 0, NoReferences);
        for (int day : {1, 2, 3})
            if (allDays || day != 2) // the user deleted 2 March in the editor
                data.AppendValue(flags, March(day, 12), day);
        data.SaveToSensor(station, "0001", false, allDays, false, extra);
    };
    save(0, true, {});

    QStringList asked;
    bool answer = false;
    // The sink refers to the local list and answer, so the previous one has to be put back before
    // they go out of scope.
    const TQuestionSink previous = SetQuestionSink([&](const QString& text) {
        asked << text;
        return answer;
    });
    TDayWriterSettings unattended;
    unattended.Unattended = true;
    // The day survives without a question, which the next save confirms by finding it and asking.
    save(0x8000, false, unattended);
    EXPECT_TRUE(asked.isEmpty());
    save(0x8000, false, {});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], DeleteDayQuestion(March(2)));
    EXPECT_EQ(ReadIndexRows(station, "0001").size(), 3u); // answered no: kept
    answer = true;
    // The same question comes again because the day was kept after the first answer; this time it
    // is removed and two index rows are left.
    save(0x8000, false, {});
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(ReadIndexRows(station, "0001").size(), 2u);
    SetQuestionSink(previous);
}

}  // namespace

TEST_F(TmpSensorDataTest, OneTransactionKeepsAllItsRowsOrNone)
{
    // 9000 tenths are 15 minutes, so a day has 96 rows. The value at 12:00 lies on that grid,
    // which leaves 95 to be filled in.
    auto data = Make(9000);
    const double day = EncodeDate(2024, 5, 3);
    data->InOneTransaction([&] {
        data->AppendValue(0, day + 0.5, 1);
        data->FillMissingOfDay(day); // joins the running transaction
    });
    EXPECT_EQ(Rows(*data).size(), 96u);

    // The first append is valid by itself and is still undone with the second. The exception also
    // passes through to the caller after that, so the count stays at 96.
    EXPECT_THROW(data->InOneTransaction([&] {
        data->AppendValue(0, day + 1.5, 2);
        data->AppendValue(0, day + 0.5, 3); // the key exists: the whole write goes
    }),
                 EDatabaseError);
    EXPECT_EQ(Rows(*data).size(), 96u);
    data->InOneTransaction([&] { data->AppendValue(0, day + 1.5, 2); }); // usable again
    EXPECT_EQ(Rows(*data).size(), 97u);
}
