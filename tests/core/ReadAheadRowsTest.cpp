#include "core/series/ReadAheadRows.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

std::vector<TValueRow> Rows(int count)
{
    std::vector<TValueRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({45292 + i / 1440.0, i * 0.5, i % 7});
    return rows;
}

// Fails when asked for the row after `good` rows.
class TFailingRows : public TValueRowSource {
public:
    TFailingRows(const std::vector<TValueRow>& rows, size_t good) : rows(rows), good(good) {}
    bool Next(TValueRow& row) override
    {
        if (position == good)
            throw std::runtime_error("read failed");
        if (position == rows.size())
            return false;
        row = rows[position++];
        return true;
    }
    int RowCount() override { return int(rows.size()); }

private:
    const std::vector<TValueRow>& rows;
    size_t good;
    size_t position = 0;
};

std::vector<TValueRow> ReadAll(TValueRowSource& source)
{
    std::vector<TValueRow> read;
    TValueRow row;
    while (source.Next(row))
        read.push_back(row);
    return read;
}

bool Same(const std::vector<TValueRow>& a, const std::vector<TValueRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Time != b[i].Time || a[i].Value != b[i].Value || a[i].Flags != b[i].Flags)
            return false;
    return true;
}

TEST(ReadAheadRowsTest, HandsOverEveryRowInOrder)
{
    for (const int count : {0, 1, 4096, 50000}) {
        SCOPED_TRACE(count);
        const std::vector<TValueRow> rows = Rows(count);
        TVectorValueRows source(rows);
        TReadAheadValueRows ahead(source);
        EXPECT_EQ(ahead.RowCount(), count);
        EXPECT_TRUE(Same(ReadAll(ahead), rows));
        TValueRow row;
        EXPECT_FALSE(ahead.Next(row));
    }
}

TEST(ReadAheadRowsTest, FailureArrivesAfterTheRowsReadBeforeIt)
{
    const std::vector<TValueRow> rows = Rows(20000);
    TFailingRows source(rows, 9000);
    TReadAheadValueRows ahead(source);
    std::vector<TValueRow> read;
    TValueRow row;
    try {
        while (ahead.Next(row))
            read.push_back(row);
        FAIL() << "the failure was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "read failed");
    }
    EXPECT_TRUE(Same(read, std::vector<TValueRow>(rows.begin(), rows.begin() + 9000)));
}

TEST(ReadAheadRowsTest, BulkReadReturnsTheRowsBeforeAFailureThenRaisesIt)
{
    const std::vector<TValueRow> rows = Rows(10);
    TFailingRows source(rows, 6);
    TValueRow read[8];
    EXPECT_EQ(source.NextRows(read, 4), 4);
    EXPECT_EQ(source.NextRows(read, 4), 2);
    EXPECT_EQ(read[1].Value, rows[5].Value);
    EXPECT_THROW(source.NextRows(read, 4), std::runtime_error);
}

TEST(ReadAheadRowsTest, CallerThatStopsEarlyEndsTheWorker)
{
    const std::vector<TValueRow> rows = Rows(200000);
    TVectorValueRows source(rows);
    {
        TReadAheadValueRows ahead(source);
        TValueRow row;
        ASSERT_TRUE(ahead.Next(row));
    }  // the worker, blocked on a full queue, is stopped and joined
    TValueRow row;
    EXPECT_TRUE(source.Next(row));  // it never read to the end
}

TEST(ReadAheadRowsTest, CallbacksRunWhileTheWorkerStandsStill)
{
    const std::vector<TValueRow> rows = Rows(100000);
    TVectorValueRows source(rows);
    TReadAheadValueRows ahead(source);
    // A source left alone keeps its place: the callback reads it without racing the worker.
    int checks = 0;
    TDayWriterSettings settings;
    settings.ConfirmDeleteDay = [&](double) {
        TValueRow probe;
        ++checks;
        return source.Next(probe);
    };
    settings.Progress = [&](int, double) { ++checks; };
    settings.CancelRequested = [&] { return ++checks < 0; };
    const TDayWriterSettings paused = ahead.PausedAroundCallbacks(settings);
    TValueRow row;
    ahead.Next(row);
    EXPECT_TRUE(paused.ConfirmDeleteDay(1));
    paused.Progress(50, 1);
    EXPECT_FALSE(paused.CancelRequested());
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(int(ReadAll(ahead).size()), int(rows.size()) - 2);  // the callback took one row
}

}  // namespace
