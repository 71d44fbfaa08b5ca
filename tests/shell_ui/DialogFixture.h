#pragma once

// The fixture workspace loaded into the main station tree, with the current workspace and every
// right set, and helpers to find a dialog's controls by object name and to look at a dialog.

#include "shell/admin/MainWindowState.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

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
