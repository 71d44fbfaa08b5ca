/*
 * Follows the rows of a raw file pool through reading, deleting, packing, copying to another pool
 * and taking in files from outside. The index and the files beside it have to agree: a delete
 * removes both, and a copy or intake that fails leaves no row behind. Entries are read afresh from
 * the index after each step, and a TRawPoolEntry obtained earlier can still be handed to the copy.
 */
#include "intake/pool/RawPoolEntries.h"

#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "tests/intake_raw/RawTransferTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rawtest;

namespace {

// The workspace supplies the pool under test, and the second temporary folder serves both as a
// foreign pool and as the place outside files come from.
class RawPoolEntries : public ::testing::Test {
protected:
    QString Pool() const { return DefaultRawFolder(ws.WorkspaceFolder()); }
    QString Store(const QString& sensor, TRawFileMark mark = TRawFileMark::None)
    {
        return StoreRawDataFile(Pool(), {Station, sensor, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14),
                                         RawFixture("periodic15.raw"), QString(), mark});
    }
    QStringList Files(const QString& pool) const
    {
        QStringList files;
        for (const TRawPoolEntry& entry : ReadRawPoolEntries(pool))
            files << entry.File;
        return files;
    }
    // The file is closed when it goes out of scope on return, so its content is complete before a
    // caller reads the path.
    QString WriteOutside(const QString& name, const QByteArray& text) const
    {
        const QString path = outside.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }

    TWorkspaceFixture ws;
    QTemporaryDir outside;
};

} // namespace

TEST_F(RawPoolEntries, DeletingTheLastRowsAndPackingLeavesAnEmptyIndex)
{
    EXPECT_TRUE(ReadRawPoolEntries(Pool()).empty()); // no index yet
    const QString first = Store("0001", TRawFileMark::Job);
    const QString second = Store("0003");
    const auto entries = ReadRawPoolEntries(Pool());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Station, Station);
    EXPECT_EQ(entries[0].Sensor, "0001");
    EXPECT_EQ(entries[0].Mark, "A");
    EXPECT_EQ(entries[0].From, EncodeDate(2026, 12, 13));
    EXPECT_EQ(entries[1].To, EncodeDate(2026, 12, 14));

    // Found by name, whatever its case and position; a second delete finds nothing.
    EXPECT_TRUE(DeleteRawPoolEntry(Pool(), second.toLower()));
    EXPECT_FALSE(DeleteRawPoolEntry(Pool(), second));
    EXPECT_FALSE(QFile::exists(Pool() + second));
    EXPECT_EQ(Files(Pool()), QStringList{first});
    EXPECT_TRUE(DeleteRawPoolEntry(Pool(), first));
    // Deleting only flags the records, so both are still counted. Packing is what brings the
    // number down to 0.
    EXPECT_EQ(TDbfFile(Pool() + RawIndexFileName).RecordCount(), 2);
    EXPECT_TRUE(PackRawPool(Pool()));
    EXPECT_EQ(TDbfFile(Pool() + RawIndexFileName).RecordCount(), 0);
    EXPECT_TRUE(ReadRawPoolEntries(Pool()).empty());
}

TEST_F(RawPoolEntries, CopiesGoToAnotherPoolUnderNewNamesAndMissingFilesAreNotRegistered)
{
    const QString file = Store("0001", TRawFileMark::Job);
    const QString missing = Store("0003");
    // Takes away the file but leaves its row, so entries[1] below names something that cannot be
    // copied.
    QFile::remove(Pool() + missing);
    // The folder does not exist yet, so the copy has to create it. The slash at the end matters
    // because file names are simply appended.
    const QString other = outside.filePath("pool/");
    const auto entries = ReadRawPoolEntries(Pool());
    EXPECT_EQ(CopyRawPoolEntry(Pool(), entries[1], other), QString());
    const QString copy = CopyRawPoolEntry(Pool(), entries[0], other);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(FileBytes(other + copy), RawFixture("periodic15.raw"));
    const auto copied = ReadRawPoolEntries(other);
    // The failed copy was tried first and the good one second, so a single row shows that the
    // failure registered nothing.
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].Station, Station);
    EXPECT_EQ(copied[0].Sensor, "0001");
    EXPECT_EQ(copied[0].From, EncodeDate(2026, 12, 13));
    EXPECT_EQ(copied[0].To, EncodeDate(2026, 12, 14));
    EXPECT_EQ(copied[0].Mark, ""); // a copy is converted by hand
    EXPECT_TRUE(QFile::exists(Pool() + file));
}

TEST_F(RawPoolEntries, OutsideFilesComeInWithTheirDatesAndFullNumbers)
{
    // The file names an 8-character station; its dates come from K30 and K32 items.
    const QString data = WriteOutside("data.raw", RawFixture("periodic15.raw"));
    // Station, sensor and dates are all taken from the content, as the name "data.raw" tells
    // nothing. The event log shows the same: its content alone yields the special sensor.
    const TExternalRawFile read = ReadExternalRawFile(data);
    EXPECT_EQ(read.Station, Station);
    EXPECT_EQ(read.Sensor, "0001");
    EXPECT_EQ(read.From, EncodeDate(2026, 12, 13));
    EXPECT_EQ(read.To, EncodeDate(2026, 12, 14));
    EXPECT_EQ(ReadExternalRawFile(WriteOutside("log.raw", RawFixture("eventlog.raw"))).Sensor, EventLogSensor);

    const QString stored = CopyExternalRawFile(Pool(), data);
    ASSERT_FALSE(stored.isEmpty());
    const auto entries = ReadRawPoolEntries(Pool());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Station, Station);
    EXPECT_EQ(FileBytes(Pool() + stored), RawFixture("periodic15.raw"));

    // Without a date or a complete station number nothing is stored.
    QByteArray undated = RawFixture("periodic15.raw");
    // Both day dates are overwritten with an item that carries none, while the station number
    // stays readable, so the missing date alone causes the refusal.
    undated.replace("K30 13.12.26", "K20        2").replace("K30 14.12.26", "K20        2");
    EXPECT_EQ(CopyExternalRawFile(Pool(), WriteOutside("undated.raw", undated)), QString());
    EXPECT_EQ(CopyExternalRawFile(Pool(), WriteOutside("empty.raw", QByteArray())), QString());
    // Still the one row from the good file: neither refused file left an entry.
    EXPECT_EQ(ReadRawPoolEntries(Pool()).size(), 1u);
}
