// The file that keeps handed-over writes for the central database until they are done with.

#include "export/oracle/OracleMirrorJournal.h"
#include "export/oracle/OracleMirrorQueue.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <array>
#include <atomic>
#include <bit>
#include <limits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

// One run of a sensor's writes.
TMirrorBatch Writes(const QString& sensor, int count)
{
    TMirrorRun run{1, "0000000012", sensor, TJournalLane::Shared, {}, {}};
    for (int i = 0; i < count; ++i)
        run.Values.push_back({46000.25 + i, i % 2 == 1, 0x4000, -1.5 * i});
    return {run};
}

QStringList Described(const TMirrorBatch& batch)
{
    QStringList lines;
    for (const TMirrorRun& run : batch)
        for (const TMirrorValue& w : run.Values)
            lines << QString("%1 %2/%3 %4 %5 %6 %7")
                         .arg(run.Workspace)
                         .arg(run.Station, run.Sensor)
                         .arg(w.Time, 0, 'f', 2)
                         .arg(w.Delete)
                         .arg(w.Flags)
                         .arg(w.Value);
    return lines;
}

// The id of the batch's write at index, counted across its runs.
long long Id(const TMirrorBatch& batch, size_t index)
{
    for (const TMirrorRun& run : batch) {
        if (index < run.Values.size())
            return run.Values[index].Id;
        index -= run.Values.size();
    }
    return 0;
}

// The result of a query of one value on the file at path, as text.
QByteArray QueryFile(const QString& path, const char* query)
{
    sqlite3* db = nullptr;
    QByteArray result;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, query, -1, &select, nullptr) == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW)
        result = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return result;
}

} // namespace

std::vector<long long> Ids(const TMirrorBatch& batch)
{
    std::vector<long long> ids;
    for (const TMirrorRun& run : batch)
        for (const TMirrorValue& w : run.Values)
            ids.push_back(w.Id);
    return ids;
}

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
        EXPECT_TRUE(journal.Append(first));
        EXPECT_TRUE(journal.Append(second));
        EXPECT_LT(Id(first, 2), Id(second, 0));
        EXPECT_EQ(journal.Count(), 5);
        journal.Remove({Id(second, 0), Id(first, 1), Id(first, 2)});
    }
    TOracleMirrorJournal reopened(path);
    EXPECT_EQ(reopened.Count(), 2);
    EXPECT_EQ(Described(reopened.TakeKept()), (QStringList{Described(first)[0], Described(second)[1]}));
    EXPECT_TRUE(reopened.TakeKept().empty()); // given once
    // Ids go on from the highest ever given, so a later removal never takes a newer write.
    TMirrorBatch third = Writes("0003", 1);
    reopened.Append(third);
    EXPECT_GT(Id(third, 0), Id(second, 1));
    EXPECT_TRUE(reopened.TakeNotices().isEmpty());
}

// A second program on the same folder (the single-instance guard is per login) finds the file
// held: it keeps its own writes in memory, says so once, and never touches the first one's rows.
TEST(OracleMirrorJournalTest, TwoProgramsOnOneJournalNeitherRemoveNorTakeUpTheOthersWrites)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch earlier = Writes("0001", 2);
    {
        TOracleMirrorJournal ended(path);
        ended.Append(earlier);
    }
    auto first = std::make_unique<TOracleMirrorJournal>(path);
    EXPECT_EQ(Described(first->TakeKept()), Described(earlier));
    TMirrorBatch firsts = Writes("0002", 3);
    ASSERT_TRUE(first->Append(firsts));

    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
    TOracleMirrorJournal second(path);
    EXPECT_TRUE(second.TakeKept().empty());
    TMirrorBatch seconds = Writes("0003", 2);
    EXPECT_FALSE(second.Append(seconds));
    second.Remove(Ids(firsts));
    SetProgramLogSink(previous);
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(QDir::toNativeSeparators(path))) << log[0].toStdString();
    EXPECT_EQ(second.TakeNotices(), log);
    EXPECT_EQ(second.Count(), 0); // nothing of it outlives the process
    EXPECT_EQ(Described(second.TakeMemoryOnly()), Described(seconds));
    EXPECT_EQ(first->Count(), 5);

    first->Remove(Ids(earlier));
    first.reset();
    // The next start takes up exactly what the first program left.
    TOracleMirrorJournal next(path);
    EXPECT_EQ(Described(next.TakeKept()), Described(firsts));
}

