// Space in the series store's data file: blocks go into space no committed index row refers to,
// a crash between block and index keeps the previous version, a cut-off last block keeps its
// complete records, a half-written tail is cut before the next write, and creating a store never
// races a writer.

#include "tests/core/SensorStoreTestUtil.h"
#include "tests/support/TestSupport.h"

#include "core/series/BlockSpace.h"
#include "core/base/MessageService.h"
#include "core/series/SensorDataUnit.h"

#include <QDir>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace storetest;

namespace {

constexpr std::int64_t MinuteBlock = 74 + 1440 * 9; // a day of one-minute values

std::vector<TValueRow> MinuteValues(int firstDay, int days, double value)
{
    std::vector<TValueRow> rows;
    for (int day = firstDay; day < firstDay + days; ++day)
        for (int minute = 1; minute <= 1440; ++minute)
            rows.push_back({March(day) + minute / 1440.0, value + minute, 0});
    return rows;
}

TDayWriterSettings Recompute()
{
    TDayWriterSettings s;
    s.StorageInterval = 600;
    s.Computed = true;
    s.VirtualSensor = true;
    return s;
}

std::int64_t DataSize(const QString& folder, const QString& sensor)
{
    return QFileInfo(DataFilePath(folder, sensor)).size();
}

} // namespace

TEST(SensorStoreSpace, FiftyRecomputationsStayBoundedAndReadBackTheLastVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    for (int round = 1; round <= 50; ++round)
        WriteRows(dir.path(), "1", MinuteValues(1, 2, round * 1000.0), Recompute());
    EXPECT_LE(DataSize(dir.path(), "1"), 2 * 2 * MinuteBlock);

    TBinSensorData cursor(dir.path(), "1", {});
    cursor.First();
    EXPECT_EQ(cursor.CurValue, 50001.0f);
    EXPECT_EQ(cursor.BlockCount, 1440);
    cursor.Last();
    cursor.LastOfDay();
    EXPECT_EQ(cursor.CurValue, 51440.0f);
    EXPECT_FALSE(cursor.BlockDamaged);
}

TEST(SensorStoreSpace, BlocksGoIntoTheSmallestGapAndReleasedSpaceOnlyAfterTheCommit)
{
    TBlockSpace space({{0, 100}, {100, 200}, {300, 400}, {500, 520}});
    EXPECT_EQ(space.UsedEnd(), 520);
    EXPECT_EQ(space.Place(50), 200);  // the smaller gap that holds it
    EXPECT_EQ(space.Place(90), 400);
    EXPECT_EQ(space.Place(60), 520);  // no gap holds it: at the end
    space.Release(0);
    EXPECT_EQ(space.Place(100), 580); // still referred to by the committed index
    space.Committed();
    EXPECT_EQ(space.Place(100), 0);

    // Space a damaged block may still cover is never freed.
    TBlockSpace damaged({{0, 500}, {100, 200}});
    damaged.Release(100);
    damaged.Committed();
    EXPECT_TRUE(damaged.FreeGaps().empty());
    EXPECT_EQ(damaged.Place(10), 500);
}

TEST(SensorStoreSpace, FreedNeighboursMergeIntoOneGapThatTakesALargerBlock)
{
    TBlockSpace space({{0, 100}, {100, 200}, {200, 300}, {300, 400}, {500, 600}});
    // Freed out of order: the middle one joins both neighbours' gaps.
    for (const std::int64_t offset : {0, 200, 100})
        space.Release(offset);
    space.Committed();
    EXPECT_EQ(space.FreeGaps(), (std::map<std::int64_t, std::int64_t>{{0, 300}, {400, 500}}));
    EXPECT_EQ(space.Place(100), 400); // the exact fit before the larger gap
    EXPECT_EQ(space.Place(250), 0);
    EXPECT_EQ(space.Place(50), 250);
    EXPECT_EQ(space.FreeGaps(), (std::map<std::int64_t, std::int64_t>{}));
    EXPECT_EQ(space.Place(1), 600);
}

TEST(SensorStoreSpace, ABlockPlacedOverAUsedBlockFailsTheWriteNamingTheInvariant)
{
    // A block that ends before it starts (no index row can give one) leaves the end of the used
    // space short of the block after it.
    TBlockSpace broken({{100, 50}});
    try {
        broken.Place(200);
        FAIL() << "placed over a used block";
    } catch (const ESensorStoreError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Broken invariant: a placed block overlaps no used block"));
    }
}

