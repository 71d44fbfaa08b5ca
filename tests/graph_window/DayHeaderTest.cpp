// Correcting a stored day header: unchanged saves rewrite the same bytes, the length field stays
// as read, edited momentary extremes are stored in order, and a block changed meanwhile is left
// alone. Deleting days.

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "graph/window/DayHeader.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const double Day = EncodeDate(2024, 5, 3);

class DayHeaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("SSD0001");
    static constexpr std::int64_t Offset = 10;

    // A header whose length field (five records) differs from its count (three).
    void Store()
    {
        TDayBlockHeader h;
        h.Length = DayBlockHeaderSize + 5 * ValueRecordSize;
        h.Flags = bfMomentaryInvalid | bfEdited;
        h.BaseDate = Day;
        h.Interval = 6000;
        h.Count = 3;
        h.ValidCount = 3;
        h.Mean = 1.5f;
        h.Sum = 4.5;
        h.MomMin = 1;
        h.MomMinTime = 100;
        h.MomMax = 2;
        h.MomMaxTime = 200;
        TSensorDataFile file(path, TSensorDataFile::TMode::CreateReadWrite);
        const QByteArray lead(Offset, 'x');
        file.WriteAt(0, lead.data(), Offset);
        TDayHeaderBytes bytes{};
        EncodeDayBlockHeader(h, bytes.data());
        file.WriteAt(Offset, bytes.data(), DayBlockHeaderSize);
    }
    QByteArray FileBytes() const
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(DayHeaderTest, UnchangedSaveRewritesTheSameBytesAndKeepsTheLength)
{
    Store();
    const QByteArray before = FileBytes();
    TDayHeaderBytes read{};
    ASSERT_TRUE(ReadDayHeaderBytes(path, Offset, read));
    const TDayBlockHeader stored = DecodeDayBlockHeader(read.data());
    TDayHeaderEdit edit;
    edit.MomentaryValid = false; // as read
    EXPECT_EQ(WriteDayHeader(path, Offset, Day, read, EditedDayHeader(stored, edit)), QString());
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(DayHeaderTest, EditedExtremesAreStoredInOrderWithTheirFlags)
{
    Store();
    TDayHeaderBytes read{};
    ASSERT_TRUE(ReadDayHeaderBytes(path, Offset, read));
    TDayHeaderEdit edit;
    edit.MomentaryValid = true;
    edit.Computed = true;
    edit.MomentaryChanged = true;
    edit.MomMin = 10; // above the maximum: the pair goes in swapped
    edit.MomMinTime = HeaderTimeOfDay(0);
    edit.MomMax = 5;
    edit.MomMaxTime = HeaderTimeOfDay(0.5);
    ASSERT_EQ(WriteDayHeader(path, Offset, Day, read, EditedDayHeader(DecodeDayBlockHeader(read.data()), edit)),
              QString());
    TDayHeaderBytes written{};
    ASSERT_TRUE(ReadDayHeaderBytes(path, Offset, written));
    const TDayBlockHeader h = DecodeDayBlockHeader(written.data());
    EXPECT_EQ(h.Flags, bfEdited | bfComputed);
    EXPECT_EQ(h.MomMin, 5);
    EXPECT_EQ(h.MomMinTime, 432000);
    EXPECT_EQ(h.MomMax, 10);
    EXPECT_EQ(h.MomMaxTime, 864000); // midnight
    EXPECT_EQ(h.Length, DayBlockHeaderSize + 5 * ValueRecordSize);
    EXPECT_EQ(h.Count, 3);
}

TEST_F(DayHeaderTest, ABlockChangedMeanwhileOrOfAnotherDayIsNotWritten)
{
    Store();
    TDayHeaderBytes read{};
    ASSERT_TRUE(ReadDayHeaderBytes(path, Offset, read));
    const QByteArray before = FileBytes();
    TDayBlockHeader header = DecodeDayBlockHeader(read.data());
    header.MomMax = 99;
    TDayHeaderBytes stale = read;
    stale[20] ^= 1;
    EXPECT_FALSE(WriteDayHeader(path, Offset, Day, stale, header).isEmpty());
    EXPECT_FALSE(WriteDayHeader(path, Offset, Day + 1, read, header).isEmpty());
    EXPECT_FALSE(WriteDayHeader(dir.filePath("SSD0002"), Offset, Day, read, header).isEmpty());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(ReadDayHeaderBytes(path, 1000, read)); // past the end
}

} // namespace

// Deleting the last stored day gives its block back, so a later writer finds nothing at the end
// of the file to cut as an interrupted write, and every kept value stays.
TEST(StoredDayDeletion, TheLastDayDeletedLeavesNoTailALaterWriterTakesForAnInterruptedWrite)
{
    seriestest::TTestStore store;
    const double first = Day;
    std::vector<TValueRow> rows = seriestest::HourlyDay(first, [](int h) { return double(h); });
    for (const TValueRow& row : seriestest::HourlyDay(first + 1, [](int h) { return 100.0 + h; }))
        rows.push_back(row);
    store.Write(rows);
    ASSERT_EQ(DeleteStoredDays(store.Folder(), seriestest::TTestStore::Sensor, 0, first + 1, first + 1), 1);

    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
    store.Write(seriestest::HourlyDay(first, [](int h) { return h + 0.5; })); // the first day edited
    SetProgramLogSink(previous);
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("interrupted write")) << line.toStdString();

    const auto data = store.Open();
    std::vector<float> values;
    for (data->First(); !data->AtEnd; data->MoveBy(1))
        values.push_back(data->CurValue);
    ASSERT_EQ(values.size(), 24u);
    EXPECT_FLOAT_EQ(values.front(), 1.5f);
    EXPECT_FLOAT_EQ(values.back(), 24.5f);
}
