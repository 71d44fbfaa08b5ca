/*
 * Works the address form through its child widgets, found by object name, and checks its state,
 * its lists and the stored rows. New or Edit takes the form out of Idle, and OK or Cancel brings
 * it back unless the entry is refused. The fixture replaces the global options, rights and
 * question sink and restores them afterwards. Groups refer to addresses by number, so tests that
 * build groups rely on the first mail address getting 100000 and the first phone number 200000.
 * The last test opens the form as a shell window instead.
 */
#include "automation/ui/AlarmAddressForm.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "shell/admin/MainWindowState.h"
#include "platform/table/Table.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AlarmAddressFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(CreateAddressBookTable(dir.path()));
        ASSERT_TRUE(CreateAddressGroupTable(dir.path()));
        savedOptions = ProgramOptions;
        // Gives the form a way to send. Without one it refuses New and Edit, and most of the tests
        // could not begin.
        ProgramOptions.Mailserver_address = "smtp.example.org";
        // Default rights allow changes here; a test that wants a refusal clears Configuration
        // itself.
        CurrentRights = TAccessRights{};
        // Records the question and answers with the current value of `answer`, so a test can
        // switch between yes and no while the form is open.
        previousQuestions = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
        // Created last, when its tables, options and rights are in place. TearDown deletes it
        // first, before those globals change back and while the directory still exists.
        form = new TAlarmAddressForm(dir.path());
    }
    void TearDown() override
    {
        delete form;
        ProgramOptions = savedOptions;
        CurrentRights = TAccessRights{};
        SetQuestionSink(previousQuestions);
    }
    // A fatal assertion is not possible in a function that returns a value, so a missing child is
    // reported by name and the null pointer goes to the caller.
    template <typename T = QWidget>
    T* Child(const char* name)
    {
        T* child = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* name) { Child<QPushButton>(name)->click(); }
    QStringList Items(const char* list)
    {
        QStringList texts;
        for (int i = 0; i < Child<QListWidget>(list)->count(); ++i)
            texts << Child<QListWidget>(list)->item(i)->text();
        return texts;
    }
    // A text that is not in the list gives a null item, which leaves the list without a current
    // entry. One test passes "" to clear the selection in this way.
    void Select(const char* list, const QString& text)
    {
        auto* widget = Child<QListWidget>(list);
        widget->setCurrentItem(widget->findItems(text, Qt::MatchExactly).value(0));
    }
    // Type 0 takes a mail address, type 1 a phone number. When the form refuses the entry it stays
    // in NewAddress, and the caller has to cancel.
    void NewAddress(const QString& name, int type, const QString& address)
    {
        Click("AddressNewButton");
        Child<QLineEdit>("AddressNameEdit")->setText(name);
        Child<QComboBox>("AddresstypeComboBox")->setCurrentIndex(type);
        Child<QLineEdit>("EmailAddressEdit")->setText(address);
        Click("AddressOKButton");
    }
    // The members are address numbers. Each has to be new to the group, since AddMember returns
    // false for one that is already in it.
    void NewGroup(const QString& name, const QList<int>& members)
    {
        Click("GroupNewButton");
        Child<QLineEdit>("GroupNameEdit")->setText(name);
        for (int member : members)
            EXPECT_TRUE(form->AddMember(member));
        Click("GroupOKButton");
    }

    QTemporaryDir dir;
    TProgramOptions savedOptions;
    TQuestionSink previousQuestions;
    QStringList questions;
    bool answer = true;
    TMessageCapture messages;
    TAlarmAddressForm* form = nullptr;
};

