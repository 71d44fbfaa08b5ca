/*
 * These tests run a TAlarmList against the NEWALARM and OLDALARM tables of a temporary folder.
 * Entries added on other threads wait in a queue until the user-interface thread carries them out,
 * either through the event loop or before its own next entry. The tests follow an entry from there
 * into the list, the tables, the mail queue and the protocol log, and on to its acknowledgement.
 * Program options, log sink, registered services, workspace names and the time zone are global, so
 * tests that change them put them back. The last two tests check plain functions for the list
 * height and the time text.
 */
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "shell/AlarmList.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ctime>
#include <thread>

namespace {

// Stands in for the mail queue and records recipient and text in the order of the calls; the other
// methods do nothing.
struct TFakeQueue : IMessageQueueService {
    std::vector<std::pair<int, QString>> queued;
    void ResetMessageProcessFlags(const QString&) override {}
    void CheckPendingMessages(const QString&, bool&, bool&) override {}
    void SendQueuedMessages(const QString&, int) override {}
    void QueueMessageForRecipient(int recipient, const QString& subject, const QString& text) override
    {
        EXPECT_EQ(subject, QStringLiteral("VANTOR3"));
        queued.emplace_back(recipient, text);
    }
};

class AlarmListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramOptions = TProgramOptions();
        // The flag selects the table: true creates NEWALARM, which holds the entries not yet
        // acknowledged, and false creates OLDALARM, the archive.
        CreateAlarmArchiveTable(true, folder.path());
        CreateAlarmArchiveTable(false, folder.path());
        // The sink captures this fixture and writes to its log, so TearDown has to restore the
        // previous one before the fixture is destroyed.
        previousLog = SetProgramLogSink([this](const QString& line) { log << line; });
    }
    void TearDown() override
    {
        SetProgramLogSink(previousLog);
        // The fake queue is a local of the test body and is already gone at this point, so the
        // registered pointer must not stay behind for the next test.
        TService<IMessageQueueService>::Register(nullptr);
        ProgramOptions = TProgramOptions();
    }
    // Opens the table afresh and counts its stored rows, independently of what the list holds in
    // memory.
    int RowCount(const QString& name)
    {
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = name;
        table.Open();
        return table.RecordCount();
    }

    QTemporaryDir folder;
    QStringList log;
    TProgramLogSink previousLog;
    const double time = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0);
};

}  // namespace

TEST_F(AlarmListTest, EntriesOfSeveralThreadsArriveInTheirOrder)
{
    TAlarmList list(folder.path());
    constexpr int threads = 4, perThread = 50;
    std::vector<std::thread> workers;
    // Each worker passes its own number as the workspace and "t/i" as the message, so the order
    // within each thread can be checked later. The times repeat across threads and could not tell
    // the entries apart.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&list, t] {
            for (int i = 0; i < perThread; ++i)
                list.AddAlarmListEntry(0, 0, 45000 + i, t, QString(), QString(), QStringLiteral("%1/%2").arg(t).arg(i),
                                       0, 0, 0);
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(list.Count(), 0);  // only the user-interface thread carries entries out
    // This call comes from the user-interface thread: it first carries out the 200 waiting entries
    // and then adds its own, which makes 201.
    list.AddAlarmListEntry(0, 0, 46000, 9, QString(), QString(), QStringLiteral("own"), 0, 0, 0);
    ASSERT_EQ(list.Count(), threads * perThread + 1);
    EXPECT_EQ(list.Entries().front().Message, QStringLiteral("own"));  // the queue went first
    std::vector<int> next(threads, 0);
    // The list has the newest entry at the front, so walking it backwards gives the order of
    // arrival. The walk stops one short of the end, because the front entry is "own".
    for (auto entry = list.Entries().rbegin() + 0; entry != list.Entries().rend() - 1; ++entry) {
        const int t = entry->Workspace;
        // Threads may interleave freely, but each one's numbers must rise without a gap: the first
        // entry of thread 2 has to be "2/0" and its next "2/1".
        EXPECT_EQ(entry->Message, QStringLiteral("%1/%2").arg(t).arg(next[static_cast<size_t>(t)]++));
    }
    QCoreApplication::processEvents();  // the posted drain finds nothing left
    EXPECT_EQ(list.Count(), threads * perThread + 1);
}

TEST_F(AlarmListTest, PostedEntriesAreCarriedOutByTheEventLoop)
{
    TAlarmList list(folder.path());
    // The thread is joined before events are processed, so the entry is certainly waiting when the
    // event loop runs. The last argument 1 asks for storing, hence the ID and the NEWALARM row
    // expected below.
    std::thread([&list, this] { list.AddAlarmListEntry(200, 0, time, 1, "0000000001", "0001", "level", 0, 0, 1); })
        .join();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(list.Entries().front().Id, 0);
    EXPECT_EQ(RowCount(QStringLiteral("NEWALARM")), 1);
}