TEST(SensorStoreSpace, GoldenStoreReusesTheBlockOfTheFirstEdit)
{
    QTemporaryDir dir;
    WriteGoldenStore(dir.path());
    // The second edit of 3 March released the first edit's block; a third edit takes its place
    // and releases the second edit's block, the last in the file, which is given back.
    WriteRows(dir.path(), "0001", {{March(3, 8), 5, 0}, {March(3, 12), 6.25, 0x8000}, {March(3, 16), 7.5, 0x4000}},
              EditSave(0));
    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "0001");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Pointer, BlockMarch3Edit1);
    EXPECT_EQ(rows[2].Original, BlockMarch3Original);
    EXPECT_EQ(DataSize(dir.path(), "0001"), BlockMarch3Edit2);
}

namespace {

// Rows that end the writer like a crash when the given row is asked for.
class TCrashingRows : public TValueRowSource {
public:
    TCrashingRows(const std::vector<TValueRow>& rows, size_t crashAt) : rows(rows), crashAt(crashAt) {}
    bool Next(TValueRow& row) override
    {
        if (position == crashAt)
            throw std::runtime_error("crash");
        if (position >= rows.size())
            return false;
        row = rows[position++];
        return true;
    }
    int RowCount() override { return int(rows.size()); }

private:
    std::vector<TValueRow> rows;
    size_t crashAt;
    size_t position = 0;
};

} // namespace

TEST(SensorStoreSpace, ACrashBetweenBlockAndIndexKeepsThePreviousVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    WriteRows(dir.path(), "1", MinuteValues(1, 2, 1000), Recompute());
    WriteRows(dir.path(), "1", MinuteValues(1, 2, 2000), Recompute()); // round 1's blocks are free now
    const std::vector<TIndexRow> before = ReadIndexRows(dir.path(), "1");

    // Round 3 writes the first day's block into free space and fails before its index row commits.
    {
        auto index = OpenDayIndex(dir.path(), "1");
        TSensorDataFile file(DataFilePath(dir.path(), "1"), TSensorDataFile::TMode::ReadWrite);
        TCrashingRows source(MinuteValues(1, 2, 3000), 1441); // the second row of the second day
        EXPECT_THROW(WriteValueDays(*index, file, source, nullptr, Recompute()), std::runtime_error);
    }
    const std::vector<TIndexRow> after = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].Pointer, before[i].Pointer);
    TBinSensorData cursor(dir.path(), "1", {});
    cursor.First();
    EXPECT_EQ(cursor.CurValue, 2001.0f);
    cursor.Last();
    cursor.LastOfDay();
    EXPECT_EQ(cursor.CurValue, 3440.0f);

    WriteRows(dir.path(), "1", MinuteValues(1, 2, 4000), Recompute());
    EXPECT_LE(DataSize(dir.path(), "1"), 2 * 2 * MinuteBlock);
}

TEST(SensorStoreSpace, ACutLastBlockKeepsItsCompleteRecordsAndLaterBlocksGoBeyondIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    std::vector<TValueRow> rows;
    for (int day = 1; day <= 3; ++day)
        for (int hour = 1; hour <= 10; ++hour)
            rows.push_back({March(day, hour), day * 100.0 + hour, 0});
    WriteRows(dir.path(), "1", rows, AllDays(0));
    const std::int64_t size = DataSize(dir.path(), "1");
    ASSERT_TRUE(QFile::resize(DataFilePath(dir.path(), "1"), size - 20)); // 7 of the last 10 records whole

    auto checkCutDay = [&] {
        TBinSensorData cursor(dir.path(), "1", {});
        EXPECT_FALSE(cursor.BlockDamaged); // the first day
        ASSERT_TRUE(cursor.Locate(March(3, 1)));
        EXPECT_TRUE(cursor.BlockDamaged);
        EXPECT_EQ(cursor.BlockCount, 7);
        cursor.LastOfDay();
        EXPECT_EQ(cursor.CurValue, 307.0f);
        EXPECT_EQ(cursor.CurTime, March(3, 7));
    };
    checkCutDay();

    // A new day is not written into the space the cut block still claims.
    WriteRows(dir.path(), "1", {{March(4, 12), 400, 0}}, AllDays(0));
    EXPECT_EQ(ReadIndexRows(dir.path(), "1").back().Pointer, size);
    checkCutDay();
    TBinSensorData cursor(dir.path(), "1", {});
    ASSERT_TRUE(cursor.Locate(March(4, 12)));
    EXPECT_EQ(cursor.CurValue, 400.0f);
    EXPECT_FALSE(cursor.BlockDamaged);
}

