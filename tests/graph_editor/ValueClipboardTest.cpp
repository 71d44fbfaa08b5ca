// The value clipboard: copying between the rulers, the paste preview's samples and pasting with
// a factor and an offset into aperiodic and periodic edit buffers.

#include "graph/editor/ValueClipboard.h"
#include "tests/graph_editor/EditBufferFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class ValueClipboardTest : public EditBufferTest {
protected:
    TValueClipboard clipboard;

    // Copies Step(first)..Step(last) of the buffer.
    void Copy(int first, int last, std::int32_t interval = 0)
    {
        CopyToClipboard(clipboard, *buffer, Step(first), Step(last), dir.path(), interval, NoReferences, 0);
    }
};

TEST_F(ValueClipboardTest, PasteScalesShiftsAndReplacesTheTargetRange)
{
    // Values at 10:00 .. 12:00 on 3 May, and two on 6 May that the paste replaces.
    Buffer({1, 2, 3, 4, 5, 6, 7}, {}, 0);
    buffer->AppendValue(0, May(6, 10, 5), 50);
    buffer->AppendValue(0, May(6, 13), 60);
    Copy(0, 12);
    ASSERT_TRUE(clipboard.Valid);
    EXPECT_TRUE(QFile::exists(clipboard.Series->FilePath()));

    PasteClipboard(clipboard, *buffer, May(6, 10), May(7), 2, -1, 0);
    std::vector<TRow> pasted;
    for (const TRow& row : Rows())
        if (row.Time > May(6))
            pasted.push_back(row);
    ASSERT_EQ(pasted.size(), 8u); // 7 pasted, 13:00 outside the target range kept
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(SameTime(pasted[size_t(i)].Time, May(6, 10, 10 * i))) << i;
        EXPECT_FLOAT_EQ(pasted[size_t(i)].Value, 2 * float(i + 1) - 1) << i;
        EXPECT_EQ(pasted[size_t(i)].Flags, 0x8000) << i;
    }
    EXPECT_FLOAT_EQ(pasted[7].Value, 60);
}

TEST_F(ValueClipboardTest, PasteStopsAtTheEditEndAndFollowsAPeriodicGrid)
{
    Buffer({1, 2, 3, 4, 5, 6, 7}, {}, 0);
    Copy(0, 6);
    PasteClipboard(clipboard, *buffer, May(3, 23, 30), May(4), 1, 0, 0);
    EXPECT_TRUE(SameTime(Rows().back().Time, May(4))); // 23:30 .. 24:00 of the copied hour

    const std::int32_t quarterHour = 9000;
    Buffer({0, 10, 20, 30, 40, 50, 60}, {}, quarterHour);
    Copy(0, 6, quarterHour);
    // From 12:05 on: the grid starts at 12:15, interpolated at 10:10 in the clipboard.
    PasteClipboard(clipboard, *buffer, May(3, 12, 5), May(4), 1, 0, quarterHour);
    std::vector<TRow> pasted;
    for (const TRow& row : Rows())
        if (row.Time > May(3, 12))
            pasted.push_back(row);
    ASSERT_EQ(pasted.size(), 4u); // 12:15, 12:30, 12:45, 13:00
    EXPECT_TRUE(SameTime(pasted[0].Time, May(3, 12, 15)));
    EXPECT_NEAR(pasted[0].Value, 10, 1e-4);
    EXPECT_NEAR(pasted[3].Value, 55, 1e-4);
}

TEST_F(ValueClipboardTest, PreviewSamplesRepeatValuesBeforeMissingOnes)
{
    Buffer({0, 3, 6, 9}, {0x1000, 0, 0, 0}, 0);
    Copy(0, 3);
    const TPasteSamples samples = SampleClipboard(clipboard);
    ASSERT_EQ(samples.Values.size(), size_t(PasteSampleCount));
    EXPECT_DOUBLE_EQ(samples.Offsets[100], 100 * (Step(3) - Step(0)) / PasteSampleCount);
    EXPECT_NEAR(samples.Values[150], 4.5, 1e-3);
    EXPECT_EQ(samples.Values[0], samples.Values[100]); // the first valid sample (at 10:10)
    EXPECT_NEAR(samples.Values[100], 3, 1e-3);
}

} // namespace