TEST_F(AlarmListTest, TwoStoredEntriesOfTheSameMomentBothStay)
{
    TAlarmList list(folder.path());
    list.AddAlarmListEntry(200, 0, time, 1, "0000000001", "0001", "first", 0, 0, 1);
    list.AddAlarmListEntry(200, 0, time, 1, "0000000001", "0002", "second", 0, 0, 1);
    ASSERT_EQ(list.Count(), 2);
    // Index 0 is the newest entry, so the second one added comes first.
    const int secondId = list.Entries()[0].Id;
    const int firstId = list.Entries()[1].Id;
    EXPECT_NE(firstId, 0);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(RowCount(QStringLiteral("NEWALARM")), 2);
    EXPECT_EQ(RowCount(QStringLiteral("OLDALARM")), 2);

    // After a restart the list holds both, newest at the top, with their true time.
    TAlarmList restarted(folder.path());
    restarted.LoadAlarmList(true);
    ASSERT_EQ(restarted.Count(), 2);
    EXPECT_EQ(restarted.Entries()[0].Message, QStringLiteral("second"));
    EXPECT_EQ(restarted.Entries()[0].Id, secondId);
    EXPECT_DOUBLE_EQ(restarted.Entries()[1].Time, time);
    // Only the displayed text is compared for the second entry, so its stored time may differ from
    // the first's by less than the text shows.
    EXPECT_EQ(AlarmTimeText(restarted.Entries()[0].Time), AlarmTimeText(time));

    // The index counts from 0 at the newest entry. Acknowledging removes the row from NEWALARM,
    // while the archive row stays and gets its ACK_TIME; the other entry's ACK_TIME must remain
    // null.
    restarted.AcknowledgeAt(1);  // the first entry
    EXPECT_EQ(restarted.Count(), 1);
    EXPECT_EQ(RowCount(QStringLiteral("NEWALARM")), 1);
    TTable archive;
    archive.DatabaseName = folder.path();
    archive.TableName = QStringLiteral("OLDALARM");
    archive.Open();
    // Locate moves the table to the matching row and the field is then read from there. The check
    // has to stop the test, since after a failed search the field would belong to some other row.
    ASSERT_TRUE(archive.Locate({QStringLiteral("ID")}, {firstId}));
    EXPECT_GT(archive.FieldByName(QStringLiteral("ACK_TIME")).AsDateTime(), 0);
    ASSERT_TRUE(archive.Locate({QStringLiteral("ID")}, {secondId}));
    EXPECT_TRUE(archive.FieldByName(QStringLiteral("ACK_TIME")).IsNull());
}

TEST_F(AlarmListTest, AnEntryWhoseTableCannotBeOpenedIsListedAndLogged)
{
    QTemporaryDir empty;
    TAlarmList list(empty.path());
    list.AddAlarmListEntry(100, 0, time, 2, "0000000002", QString(), QString(300, QLatin1Char('x')), 0, 0, 1);
    ASSERT_EQ(list.Count(), 1);
    // An entry that could not be stored keeps ID 0; this is how it differs from a stored one in
    // the list.
    EXPECT_EQ(list.Entries().front().Id, 0);
    EXPECT_EQ(list.Entries().front().Message.size(), 300);  // shown whole
    EXPECT_EQ(log.size(), 2);  // NEWALARM and OLDALARM
    list.AcknowledgeAll();     // OLDALARM missing: nothing changes
    EXPECT_EQ(list.Count(), 1);
    list.AcknowledgeAt(0);  // an unstored entry is just removed
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AlarmListTest, AcknowledgeAllEmptiesNewAlarms)
{
    TAlarmList list(folder.path());
    for (int i = 0; i < 3; ++i)
        list.AddAlarmListEntry(0, 0, time + i, 0, QString(), QString(), QStringLiteral("n%1").arg(i), 0, 0, 1);
    // With 0 as the last argument the entry goes into the list but into no table, so four entries
    // are listed and only three are stored.
    list.AddAlarmListEntry(0, 0, time + 5, 0, QString(), QString(), QStringLiteral("listed only"), 0, 0, 0);
    list.AcknowledgeAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(RowCount(QStringLiteral("NEWALARM")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("OLDALARM")), 3);
    // The archive already holds a row for this moment, from entry "n0", and the direct append is
    // refused. Nine days later the moment is free and the append makes the fourth row. Neither
    // call touches the list.
    EXPECT_FALSE(list.AppendAlarmArchive(0, 0, time, 0, 7, QString(), QString(), QStringLiteral("same time")));
    EXPECT_TRUE(list.AppendAlarmArchive(0, 0, time + 9, 0, 7, QString(), QString(), QStringLiteral("archived")));
    EXPECT_EQ(RowCount(QStringLiteral("OLDALARM")), 4);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AlarmListTest, ListedMessagesByPositionAndTakenWithTheirAcknowledgement)
{
    TAlarmList list(folder.path());
    list.AddAlarmListEntry(0, 0, time, 0, QString(), QString(), QStringLiteral("stored"), 0, 0, 1);
    list.AddAlarmListEntry(0, 0, time + 1, 0, QString(), QString(), QStringLiteral("newest"), 0, 0, 0);
    // Positions count from 1 at the newest entry. The second argument puts the time before the
    // message, and the third takes the entry out of the list.
    EXPECT_EQ(list.ListedMessage(1, false, false), "newest");
    EXPECT_EQ(list.ListedMessage(2, true, false), AlarmTimeText(time) + " stored");
    // With two entries, 0, -1 and 3 are all outside. They give an empty text and remove nothing,
    // even though taking is asked for.
    for (int outside : {0, -1, 3})
        EXPECT_EQ(list.ListedMessage(outside, false, true), "") << outside;
    EXPECT_EQ(list.Count(), 2);
    // Taking a stored entry also acknowledges it, so its NEWALARM row disappears, and the
    // remaining entry is still found at position 1.
    EXPECT_EQ(list.ListedMessage(2, false, true), "stored");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(RowCount(QStringLiteral("NEWALARM")), 0); // acknowledged
    EXPECT_EQ(list.ListedMessage(1, false, false), "newest");
}