TEST(SensorStoreSpace, AHalfWrittenTailIsCutBeforeTheNextBlock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}, {March(2, 12), 2, 0}}, AllDays(0));
    const std::int64_t size = DataSize(dir.path(), "1");
    {
        QFile file(DataFilePath(dir.path(), "1"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(50, '\x31')); // a block whose index row never came
    }
    WriteRows(dir.path(), "1", {{March(3, 12), 3, 0}}, AllDays(0));
    EXPECT_EQ(ReadIndexRows(dir.path(), "1").back().Pointer, size);
    EXPECT_EQ(DataSize(dir.path(), "1"), size + 74 + 9);
}

// Space a committed rewrite frees at the end of the file is given back by that writer, so the
// next writer finds nothing to cut and reports no interrupted write.
TEST(SensorStoreSpace, SpaceFreedAtTheEndByACommittedRewriteIsNoInterruptedWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
    WriteRows(dir.path(), "1", MinuteValues(1, 2, 0), Recompute());          // day 1, day 2
    WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}}, Recompute());        // day 1 moves to the end
    WriteRows(dir.path(), "1", {{March(1, 12), 2, 0}}, Recompute());        // back to the front: the end is free
    EXPECT_EQ(DataSize(dir.path(), "1"), 2 * MinuteBlock);
    WriteRows(dir.path(), "1", {{March(3, 12), 3, 0}}, Recompute());
    SetProgramLogSink(previous);
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("interrupted write")) << line.toStdString();

    TBinSensorData cursor(dir.path(), "1", {});
    cursor.First();
    EXPECT_EQ(cursor.CurValue, 2.0f);
    cursor.Last();
    EXPECT_EQ(cursor.CurValue, 3.0f);
}

TEST(SensorStoreSpace, CreatingAStoreWhileAWriterAddsDaysLosesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    std::vector<TValueRow> rows;
    for (int day = 1; day <= 60; ++day)
        for (int hour = 1; hour <= 24; ++hour)
            rows.push_back({March(1) + day + hour / 24.0, double(day), 0});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        WriteRows(dir.path(), "1", rows, AllDays(36000));
        done = true;
    });
    int attempts = 0;
    while (!done) {
        TSensorStoreExtent found;
        const bool created = CreateSensorDataStore(dir.path(), "1", 0, &found);
        EXPECT_EQ(created, !found.HoldsData());
        ++attempts;
    }
    writer.join();
    EXPECT_GT(attempts, 0);
    EXPECT_EQ(ReadIndexRows(dir.path(), "1").size(), 60u);
    TSensorStoreExtent found;
    EXPECT_FALSE(CreateSensorDataStore(dir.path(), "1", 0, &found));
    EXPECT_EQ(found.Days, 60);

    // Two creators of one new store at once both succeed.
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir fresh;
        std::atomic<int> succeeded{0};
        auto create = [&] {
            if (CreateSensorDataStore(fresh.path(), "2", 0))
                ++succeeded;
        };
        std::thread a(create), b(create);
        a.join();
        b.join();
        EXPECT_EQ(succeeded, 2);
    }
}

TEST(SensorStoreSpace, TheExtentOfAUsedStoreAndMovingItAside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    EXPECT_EQ(MoveSensorStoreAside(dir.path(), "9", 0), QString()); // no store: nothing moved
    WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}, {March(4, 12), 2, 0}}, AllDays(0));
    TSensorStoreExtent found;
    EXPECT_FALSE(CreateSensorDataStore(dir.path(), "1", 0, &found));
    EXPECT_EQ(found.Days, 2);
    EXPECT_EQ(found.FirstDay, March(1));
    EXPECT_EQ(found.LastDay, March(4));
    EXPECT_EQ(found.DataFileSize, 2 * (74 + 9));

    const QString backup = MoveSensorStoreAside(dir.path(), "1", 0);
    ASSERT_TRUE(QFileInfo(backup).isDir()) << backup.toStdString();
    EXPECT_TRUE(QFileInfo(backup).fileName().startsWith("StoreBackup "));
    EXPECT_EQ(QFileInfo(backup).dir().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QFileInfo(backup + "/SSD0001").size(), 2 * (74 + 9));
    EXPECT_TRUE(QFileInfo::exists(backup + "/SSV0001.DB"));
    EXPECT_FALSE(ReadSensorStoreExtent(dir.path(), "1", 0).IndexExists);

    EXPECT_TRUE(CreateSensorDataStore(dir.path(), "1", 0, &found));
    EXPECT_FALSE(found.HoldsData());
    EXPECT_TRUE(ReadIndexRows(dir.path(), "1").empty());
    EXPECT_EQ(ReadIndexRows(backup, "1").size(), 2u); // the old days stay readable where they went
}
