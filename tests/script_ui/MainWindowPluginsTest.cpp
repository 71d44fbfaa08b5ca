// The main window's plug-in menus offscreen: files of the plug-in folders become entries of the
// tree popup by level, choosing one runs the script through the script runs with the selected
// node's variables, failures are shown, and failed start-up plug-ins land in the alarm list.

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "script/ui/MainWindowPlugins.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/script_env/ContextVarFunction.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Tests plug-in handling end to end. Each test writes small files below the fixture's program
// folder, then either builds the tree popup's menus or runs the start-up folder. Results are read
// back from menu entries, captured messages, recorded alarms or files that a script wrote. The
// fixture's station tree is registered as the main tree and shown in a panel, and a node picked in
// the panel's view lands in the global SelectedNode before an entry is triggered. These globals
// outlive a test, so TearDown has to reset them.
class TRecordedAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString&, const QString&, const QString& message, int, int,
                           int) override
    {
        Messages << message;
    }
    QStringList Messages;
};

class MainWindowPluginsTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the workspace outlives the tree loaded from it
    // and the panel that refers to the tree.
    TWorkspaceFixture ws;
    TStationTree tree;
    TMessageCapture messages;
    std::unique_ptr<TStationTreePanel> panel;

    void SetUp() override
    {
        AddContextVarFamily();
        ProgramOptions.Load_Cfg_On_Demand = false; // sensors in the tree from the start
        SetMainStationTree(&tree);
        // A fatal failure in SetUp skips the test body, so the tests can use panel without a null
        // check. TearDown still runs.
        ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
        panel = std::make_unique<TStationTreePanel>(tree);
        panel->show();
    }
    void TearDown() override
    {
        // The panel holds a reference to the tree, so it goes while the tree is still alive and
        // registered.
        panel.reset();
        SetMainStationTree(nullptr);
        // Both globals may point at nodes of this fixture's tree and would dangle once it is
        // destroyed.
        SelectedNode = CurrentWorkspaceNode = nullptr;
    }
    // The file is closed when the local QFile goes out of scope, so its text is complete on disk
    // when the helper returns. A failed ASSERT in here leaves the helper only; the calling test
    // goes on.
    void Plugin(const QString& folder, const QString& name, const QByteArray& text) const
    {
        const QString path = ws.ProgramFolder() + "/Plugins/" + folder;
        // mkpath also succeeds when the folder exists, so several plug-ins can share one.
        ASSERT_TRUE(QDir().mkpath(path));
        QFile file(path + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Flattens a menu to text by recursion: a submenu becomes its object name with its entries in
    // brackets, a plain action its object name alone.
    QStringList Entries(QMenu* menu) const
    {
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << (action->menu() != nullptr ? action->menu()->objectName() + '[' + Entries(action->menu()).join(',') + ']'
                                                  : action->objectName());
        }
        return entries;
    }
};

} // namespace

TEST_F(MainWindowPluginsTest, PluginFilesBecomeEntriesOfTheirLevelsMenu)
{
    // Each "#" opens a submenu level: this file ends up as Tools > Export > Daily, and the next
    // one joins the same Tools menu. The action keeps the whole name, "Tools#Export#Daily", as its
    // object name.
    Plugin("Station", "Tools#Export#Daily.txt", "");
    Plugin("Station", "Tools#Weekly.txt", "");
    Plugin("Sensor", "Report.final.txt", "");
    BuildTreePluginMenus(*panel, ws.ProgramFolder());
    EXPECT_EQ(Entries(panel->PluginMenu(2)),
              QStringList{"Toolsmenuitemtreestation[Exportmenuitemtreestation[Tools#Export#Daily],Tools#Weekly]"});
    // Only the last extension is dropped for the object name, while the caption already ends at
    // the first dot.
    ASSERT_EQ(Entries(panel->PluginMenu(3)), QStringList{"Report.final"});
    EXPECT_EQ(panel->PluginMenu(3)->actions().front()->text(), "Report");
    EXPECT_TRUE(panel->PluginMenu(0)->isEmpty());
}

// The export target marks of the graph window's plug-ins mean nothing here: the caption is the
// name up to its first ".".
TEST_F(MainWindowPluginsTest, ATreePluginNamedWithALeadingDashKeepsItInItsCaption)
{
    Plugin("Station", "-Clean.txt", "");
    Plugin("Station", "+Tools#-Check.txt", "");
    BuildTreePluginMenus(*panel, ws.ProgramFolder());
    QStringList captions;
    for (QAction* action : panel->PluginMenu(2)->actions())
        captions << action->text();
    // "+Tools#-Check" adds just its submenu at this level; "-Check" sits one level below and is
    // not collected.
    EXPECT_EQ(captions, QStringList({"+Tools", "-Clean"}));
}

