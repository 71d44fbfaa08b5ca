/*
 * Runs the message queue against tables in a temporary directory, with a clock the tests move by
 * hand and a sender that records instead of transmitting. A test fills the address book V3MSGADR,
 * queues messages by recipient number, then reads V3MSGOUT back or looks at what the sender was
 * given. The flag `failing` decides the sender's result, and adding to `now` makes pauses and ages
 * pass. The tables have to exist before anything is queued, so the fixture creates them first.
 */
#include "automation/messaging/MessageQueue.h"
#include "core/db/DatabaseSessions.h"
#include "core/base/MessageFit.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The columns by which the tests recognise a queued row. The defaulted comparison lets whole
// vectors be compared, which checks the number and order of the rows as well.
struct TQueuedRow {
    QString address;
    int type;
    QString sendBy;
    bool operator==(const TQueuedRow&) const = default;
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(CreateMessageQueueTable(dir.path()));
        ASSERT_TRUE(CreateAddressBookTable(dir.path()));
        ASSERT_TRUE(CreateAddressGroupTable(dir.path()));
        savedId = InstallationId;
        // InstallationId is a global, so its old value is kept for TearDown. "HERE" is also the
        // default sender in AddAddress, which makes those addresses belong to this installation.
        InstallationId = "HERE";
        // Notes "type:address" before deciding the outcome, so a refused attempt is counted in
        // `sent` too. The lambda captures the fixture, which owns the queue and therefore outlives
        // it.
        queue.SetSender([this](int type, const QString& address, const QString&, const QString&, QString& error) {
            sent << QStringLiteral("%1:%2").arg(type).arg(address);
            if (failing)
                error = "Error connecting to: mail refused";
            return !failing;
        });
    }
    void TearDown() override
    {
        InstallationId = savedId;
    }

    // Opens a table and keeps it in the fixture until the test ends. Holding it by unique_ptr
    // means the returned reference stays valid when a later Open makes the vector grow.
    TTable& Open(const QString& name)
    {
        tables.push_back(std::make_unique<TTable>());
        TTable& t = *tables.back();
        t.DatabaseName = dir.path();
        t.TableName = name;
        t.Open();
        return t;
    }
    // The sender goes into V3_ID and comes back as SENDBYID in the rows queued for this address.
    // In these tests number 100000 leads to rows of type 1 and 200000 to rows of type 2.
    void AddAddress(int index, const QString& name, const QString& address, const QString& sender = "HERE")
    {
        TTable& t = Open("V3MSGADR");
        t.Append();
        t.FieldByName("INDEX").SetAsInteger(index);
        t.FieldByName("NAME").SetAsString(name);
        t.FieldByName("ADDRESS").SetAsString(address);
        t.FieldByName("V3_ID").SetAsString(sender);
        t.Post();
    }
    // A group is a row in V3ADGRPS plus a member table of its own, named after the group number.
    // The member numbers are written unchecked, so a test can list one that has no address.
    void AddGroup(int group, const QString& name, const std::vector<int>& members)
    {
        ASSERT_TRUE(CreateGroupMemberTable(group, dir.path()));
        TTable& g = Open("V3ADGRPS");
        g.Append();
        g.FieldByName("INDEX").SetAsInteger(group);
        g.FieldByName("NAME").SetAsString(name);
        g.Post();
        TTable& m = Open(GroupMemberTableName(group));
        for (int member : members) {
            m.Append();
            m.FieldByName("INDEX").SetAsInteger(member);
            m.Post();
        }
    }
    // Opens V3MSGOUT anew at every call, so the result reflects what is stored at that moment, in
    // table order.
    std::vector<TQueuedRow> Rows()
    {
        std::vector<TQueuedRow> rows;
        TTable& t = Open("V3MSGOUT");
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back({t.FieldByName("ADDRESS").AsString(), t.FieldByName("TYPE").AsInteger(),
                            t.FieldByName("SENDBYID").AsString()});
        return rows;
    }

    QTemporaryDir dir;
    QString savedId;
    // Date-times count days: 0.5 makes this noon, and adding 61.0 / 86400 moves it by 61 seconds.
    // It stands before the clock, whose lambda reads and advances it.
    TDateTime now = EncodeDate(2026, 5, 4) + 0.5;
    // The clock moves a millisecond each time it is read, as a real one would.
    TClockScope clock{[this] { return now += 0.001 / 86400; }};
    TMessageQueue queue{[this] { return dir.path(); }};
    // Declared after `dir`, so the tables are destroyed before the temporary directory is removed.
    std::vector<std::unique_ptr<TTable>> tables;
    QStringList sent;
    bool failing = false;
};

}  // namespace

TEST_F(MessageQueueTest, RecipientsGroupsAndNobody)
{
    AddAddress(100000, "Ops", "ops@example.org");
    AddAddress(200000, "Duty", "+49170123", "OTHER");
    AddGroup(7, "Night", {100000, 200000, 100999});  // 100999 has no address-book row
    AddGroup(8, "Empty", {});
    // Zero, a negative number, an unknown number and a group without members must all pass without
    // queuing a row.
    for (int nobody : {0, -3, 300000, 8})
        queue.QueueMessageForRecipient(nobody, "s", "t");
    EXPECT_TRUE(Rows().empty());

    // One call for group 7 becomes a row per member that has an address. The missing 100999 is
    // skipped without losing the others, and each row carries the sender of its own address.
    queue.QueueMessageForRecipient(7, "Alarm", "Level 2");
    const std::vector<TQueuedRow> expected = {{"ops@example.org", 1, "HERE"}, {"+49170123", 2, "OTHER"}};
    EXPECT_EQ(Rows(), expected);
    // One lookup covers groups and addresses and ignores case; an unknown name gives -1.
    EXPECT_EQ(queue.FindRecipientByName("night"), 7);
    EXPECT_EQ(queue.FindRecipientByName("DUTY"), 200000);
    EXPECT_EQ(queue.FindRecipientByName("nobody"), -1);
}

