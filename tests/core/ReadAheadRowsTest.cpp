/*
 * Checks that TReadAheadValueRows, which reads on worker threads ahead of its caller, behaves like
 * a plain source: same rows, same order, and a failure raised only after the rows before it. It is
 * built either over another TValueRowSource or over a table that is read in slices. The tests make
 * rows with Rows, store them through ValueTable where a table is needed, drain the reader with
 * ReadAll or ReadUntilFailure and compare with Same. While a reader lives, its source or table is
 * in use by the workers, so the tests touch it only after the reader is gone, inside a paused
 * callback, or to show that a write is refused.
 */
#include "core/series/ReadAheadRows.h"

#include "platform/table/Table.h"
#include "platform/table/TableScanSlice.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<TValueRow> Rows(int count)
{
    std::vector<TValueRow> rows;
    // One row a minute from day 45292, with flags running from 0 to 6. The times rise strictly, as
    // the unique index in ValueTable requires.
    for (int i = 0; i < count; ++i)
        rows.push_back({45292 + i / 1440.0, i * 0.5, i % 7});
    return rows;
}

// Fails when asked for the row after `good` rows.
class TFailingRows : public TValueRowSource {
public:
    // Only a reference to the rows is kept, so the vector must outlive this source.
    TFailingRows(const std::vector<TValueRow>& rows, size_t good) : rows(rows), good(good) {}
    bool Next(TValueRow& row) override
    {
        // This comes before the end check and leaves position alone, so asking again raises again.
        // With good equal to the row count, the source fails where it would otherwise end.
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

// The rows handed out before the source failed; failure is what it raised (empty when it did not).
std::vector<TValueRow> ReadUntilFailure(TValueRowSource& source, std::string& failure)
{
    std::vector<TValueRow> read;
    TValueRow row;
    try {
        while (source.Next(row))
            read.push_back(row);
    } catch (const std::exception& error) {
        // Nothing else writes failure, so the caller has to pass in an empty string to tell an end
        // from an error.
        failure = error.what();
    }
    return read;
}

bool Same(const std::vector<TValueRow>& a, const std::vector<TValueRow>& b)
{
    if (a.size() != b.size())
        return false;
    // Exact comparison without tolerance: rows are handed on or stored, never recalculated.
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
        // The end is lasting: asking again after the last row gives false once more.
        EXPECT_FALSE(ahead.Next(row));
    }
}

TEST(ReadAheadRowsTest, FailureArrivesAfterTheRowsReadBeforeIt)
{
    const std::vector<TValueRow> rows = Rows(20000);
    TFailingRows source(rows, 9000);
    TReadAheadValueRows ahead(source);
    std::string failure;
    const std::vector<TValueRow> read = ReadUntilFailure(ahead, failure);
    EXPECT_EQ(failure, "read failed");
    EXPECT_TRUE(Same(read, std::vector<TValueRow>(rows.begin(), rows.begin() + 9000)));
}

TEST(ReadAheadRowsTest, BulkReadReturnsTheRowsBeforeAFailureThenRaisesIt)
{
    const std::vector<TValueRow> rows = Rows(10);
    TFailingRows source(rows, 6);
    TValueRow read[8];
    EXPECT_EQ(source.NextRows(read, 4), 4);
    // Rows 4 and 5 are all that is left before the failure, so the call returns 2 and keeps the
    // error for the next one. Row 5 then lies in read[1].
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

// A value table as the editor keeps its buffer: held exclusively, filled in time order. FLAGS is a
// float column here, so that a value that is no integer can be stored.
std::unique_ptr<TTable> ValueTable(const QString& folder, const std::vector<TValueRow>& rows)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = QStringLiteral("VALUES");
    table->FieldDefs = {{QStringLiteral("DATETIME"), TFieldType::DateTime, 0, false},
                        {QStringLiteral("VALUE"), TFieldType::Float, 0, false},
                        {QStringLiteral("FLAGS"), TFieldType::Float, 0, false}};
    table->IndexDefs = {{QStringLiteral("DATETIME"), {QStringLiteral("DATETIME")}, ixPrimary | ixUnique}};
    table->Exclusive = true;
    table->CreateTable();
    table->Open();
    table->SetIndexName(QString());
    table->StartTransaction();
    for (const TValueRow& row : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(row.Time);
        table->FieldByName(QStringLiteral("VALUE")).SetAsFloat(row.Value);
        table->FieldByName(QStringLiteral("FLAGS")).SetAsFloat(row.Flags);
        table->Post();
    }
    table->Commit();
    return table;
}

void MoveTo(TTable& table, int row)
{
    // Counted from zero in the table's current order, so 30000 stops on the row made from
    // Rows(...)[30000].
    table.First();
    for (int i = 0; i < row; ++i)
        table.Next();
}

std::vector<TValueRow> ReadByOneScan(TTable& table)
{
    // A single pass through the table gives the order that the reading in slices is measured
    // against.
    TTableValueRows rows(table);
    return ReadAll(rows);
}

TEST(ReadAheadRowsTest, TableReadInSlicesComesInTheTablesOrder)
{
    struct TCase {
        const char* name;
        int rows;
        int deleteFrom, deleteTo;  // rows deleted before the read, a stretch longer than a run
    };
    const TCase cases[] = {{"empty", 0, 0, 0},
                           {"a part of one run", 100, 0, 0},
                           {"many runs", 60000, 0, 0},
                           {"runs without rows", 60000, 3000, 13000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Characters that mean something in the address the slices open the file by.
        const QString folder = dir.path() + QStringLiteral("/a #b%41?c");
        ASSERT_TRUE(QDir().mkpath(folder));
        std::unique_ptr<TTable> table = ValueTable(folder, Rows(c.rows));
        if (c.deleteTo > c.deleteFrom) {
            MoveTo(*table, c.deleteFrom);
            table->StartTransaction();
            // Delete leaves the cursor on the row that follows, so the loop needs no Next to
            // remove 10000 neighbouring rows.
            for (int i = c.deleteFrom; i < c.deleteTo; ++i)
                table->Delete();
            table->Commit();
        }
        // Asserted first, so that the comparison below is known to concern a table that can be
        // read in slices.
        ASSERT_TRUE(TTableScanSlice::Possible(*table));
        const std::vector<TValueRow> expected = ReadByOneScan(*table);
        EXPECT_EQ(int(expected.size()), c.rows - (c.deleteTo - c.deleteFrom));
        TReadAheadValueRows ahead(*table);
        EXPECT_EQ(ahead.RowCount(), int(expected.size()));
        EXPECT_TRUE(Same(ReadAll(ahead), expected));
    }
}

// The slices read the file as it stands, without locks of their own: neither another process nor
// the holder may write it meanwhile, also after earlier reads in slices have ended.
TEST(ReadAheadRowsTest, NothingWritesTheTableWhileItIsReadInSlices)
{
    QTemporaryDir dir;
    const std::vector<TValueRow> rows = Rows(20000);
    std::unique_ptr<TTable> table = ValueTable(dir.path(), rows);
    const QString file = table->FilePath();
    // The times passed in, 50000 and later, lie beyond the last of the 20000 rows (about 45305.9).
    // The unique index therefore has no reason to refuse them, and a throw comes from the running
    // read.
    auto append = [&](double time) {
        table->Append();
        table->FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(time);
        table->Post();
    };
    // The second round shows that the protection is set up anew after the first reader has ended.
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE(read);
        {
            TReadAheadValueRows ahead(*table);
            TValueRow row;
            // Taking one row first makes sure the read is under way before the writes are tried.
            ASSERT_TRUE(ahead.Next(row));
            EXPECT_EQ(RunSecondUser({"write", file}), 3);
            EXPECT_THROW(append(50000 + read), ETableError);
            // Drops the new record that the refused append may have left pending, so the table is
            // back in browsing state.
            table->Cancel();
            std::vector<TValueRow> got = ReadAll(ahead);
            // The row taken before the write attempts goes back to the front to make the list
            // complete.
            got.insert(got.begin(), row);
            EXPECT_TRUE(Same(got, rows));
        }
        // The reader is gone, but the table is still held exclusively, so the other process gets
        // the same result as before.
        EXPECT_EQ(RunSecondUser({"write", file}), 3);
    }
    // With no reader left the holder can write again.
    append(50000);
    EXPECT_EQ(table->RecordCount(), int(rows.size()) + 1);
}

TEST(ReadAheadRowsTest, TableFailureEndsTheRowsWhereItLies)
{
    QTemporaryDir dir;
    std::vector<TValueRow> rows = Rows(60000);
    std::unique_ptr<TTable> table = ValueTable(dir.path(), rows);
    MoveTo(*table, 30000);
    table->Edit();
    table->FieldByName(QStringLiteral("FLAGS")).SetAsFloat(1e19);  // no integer a row can hold
    table->Post();
    TReadAheadValueRows ahead(*table);
    std::string failure;
    const std::vector<TValueRow> read = ReadUntilFailure(ahead, failure);
    EXPECT_NE(failure.find("not an integer"), std::string::npos) << failure;
    // Later runs other workers had read are not handed out.
    EXPECT_TRUE(Same(read, std::vector<TValueRow>(rows.begin(), rows.begin() + 30000)));
    TValueRow row;
    // The failure is raised once; after that the reader reports a plain end instead of going on
    // with the rows behind the bad one.
    EXPECT_FALSE(ahead.Next(row));
}

TEST(ReadAheadRowsTest, CallbacksRunWhileTheWorkerStandsStill)
{
    // There must be more rows than the worker reads ahead, or the callback would find the source
    // already at its end.
    const std::vector<TValueRow> rows = Rows(100000);
    TVectorValueRows source(rows);
    TReadAheadValueRows ahead(source);
    // A source left alone keeps its place: the callback reads it without racing the worker.
    int checks = 0;
    TDayWriterSettings settings;
    // Takes a row from the very source the worker reads, which is sound only while the worker is
    // paused.
    settings.ConfirmDeleteDay = [&](double) {
        TValueRow probe;
        ++checks;
        return source.Next(probe);
    };
    settings.Progress = [&](int, double) { ++checks; };
    // Counts the call and answers false, since checks never drops below zero.
    settings.CancelRequested = [&] { return ++checks < 0; };
    // The returned settings wrap the three callbacks, so the calls below must go through paused
    // and not through settings.
    const TDayWriterSettings paused = ahead.PausedAroundCallbacks(settings);
    TValueRow row;
    ahead.Next(row);
    EXPECT_TRUE(paused.ConfirmDeleteDay(1));
    paused.Progress(50, 1);
    EXPECT_FALSE(paused.CancelRequested());
    EXPECT_EQ(checks, 3);
    // One row went to the Next call above and one to ConfirmDeleteDay, leaving 99998. A worker
    // that did not resume, or that lost rows in the pause, would change this count.
    EXPECT_EQ(int(ReadAll(ahead).size()), int(rows.size()) - 2);  // the callback took one row
}

}  // namespace