TEST_F(AlarmListTest, NotificationsAndProtocolLogs)
{
    TFakeQueue queue;
    TService<IMessageQueueService>::Register(&queue);
    TAlarmList list(folder.path());
    // The third argument from the end is the recipient of the mail, here 5. The 2 before it sends
    // the message to a protocol log as well, which is found at index 1 below.
    list.AddAlarmListEntry(0, 0, time, 3, QString(), QString(), QStringLiteral("bare"), 2, 5, 0);
    // A station adds a prefix with workspace, station and sensor, and the empty sensor leaves
    // nothing after the last slash. The entry before it has no station and is mailed bare.
    list.AddAlarmListEntry(0, 0, time, 3, QStringLiteral("0000000042"), QString(), QStringLiteral("with station"), 0, 6, 0);
    ProgramOptions.Use_Names_for_EMail = true;
    // The station lookup returns an empty text and the sensor lookup is not set at all; in both
    // cases the number stays in the prefix and only the workspace shows a name.
    list.SetNameLookup({[](int) { return QStringLiteral("Rhine"); },
                        [](int, const QString&) { return QString(); }, {}});
    list.AddAlarmListEntry(0, 0, time, 3, QStringLiteral("0000000042"), QStringLiteral("0001"), QStringLiteral("named"), 0,
                           7, 0);
    ProgramOptions.Block_Email = true;
    list.AddAlarmListEntry(0, 0, time, 3, QString(), QString(), QStringLiteral("blocked"), 0, 8, 0);
    // Four entries were added, but the one added while Block_Email was set must not reach the
    // queue.
    ASSERT_EQ(queue.queued.size(), 3u);
    EXPECT_EQ(queue.queued[0], std::make_pair(5, QStringLiteral("bare")));
    EXPECT_EQ(queue.queued[1].second, QStringLiteral("[3/0000000042/] with station"));
    EXPECT_EQ(queue.queued[2].second, QStringLiteral("[Rhine/0000000042/0001] named"));
    // The protocol logs are global and guarded by this lock. The log is cleared at the end so that
    // its text does not carry over into other tests.
    std::lock_guard lock(ProtocolLogLock);
    EXPECT_TRUE(ProtocolLogs[1].contains(QStringLiteral("bare")));
    ProtocolLogs[1].clear();
}

