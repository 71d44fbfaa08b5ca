// The stored-series cursor over the golden store: positioning, stepping across days and gaps,
// midnight filing, interpolation, the display chain, originals, rejected blocks.

#include "tests/core/SensorStoreTestUtil.h"

#include "core/base/StationNumbers.h"
#include "core/series/SensorDataUnit.h"

#include <QDir>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

using namespace storetest;

namespace {

class SensorStoreCursor : public ::testing::Test {
protected:
    void SetUp() override { WriteGoldenStore(dir.path()); }

    std::unique_ptr<TBinSensorData> Open(const TDisplayChainParams& params = {})
    {
        return std::make_unique<TBinSensorData>(dir.path(), "0001", params);
    }

    // Scans scanned and steps stepped, two cursors over the same store, alike.
    static void ExpectScanShowsWhatStepsShow(TBinSensorData& stepped, TBinSensorData& scanned);

    QTemporaryDir dir;
};

} // namespace

TEST_F(SensorStoreCursor, BoundsFirstLastAndLocate)
{
    auto c = Open();
    EXPECT_EQ(c->FirstTime, March(1, 1));
    EXPECT_NEAR(c->LastTime, March(5, 18), 1e-9);
    EXPECT_EQ(c->LastValidValue, 31.0f);
    EXPECT_FALSE(c->AtBegin);
    EXPECT_FALSE(c->AtEnd);
    EXPECT_EQ(c->CurValue, 1.5f); // the cursor starts on the first value

    c->Last();
    EXPECT_NEAR(c->CurTime, March(5, 12), 1e-9); // Last alone: the first value of the last day
    c->LastOfDay();
    EXPECT_EQ(c->CurValue, 31.0f);

    // A value stamped at midnight is the last value of the day before.
    EXPECT_TRUE(c->Locate(March(2)));
    EXPECT_EQ(c->BlockDate, March(1));
    EXPECT_EQ(c->CurIndex, 24);
    EXPECT_EQ(c->CurValue, 36.0f);
    EXPECT_TRUE(c->Locate(March(2, 0, 0, 0, 100)));
    EXPECT_EQ(c->BlockDate, March(2));
    EXPECT_EQ(c->CurIndex, 1);
    EXPECT_EQ(c->CurValue, 10.0f);

    struct TCase {
        double t;
        bool found;
        double standsOn;
        bool atBegin, atEnd;
    } cases[] = {
        {March(1, 1, 30), false, March(1, 2), false, false}, // between values: the later one
        {March(1, 5), true, March(1, 5), false, false},
        {March(2, 6), true, March(2, 6), false, false},       // fast path inside the loaded block
        {March(2, 3), false, March(2, 6), false, false},      // back inside the block
        {March(3, 20), false, March(5, 12), false, false},    // after the day's last value
        {March(4, 12), false, March(5, 12), false, false},    // a day without data
        {March(1), false, March(1, 1), true, false},          // before the series
        {March(6), false, March(5, 18), false, true},         // after it
    };
    for (const TCase& k : cases) {
        EXPECT_EQ(c->Locate(k.t), k.found) << FormatYYYYMMDDHHNNSS(k.t).toStdString();
        EXPECT_NEAR(c->CurTime, k.standsOn, 1e-9) << FormatYYYYMMDDHHNNSS(k.t).toStdString();
        EXPECT_EQ(c->AtBegin, k.atBegin) << FormatYYYYMMDDHHNNSS(k.t).toStdString();
        EXPECT_EQ(c->AtEnd, k.atEnd) << FormatYYYYMMDDHHNNSS(k.t).toStdString();
    }
}

