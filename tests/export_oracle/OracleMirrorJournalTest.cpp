// The file that keeps handed-over writes for the central database until they are done with.

#include "export/oracle/OracleMirrorJournal.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TMirrorBatch Writes(const QString& sensor, int count)
{
    TMirrorBatch batch;
    for (int i = 0; i < count; ++i)
        batch.push_back({1, "0000000012", sensor, 46000.25 + i, i % 2 == 1, 0x4000, -1.5 * i});
    return batch;
}

QStringList Described(const TMirrorBatch& batch)
{
    QStringList lines;
    for (const TMirrorWrite& w : batch)
        lines << QString("%1 %2/%3 %4 %5 %6 %7")
                     .arg(w.Workspace)
                     .arg(w.Station, w.Sensor)
                     .arg(w.Time, 0, 'f', 2)
                     .arg(w.Delete)
                     .arg(w.Flags)
                     .arg(w.Value);
    return lines;
}

} // namespace

TEST(OracleMirrorJournalTest, KeepsWritesInOrderUntilTheyAreRemovedAcrossReopening)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch first = Writes("0001", 3);
    TMirrorBatch second = Writes("0002", 2);
    {
        TOracleMirrorJournal journal(path);
        EXPECT_EQ(journal.Count(), 0);
        EXPECT_FALSE(QFile::exists(path)); // nothing handed over, no file
        journal.Append(first);
        journal.Append(second);
        EXPECT_LT(first.back().Id, second.front().Id);
        EXPECT_EQ(Described(journal.Kept()), Described(first) + Described(second));
        journal.Remove(first[1].Id, second[0].Id);
    }
    TOracleMirrorJournal reopened(path);
    EXPECT_EQ(reopened.Count(), 2);
    EXPECT_EQ(Described(reopened.Kept()), Described({first[0], second[1]}));
    // Ids go on from the highest ever given, so a later removal never takes a newer write.
    TMirrorBatch third = Writes("0003", 1);
    reopened.Append(third);
    EXPECT_GT(third[0].Id, second[1].Id);
}

TEST(OracleMirrorJournalTest, AFileThatIsNoDatabaseIsLeftAloneAndTheWritesStayInMemory)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    {
        QFile garbage(path);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
    TOracleMirrorJournal journal(path);
    SetProgramLogSink(previous);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(path)) << log[0].toStdString();
    TMirrorBatch batch = Writes("0001", 3);
    journal.Append(batch);
    EXPECT_EQ(Described(journal.Kept()), Described(batch));
    journal.Remove(batch[0].Id, batch[1].Id);
    EXPECT_EQ(journal.Count(), 1);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
}