// The program mails with the names of the workspace list and the station tree; a station or
// sensor that the tree does not hold keeps its number.
TEST_F(AlarmListTest, MailedNamesComeFromTheWorkspaceListAndTheStationTree)
{
    TStationTree tree;
    // Takes the object by its base type, which is enough to set name and number on a workspace,
    // region, station or sensor alike.
    auto add = [&tree](TTreeNode* parent, std::shared_ptr<TNamedObject> object, const QString& name,
                       const QString& number) {
        object->Name = name;
        object->Number = number;
        TTreeNode* node = tree.AddChild(parent, name);
        node->SetData(std::move(object));
        return node;
    };
    TTreeNode* workspace =
        add(nullptr, std::make_shared<TWS>(), QStringLiteral("Rhine"), QStringLiteral("3"));
    TTreeNode* region = add(workspace, std::make_shared<TGebiet>(), QStringLiteral("All"),
                            QLatin1String(AllStationsRegionNumber));
    TTreeNode* station =
        add(region, std::make_shared<TMS>(), QStringLiteral("Basel"), QStringLiteral("0000000042"));
    add(station, std::make_shared<TSensor>(), QStringLiteral("Level"), QStringLiteral("0001"));
    const QString previousName = WorkspaceNames[3];
    // This differs from the name "Rhine" of the tree node on purpose, so the mailed text shows
    // that the workspace name is taken from the list.
    WorkspaceNames[3] = QStringLiteral("Rhine network");

    TFakeQueue queue;
    TService<IMessageQueueService>::Register(&queue);
    ProgramOptions.Use_Names_for_EMail = true;
    TAlarmList list(folder.path());
    list.SetNameLookup(StationTreeNameLookup(tree));
    list.AddAlarmListEntry(0, 0, time, 3, QStringLiteral("0000000042"), QStringLiteral("0001"),
                           QStringLiteral("high"), 0, 1, 0);
    list.AddAlarmListEntry(0, 0, time, 3, QStringLiteral("0000000042"), QStringLiteral("0009"),
                           QStringLiteral("low"), 0, 1, 0);
    // Workspace 4 and its station are not in the tree, so both appear as numbers in the mail.
    list.AddAlarmListEntry(0, 0, time, 4, QStringLiteral("0000000077"), QString(), QStringLiteral("gone"), 0,
                           1, 0);
    // The mails are already queued as finished texts, so the global name can go back now, before a
    // failing ASSERT could leave the test early.
    WorkspaceNames[3] = previousName;
    ASSERT_EQ(queue.queued.size(), 3u);
    EXPECT_EQ(queue.queued[0].second, QStringLiteral("[Rhine network/Basel/Level] high"));
    EXPECT_EQ(queue.queued[1].second, QStringLiteral("[Rhine network/Basel/0009] low"));
    EXPECT_EQ(queue.queued[2].second, QStringLiteral("[4/0000000077/] gone"));
}

TEST(AlarmListHeight, CollapsedListGrowsAndSizedListStays)
{
    struct TCase {
        int height, items, afterEntry, afterLoad;
    };
    // After an entry, a list of height 5 or less here grows, while 8 and 60 stay as they are.
    // After loading, one item adds 60 to the height (8 becomes 68, 60 becomes 120), 4 or 10 items
    // end at 180, and an empty list shrinks to 1.
    for (const TCase& c : {TCase{5, 1, 65, 65}, TCase{1, 10, 180, 180}, TCase{60, 4, 60, 180}, TCase{60, 1, 60, 120},
                           TCase{60, 0, 60, 1}, TCase{8, 1, 8, 68}})
        EXPECT_EQ(std::make_pair(AlarmListHeightAfterEntry(c.height, c.items), AlarmListHeightAfterLoad(c.height, c.items)),
                  std::make_pair(c.afterEntry, c.afterLoad))
            << c.height << " " << c.items;
}

TEST(AlarmTimeText, WallClockTimeInTheLocaleFormatEvenWhenTheLocalZoneSkipsIt)
{
    // 31 March 2024 02:30 does not exist in Central European local time; loggers on standard
    // time still record it.
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library takes over a changed TZ reliably only through tzset, so it is called after
    // setting the zone and again after restoring it.
    tzset();
    TFormatSettings settings = SystemFormatSettings();
    settings.Locale = QLocale(QStringLiteral("es_ES"));  // long time format "H:mm:ss (t)"
    // The short date format is a field of its own, so it is taken from the new locale as well. The
    // zone mark "(t)" of the long time format must not show up in the results.
    settings.ShortDateFormat = settings.Locale.dateFormat(QLocale::ShortFormat);
    const TFormatSettings previous = SetFormatSettings(settings);
    const QString gap = AlarmTimeText(EncodeDate(2024, 3, 31) + EncodeTime(2, 30, 15));
    const QString winter = AlarmTimeText(EncodeDate(2024, 1, 5) + EncodeTime(14, 5, 9));
    // Format settings and zone are restored before the results are compared, so a failed
    // comparison happens with the globals already back.
    SetFormatSettings(previous);
    // A null array means that TZ was not set at all. It is then removed again, because an empty TZ
    // is not the same as none.
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    tzset();
    EXPECT_EQ(gap, QStringLiteral("31/3/2024 2:30:15"));
    EXPECT_EQ(winter, QStringLiteral("5/1/2024 14:05:09"));
}