TEST_F(AlarmAddressFormTest, NewEntriesNeedValidInputAndAUniqueName)
{
    Click("AddressNewButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::NewAddress);
    Child<QLineEdit>("AddressNameEdit")->setText("Anna");
    // "anna@" has nothing after the sign, so OK stays disabled until the address is complete.
    Child<QLineEdit>("EmailAddressEdit")->setText("anna@");
    EXPECT_FALSE(Child<QPushButton>("AddressOKButton")->isEnabled());
    Child<QLineEdit>("EmailAddressEdit")->setText("anna@example.org");
    EXPECT_TRUE(Child<QPushButton>("AddressOKButton")->isEnabled());
    Click("AddressOKButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::Idle);

    // Names are compared without regard to case, so "ANNA" collides with "Anna" even with another
    // type and address. The form reports it and keeps the entry open, which is why Cancel follows.
    NewAddress("ANNA", 1, "0171");
    EXPECT_EQ(messages.Messages(), QStringList{LangText(823)});
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::NewAddress);
    Click("AddressCancelButton");
    EXPECT_EQ(Items("AddressListBox"), QStringList{"Anna"});
    // The list item carries the address number in its user data; this is the number AddMember
    // takes.
    EXPECT_EQ(Child<QListWidget>("AddressListBox")->item(0)->data(Qt::UserRole).toInt(), 100000);
}

TEST_F(AlarmAddressFormTest, AnAddressLongerThanTheTableHoldsIsNotStoredCut)
{
    Click("AddressNewButton");
    Child<QLineEdit>("AddressNameEdit")->setText("Long");
    // "@example.org" has 12 characters, so this makes 112. Cut to 100, only the letters before the
    // sign would remain, and that is no mail address.
    Child<QLineEdit>("EmailAddressEdit")->setText(QString(100, QLatin1Char('a')) + "@example.org");
    EXPECT_FALSE(Child<QPushButton>("AddressOKButton")->isEnabled()) << "the cut address holds no \"@\"";
    // 88 and 12 make exactly 100 characters, which have to be accepted and stored whole.
    Child<QLineEdit>("EmailAddressEdit")->setText(QString(88, QLatin1Char('a')) + "@example.org");
    Click("AddressOKButton");
    // Reads the row through a table of its own, so the stored value is compared and not the text
    // in the edit field.
    TTable table;
    table.DatabaseName = dir.path();
    table.TableName = "V3MSGADR";
    table.Open();
    EXPECT_EQ(table.FieldByName("ADDRESS").AsString(), QString(88, QLatin1Char('a')) + "@example.org");
}

TEST_F(AlarmAddressFormTest, ChangesNeedTheConfigurationRightAndAWayToSend)
{
    TMessageIconCapture boxes;
    CurrentRights.Configuration = false;
    Click("AddressNewButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::Idle);
    CurrentRights.Configuration = true;
    ProgramOptions.Mailserver_address.clear();
    Click("GroupNewButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::Idle);
    // The missing right is reported as a message and the missing way to send as a box, so the two
    // captures hold one entry each.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(629)});
    // A computer that cannot send is warned, not merely informed.
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Warning});
    EXPECT_EQ(boxes.Texts(), QStringList{LangText(824)});
}

// With no mail server and the GSM line type, New address is allowed and Edit address is refused.
TEST_F(AlarmAddressFormTest, WithOnlyAGsmLineNewAddressIsAllowedAndEditAddressRefused)
{
    // Stored while a mail server is still set, so that there is an entry to select for Edit below.
    NewAddress("Anna", 0, "anna@example.org");
    TMessageIconCapture boxes;
    ProgramOptions.Mailserver_address.clear();
    ProgramOptions.Send_SMS_Line_Type = 1;
    ProgramOptions.Send_SMS_Service_Center.clear();
    Select("AddressListBox", "Anna");
    Click("AddressEditButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::Idle);
    Click("AddressNewButton");
    EXPECT_EQ(form->State(), TAlarmAddressForm::TState::NewAddress);
    // A single box, from the refused Edit: New address opened without a warning.
    EXPECT_EQ(boxes.Texts(), QStringList{LangText(824)});
}

TEST_F(AlarmAddressFormTest, GroupsTakeEachEntryOnceAndDeletingAsksAboutTheGroupsUsingIt)
{
    // Numbers are counted separately for each type: Anna becomes 100000, and Ben, though second,
    // becomes 200000.
    NewAddress("Anna", 0, "a@x");
    NewAddress("Ben", 1, "0171");
    NewGroup("One", {100000, 200000});
    NewGroup("Two", {100000});
    EXPECT_EQ(Items("GroupListBox"), (QStringList{"One", "Two"}));
    Select("GroupListBox", "One");
    EXPECT_EQ(Items("GroupMembersListBox"), (QStringList{"Anna", "Ben"}));

    Select("GroupListBox", "Two");
    Click("GroupEditButton");
    EXPECT_FALSE(form->AddMember(100000));  // already a member
    EXPECT_TRUE(form->AddMember(200000));
    Click("GroupCancelButton");

    Select("AddressListBox", "Anna");
    // A no to the first question ends the deletion, so the question about the groups is not
    // reached.
    answer = false;
    questions.clear();
    form->DeleteSelectedAddress();
    EXPECT_EQ(questions.size(), 1);
    answer = true;
    questions.clear();
    form->DeleteSelectedAddress();
    // Fatal, because the next line reads the second question.
    ASSERT_EQ(questions.size(), 2);
    // The second question names the groups that use the address, each on a line of its own.
    EXPECT_TRUE(questions[1].contains("\nOne\nTwo\n"));
    EXPECT_EQ(Items("AddressListBox"), QStringList{"Ben"});
    // Deleting the address also took it out of the group, which now shows Ben alone.
    Select("GroupListBox", "One");
    EXPECT_EQ(Items("GroupMembersListBox"), QStringList{"Ben"});

    form->DeleteSelectedGroup();
    EXPECT_EQ(Items("GroupListBox"), QStringList{"Two"});
    EXPECT_EQ(form->findChild<QLineEdit*>("GroupNameEdit")->text(), "") << "the deleted group's name stays";
}

// Edit after a Cancel, with the entry still selected, starts from the stored entry: a group saved
// then keeps the members the user never saw removed.
TEST_F(AlarmAddressFormTest, EditAfterACancelStartsFromTheStoredEntryAndKeepsItsMembers)
{
    NewAddress("Anna", 0, "a@x");
    NewAddress("Ben", 1, "0171");
    NewGroup("Team", {100000, 200000});
    // Ben stays the selected address through all the group steps, and the address edit at the end
    // relies on that.
    Select("AddressListBox", "Ben");
    Select("GroupListBox", "Team");
    Click("GroupEditButton");
    Click("GroupCancelButton");

    Click("GroupEditButton");
    EXPECT_EQ(Child<QLineEdit>("GroupNameEdit")->text(), "Team");
    EXPECT_EQ(Items("GroupMembersListBox"), (QStringList{"Anna", "Ben"}));
    Click("GroupOKButton");
    // Clearing the selection first makes the next Select a real change, so the members shown are
    // loaded again after the save.
    Select("GroupListBox", "");
    Select("GroupListBox", "Team");
    EXPECT_EQ(Items("GroupMembersListBox"), (QStringList{"Anna", "Ben"}));

    Click("AddressEditButton");
    EXPECT_EQ(Child<QLineEdit>("AddressNameEdit")->text(), "Ben");
    EXPECT_EQ(Child<QLineEdit>("EmailAddressEdit")->text(), "0171");
    Click("AddressCancelButton");
}

// New and Edit put the focus on the name, so what the user types goes there.
TEST_F(AlarmAddressFormTest, NewAndEditPutTheFocusOnTheName)
{
    NewAddress("Anna", 0, "a@x");
    NewGroup("One", {100000});
    const std::pair<const char*, const char*> cases[] = {{"GroupNewButton", "GroupNameEdit"},
                                                         {"AddressNewButton", "AddressNameEdit"}};
    // The form is not shown here. QWidget::focusWidget still names the child that last took the
    // focus within its window, so no active window is needed.
    for (const auto& [button, edit] : cases) {
        // Puts the focus elsewhere before each click, so a name field focused earlier cannot make
        // the check pass.
        form->findChild<QWidget*>("AddressListBox")->setFocus();
        Click(button);
        EXPECT_EQ(form->focusWidget(), form->findChild<QWidget*>(edit)) << button;
        Click(QString(button).startsWith("Group") ? "GroupCancelButton" : "AddressCancelButton");
    }
}

}  // namespace

// Communication > Address management: one window, modal over the window it was opened from and
// whole on the screen, even when that window sits at the screen's bottom edge.
TEST_F(AlarmAddressFormTest, AddressManagementOpensModalOverItsWindowAndOnlyOnce)
{
    const bool savedLocal = UseLocalMessageTables;
    const QString savedShared = SharedMessageDir;
    // With shared tables the opened window works on this test's directory, where the fixture has
    // created the address tables.
    UseLocalMessageTables = false;
    SharedMessageDir = dir.path();
    RegisterAutomationWindows();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first place is the middle of the screen. The second is 60 pixels high and ends one pixel
    // above the bottom of the usable area, so a window opened over it has to be moved up to fit.
    for (const QRect& place : {QRect(area.center() - QPoint(200, 100), QSize(400, 200)),
                               QRect(area.left(), area.bottom() - 60, 300, 60)}) {
        TActiveOwner owner(place);
        ASSERT_TRUE(OpenShellWindow(TShellWindow::AddressBook, {}));
        // The second call has to succeed as well, yet leave the one window that is counted below.
        ASSERT_TRUE(OpenShellWindow(TShellWindow::AddressBook, {}));
        QList<TAlarmAddressForm*> shown;
        // The fixture's own form is a top-level widget too; since it is not shown, the visibility
        // test leaves it out.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* book = qobject_cast<TAlarmAddressForm*>(window); book && book->isVisible())
                shown << book;
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0]->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(shown[0]->parentWidget(), &owner.Window());
        EXPECT_TRUE(PlacedOverOwner(*shown[0], owner.Window()));
        shown[0]->close();
        // A widget deleted later goes away when its event is handled. Handling it here clears the
        // closed window before its owner is destroyed and the next place is tried.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Empty openers replace those registered above, so later tests do not find them.
    RegisterShellWindow(TShellWindow::AddressBook, {});
    RegisterShellWindow(TShellWindow::JobManager, {});
    UseLocalMessageTables = savedLocal;
    SharedMessageDir = savedShared;
}