// A file that cannot be read whole is never taken up in part: it is set aside under a name of
// its own, logged, kept as a notice for the alarm list, and a new file begun.
TEST(OracleMirrorJournalTest, ADamagedJournalIsSetAsideAndANewOneBegun)
{
    const struct {
        const char* Name;
        std::function<void(const QString&)> Damage;
    } cases[] = {
        {"no database at all",
         [](const QString& path) {
             QFile garbage(path);
             ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
             garbage.write(QByteArray(4096, 'x'));
         }},
        {"a page in the middle overwritten",
         [](const QString& path) {
             {
                 TOracleMirrorJournal journal(path);
                 TMirrorBatch many = Writes("0001", 40000);
                 journal.Append(many);
             }
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_GT(file.size(), 40 * 4096);
             file.seek(file.size() / 2 / 4096 * 4096);
             file.write(QByteArray(4096, '\xA5'));
         }},
        {"a row holding fewer writes than it counts",
         [](const QString& path) {
             {
                 TOracleMirrorJournal journal(path);
                 TMirrorBatch some = Writes("0001", 3);
                 journal.Append(some);
             }
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "UPDATE Kept SET WriteCount = WriteCount + 1", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        {"rows without their count of writes",
         [](const QString& path) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "PRAGMA journal_mode=WAL; CREATE TABLE Kept(Id INTEGER PRIMARY KEY, Workspace "
                                    "INTEGER NOT NULL, Station TEXT NOT NULL, Sensor TEXT NOT NULL, Writes BLOB NOT "
                                    "NULL, Done BLOB); CREATE TABLE Marks(Id INTEGER PRIMARY KEY, Done BLOB NOT "
                                    "NULL); CREATE TABLE Unstored(Id INTEGER PRIMARY KEY, Folder TEXT NOT NULL); "
                                    "INSERT INTO Kept VALUES (5, 1, '0000000012', '0001', zeroblob(21), NULL)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath("OraclePending.sqlite");
        c.Damage(path);
        QByteArray damaged;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
            damaged = file.readAll();
        }
        QStringList log;
        const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { log << line; });
        {
            TOracleMirrorJournal journal(path);
            SetProgramLogSink(previous);
            EXPECT_TRUE(journal.TakeKept().empty()) << c.Name;
            EXPECT_EQ(journal.Count(), 0) << c.Name;
            const QStringList aside = QDir(folder.path()).entryList({"OraclePending-damaged-*.sqlite"});
            ASSERT_EQ(aside.size(), 1) << c.Name;
            QFile setAside(folder.filePath(aside[0]));
            ASSERT_TRUE(setAside.open(QIODevice::ReadOnly)) << c.Name;
            EXPECT_EQ(setAside.readAll(), damaged) << c.Name;
            ASSERT_EQ(log.size(), 1) << c.Name;
            EXPECT_TRUE(log[0].contains(aside[0])) << log[0].toStdString();
            EXPECT_EQ(journal.TakeNotices(), log) << c.Name;
            TMirrorBatch later = Writes("0002", 2);
            EXPECT_TRUE(journal.Append(later)) << c.Name;
        }
        TOracleMirrorJournal next(path);
        EXPECT_EQ(Described(next.TakeKept()).size(), 2) << c.Name;
    }
}

// Every write comes back bit for bit, however irregular its time, value or flags.
TEST(OracleMirrorJournalTest, WritesComeBackExactlyWhateverTheirTimesValuesAndFlags)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMirrorRun run{2, "0000000012", "0003", TJournalLane::Shared, {}, {}};
    const TMirrorValue writes[] = {
        {46000.0 + 1.0 / 1440, false, 0, 1.0f / 3},          // a float value
        {46000.0 + 2.0 / 1440, false, 0, 1.0 / 3},           // a value only a double holds
        {46000.0 + 2.5 / 1440, false, 0, -123.45},           // decimals
        {46000.0 + 2.6 / 1440, false, 0, 4.1e-7},            // more decimals than a decimal takes
        {46000.0 + 3.0 / 1440, true, 0, 0},                  // a deletion
        {46000.0 + 3.0 / 1440 + 1e-9, false, -1, -0.0},      // a time off the step, flags with every bit
        {45000.0, false, 0x7fffffff, 1e300},                 // a time going back, past a float's range
        {2.0, false, 0x4000, nan},                           // another exponent of the time
        {-1.0, false, 1, std::numeric_limits<double>::denorm_min()},
        {1e10, true, std::numeric_limits<int>::min(), -3.25},
    };
    for (int i = 0; i < 3000; ++i) // a regular series over more than one row
        run.Values.push_back({46001.0 + i / 1440.0, i % 7 == 0, i % 3, i * 0.25});
    run.Values.insert(run.Values.begin() + 1500, std::begin(writes), std::end(writes));
    const auto bits = [](const TMirrorBatch& batch) {
        std::vector<std::array<quint64, 4>> all;
        for (const TMirrorRun& r : batch)
            for (const TMirrorValue& w : r.Values)
                all.push_back({std::bit_cast<quint64>(w.Time), std::bit_cast<quint64>(w.Value), quint64(w.Flags),
                               quint64(w.Delete)});
        return all;
    };
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch kept{run};
    {
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(kept));
    }
    TOracleMirrorJournal next(path);
    const TMirrorBatch read = next.TakeKept();
    EXPECT_EQ(bits(read), bits(kept));
    EXPECT_EQ(Ids(read), Ids(kept));
}

