// The graph editor's edit buffer: the copied range, the copy itself and the value and range
// operations on the buffer.

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/editor/EditBuffer.h"
#include "graph/editor/EditMirror.h"
#include "graph/editor/ValueOperations.h"
#include "tests/graph_draw/VectorCursor.h"
#include "tests/graph_editor/EditBufferFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

using EditorOperationsTest = EditBufferTest;

// The start goes back to its midnight and the end goes on to the next one, unless it is a midnight
// already. The two minutes from 23:59 to 00:01 thus take in two whole days.
TEST(EditRangeTest, WholeDaysAroundTheShownRange)
{
    struct TCase {
        double Start, End, EditStart, EditEnd;
    };
    const TCase cases[] = {
        {May(3, 6), May(5), May(3), May(5)},         // ends at midnight: up to that midnight
        {May(3), May(5, 10), May(3), May(6)},        // ends at 10:00: the following midnight
        {May(3, 23, 59), May(4, 0, 1), May(3), May(5)},
    };
    for (const TCase& c : cases) {
        const TEditRange range = EditRangeOf(c.Start, c.End);
        EXPECT_TRUE(SameTime(range.Start, c.EditStart));
        EXPECT_TRUE(SameTime(range.End, c.EditEnd));
    }
}

TEST_F(EditorOperationsTest, CopyTakesTheRangeAfterItsStartDropsDuplicatesAndKeepsTheChain)
{
    // The range excludes its start and includes its end, so the rows at midnight of 3 May and at
    // 00:01 on 4 May are left out. Of the two rows at 06:00 the first one stays, with its value 2
    // and its flags.
    TVectorCursor source({{May(3), 1},
                          {May(3, 6), 2, 0x2000},
                          {May(3, 6), 3},
                          {May(4), 4},
                          {May(4, 0, 1), 5}});
    source.Transform = true;
    source.Factor = 2;
    source.Offset = 1;
    Buffer({});
    int reports = 0;
    const TEditCopyResult result =
        CopyIntoEditBuffer(source, *buffer, {May(3), May(4)}, [&](int, double) { ++reports; });
    EXPECT_FALSE(result.Cancelled);
    EXPECT_TRUE(result.DuplicatesFound);
    EXPECT_TRUE(source.Transform); // restored
    const std::vector<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u); // midnight of the start belongs to the day before
    EXPECT_TRUE(SameTime(rows[0].Time, May(3, 6)));
    EXPECT_EQ(rows[0].Flags, 0x2000);
    // TVectorCursor hands out the stored 2 whatever Transform says, so the 5 shows that Factor and
    // Offset took effect in the buffer.
    EXPECT_FLOAT_EQ(rows[0].Value, 2 * 2 + 1); // shown through the sensor's scaling
    EXPECT_TRUE(SameTime(rows[1].Time, May(4)));
    EXPECT_EQ(reports, 1); // midnight is the storage day before

    // A cancel stops before the next storage day: the buffer keeps whole days only.
    Buffer({});
    // The row at 00:00 on 4 May closes the storage day of 3 May. The cancel raised while 3 May is
    // reported therefore still lets 2 and 3 through and stops before the 06:00 row.
    TVectorCursor again({{May(3, 6), 2}, {May(4), 3}, {May(4, 6), 4}, {May(5), 5}});
    std::atomic<bool> cancel{false};
    std::vector<double> days;
    const TEditCopyResult stopped = CopyIntoEditBuffer(
        again, *buffer, {May(3), May(5)},
        [&](int, double day) {
            days.push_back(day);
            cancel = true;
        },
        &cancel);
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_EQ(days, std::vector<double>{May(3)});
    EXPECT_EQ(Values(), (std::vector<float>{2, 3}));
}

TEST_F(EditorOperationsTest, ThresholdInterpolatesOverValuesBeyondIt)
{
    Buffer({95, 120, 130, 90});
    // The result is the number of replaced values. Both rows over 100 lie on the line from 95 to
    // 90 between the nearest good rows, about 93.33 and 91.67.
    EXPECT_EQ(ApplyThreshold(*buffer, Rulers(0, 3), 100, true), 2);
    const std::vector<TRow> rows = Rows();
    for (int i : {1, 2}) {
        const double expected = 95 + (90 - 95) * (Step(i) - Step(0)) / (Step(3) - Step(0));
        EXPECT_NEAR(rows[size_t(i)].Value, expected, 1e-4);
        EXPECT_EQ(rows[size_t(i)].Flags, 0x8000);
    }
    EXPECT_EQ(Flags()[0], 0);

    Buffer({95, 130, 90, 120}); // lower limit: 95 has no good value before it
    EXPECT_EQ(ApplyThreshold(*buffer, Rulers(0, 2), 100, false), 0);
    // The rulers one row further on take in the 90 with a good value on each side, and 130 and 120
    // give 125. The 95 now lies outside the rulers.
    EXPECT_EQ(ApplyThreshold(*buffer, Rulers(1, 3), 100, false), 1); // neighbours beyond the rulers
    EXPECT_EQ(Values(), (std::vector<float>{95, 130, 125, 120}));
}

