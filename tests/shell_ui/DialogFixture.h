#pragma once

// The fixture workspace loaded into the main station tree, with the current workspace and every
// right set, and helpers to find a dialog's controls by object name and to look at a dialog.

#include "shell/admin/MainWindowState.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSupport.h"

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
    // With VANTOR_SHOW_WINDOWS set the dialog stays on screen a moment, for a look at it.
    static void Look(QWidget& dialog) { ShowForALook(dialog); }
};