TEST_F(MessageQueueTest, SameInstantWaitsForTheClockAndLosesNothing)
{
    AddAddress(100000, "Ops", "ops@example.org");
    // A clock that stands still for a while: the second message waits until it moves on.
    int reads = 0;
    // The first three reads return the same instant, the fourth and later ones a second more.
    // SetNowSource hands back the previous source, which has to be put back before `reads` goes
    // out of scope, as the lambda refers to it.
    TNowSource moving = SetNowSource([&] { return now + (++reads > 3 ? 1.0 / 86400 : 0); });
    queue.QueueMessageForRecipient(100000, "a", "first");
    queue.QueueMessageForRecipient(100000, "b", "second");
    SetNowSource(moving);
    TTable& t = Open("V3MSGOUT");
    t.First();
    const TDateTime first = t.FieldByName("DATETIME").AsDateTime();
    t.Next();
    // Multiplying by 86400 turns the difference from days into seconds. Had the second message
    // taken the standing time, the difference would be 0.
    EXPECT_GE((t.FieldByName("DATETIME").AsDateTime() - first) * 86400, 0.2);
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(MessageQueueTest, SendsOnlyThisInstallationsRowsAndRetriesFailuresWithGrowingPauses)
{
    AddAddress(100000, "Ops", "ops@example.org");
    AddAddress(100001, "Far", "far@example.org", "OTHER");
    queue.QueueMessageForRecipient(100000, "s", "t");
    // Moves the clock on so that the two rows get clearly different times.
    now += 1.0 / 86400;
    queue.QueueMessageForRecipient(100001, "s", "t");

    // Both flags start as the opposite of what is expected, which shows that the check writes them
    // both rather than leaving one as it was.
    bool mail = false, sms = true;
    failing = true;
    queue.CheckPendingMessages("HERE", mail, sms);
    EXPECT_TRUE(mail);
    EXPECT_FALSE(sms);
    queue.SendQueuedMessages("HERE", 1);
    // The address of the other installation is not attempted, though its row has the same type and
    // is waiting as well.
    EXPECT_EQ(sent, QStringList{"1:ops@example.org"});
    EXPECT_EQ(Rows().size(), 2u);  // kept for a retry
    queue.CheckPendingMessages("HERE", mail, sms);
    EXPECT_FALSE(mail);  // waiting for its pause
    EXPECT_FALSE(queue.RetryDue());

    // Right after the failure no retry was due; 61 seconds later the pause is over.
    now += 61.0 / 86400;
    EXPECT_TRUE(queue.RetryDue());
    failing = false;
    queue.SendQueuedMessages("HERE", 1);
    // The count holds the failed attempt and the successful one. Success removes the row, so what
    // is left is the row of "OTHER".
    EXPECT_EQ(sent.size(), 2);
    const std::vector<TQueuedRow> left = {{"far@example.org", 1, "OTHER"}};
    EXPECT_EQ(Rows(), left);
}

TEST_F(MessageQueueTest, GivesUpAfterTheConfiguredAgeAndResetsInterruptedRows)
{
    AddAddress(200000, "Duty", "+49170123");
    queue.QueueMessageForRecipient(200000, "s", "t");
    {
        // Writes the flag straight into the stored row. While PROCESS is set the row does not
        // count as pending, so without a reset it would stay unsent.
        TTable& t = Open("V3MSGOUT");
        t.First();
        t.Edit();
        t.FieldByName("PROCESS").SetAsBoolean(true);  // a crash in the middle of sending
        t.Post();
    }
    bool mail = false, sms = false;
    queue.CheckPendingMessages("HERE", mail, sms);
    EXPECT_FALSE(sms);
    queue.ResetMessageProcessFlags("HERE");
    queue.CheckPendingMessages("HERE", mail, sms);
    EXPECT_TRUE(sms);

    failing = true;
    // The same failure kept the row for a retry in the test before; at an age of two days it is
    // removed instead.
    now += 2;  // older than a day
    TMessageCapture capture;
    queue.SendQueuedMessages("HERE", 2);
    EXPECT_TRUE(Rows().empty());
}

// A notice longer than its column is not queued cut: it is left out and the log says why; one
// that fits exactly is stored whole.
TEST_F(MessageQueueTest, ANoticeLongerThanItsColumnIsLoggedNotQueuedCut)
{
    AddAddress(100000, "Ops", "ops@example.org");
    QStringList log;
    // The sink writes into the local `log`, so the previous one has to be back before this test
    // returns.
    const TProgramLogSink previous = SetProgramLogSink([&log](const QString& line) { log << line; });
    const QString subject(MessageSubjectWidth, 's');
    const QString text(MessageTextWidth, 't');
    // One character too many in the subject, then one too many in the text, then both at exactly
    // their width. The first two give a log line each, the third gives the single row.
    queue.QueueMessageForRecipient(100000, subject + 's', text);
    queue.QueueMessageForRecipient(100000, subject, text + 't');
    queue.QueueMessageForRecipient(100000, subject, text);
    SetProgramLogSink(previous);

    TTable& t = Open("V3MSGOUT");
    ASSERT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.FieldByName("SUBJECT").AsString(), subject);
    EXPECT_EQ(t.FieldByName("MESSAGE").AsString(), text);
    const QStringList expected = {
        "Message for recipient 100000 not queued: " + MessageFitRefusal(subject + 's', text),
        "Message for recipient 100000 not queued: " + MessageFitRefusal(subject, text + 't')};
    EXPECT_EQ(log, expected);
}