TEST_F(SensorStoreCursor, MovesByValuesAndDaysAcrossGaps)
{
    auto c = Open();
    c->First();
    c->MoveBy(23);
    EXPECT_EQ(c->CurIndex, 24);
    c->MoveBy(1); // from the last value of a day to the first of the next
    EXPECT_NEAR(c->CurTime, March(2, 0, 0, 0, 100), 1e-9);
    EXPECT_TRUE(c->PrevKept);
    EXPECT_EQ(c->PrevValue, 36.0f);
    c->MoveBy(-1);
    EXPECT_EQ(c->CurValue, 36.0f);
    c->MoveBy(7); // 24 -> 2 March has 6 values -> 3 March value 1
    EXPECT_NEAR(c->CurTime, March(3, 8), 1e-9);
    c->MoveBy(3); // skips 4 March, which has no data
    EXPECT_NEAR(c->CurTime, March(5, 12), 1e-9);
    c->MoveBy(-2);
    EXPECT_NEAR(c->CurTime, March(3, 12), 1e-9);
    EXPECT_EQ(c->CurValue, 6.5f);
    EXPECT_EQ(c->CurFlags, 0x4000);

    c->MoveBy(100);
    EXPECT_TRUE(c->AtEnd);
    EXPECT_EQ(c->CurValue, 31.0f);
    c->MoveBy(-100);
    EXPECT_TRUE(c->AtBegin);
    EXPECT_EQ(c->CurValue, 1.5f);

    c->MoveByDays(1);
    EXPECT_EQ(c->BlockDate, March(2));
    EXPECT_EQ(c->CurIndex, 1);
    c->MoveByDays(2);
    EXPECT_EQ(c->BlockDate, March(5));
    c->MoveByDays(1);
    EXPECT_TRUE(c->AtEnd);
    EXPECT_EQ(c->BlockDate, March(5)); // the loaded block stays
    c->MoveBy(-1);                     // and the index stands on its day
    EXPECT_NEAR(c->CurTime, March(3, 16), 1e-9);
    c->MoveByDays(-5);
    EXPECT_TRUE(c->AtBegin);

    EXPECT_EQ(c->CountBetween(March(1), March(2)), 23);
    EXPECT_NEAR(c->CurTime, March(2), 1e-9);
    EXPECT_EQ(c->CountBetween(March(1, 5), March(1, 8)), 3);
    EXPECT_EQ(c->CountBetween(March(1), March(9)), 24 + 6 + 3 + 2);
    EXPECT_TRUE(c->AtEnd);
    EXPECT_EQ(c->CountBetween(March(7), March(9)), 0);

    EXPECT_TRUE(c->DayExists(March(2)));   // midnight asks for 1 March
    EXPECT_FALSE(c->DayExists(March(5)));  // that is 4 March
    EXPECT_TRUE(c->DayExists(March(5, 6)));
    EXPECT_FALSE(c->DayExists(March(4, 12)));
}

TEST_F(SensorStoreCursor, BlockFiguresAndTimeWeightedMean)
{
    auto c = Open();
    c->Locate(March(2, 12));
    EXPECT_EQ(c->BlockCount, 6);
    EXPECT_EQ(c->BlockValidCount, 5);
    EXPECT_EQ(c->BlockFlags, bfAperiodic | bfErrorValues | bfIncomplete | bfMomentaryInvalid);
    EXPECT_EQ(c->BlockSum, 60.0);
    EXPECT_EQ(c->BlockMean, 12.0f);
    // Weights: 0 after 7:30 (4.5 h), 20 after 12:00 (6 h), 16 after 18:00 (6 h less 0.1 s); the
    // value at 7:30 follows an excluded value and the first value has no weight.
    const double weight = 162000.0 + 216000.0 + 215999.0;
    EXPECT_FLOAT_EQ(c->BlockWeightedMean, float((20.0 * 216000 + 16.0 * 215999) / weight));
    EXPECT_EQ(c->BlockMin, 0.0f);
    EXPECT_NEAR(c->BlockMinTime, March(2, 12), 1e-9);
    EXPECT_EQ(c->BlockMax, 20.0f);
    EXPECT_EQ(c->BlockMomMin, 0.0f);
    EXPECT_EQ(c->BlockMomMaxTime, 0.0);
}