TEST_F(EditorOperationsTest, FillHolesLeavesARunWithoutPredecessor)
{
    Buffer({0, 0, 10, 0, 30, 0}, {0x1000, 0x1000, 0, 0x1000, 0, 0x1000});
    // Only the hole between 10 and 30 has a value on both sides. The leading and trailing holes
    // keep 0x1000, while the filled row loses it and gains 0x8000.
    EXPECT_EQ(FillHoles(*buffer, Rulers(0, 5)), 1);
    EXPECT_EQ(Values(), (std::vector<float>{0, 0, 10, 20, 30, 0}));
    EXPECT_EQ(Flags(), (std::vector<int>{0x1000, 0x1000, 0, 0x8000, 0, 0x1000}));
}

TEST_F(EditorOperationsTest, FillHolesTakesTheNeighboursOfEachRun)
{
    // Two runs: the second must not reuse the first run's successor; the rows before the left
    // ruler and after the right one are neighbours too.
    Buffer({10, 0, 0, 0, 50, 0, 70, 0, 0, 100}, {0, 0x1000, 0x1000, 0x1000, 0, 0x1000, 0, 0x1000, 0x1000, 0});
    // The runs have three, one and two rows, which makes six. The 10 left of the ruler starts the
    // first run's line, and 50 both ends that line and starts the next.
    EXPECT_EQ(FillHoles(*buffer, Rulers(1, 9)), 6);
    EXPECT_EQ(Values(), (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0x8000, 0x8000, 0x8000, 0, 0x8000, 0, 0x8000, 0x8000, 0}));
}

TEST_F(EditorOperationsTest, FilterKeepsTheEndsAndReadsTheUnfilteredValues)
{
    TEditFilter mean3;
    mean3.Coefficients = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    Buffer({1, 2, 3, 4, 5}, {0x0100, 0, 0, 0, 0x0200});
    // A mean of three leaves evenly rising values unchanged, so the flags alone tell which rows
    // were filtered. The end rows have no full window and keep both value and flags.
    FilterValues(*buffer, Rulers(0, 4), mean3);
    const std::vector<float> values = Values();
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(values[size_t(i)], i + 1, 1e-5);
    EXPECT_EQ(Flags(), (std::vector<int>{0x0100, 0x8000, 0x8000, 0x8000, 0x0200}));

    TEditFilter sum4;
    sum4.Length = 4;
    sum4.Coefficients = {1, 1, 1, 1};
    Buffer({1, 2, 3, 4, 5});
    FilterValues(*buffer, Rulers(0, 4), sum4);
    // The sums are 1 + 2 + 3 + 4 = 10 and 2 + 3 + 4 + 5 = 14. If the second window read the 10
    // just written in place of the 3, it would give 21.
    EXPECT_EQ(Values(), (std::vector<float>{1, 2, 10, 14, 5})); // h = 1: lands on the window's third row

    Buffer({1, 2, 0, 4, 5, 6}, {0, 0, 0x1000, 0, 0, 0});
    FilterValues(*buffer, Rulers(0, 5), mean3);
    // Each window that touches the missing third row gives a missing result, so its neighbours are
    // lost as well. The fifth row's window starts after it and stays valid.
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0x9000, 0x9000, 0x9000, 0x8000, 0}));
    EXPECT_EQ(Values()[1], 0);

    TEditFilter median;
    median.Kind = efkMedian;
    Buffer({1, 9, 2, 3});
    FilterValues(*buffer, Rulers(0, 3), median);
    // The windows 1, 9, 2 and 9, 2, 3 give 2 and 3. With the filtered 2 in place of the 9 the
    // second would give 2.
    EXPECT_EQ(Values(), (std::vector<float>{1, 2, 3, 3}));
}

