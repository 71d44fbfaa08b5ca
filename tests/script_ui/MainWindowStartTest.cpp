// The main window's start with the script windows registered, as the program does: its show
// handler fills the tree popup's plug-in menus and runs the start-up plug-ins through the runs.

#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "platform/settings/Registry.h"
#include "script/ui/MainWindowPlugins.h"
#include "shell/Startup.h"
#include "shell/ui/MapView.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the program's start in one pass on temporary folders: main block, plug-in files,
// registration of the script windows, then the main form's show. The plug-in files have to exist
// and the windows have to be registered before the show, which uses both. Afterwards the menus are
// searched by object name, and a file written by the start-up script proves that it ran. The rest
// puts process-wide state back for later tests.
TEST(MainWindowStartTest, ShowingTheMainWindowBuildsPluginMenusAndRunsStartupPlugins)
{
    QTemporaryDir home;
    QTemporaryDir settings;
    TMessageCapture messages;
    SetProgramDir(home.path());
    SetSettingsFolder(settings.path());
    ProgramOptions = TProgramOptions();
    RunMainBlock();
    for (const char* folder : {"Plugins/Workspace", "Plugins/Station", "Plugins/Startup"}) {
        ASSERT_TRUE(QDir(home.path()).mkpath(folder));
    }
    QFile plugin(home.filePath("Plugins/Workspace/Tools#Count.pas"));
    // An empty file is enough, since the menu entry comes from the file's name.
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    QFile stationPlugin(home.filePath("Plugins/Station/Tools#Map.pas"));
    ASSERT_TRUE(stationPlugin.open(QIODevice::WriteOnly));
    stationPlugin.close();
    QFile startup(home.filePath("Plugins/Startup/Hello.pas"));
    ASSERT_TRUE(startup.open(QIODevice::WriteOnly));
    startup.write("SaveStringToFile('" + home.filePath("started.txt").toUtf8() + "', 'yes')");
    startup.close();

    RegisterScriptWindows(true);
    auto* form = new TVantor3Form;
    // Answers the closing question in advance, so that close() below does not wait for a user.
    form->ConfirmClose = [] { return true; };
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->StartSucceeded());
    QMenu* menu = form->StationTreePanel().PluginMenu(0);
    // A submenu's object name is its caption plus a suffix for its popup and level: "Tools" gives
    // "Toolsmenuitemtreews" here and "Toolsmenuitemmapstation" in the map.
    ASSERT_NE(menu->findChild<QMenu*>("Toolsmenuitemtreews"), nullptr);
    EXPECT_NE(menu->findChild<QMenu*>("Toolsmenuitemtreews")->findChild<QAction*>("Tools#Count"), nullptr);
    // Station plug-ins are in the map popup too, under menus of their own.
    QMenu* mapMenu = form->MapView().PluginMenu(2);
    ASSERT_NE(mapMenu->findChild<QMenu*>("Toolsmenuitemmapstation"), nullptr);
    EXPECT_NE(mapMenu->findChild<QMenu*>("Toolsmenuitemmapstation")->findChild<QAction*>("Tools#Map"), nullptr);
    // No sensor plug-in was written, so this level stays empty.
    EXPECT_TRUE(form->MapView().PluginMenu(3)->isEmpty());
    EXPECT_TRUE(QFile::exists(home.filePath("started.txt")));
    form->close();
    // The form goes before the script windows are unregistered and the options are reset.
    delete form;
    RegisterScriptWindows(false);
    SetSettingsFolder({});
    ProgramOptions = TProgramOptions();
    for (auto& path : WorkspacePaths) {
        path.clear();
    }
}
