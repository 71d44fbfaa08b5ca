#pragma once

// The fixture workspace loaded into the main station tree, with the current workspace and every
// right set, and helpers to find a dialog's controls by object name and to look at a dialog.

#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "shell/admin/MainWindowState.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <memory>

// The message address book and its groups, empty, in a folder of the test's own while it lives:
// the sheets that list the addresses find their tables.
class TLocalAddressBook {
public:
    explicit TLocalAddressBook(const QString& folder)
    {
        UseLocalMessageTables = true;
        LocalMessageDir = folder;
        QDir().mkpath(folder);
        EXPECT_TRUE(CreateAddressBookTable(folder));
        EXPECT_TRUE(CreateAddressGroupTable(folder));
    }
    ~TLocalAddressBook()
    {
        UseLocalMessageTables = savedLocal;
        LocalMessageDir = savedDir;
    }
    TLocalAddressBook(const TLocalAddressBook&) = delete;
    TLocalAddressBook& operator=(const TLocalAddressBook&) = delete;

private:
    const bool savedLocal = UseLocalMessageTables;
    const QString savedDir = LocalMessageDir;
};

class DialogFixture : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        CurrentWorkspace = TWorkspaceFixture::Workspace;
        CurrentRights = TAccessRights();
    }
    template <class T>
    static T* Child(QWidget& dialog, const char* name)
    {
        T* child = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    // With VANTOR_SHOW_WINDOWS set the dialog stays on screen a moment, for a look at it.
    static void Look(QWidget& dialog) { ShowForALook(dialog); }
    // Keys as the user types them: each goes to the control that has the focus in the dialog.
    static void Type(QWidget& dialog, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dialog.focusWidget(), &press);
        }
    }
    static void PressEnter(QWidget& dialog)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(dialog.focusWidget(), &press);
    }
    static QString Focused(QWidget& dialog)
    {
        return dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    }
};

// The dialog fixture with an empty address book, for dialogs whose sheets list the addresses.
class AddressBookDialogFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        book = std::make_unique<TLocalAddressBook>(ws.ProgramFolder() + "/Messages");
    }
    void TearDown() override
    {
        book.reset();
        DialogFixture::TearDown();
    }
    std::unique_ptr<TLocalAddressBook> book;
};
