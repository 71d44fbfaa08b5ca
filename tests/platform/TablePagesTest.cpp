/*
 * Compares a reader that takes numeric columns straight from the pages of a SQLite file with what
 * SQLite itself returns. The fixture creates and fills a table through an open connection; a test
 * then opens TTablePageReader on the same file with the table's root page and the positions of the
 * wanted columns. ReadRows must either deliver the same doubles as SQLite or return false, so that
 * a caller can turn to SQLite instead. Because the reader sees only the file, changes have to be
 * committed before it is opened.
 */
#include "platform/table/TablePages.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <vector>

using TableInternal::TTablePageReader;

namespace {

// A rows table in a bare SQLite file, as a table file lays it out: the row id first, then the
// fields; "a" and "b" are read, "note" lies between them.
class TablePagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    QString path;

    // Closing a null handle does nothing, so a test that closed its database must also set db to
    // null.
    void TearDown() override { sqlite3_close(db); }

    // The page size is part of the file name, so a test that loops over sizes gets a new file each
    // time. The page size has to be set before the first table, as SQLite fixes it once the
    // database has content.
    void Create(int pageSize)
    {
        path = dir.filePath(QStringLiteral("P%1.DB").arg(pageSize));
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        Exec(QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
        // Columns count from 0 in this order: a is 1, note 2 and b 3, which are the numbers the
        // tests pass to Open. As an integer primary key, $rid is the row's key in the tree.
        Exec(QStringLiteral("CREATE TABLE records(\"$rid\" INTEGER PRIMARY KEY, a INTEGER, note TEXT, b REAL)"));
    }

    void Exec(const QString& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    // Needs the open connection. A table that is not found gives 0, which is no page number in
    // SQLite and which Open refuses.
    std::uint32_t RootPage()
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'records'", -1, &s, nullptr);
        const std::uint32_t root = sqlite3_step(s) == SQLITE_ROW ? std::uint32_t(sqlite3_column_int64(s, 0)) : 0;
        sqlite3_finalize(s);
        return root;
    }

    // What SQLite gives for the columns of the rows within first..last, numbers as the table's
    // bulk read takes them (an integer as its double, a null as 0).
    std::vector<double> SqliteRows(const QString& columns, qint64 first, qint64 last)
    {
        sqlite3_stmt* s = nullptr;
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM records WHERE \"$rid\" BETWEEN ?1 AND ?2 ORDER BY \"$rid\"")
                .arg(columns)
                .toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), SQLITE_OK);
        sqlite3_bind_int64(s, 1, first);
        sqlite3_bind_int64(s, 2, last);
        std::vector<double> values;
        // A null falls to sqlite3_column_double, which gives 0 for it. Integers are converted here
        // by a plain cast, so large ones are rounded as a double requires.
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                values.push_back(sqlite3_column_type(s, c) == SQLITE_INTEGER
                                     ? double(sqlite3_column_int64(s, c))
                                     : sqlite3_column_double(s, c));
        sqlite3_finalize(s);
        return values;
    }

    // Integers of every stored width, reals (-0 and whole numbers among them) and nulls.
    void FillRows(int count)
    {
        // SQLite stores an integer in 1, 2, 3, 4, 6 or 8 bytes, and 0 and 1 in none. The values
        // sit at the edges: 8388607 is the largest for three bytes, while -8388609 already needs
        // four.
        const qint64 integers[] = {0,
                                   1,
                                   -1,
                                   127,
                                   -128,
                                   300,
                                   -32769,
                                   8388607,
                                   -8388609,
                                   2147483647,
                                   -2147483649LL,
                                   140737488355327LL,
                                   -140737488355329LL,
                                   std::numeric_limits<qint64>::max(),
                                   std::numeric_limits<qint64>::min()};
        const char* reals[] = {"0.5", "-0.0", "3.0", "1e300", "NULL", "-2.25", "4503599627370497.0"};
        // One transaction for all rows: otherwise each insert would be committed to disk by
        // itself.
        Exec(QStringLiteral("BEGIN"));
        // The cycles of 15, 17, 5 and 7 shift against each other, so widths, nulls and reals meet
        // in changing combinations. At i = 16, for instance, a is null instead of 1. A note that
        // is null or of varying length moves the place where b starts in the record.
        for (int i = 0; i < count; ++i)
            Exec(QStringLiteral("INSERT INTO records(a, note, b) VALUES (%1, %2, %3)")
                     .arg(i % 17 == 16 ? QStringLiteral("NULL") : QString::number(integers[i % 15]))
                     .arg(i % 5 ? QStringLiteral("'n%1'").arg(i) : QStringLiteral("NULL"))
                     .arg(QLatin1String(reals[i % 7])));
        Exec(QStringLiteral("COMMIT"));
    }
};