TEST_F(SensorStoreCursor, InterpolatesWithinAndAcrossDays)
{
    TDisplayChainParams manual;
    manual.InterpolateAcrossDays = true;
    for (bool acrossDays : {false, true}) {
        auto c = Open(acrossDays ? manual : TDisplayChainParams{});
        std::uint16_t flags = 0;
        EXPECT_DOUBLE_EQ(c->InterpolatedValue(March(1, 1, 30), flags), 2.25);
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(c->InterpolatedValue(March(2, 12), flags), 0.0); // a stored time: as it stands
        EXPECT_EQ(flags, 0x1000);
        // 4 March has no data: 3 March 16:00 (7.5, edited) to 5 March 12:00 (30).
        c->Locate(March(3, 16));
        const double expected = 7.5 + 22.5 * (20.0 / 44.0);
        EXPECT_NEAR(c->InterpolatedValue(March(4, 12), flags), expected, 1e-5);
        EXPECT_EQ(flags, acrossDays ? 0x4000 : 0x3000);
        c->First(); // the same through a step back instead of the remembered value
        EXPECT_NEAR(c->InterpolatedValue(March(4, 12), flags), expected, 1e-5);
        EXPECT_EQ(flags, acrossDays ? 0x4000 : 0x3000);
        // Across one midnight the days are neighbours.
        EXPECT_NEAR(c->InterpolatedValue(March(2, 0, 0, 0, 50), flags), 23.0, 1e-4);
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(c->InterpolatedValue(March(9), flags), 0.0);
        EXPECT_EQ(flags, 0x3000);
    }
}

TEST_F(SensorStoreCursor, ReferenceValuesSwitchWithTheBlocksDay)
{
    TDisplayChainParams params;
    params.UseReference = true;
    params.References[0] = {March(2), 200, 1};
    params.References[2] = {March(1), 100, 2}; // sorted by date on construction
    auto c = Open(params);
    EXPECT_EQ(c->RefRecords[4].RefDate, March(1));
    EXPECT_EQ(c->RefRecords[5].RefDate, March(2));
    c->First();
    EXPECT_EQ(c->CurValue, 98.5f); // 100 - 1.5
    c->Locate(March(2));           // 24:00 of 1 March keeps 1 March's reference
    EXPECT_EQ(c->CurValue, 64.0f);
    // 100 - x reverses the order of the extremes.
    EXPECT_EQ(c->BlockMin, 64.0f);
    EXPECT_NEAR(c->BlockMinTime, March(2), 1e-9);
    EXPECT_EQ(c->BlockMax, 98.5f);
    EXPECT_EQ(c->BlockSum, 100.0 * 24 - 450);
    c->MoveBy(1);
    EXPECT_EQ(c->CurValue, 210.0f); // 200 + 10 on 2 March
    EXPECT_EQ(c->RefIndex, 5);

    // With the display chain complete, turning a value back gives what was stored.
    params.Transform = true;
    params.Factor = 2;
    params.Offset = 3;
    params.Linked = true;
    params.LinkFactor = 4;
    params.LinkOffset = 1;
    auto full = Open(params);
    full->First(); // 1 March: reference 100 - x
    EXPECT_EQ(full->TransformValue(5, 0), 161.0);
    EXPECT_EQ(full->ReTransformValue(161, 0), 5.0);
    EXPECT_EQ(full->CurValue, 2 * (100 - (4 * 1.5f + 1)) + 3);
}