// Writes kept just before their store commits them come back with the store's folder until they
// are marked stored, each Append's on its own; a run taken up so is never merged with its neighbour.
TEST(OracleMirrorJournalTest, WritesKeptBeforeTheirStoreCommitComeBackAsSuchUntilMarkedStored)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch first = Writes("0001", 3), second = Writes("0001", 2), stored = Writes("0001", 2);
    first[0].StoreFolder = second[0].StoreFolder = "/data/ws1/";
    for (size_t i = 0; i < second[0].Values.size(); ++i)
        second[0].Values[i].Time += 10;
    {
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(first));
        ASSERT_TRUE(journal.Append(stored));
        ASSERT_TRUE(journal.Append(second));
        journal.Stored(first);
    }
    {
        TOracleMirrorJournal journal(path);
        const TMirrorBatch kept = journal.TakeKept();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].StoreFolder, "");
        EXPECT_EQ(kept[0].Values.size(), 5u);
        EXPECT_EQ(kept[1].StoreFolder, "/data/ws1/");
        EXPECT_EQ(Described(kept), Described(first) + Described(stored) + Described(second));
        journal.Remove(Ids(second)); // its mark goes with it
    }
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM Unstored"), "0");
}

// The desk's file and the shared one are taken up as one, in the order the writes were kept:
// a run of one file is split where writes of the other came between, and each keeps its file.
TEST(OracleMirrorJournalTest, BothFilesAreTakenUpInTheOrderTheirWritesWereKept)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch first = Writes("0001", 2);
    TMirrorBatch desk = Writes("0002", 1);
    TMirrorBatch later = Writes("0001", 3);
    {
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(first));
        ASSERT_TRUE(journal.Append(desk, TJournalLane::Desk));
        ASSERT_TRUE(journal.Append(later));
        journal.Remove({Id(later, 1)});
    }
    EXPECT_TRUE(QFile::exists(folder.filePath("OraclePending-desk.sqlite")));
    TOracleMirrorJournal reopened(path);
    const TMirrorBatch kept = reopened.TakeKept();
    EXPECT_EQ(Described(kept), (QStringList{Described(first)[0], Described(first)[1], Described(desk)[0],
                                            Described(later)[0], Described(later)[2]}));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].Lane, TJournalLane::Shared);
    EXPECT_EQ(kept[1].Lane, TJournalLane::Desk);
    EXPECT_EQ(kept[2].Lane, TJournalLane::Shared);
    EXPECT_EQ(Ids(kept), (std::vector<long long>{Id(first, 0), Id(first, 1), Id(desk, 0), Id(later, 0), Id(later, 2)}));
    reopened.Remove({Id(desk, 0)}, TJournalLane::Desk);
    EXPECT_EQ(reopened.Count(), 4);
}

// A row's bytes as the compact layout has them: a float as a float, decimals as their digits, a
// value only a double holds as a double, a deletion and flags in the head.
TEST(OracleMirrorJournalTest, ARowKeepsItsWritesInTheCompactLayoutByteForByte)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    TMirrorBatch run{{1, "0000000012", "0001", TJournalLane::Shared,
                      {{46000.0 + 1.0 / 1440, false, 0, double(12.34f)},
                       {46000.0 + 2.0 / 1440, false, 0, 12.34},
                       {46000.0 + 3.0 / 1440, false, 0x4000, 1.0 / 3},
                       {46000.0 + 4.0 / 1440, true, 0, 0},
                       {46000.0 + 5.0 / 1440, false, 1, -0.5}},
                      {}}};
    {
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(run));
    }
    EXPECT_EQ(QueryFile(path, "SELECT hex(Writes) || ' ' || WriteCount FROM Kept"),
              QByteArray("028cec82db8080bbe68101a470454104818080808080bbe68101c2b40280800802555555555555d53f05000"
                         "00c019101 5")
                  .toUpper());
}

// A turn's writes leave the file in parts of whole rows: what is done with past the last part
// stays kept, and no row is marked in part.
TEST(OracleMirrorJournalTest, ATurnRemovesWholeRowsInPartsAndMarksNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("OraclePending.sqlite");
    const int count = int(MirrorDonePart) + 1500;
    TMirrorBatch writes = Writes("0001", count);
    std::atomic<bool> ending{false}, abandoned{false};
    {
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(writes));
        {
            TMirrorTurn turn(writes, journal, ending, abandoned);
            for (size_t i = 0; i < MirrorDonePart + 100; ++i)
                turn.Done(writes[0], writes[0].Values[i]);
            abandoned = true; // the process ends here: the last part is not removed
        }
        EXPECT_EQ(journal.Count(), 1500);
    }
    EXPECT_EQ(QueryFile(path, "SELECT COUNT(*) FROM Marks"), "0");
    TOracleMirrorJournal next(path);
    EXPECT_EQ(Ids(next.TakeKept()).front(), Id(writes, MirrorDonePart));
}