TEST_F(EditorOperationsTest, AxbAndMirrorTransformFromRulerToRulerKeepingFlags)
{
    Buffer({1, 2, 3, 4}, {0, 0x2000, 0x1000, 0});
    // Factor 1 and offset 0 change no value, yet the rows are still marked as edited. The mark is
    // added to the flags already there: 0x2000 becomes 0xA000.
    ApplyAxb(*buffer, Rulers(0, 2), 1, 0);
    EXPECT_EQ(Values(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Flags(), (std::vector<int>{0x8000, 0xA000, 0x9000, 0}));
    // Here 2x - 1 turns 2, 3, 4 into 3, 5, 7; the row flagged missing is transformed like the
    // others.
    ApplyAxb(*buffer, Rulers(1, 3), 2, -1);
    EXPECT_EQ(Values(), (std::vector<float>{1, 3, 5, 7}));
    // Mirroring about 2 gives 4 - x, so 1 and 3 change places.
    MirrorValues(*buffer, Rulers(0, 1), 2);
    EXPECT_EQ(Values(), (std::vector<float>{3, 1, 5, 7}));
}

// The shown range runs from midnight of 3 May to midnight of 4 May. Either ruler outside it is
// refused, and two rulers at one time mark no range.
TEST_F(EditorOperationsTest, RangeChecks)
{
    EXPECT_EQ(CheckRulerRange({May(2), May(3, 12)}, Shown()), emRulerOutOfView);
    EXPECT_EQ(CheckRulerRange({May(3, 1), May(4, 1)}, Shown()), emRulerOutOfView);
    EXPECT_EQ(CheckRulerRange({May(3, 5), May(3, 5)}, Shown()), emRangeNotMarked);
    EXPECT_EQ(CheckRulerRange({May(3, 5), May(3, 6)}, Shown()), emNone);
}

TEST_F(EditorOperationsTest, DeletingKeepsTheBorderValues)
{
    Buffer({1, 2, 3, 4, 5, 6}, {}, 0);
    EXPECT_EQ(DeleteSingleValue(*buffer, Step(0), Shown(0)), emBorderPoint);
    EXPECT_EQ(DeleteSingleValue(*buffer, Step(5), Shown(0)), emBorderPoint);
    EXPECT_EQ(DeleteSingleValue(*buffer, May(2), Shown(0)), emRulerOutOfView);
    EXPECT_EQ(DeleteSingleValue(*buffer, Step(1), Shown(0)), emNone);
    EXPECT_EQ(Values(), (std::vector<float>{1, 3, 4, 5, 6}));

    TRulerRange rulers{May(3, 1), Step(4)}; // the left ruler before the first value
    // The call moves the left ruler from 01:00 to the first value, which is why it is a variable.
    // The values at both rulers stay, so only 3 and 4 between them go.
    EXPECT_EQ(DeleteValueRange(*buffer, rulers, Shown(0)), emNone);
    EXPECT_TRUE(SameTime(rulers.Left, Step(0)));
    EXPECT_EQ(Values(), (std::vector<float>{1, 5, 6}));
}

TEST_F(EditorOperationsTest, SingleValueAndOutlierNeedTheirNeighbours)
{
    Buffer({10, 99, 20, 0, 5}, {0, 0, 0, 0x1000, 0});
    // One minute beside a row is neither a stored time nor a time on the 10-minute grid.
    EXPECT_EQ(ProposeSingleValue(*buffer, Step(1) + 1.0 / 1440, Shown()).Message, emRulerNotOnValue);
    EXPECT_EQ(ProposeSingleValue(*buffer, Step(1), Shown()).Value, 99);
    EXPECT_EQ(ProposeSingleValue(*buffer, Step(3), Shown()).Value, 0);
    EXPECT_EQ(ProposeSingleValue(*buffer, Step(9), Shown()).Value, 0); // a grid time without a row
    EXPECT_EQ(ProposeSingleValue(*buffer, Step(9), Shown(0)).Message, emRulerNotOnValue);
    // A value can be proposed for a free grid time, but editing needs an existing row and reports
    // false without one.
    EXPECT_FALSE(EditSingleValue(*buffer, Step(9), 1));

    struct TCase {
        int At;
        std::int32_t Interval;
        int Message;
    };
    // The fourth row is missing, so it is no valid neighbour for the third or the fifth. The fifth
    // also has no successor, but the bad predecessor is what gets reported. Both intervals give
    // the same answers.
    const TCase refused[] = {{0, 6000, emNoPredecessor}, {0, 0, emNoPredecessor}, {4, 6000, emInvalidPredecessor},
                             {2, 6000, emInvalidSuccessor}, {2, 0, emInvalidSuccessor}, {4, 0, emInvalidPredecessor}};
    for (const TCase& c : refused)
        EXPECT_EQ(ReplaceOutlier(*buffer, Step(c.At), Shown(c.Interval)), c.Message) << c.At;
    EXPECT_EQ(Values(), (std::vector<float>{10, 99, 20, 0, 5}));
    EXPECT_EQ(ReplaceOutlier(*buffer, Step(1), Shown()), emNone);
    // Entering a value for the missing row replaces its 0x1000 with 0x8000, so it counts as a
    // value again. The outlier 99 became the midpoint of 10 and 20.
    EXPECT_TRUE(EditSingleValue(*buffer, Step(3), 7));
    EXPECT_EQ(Values(), (std::vector<float>{10, 15, 20, 7, 5}));
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0x8000, 0, 0x8000, 0}));
}

