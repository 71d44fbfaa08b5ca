/*
 * Checks how raw files get their names and how they are registered in a folder's index. A new file
 * takes its number from the rows of the index, then StoreRawDataFile writes the content under that
 * name and appends a row. The tests prepare indexes with AddRows, which adds rows without any data
 * files, and open the index again afterwards to see what was really written. Failed stores must
 * leave both the folder and the index as they were.
 */
#include "intake/raw/RawFileIndex.h"

#include "core/base/DateHelpers.h"
#include "platform/dbase/DbfFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An index whose rows carry the given file numbers, in this order.
void AddRows(const QString& folder, const std::vector<int>& numbers)
{
    // Opening creates the index if the folder has none. The handle is released on return, so the
    // tests read the rows through an index opened afresh.
    auto index = OpenRawIndex(folder);
    for (int n : numbers)
        index->Append({QVariant(), QVariant(), QStringLiteral("0000000001"), QStringLiteral("0001"), QVariant(),
                       QVariant(), RawFileName(n), QVariant()});
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A missing file gives a text of its own, so it cannot pass for an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(RawFileIndex, NamesAndNumbers)
{
    EXPECT_EQ(RawFileName(0), "ED000");
    EXPECT_EQ(RawFileName(999), "ED999");
    // Up to 999 the number has three digits, from 1000 on five, so 1000 becomes ED01000 and not
    // ED1000.
    EXPECT_EQ(RawFileName(1000), "ED01000");
    EXPECT_EQ(RawFileName(99999), "ED99999");
    EXPECT_EQ(RawFileNumber("ED042"), 42);
    EXPECT_EQ(RawFileNumber("ED01000"), 1000);
    // -1 stands for a name without a usable number; a sign is not accepted either, so ED-12 is not
    // 12 or -12.
    EXPECT_EQ(RawFileNumber("EDabc"), -1);
    EXPECT_EQ(RawFileNumber("ED-12"), -1);
    EXPECT_EQ(RawFileNumber(""), -1);
}

TEST(RawFileIndex, NextNumberFollowsTheLastRowOrTakesTheLowestFree)
{
    // The number after the last row wins if it is free: after 41 comes 42, although 5 is unused.
    // After 999, or when that number is taken (42 is last, but 43 exists), the search starts from
    // 0 and finds 2.
    struct {
        const char* name;
        std::vector<int> rows;
        int expected;
    } cases[] = {
        {"empty", {}, 0},
        {"after last, though 5 is free", {0, 1, 2, 3, 4, 41}, 42},
        {"after 999: lowest free", {0, 1, 999}, 2},
        {"next already used by an older row", {0, 43, 1, 42}, 2},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        AddRows(dir.path(), c.rows);
        EXPECT_EQ(NextRawFileNumber(*OpenRawIndex(dir.path())), c.expected) << c.name;
    }
    QTemporaryDir dir;
    // With 0 to 999 all used and 999 last, the lowest free number is 1000, the first with a
    // five-digit name.
    std::vector<int> all(1000);
    for (int i = 0; i < 1000; ++i)
        all[size_t(i)] = i;
    AddRows(dir.path(), all);
    EXPECT_EQ(NextRawFileNumber(*OpenRawIndex(dir.path())), 1000);
    EXPECT_EQ(RawFileName(1000), "ED01000");
}

TEST(RawFileIndex, StoreCreatesIndexFileAndRow)
{
    QTemporaryDir dir;
    // Neither WS nor RAWDATA exists yet; storing has to create the folders.
    const QString folder = dir.path() + "/WS/RAWDATA";
    TRawFileToStore file;
    file.Station = "0000000012";
    file.Sensor = "0001";
    file.From = EncodeDate(2026, 12, 13);
    file.To = EncodeDate(2026, 12, 14);
    file.Content = "K0110000001\r\nK23      0 1\r\n";
    file.Mark = TRawFileMark::Job;
    EXPECT_EQ(StoreRawDataFile(folder, file), "ED000");
    EXPECT_EQ(ReadAll(folder + "/ED000"), file.Content);

    file.From = file.To = NoRawFileDate;
    file.Sensor = EventLogSensor;
    file.Mark = TRawFileMark::Manual;
    EXPECT_EQ(StoreRawDataFile(folder, file), "ED001");

    TRawFileToStore copy;
    copy.Station = "0000000012";
    copy.Sensor = "0002";
    // CopyFrom names an existing file as the source in place of Content; Mark stays at its
    // default, which leaves the mark cell empty.
    copy.CopyFrom = folder + "/ED000";
    EXPECT_EQ(StoreRawDataFile(folder, copy), "ED002");
    EXPECT_EQ(ReadAll(folder + "/ED002"), file.Content);

    TDbfFile index(folder + "/" + RawIndexFileName);
    ASSERT_EQ(index.RecordCount(), 3);
    EXPECT_EQ(index.Date(0, "ED_VONDAT"), EncodeDate(2026, 12, 13));
    EXPECT_EQ(index.Date(0, "ED_BISDAT"), EncodeDate(2026, 12, 14));
    EXPECT_EQ(index.Text(0, "ED_MSNR"), "0000000012");
    EXPECT_EQ(index.Text(0, "ED_UBRNM_J"), "A");
    EXPECT_EQ(index.Text(0, "ED_DDATEI"), "ED000");
    EXPECT_EQ(index.Date(1, "ED_VONDAT"), 0); // no dates: empty cells
    EXPECT_EQ(index.Date(1, "ED_BISDAT"), 0);
    EXPECT_EQ(index.Text(1, "ED_GBNR"), "INFO");
    EXPECT_EQ(index.Text(1, "ED_UBRNM_J"), "M");
    EXPECT_EQ(index.Text(2, "ED_UBRNM_J"), "");
    EXPECT_EQ(index.Text(2, "ED_FEHLER"), "");
}

TEST(RawFileIndex, FailuresRegisterNothing)
{
    QTemporaryDir dir;
    TRawFileToStore missing;
    missing.Station = "1";
    missing.Sensor = "1";
    missing.CopyFrom = dir.path() + "/nothing-here";
    EXPECT_THROW(StoreRawDataFile(dir.path(), missing), ERawFileError);
    // The source is missing, so no row may remain that names a file which was never written.
    EXPECT_EQ(OpenRawIndex(dir.path())->RecordCount(), 0);

    // Every number in use: a clear error, no file, no row.
    std::vector<int> all(MaxRawFileNumber + 1);
    for (int i = 0; i <= MaxRawFileNumber; ++i)
        all[size_t(i)] = i;
    AddRows(dir.path(), all);
    TRawFileToStore file;
    file.Station = "1";
    file.Sensor = "1";
    file.Content = "x";
    EXPECT_THROW(StoreRawDataFile(dir.path(), file), ERawFileError);
    EXPECT_EQ(OpenRawIndex(dir.path())->RecordCount(), MaxRawFileNumber + 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // only the index
}