TEST_F(TablePagesTest, RowsReadFromThePagesAreWhatSqliteReads)
{
    // 512-byte pages make a tree of several levels; 65536 is stored as 1 in the file's header.
    for (const int pageSize : {512, 4096, 65536}) {
        SCOPED_TRACE(pageSize);
        Create(pageSize);
        FillRows(20000);
        Exec(QStringLiteral("DELETE FROM records WHERE \"$rid\" BETWEEN 5000 AND 9500"));  // a whole run and more
        // b is asked for before a: the values of a row follow this list and not the table's order,
        // hence "b, a" in the query below.
        auto pages = TTablePageReader::Open(path, RootPage(), {3, 1});
        ASSERT_TRUE(pages);
        std::vector<double> values(2 * 4096);
        // The deleted run leaves 903 rows of 4097..8192 and none of 6000..7000. The others pass
        // the last row 20000, start below the first, lie wholly past the end, or are reversed and
        // so empty.
        const struct {
            qint64 first, last;
        } ranges[] = {{1, 4096},      {4097, 8192}, {6000, 7000},   {8193, 12288},
                      {19000, 30000}, {-5, 3},      {20001, 20100}, {9, 8}};
        for (const auto& range : ranges) {
            SCOPED_TRACE(range.first);
            // Starts at -1 so that a read which succeeds without setting the count fails the size
            // check.
            int count = -1;
            ASSERT_TRUE(pages->ReadRows(range.first, range.last, values.data(), 4096, count));
            const std::vector<double> expected = SqliteRows(QStringLiteral("b, a"), range.first, range.last);
            ASSERT_EQ(size_t(count) * 2, expected.size());
            // Bit for bit: -0 stays -0 where SQLite keeps it.
            EXPECT_EQ(std::memcmp(values.data(), expected.data(), expected.size() * sizeof(double)), 0);
        }
        int count = 0;
        // Rows 1 to 4096 all exist, but there is room for 100: the read is refused rather than cut
        // short.
        EXPECT_FALSE(pages->ReadRows(1, 4096, values.data(), 100, count)) << "more rows than room";
        sqlite3_close(db);
        db = nullptr;
    }
}

TEST_F(TablePagesTest, WhatThePagesDoNotPlainlyHoldIsLeftToSqlite)
{
    Create(4096);
    FillRows(3000);
    // 5000 characters do not fit a page of 4096 bytes, so SQLite continues the record on overflow
    // pages.
    Exec(QStringLiteral("UPDATE records SET note = '%1' WHERE \"$rid\" = 1500").arg(QString(5000, QLatin1Char('x'))));
    // An INTEGER column keeps a text that is no number as text.
    Exec(QStringLiteral("UPDATE records SET a = 'text' WHERE \"$rid\" = 2500"));
    auto pages = TTablePageReader::Open(path, RootPage(), {1, 3});
    ASSERT_TRUE(pages);
    std::vector<double> values(2 * 4096);
    int count = 0;
    // Ends right before the long row: a row that cannot be read spoils only the ranges that
    // include it.
    EXPECT_TRUE(pages->ReadRows(1, 1499, values.data(), 4096, count));
    EXPECT_EQ(count, 1499);
    EXPECT_FALSE(pages->ReadRows(1400, 1600, values.data(), 4096, count)) << "a row spilling onto other pages";
    EXPECT_TRUE(pages->ReadRows(1501, 2499, values.data(), 4096, count));
    EXPECT_FALSE(pages->ReadRows(2400, 2600, values.data(), 4096, count)) << "text in a field read";

    // A column added later is missing from the records written before; SQLite gives its default.
    Exec(QStringLiteral("ALTER TABLE records ADD COLUMN c REAL DEFAULT 7"));
    // Adding a column does not rewrite the old records, so they end before position 4 and the read
    // must refuse instead of giving 0.
    auto added = TTablePageReader::Open(path, RootPage(), {4});
    ASSERT_TRUE(added);
    EXPECT_FALSE(added->ReadRows(1, 10, values.data(), 4096, count));

    EXPECT_FALSE(TTablePageReader::Open(path, 0, {1}));
    // Far beyond the last page of a file with 3000 small rows.
    EXPECT_FALSE(TTablePageReader::Open(path, 100000, {1}));
    EXPECT_FALSE(TTablePageReader::Open(dir.filePath(QStringLiteral("missing.DB")), RootPage(), {1}));
    // In write-ahead mode the newest pages are in the log, not in the file.
    Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    EXPECT_FALSE(TTablePageReader::Open(path, RootPage(), {1}));
}

TEST_F(TablePagesTest, DamagedPagesEndTheReadWithinBounds)
{
    Create(512);
    FillRows(3000);
    // Taken while the connection is still open; afterwards it is closed and the file is copied as
    // bytes.
    const std::uint32_t root = RootPage();
    sqlite3_close(db);
    db = nullptr;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    file.close();
    const QString damaged = dir.filePath(QStringLiteral("damaged.DB"));
    std::vector<double> values(2 * 4096);
    quint32 seed = 12345;  // the same damage every run
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int copy = 0; copy < 300; ++copy) {
        // Each copy starts from the sound bytes, so damage does not add up.
        QByteArray bytes = sound;
        // The offset is 512 plus a remainder below size - 512, so it stays inside the file. The
        // first page is left intact, which is why Open must still succeed.
        for (int flip = 0; flip < 8; ++flip)  // past the file header, into the pages
            bytes[512 + int(next() % quint32(bytes.size() - 512))] = char(next() >> 24);
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        auto pages = TTablePageReader::Open(damaged, root, {1, 3});
        ASSERT_TRUE(pages);
        // Steps of 1024 ask for 1..1024, 1025..2048 and 2049..3072.
        for (qint64 first = 1; first <= 3000; first += 4096 / 4) {
            int count = -1;
            // Both outcomes are allowed, and the values are not compared since damage may change
            // them. A successful read may not return more rows than the 1024 ids asked for,
            // although the buffer has room for 4096.
            if (pages->ReadRows(first, first + 4096 / 4 - 1, values.data(), 4096, count)) {
                EXPECT_GE(count, 0);
                EXPECT_LE(count, 4096 / 4);
            }
        }
    }
}

}  // namespace