TEST_F(MainWindowPluginsTest, AnEntryRunsItsScriptForTheSelectedNode)
{
    Plugin("Sensor", "Show.pas",
           "Print(ContextVar('_WORKSPACE') + ' ' + ContextVar('_REGION') + ' ' + ContextVar('_REGIONNAME') + ' ' +"
           "ContextVar('_STATION1') + ' ' + ContextVar('_SENSOR1'))");
    Plugin("Sensor", "Broken.pas", "Print('x'); LoadStringFromFile('/none/none')");
    BuildTreePluginMenus(*panel, ws.ProgramFolder());
    TTreeNode* sensor = FindSensorNode(tree, 1, "0000000001", "0002");
    ASSERT_NE(sensor, nullptr);
    panel->View()->SelectNode(sensor);
    ASSERT_EQ(SelectedNode, sensor);
    panel->PluginMenu(3)->findChild<QAction*>("Show")->trigger();
    ASSERT_EQ(messages.Messages().size(), 1);
    // A sensor's parent is its station and the station's parent the region, hence the two steps up
    // for the region's number and name.
    EXPECT_EQ(messages.Messages()[0],
              "1 " + sensor->Parent()->Parent()->Data()->Number + ' ' + sensor->Parent()->Parent()->Data()->Name +
                  " 0000000001 0002");
    messages.Clear();
    // A failed run shows its message, not the half result.
    panel->PluginMenu(3)->findChild<QAction*>("Broken")->trigger();
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].contains("Cannot open file /none/none")) << messages.Messages()[0].toStdString();
}

// The sensor functions without numbers work on the chosen sensor from the first line.
TEST_F(MainWindowPluginsTest, ASensorPluginRunsWithItsSensorCurrent)
{
    // SetUp adds only the context variable family, so the system functions are added before the
    // script runs.
    AddSystemScriptFunctions();
    Plugin("Sensor", "Name.pas", "Print(GetSensorConfig('NAME'))");
    BuildTreePluginMenus(*panel, ws.ProgramFolder());
    TTreeNode* sensor = FindSensorNode(tree, 1, "0000000001", "0002");
    ASSERT_NE(sensor, nullptr);
    panel->View()->SelectNode(sensor);
    panel->PluginMenu(3)->findChild<QAction*>("Name")->trigger();
    EXPECT_EQ(messages.Messages(), QStringList{"Temperatur"});
}

TEST_F(MainWindowPluginsTest, FailedStartupPluginsAreListedAndTheOthersStillRun)
{
    TRecordedAlarms alarms;
    // The service keeps pointing at a local object until it is unregistered below.
    TService<IAlarmListService>::Register(&alarms);
    Plugin("Startup", "a.pas", "x := 1");
    // The written file is the proof that this script ran after a.pas had failed.
    Plugin("Startup", "b.pas", "SaveStringToFile('" + ws.ProgramFolder().toUtf8() + "/b-ran.txt', 'yes')");
    RunStartupPluginScripts(ws.ProgramFolder());
    // Unregistered ahead of the checks: a failing ASSERT returns from the test and would leave the
    // service pointing at a destroyed object.
    TService<IAlarmListService>::Register(nullptr);
    ASSERT_EQ(alarms.Messages.size(), 1);
    EXPECT_TRUE(alarms.Messages[0].startsWith("Startup Script: a.pas Syntax Error: Unknown name \"x\""))
        << alarms.Messages[0].toStdString();
    EXPECT_TRUE(QFile::exists(ws.ProgramFolder() + "/b-ran.txt"));
    // A start-up failure goes to the alarm list alone, without a message box.
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// Hidden files stay out of the menus, but a hidden start-up script runs like any other.
TEST_F(MainWindowPluginsTest, AHiddenStartupScriptRuns)
{
    Plugin("Startup", ".hidden.pas", "SaveStringToFile('" + ws.ProgramFolder().toUtf8() + "/hidden-ran.txt', 'yes')");
    RunStartupPluginScripts(ws.ProgramFolder());
    EXPECT_TRUE(QFile::exists(ws.ProgramFolder() + "/hidden-ran.txt"));
    EXPECT_TRUE(messages.Messages().isEmpty());
}
