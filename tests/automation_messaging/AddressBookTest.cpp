/*
 * Exercises the address book against real tables in a temporary folder: entries, groups, the
 * member table kept for a group, and the checks made before a change. The fixture creates the
 * entry and group tables before it opens the book, and the tests then go through Add and AddGroup,
 * which save new records and hand back the number given. Those numbers carry meaning, since an
 * entry's number also tells its type. The two input tests at the end need no tables and call free
 * functions directly.
 */
#include "automation/messaging/AddressBook.h"
#include "core/base/LangTexts.h"
#include "core/db/WorkspaceTables.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a missing
        // table or an unopened book.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(CreateAddressBookTable(dir.path()));
        ASSERT_TRUE(CreateAddressGroupTable(dir.path()));
        ASSERT_TRUE(book.Open());
    }
    // Number 0 asks for a new entry; the book writes the number it chose to index. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value, so a failed save still
    // returns, with 0 if index was not written.
    int Add(const QString& name, TAddressType type, const QString& address)
    {
        int index = 0;
        EXPECT_EQ(book.SaveEntry(0, name, type, address, &index), TAddressBook::TSave::Saved);
        return index;
    }
    int AddGroup(const QString& name, const QList<int>& members)
    {
        int group = 0;
        EXPECT_EQ(book.SaveGroup(0, name, members, &group), TAddressBook::TSave::Saved);
        return group;
    }

    // Must stay above book, whose initialiser reads dir.path(). Members are destroyed in reverse
    // order, so the folder also outlives the book.
    QTemporaryDir dir;
    TAddressBook book{dir.path()};
    TMessageCapture messages;
};

TEST_F(AddressBookTest, EntriesAreNumberedWithinTheirTypeRange)
{
    EXPECT_EQ(Add("Anna", TAddressType::Mail, "anna@example.org"), 100000);
    EXPECT_EQ(Add("Ben", TAddressType::Sms, "+49 171 1"), 200000);
    // Carl takes 100001 although the caller passes nullptr and does not ask for the number, so the
    // next mail number is 100002. The SMS range counts on its own from 200000.
    ASSERT_EQ(book.SaveEntry(0, "Carl", TAddressType::Mail, "c@x", nullptr), TAddressBook::TSave::Saved);
    EXPECT_EQ(book.NextEntryNumber(TAddressType::Mail), 100002);
    EXPECT_EQ(book.NextEntryNumber(TAddressType::Sms), 200001);
}

TEST_F(AddressBookTest, NextNumberFollowsTheHighestNotTheCount)
{
    // A gets 100000 and the four B entries 100001 to 100004. Deleting 100001 to 100003 leaves two
    // entries; counting them would give 100002, while highest plus one gives 100005.
    Add("A", TAddressType::Mail, "a@x");
    for (int i = 0; i < 4; ++i)
        Add(QStringLiteral("B%1").arg(i), TAddressType::Mail, "b@x");
    for (int i = 0; i < 3; ++i)
        book.DeleteEntry(100001 + i, {});
    EXPECT_EQ(book.NextEntryNumber(TAddressType::Mail), 100005);  // 100000 and 100004 remain
}

TEST_F(AddressBookTest, NamesAreUniqueIgnoringCaseAndAnEditMayKeepItsOwn)
{
    // The blanks around the name are cut before it is stored, so the later comparisons work on
    // "Anna".
    const int anna = Add(" Anna ", TAddressType::Mail, "anna@x");
    EXPECT_EQ(book.Entries().value(0).Name, "Anna");
    // The name is taken even though the new entry has another type: uniqueness spans mail and SMS.
    EXPECT_EQ(book.SaveEntry(0, "ANNA", TAddressType::Sms, "1"), TAddressBook::TSave::DuplicateName);
    EXPECT_EQ(book.SaveEntry(anna, "anna", TAddressType::Mail, "new@x"), TAddressBook::TSave::Saved);
    EXPECT_EQ(book.Entries(), (QList<TAddressEntry>{{anna, "anna", "new@x"}}));
    // A number other than 0 means an edit, and an edit of an entry that does not exist reports
    // Gone instead of adding one.
    EXPECT_EQ(book.SaveEntry(123456, "Gone", TAddressType::Mail, "g@x"), TAddressBook::TSave::Gone);
    AddGroup("Team", {anna});
    EXPECT_EQ(book.SaveGroup(0, "team", {anna}), TAddressBook::TSave::DuplicateName);
}

TEST_F(AddressBookTest, GroupsGetMemberTablesAndShowExistingMembersByName)
{
    const int zoe = Add("Zoe", TAddressType::Sms, "0171");
    const int anna = Add("Anna", TAddressType::Mail, "a@x");
    // No entry has number 100999. The save still succeeds, and GroupMembers leaves that number out
    // and sorts the rest by name, so Anna comes before Zoe despite the order given here.
    const int group = AddGroup("Team", {zoe, anna, 100999});
    EXPECT_EQ(group, 1);
    // Group number 1 appears in the file name padded to three digits.
    EXPECT_TRUE(QFile::exists(dir.filePath("V3GRP001.DB")));
    EXPECT_EQ(book.GroupMembers(group), (QList<TAddressEntry>{{anna, "Anna", "a@x"}, {zoe, "Zoe", "0171"}}));
    EXPECT_EQ(AddGroup("Other", {anna}), 2);

    bool membersSaved = false;
    // Saving an existing group replaces its member list: Anna drops out and Zoe alone remains.
    EXPECT_EQ(book.SaveGroup(group, "Team B", {zoe}, nullptr, &membersSaved), TAddressBook::TSave::Saved);
    EXPECT_TRUE(membersSaved);
    EXPECT_EQ(book.GroupMembers(group).size(), 1);
    // Sorted by name, so group 2 stands before group 1.
    EXPECT_EQ(book.Groups(), (QList<TAddressGroup>{{2, "Other"}, {1, "Team B"}}));
}