TEST_F(SensorStoreCursor, AValueTurnedBackForATimeOfAnotherReferenceGivesWhatWasShown)
{
    TDisplayChainParams params;
    params.UseReference = true;
    params.References[0] = {March(1), 100, 2};
    params.References[1] = {March(2), 200, 1};
    auto c = Open(params);
    c->First(); // the loaded block is 1 March's: 100 - x
    const double t = March(2, 12);
    const double shown = c->TransformValue(5, t);
    EXPECT_EQ(shown, 205.0); // 2 March's reference: 200 + x
    EXPECT_EQ(c->ReTransformValue(shown, t), 5.0);
    EXPECT_EQ(c->RefIndex, 4); // the loaded block keeps its reference

    // A stamp at midnight is the last value of the day before, shown with that day's reference.
    c->Locate(March(2));
    EXPECT_EQ(c->TransformValue(36, March(2)), c->CurValue);
    EXPECT_EQ(c->ReTransformValue(c->CurValue, March(2)), 36.0);
}

TEST_F(SensorStoreCursor, LinkedCursorShowsThePartnersValuesThroughItsConversion)
{
    TDisplayChainParams params;
    params.Linked = true;
    params.LinkFactor = 2;
    params.LinkOffset = 1;
    params.Transform = true;
    params.Factor = 10;
    auto c = Open(params);
    EXPECT_TRUE(c->Linked);
    c->First();
    EXPECT_EQ(c->CurValue, 40.0f); // 10 * (2 * 1.5 + 1)
    EXPECT_EQ(c->BlockSum, 10.0 * (2 * 450 + 24));
    EXPECT_EQ(c->BlockMean, 10.0f * (2 * 18.75f + 1));
}

TEST_F(SensorStoreCursor, OriginalsAreShownAndRestored)
{
    auto c = Open();
    c->ShowOriginal = true;
    c->Locate(March(3, 8));
    EXPECT_EQ(c->BlockCount, 2);
    c->MoveBy(1);
    EXPECT_EQ(c->CurValue, 7.0f);
    EXPECT_EQ(c->GetBlockOffset(), BlockMarch3Original);
    c->ShowOriginal = false;

    c->RestoreOriginalDays(March(1), March(3, 23));
    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "0001");
    EXPECT_EQ(rows[2].Pointer, BlockMarch3Original);
    EXPECT_EQ(rows[2].Original, -1);
    EXPECT_EQ(rows[0].Pointer, BlockMarch1);
    c->Refresh();
    c->Locate(March(3, 8));
    EXPECT_EQ(c->BlockCount, 2); // the block from before the first edit
    c->MoveBy(1);
    EXPECT_EQ(c->CurValue, 7.0f);
    EXPECT_EQ(c->CurFlags, 0);
}

