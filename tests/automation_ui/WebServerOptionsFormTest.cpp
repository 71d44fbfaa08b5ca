/*
 * Checks the dialog that edits the users of the web server's login. The fixture writes a user file
 * with one user into a temporary program directory, loads it into the global user list and then
 * builds the dialog, which starts from that list. Edits stay in the dialog until OK, which updates
 * both the file and the global list; Cancel leaves both alone.
 */
#include "automation/ui/WebServerOptionsForm.h"
#include "core/base/Services.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class WebServerOptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(WriteWebUsersFile(WebUsersFilePath(),
                                      {{1, QStringLiteral("anna"), HashWebPassword(QStringLiteral("x1")), true}}, error));
        // The list must be loaded before the form is built, because the form fills its rows from
        // it.
        LoadWebUserList();
        form = std::make_unique<TWebServerOptionsForm>();
    }
    void TearDown() override { SetWebUserList({}); }

    template <typename T = QWidget>
    T* Child(const char* name)
    {
        T* child = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Type(const char* edit, const QString& text) { Child<QLineEdit>(edit)->setText(text); }
    // Joins name and password column as "anna|********", so one comparison covers both.
    QStringList Rows()
    {
        QStringList rows;
        auto* list = Child<QTreeWidget>("ListView");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
        return rows;
    }

    // The order of these members matters: the directory exists before the program path points to
    // it, and on destruction the form goes first and the directory last.
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    TMessageCapture messages;
    std::unique_ptr<TWebServerOptionsForm> form;
};

TEST_F(WebServerOptionsFormTest, UsersAreAddedRemovedAndStoredOnOk)
{
    // The password column shows a fixed mask, not the password or its length: "p1" gives the same
    // eight stars.
    EXPECT_EQ(Rows(), QStringList{"anna|********"});
    Type("UserNameEdit", QStringLiteral("bert"));
    Type("Password1Edit", QStringLiteral("p1"));
    Type("Password2Edit", QStringLiteral("p2"));
    Child<QPushButton>("AddButton")->click();
    // The mismatch adds no row and keeps the entered name, so correcting the second password is
    // enough for the next try.
    EXPECT_EQ(messages.Messages(), QStringList{"Passwords must be equal!"});
    Type("Password2Edit", QStringLiteral("p1"));
    Child<QPushButton>("AddButton")->click();
    EXPECT_EQ(Rows(), (QStringList{"anna|********", "bert|********"}));
    EXPECT_TRUE(Child<QLineEdit>("Password1Edit")->text().isEmpty());

    auto* list = Child<QTreeWidget>("ListView");
    list->setCurrentItem(list->topLevelItem(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key to the list at once, so the row is gone on the next line.
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(Rows(), QStringList{"bert|********"});
    EXPECT_EQ(WebUserList().size(), 1) << "nothing changes before OK";
    EXPECT_EQ(WebUserList()[0].Name, "anna");

    Child<QPushButton>("OKButton")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    int number = 0;
    EXPECT_EQ(CheckWebUserPassword(QStringLiteral("bert"), QStringLiteral("p1"), number), TWebUserCheck::Accepted);
    // bert was added as number 2 beside anna, and keeps that number although anna was removed
    // before saving.
    EXPECT_EQ(number, 2);
    bool plainFound = false;
    EXPECT_EQ(ReadWebUsersFile(WebUsersFilePath(), plainFound).size(), 1);
}

TEST_F(WebServerOptionsFormTest, CancelKeepsFileAndServerList)
{
    Type("UserNameEdit", QStringLiteral("carl"));
    Type("Password1Edit", QStringLiteral("c"));
    Type("Password2Edit", QStringLiteral("c"));
    Child<QPushButton>("AddButton")->click();
    Child<QPushButton>("CancelButton")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // The added user existed in the dialog alone; the loaded list and the file still hold one user
    // each.
    EXPECT_EQ(WebUserList().size(), 1);
    bool plainFound = false;
    EXPECT_EQ(ReadWebUsersFile(WebUsersFilePath(), plainFound).size(), 1);
}

TEST_F(WebServerOptionsFormTest, OkWithAnEmptyListSwitchesTheLoginOff)
{
    auto* list = Child<QTreeWidget>("ListView");
    list->setCurrentItem(list->topLevelItem(0));
    form->RemoveSelectedUser();
    Child<QPushButton>("OKButton")->click();
    // With no users left there is nobody to log in, so an empty list means that no login is asked
    // for.
    EXPECT_FALSE(WebLoginRequired());
}

}  // namespace