TEST_F(EditorOperationsTest, EnteredValueEditsOrAppends)
{
    Buffer({1, 2}, {0x2000, 0});
    EXPECT_EQ(EnterValue(*buffer, Step(0), 5, May(3), May(4)), emNone);
    // There is no row at 09:00 yet, so one is added and comes first in time order. The overwritten
    // row at 10:00 loses its 0x2000, and the refused time after the range leaves no row.
    EXPECT_EQ(EnterValue(*buffer, May(3, 9), 6, May(3), May(4)), emNone);
    EXPECT_EQ(EnterValue(*buffer, May(4, 0, 1), 7, May(3), May(4)), emTimeOutOfEditRange);
    EXPECT_EQ(Values(), (std::vector<float>{6, 5, 2}));
    EXPECT_EQ(Flags(), (std::vector<int>{0x8000, 0x8000, 0}));
}

TEST_F(EditorOperationsTest, FlagActionsFromRulerToRuler)
{
    struct TCase {
        TFlagAction Set, Code;
        int Number;
        int Expected; // for a value flagged 0x2005
    };
    // Set acts on bit 0x2000 and Code on the low byte, where Number counts only with faSet. Every
    // case gains 0x8000, even when both actions keep: 0x2005 becomes 0xA005.
    const TCase cases[] = {
        {faSet, faSet, 7, 0xA007},   {faClear, faClear, 0, 0x8000}, {faInvert, faKeep, 0, 0x8005},
        {faKeep, faSet, 255, 0xA0FF}, {faKeep, faKeep, 0, 0xA005},
    };
    for (const TCase& c : cases) {
        Buffer({1, 2, 3, 4}, {0x2005, 0x2005, 0x2005, 0x2005});
        ApplyFlagOperation(*buffer, Rulers(1, 2), c.Set, c.Code, c.Number);
        EXPECT_EQ(Flags(), (std::vector<int>{0x2005, c.Expected, c.Expected, 0x2005})) << c.Expected;
    }
}

} // namespace

TEST_F(EditorOperationsTest, MirrorChangesAreTheChangedRowsInStoredUnitsAndTheStoredTimesNoLongerHeld)
{
    Buffer({1, 2, 3, 4}, {0, 0x8000, 0, 0xA000});
    buffer->Transform = true; // shown as 10 x: the mirror takes the stored values
    buffer->Factor = 10;
    TVectorCursor stored({{Step(0), 1},
                          {Step(0) + 5 / 1440.0, 7}, // deleted in the buffer
                          {Step(1), 2},
                          {Step(3), 4},
                          {Step(4), 5}}); // after the buffer's last row
    stored.Transform = true;

    // Without the last argument no deletions are reported, although one stored time is absent from
    // the buffer. Only rows marked 0x8000 are written, so the third row is left out even though
    // the store lacks it.
    const TMirrorChanges kept = EditMirrorChanges(stored, *buffer, false);
    EXPECT_TRUE(kept.DeletedTimes.empty());
    ASSERT_EQ(kept.WrittenRows.size(), 2u);
    EXPECT_TRUE(SameTime(kept.WrittenRows[0].Time, Step(1)));
    EXPECT_EQ(kept.WrittenRows[0].Value, 2);
    // In the mirrored rows 0x4000 takes the place of 0x8000 and the other bits stay: 0xA000
    // becomes 0x6000.
    EXPECT_EQ(kept.WrittenRows[0].Flags, 0x4000);
    EXPECT_EQ(kept.WrittenRows[1].Value, 4);
    EXPECT_EQ(kept.WrittenRows[1].Flags, 0x6000);
    EXPECT_TRUE(buffer->Transform && stored.Transform); // restored

    const TMirrorChanges deleted = EditMirrorChanges(stored, *buffer, true);
    // The stored row at Step(4) is absent from the buffer too, but it lies after the buffer's last
    // row and so does not count as deleted.
    ASSERT_EQ(deleted.DeletedTimes.size(), 1u);
    EXPECT_TRUE(SameTime(deleted.DeletedTimes[0], Step(0) + 5 / 1440.0));

    // The limit lies eight days before now. An edit ending exactly at that midnight does not reach
    // the table, while one minute later it does.
    const double now = May(20);
    EXPECT_TRUE(EditReachesStationTable(May(12, 0, 1), now));
    EXPECT_FALSE(EditReachesStationTable(May(12), now));
}