TEST_F(SensorStoreCursor, RejectedBlocksAndBlocksPastTheFileEndAreSkipped)
{
    // 3 March's current block gets a base date below 100; 4 March points at a block whose
    // records run past the end of the file.
    {
        QFile file(DataFilePath(dir.path(), "0001"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(BlockMarch3Edit2 + 7);
        const double bad = 1.0;
        file.write(reinterpret_cast<const char*>(&bad), 8);
        TDayBlockHeader h;
        h.BaseDate = March(4);
        h.Count = 100;
        h.Length = 74 + 900;
        unsigned char bytes[DayBlockHeaderSize];
        EncodeDayBlockHeader(h, bytes);
        file.seek(GoldenStoreSize);
        file.write(reinterpret_cast<const char*>(bytes), DayBlockHeaderSize);
        auto index = OpenDayIndex(dir.path(), "0001");
        index->Append();
        index->FieldByName("SSV_DATE").SetAsDateTime(March(4));
        index->FieldByName("SSV_PTR").SetAsInteger(GoldenStoreSize);
        index->FieldByName("SSV_UPTR").SetAsInteger(-1);
        index->FieldByName("SSV_PTR2").SetAsInteger(-1);
        index->FieldByName("SSV_INFPTR").SetAsInteger(-1);
        index->Post();
    }
    auto c = Open();
    c->Locate(March(2, 23, 59, 59, 900));
    c->MoveBy(1);
    EXPECT_NEAR(c->CurTime, March(5, 12), 1e-9);
    c->MoveBy(-1);
    EXPECT_NEAR(c->CurTime, March(2, 23, 59, 59, 900), 1e-9);
    c->MoveByDays(1);
    EXPECT_EQ(c->BlockDate, March(5));
    EXPECT_EQ(c->CountBetween(March(2, 12), March(5, 13)), 4);
    EXPECT_FALSE(c->Locate(March(4, 12)));
    EXPECT_NEAR(c->CurTime, March(5, 12), 1e-9);
    // Reading the bad block directly: an empty day, no value.
    EXPECT_FALSE(c->LoadBlock(GoldenStoreSize));
    EXPECT_EQ(c->BlockCount, 0);
    c->DecodeValue(1);
    EXPECT_EQ(c->CurFlags, 0x1000);
}

TEST(SensorStoreCursorOpen, EmptyStoresMissingFilesAndTheOpenCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "3", 0));
    const int before = OpenBinSensorDataCount.load();
    {
        TBinSensorData c(dir.path(), "3", {});
        EXPECT_EQ(OpenBinSensorDataCount.load(), before + 1);
        EXPECT_TRUE(c.AtBegin);
        EXPECT_TRUE(c.AtEnd);
        EXPECT_EQ(c.FirstTime, 0.0);
        EXPECT_EQ(c.LastTime, 0.0);
        c.First();
        EXPECT_EQ(c.CurTime, 0.0);
        EXPECT_TRUE(c.AtEnd);
        EXPECT_FALSE(c.Locate(March(1)));
        c.MoveBy(1);
        EXPECT_TRUE(c.AtEnd);
    }
    EXPECT_EQ(OpenBinSensorDataCount.load(), before);

    QDir(dir.path()).remove("SSD0003");
    EXPECT_THROW(TBinSensorData(dir.path(), "3", {}), ESensorStoreError);
    EXPECT_EQ(OpenBinSensorDataCount.load(), before);
    EXPECT_THROW(TBinSensorData(dir.path(), "4", {}), EDatabaseError);
    EXPECT_THROW(TBinSensorData(dir.path(), "../3", {}), EInvalidNumber);

    // An index table that opens but cannot be read (a foreign table under the index's name).
    {
        TTable foreign;
        foreign.DatabaseName = dir.path();
        foreign.TableName = "SSV0005";
        foreign.FieldDefs = {{"SSV_DATE", TFieldType::Date, 0, true}};
        foreign.IndexDefs = {{QString(), {"SSV_DATE"}, ixPrimary | ixUnique}};
        foreign.CreateTable();
        foreign.Open();
        foreign.Append();
        foreign.FieldByName("SSV_DATE").SetAsDateTime(March(1));
        foreign.Post();
        QFile(dir.filePath("SSD0005")).open(QIODevice::WriteOnly);
    }
    EXPECT_THROW(TBinSensorData(dir.path(), "5", {}), ETableError);
    EXPECT_EQ(OpenBinSensorDataCount.load(), before);

    // Cursors made and freed in several threads keep the count right.
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "3", 0));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k)
                TBinSensorData(dir.path(), "3", {});
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(OpenBinSensorDataCount.load(), before);
}

