#pragma once

// The fixture workspace loaded into the main station tree, with the current workspace and every
// right set, and helpers to find a dialog's controls by object name and to look at a dialog.

#include "shell/admin/MainWindowState.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QEventLoop>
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
    // With VANTOR_SHOW_WINDOWS set the dialog stays on screen a moment (VANTOR_SHOW_SECONDS, else
    // 2.5 s), for a look at it.
    static void Look(QWidget& dialog)
    {
        if (!qEnvironmentVariableIsSet("VANTOR_SHOW_WINDOWS"))
            return;
        dialog.show();
        QEventLoop loop;
        const int seconds = qEnvironmentVariableIntValue("VANTOR_SHOW_SECONDS");
        QTimer::singleShot(seconds > 0 ? seconds * 1000 : 2500, &loop, &QEventLoop::quit);
        loop.exec();
    }
};