TEST_F(AddressBookTest, DeletingAnEntryRemovesItFromTheGroupsThatUseIt)
{
    const int anna = Add("Anna", TAddressType::Mail, "a@x");
    const int ben = Add("Ben", TAddressType::Mail, "b@x");
    AddGroup("One", {anna, ben});
    AddGroup("Two", {ben});
    AddGroup("Three", {anna});
    // Fetched before the delete because DeleteEntry is handed the groups to clean up; Ben's group
    // Two is not among them.
    const QList<TAddressGroup> using_ = book.GroupsUsingAddress(anna);
    EXPECT_EQ(using_, (QList<TAddressGroup>{{1, "One"}, {3, "Three"}}));

    book.DeleteEntry(anna, using_);
    EXPECT_TRUE(book.GroupsUsingAddress(anna).isEmpty());
    EXPECT_EQ(book.GroupMembers(1).size(), 1);
    EXPECT_EQ(book.Entries().size(), 1);
}

TEST_F(AddressBookTest, DeletingAGroupRemovesItsMemberTable)
{
    const int group = AddGroup("One", {Add("Anna", TAddressType::Mail, "a@x")});
    // Both the table and its index file have to go, because the number is given out again: the
    // next group below is number 1 once more.
    book.DeleteGroup(group);
    EXPECT_TRUE(book.Groups().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("V3GRP001.DB")));
    EXPECT_FALSE(QFile::exists(dir.filePath("V3GRP001.PX")));
    EXPECT_EQ(AddGroup("Again", {100000}), 1);
}

TEST(AddressBookInput, ValidInput)
{
    EXPECT_TRUE(ValidAddressInput("A", TAddressType::Mail, "a@b"));
    EXPECT_FALSE(ValidAddressInput("A", TAddressType::Mail, "a@"));
    EXPECT_FALSE(ValidAddressInput("A", TAddressType::Mail, "ab"));
    // A name of blanks counts as empty, as does a blank SMS number below.
    EXPECT_FALSE(ValidAddressInput(" ", TAddressType::Mail, "a@b"));
    EXPECT_TRUE(ValidAddressInput("A", TAddressType::Sms, "0171"));
    EXPECT_FALSE(ValidAddressInput("A", TAddressType::Sms, "  "));
    EXPECT_TRUE(ValidGroupInput("G", 1));
    EXPECT_FALSE(ValidGroupInput("G", 0));
    EXPECT_FALSE(ValidGroupInput("", 1));
    EXPECT_EQ(AddressTypeOf(100004), TAddressType::Mail);
    EXPECT_EQ(AddressTypeOf(200000), TAddressType::Sms);
}

// Edit address and New group need a mail server or a service center; New address and Edit group
// are refused only on a modem line without either.
TEST(AddressBookInput, EachPairOfButtonsHasItsOwnSendCheckAndTheConfigurationRight)
{
    struct TCase {
        QString mail;
        int line;
        QString center;
        bool newAddressAndEditGroup;
        bool editAddressAndNewGroup;
    };
    const TCase cases[] = {
        {"", 0, "", true, false},        {" ", 0, "+49", true, true}, {"smtp.x", 0, "", true, true},
        {"", 1, "", true, false},        {"", 2, "", false, false},   {"", 2, "+49", true, true},
        {"", 3, " ", false, false},      {"smtp.x", 3, "", true, true},
    };
    for (const TCase& c : cases) {
        TProgramOptions options;
        options.Mailserver_address = c.mail;
        options.Send_SMS_Line_Type = c.line;
        options.Send_SMS_Service_Center = c.center;
        const std::string what = c.mail.toStdString() + "/" + std::to_string(c.line) + "/" + c.center.toStdString();
        EXPECT_EQ(CanSendMessages(TAddressBookChange::NewAddress, options), c.newAddressAndEditGroup) << what;
        EXPECT_EQ(CanSendMessages(TAddressBookChange::EditGroup, options), c.newAddressAndEditGroup) << what;
        EXPECT_EQ(CanSendMessages(TAddressBookChange::EditAddress, options), c.editAddressAndNewGroup) << what;
        EXPECT_EQ(CanSendMessages(TAddressBookChange::NewGroup, options), c.editAddressAndNewGroup) << what;
    }
    // Collects the texts shown by the calls below. The permitted change adds none, the missing
    // right adds text 629 and the missing mail server text 824, in that order.
    TMessageCapture messages;
    TProgramOptions options;
    options.Mailserver_address = "smtp.x";
    EXPECT_TRUE(MayChangeAddressBook(TAddressBookChange::EditAddress, true, options));
    EXPECT_FALSE(MayChangeAddressBook(TAddressBookChange::EditAddress, false, options));
    options.Mailserver_address.clear();
    EXPECT_FALSE(MayChangeAddressBook(TAddressBookChange::EditAddress, true, options));
    // Makes sure a real text is loaded, so that the comparison below is not one of empty strings.
    ASSERT_FALSE(LangText(824).isEmpty());
    EXPECT_EQ(messages.Messages(), (QStringList{LangText(629), LangText(824)}));
}

}  // namespace