TEST_F(SensorStoreCursor, MovementsNeverIndexPastTheValidatedCount)
{
    // 2 March's header claims 5 values while its length holds 6: it reads as one value.
    {
        QFile file(DataFilePath(dir.path(), "0001"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(BlockMarch2 + 20);
        const std::int32_t count = 5;
        file.write(reinterpret_cast<const char*>(&count), 4);
    }
    auto c = Open();
    c->First();
    c->MoveBy(24);
    EXPECT_EQ(c->BlockDate, March(2));
    EXPECT_EQ(c->BlockCount, 1);
    EXPECT_EQ(c->BlockLengthCount, 6);
    c->MoveBy(1);
    EXPECT_NEAR(c->CurTime, March(3, 8), 1e-9);
    c->MoveBy(-2);
    EXPECT_NEAR(c->CurTime, March(2), 1e-9); // the 24:00 value of 1 March
    c->MoveBy(27);                           // 1 + 1 + 3 + 2 = the last value, then beyond
    EXPECT_TRUE(c->AtEnd);
    EXPECT_EQ(c->CountBetween(March(1), March(9)), 24 + 1 + 3 + 2);
    // A block loaded by hand keeps the position within its count.
    c->Locate(March(2));
    EXPECT_TRUE(c->LoadBlock(BlockMarch5));
    EXPECT_LE(c->CurIndex, c->BlockCount);
    EXPECT_FALSE(c->Locate(March(5, 15)));
    EXPECT_NEAR(c->CurTime, March(5, 18), 1e-9);
}

// A scan shows the values steps show and leaves the cursor where they leave it: from every value
// of the series, taking every number of values, across days, a gap, an edited day and the end,
// with the values as stored and through an output conversion.
TEST_F(SensorStoreCursor, ScanForwardShowsWhatStepsShow)
{
    TDisplayChainParams converted;
    converted.Transform = true;
    converted.Factor = 2;
    converted.Offset = 1;
    for (const TDisplayChainParams& chain : {TDisplayChainParams{}, converted})
        ExpectScanShowsWhatStepsShow(*Open(chain), *Open(chain));
}

void SensorStoreCursor::ExpectScanShowsWhatStepsShow(TBinSensorData& stepped, TBinSensorData& scanned)
{
    SCOPED_TRACE(testing::Message() << "conversion " << scanned.Transform);
    using TSeen = std::vector<std::tuple<double, float, std::uint16_t>>;
    const int total = 24 + 6 + 3 + 2;
    for (int from = 0; from < total; ++from) {
        for (int take = 0; take <= total - from + 1; ++take) {
            TSeen viaSteps, viaScan;
            auto taking = [take](TSeen& seen) {
                return [&seen, take](double t, float v, std::uint16_t flags) {
                    if (int(seen.size()) == take)
                        return false;
                    seen.emplace_back(t, v, flags);
                    return true;
                };
            };
            stepped.First();
            stepped.MoveBy(from);
            for (auto visit = taking(viaSteps);
                 !stepped.AtEnd && visit(stepped.CurTime, stepped.CurValue, stepped.CurFlags);)
                stepped.MoveBy(1);
            scanned.First();
            scanned.MoveBy(from);
            ScanForward(scanned, taking(viaScan));
            SCOPED_TRACE(testing::Message() << "from " << from << " take " << take);
            EXPECT_EQ(viaScan, viaSteps);
            EXPECT_EQ(scanned.CurTime, stepped.CurTime);
            EXPECT_EQ(scanned.CurValue, stepped.CurValue);
            EXPECT_EQ(scanned.CurFlags, stepped.CurFlags);
            EXPECT_EQ(scanned.CurIndex, stepped.CurIndex);
            EXPECT_EQ(scanned.BlockDate, stepped.BlockDate);
            EXPECT_EQ(scanned.AtEnd, stepped.AtEnd);
            EXPECT_EQ(scanned.AtBegin, stepped.AtBegin);
            EXPECT_EQ(scanned.PrevKept, stepped.PrevKept);
            EXPECT_EQ(scanned.PrevValue, stepped.PrevValue);
        }
    }
}

TEST_F(SensorStoreCursor, ACursorWhoseIndexCannotBeOpenedAgainRefusesToRead)
{
    auto c = Open();
    const QStringList indexFiles = QDir(dir.path()).entryList({DayIndexTableName("0001") + ".*"}, QDir::Files);
    ASSERT_FALSE(indexFiles.isEmpty());
    for (const QString& file : indexFiles)
        ASSERT_TRUE(QFile::remove(dir.filePath(file)));
    EXPECT_ANY_THROW(c->Refresh());
    EXPECT_ANY_THROW(c->Locate(March(3, 8))); // the closed index refuses before any field is read
}
