// The station tree panel offscreen on the fixture workspace: selection makes the workspace
// current with its rights, the popup follows the level, the search box selects, commands check
// the rights, and the region dialog and privilege manager work through their object names.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"
#include "shell/admin/AccessRights.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/ACLAdminForm.h"
#include "shell/ui/GebietDlg.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/WorkspacePropertiesForm.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Types text into an edit and releases the last key, as the window's key handlers see it.
void Type(QLineEdit* edit, const QString& text, int releasedKey = Qt::Key_A)
{
    edit->setText(edit->text() + text);
    // setText raises no key events, so a handler that waits for a key release needs this one sent
    // by hand. Passing Qt::Key_Return makes it look like Enter.
    QKeyEvent release(QEvent::KeyRelease, releasedKey, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &release);
}

// A test gets its own workspace, tree and panel, but the selection, the rights and the program
// options are globals that outlive it. SetUp gives them known values before the workspaces are
// loaded, and TearDown clears those that point into the tree.
class StationTreePanelTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TStationTree tree;
    TMessageCapture messages;
    std::unique_ptr<TStationTreePanel> panel;

    void SetUp() override
    {
        ProgramOptions.Load_Cfg_On_Demand = true;
        ProgramOptions.Tree_Text_Sort = true;
        CurrentWorkspace = 0;
        CurrentRights = TAccessRights();
        // This and the user name match the lines the first test writes to the rights file: "IPC7"
        // for the installation, "UANNA" for the user.
        InstallationId = "PC7";
        CurrentUserName = "ANNA";
        SetMainStationTree(&tree);
        ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
        panel = std::make_unique<TStationTreePanel>(tree);
        panel->resize(300, 500);
        panel->show();
    }
    void TearDown() override
    {
        // The panel goes first, while the tree is still registered and the node pointers still
        // hold.
        panel.reset();
        SetMainStationTree(nullptr);
        // These point to nodes of the tree member, which dies with the fixture, so the next test
        // must not find them set.
        SelectedNode = CurrentWorkspaceNode = DragTreeNode = nullptr;
        CurrentRights = TAccessRights();
    }
    QAction* Action(const char* name) { return panel->findChild<QAction*>(name); }
    QStringList Popup()
    {
        // Emitting the signal by hand runs what is connected to it, as opening the menu would,
        // without a popup that waits for a click. Some tests call Popup just to bring the actions
        // up to date before they look at isEnabled.
        panel->findChild<QMenu*>("TreePopup")->aboutToShow();
        QStringList shown;
        for (QAction* action : panel->findChild<QMenu*>("TreePopup")->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text() + (action->isEnabled() ? "" : " (off)");
        return shown;
    }
};

}  // namespace

TEST_F(StationTreePanelTest, SelectingLoadsTheWorkspaceAndItsRightsAndThePopupFollowsTheLevel)
{
    EXPECT_EQ(Popup(), QStringList({LangMenuText(103), LangMenuText(105) + " (off)", LangMenuText(110) + " (off)"}));

    // Written before the select, because selecting the workspace is what turns the file into
    // CurrentRights. The user's line holds just E, the installation's ERIKR, so Edit without
    // Configuration shows which line was taken.
    WriteAclFile(ws.WorkspaceFolder(), {"UANNA E    ", "IPC7 ERIKR"});
    panel->SelectStartNode();
    ASSERT_NE(SelectedNode, nullptr);
    EXPECT_EQ(SelectedNode->Level(), 0);
    EXPECT_EQ(CurrentWorkspace, 1);
    EXPECT_TRUE(WorkspaceLoaded[1]);
    EXPECT_TRUE(panel->View()->isExpanded(tree.IndexOf(SelectedNode)));
    EXPECT_TRUE(CurrentRights.Edit);
    EXPECT_FALSE(CurrentRights.Configuration);  // the user line counts before the installation's
    EXPECT_EQ(Popup(), QStringList({LangMenuText(104), LangMenuText(105), LangMenuText(110),
                                    LangMenuText(86) + " (off)", LangMenuText(923) + " (off)"}));

    // Creating and deleting need the configuration right.
    Action("Tree_Anlegen")->trigger();
    Action("Tree_Loeschen")->trigger();
    // One refusal per command: trigger() reaches the command without going through the popup, so
    // the rights have to be checked in the command itself.
    EXPECT_EQ(messages.Messages(), QStringList({LangText(629), LangText(629)}));

    TTreeNode* sensor = FindSensorNode(tree, 1, "0000000001", "0001");
    panel->View()->SelectNode(sensor);
    EXPECT_EQ(SelectedNode, sensor);
    EXPECT_EQ(Popup(), QStringList({LangMenuText(116), LangMenuText(110) + " (off)", LangMenuText(117) + " (off)"}));

    // A registered sensor dialog makes the properties command live.
    int opened = 0;
    // The lambda holds opened by reference, and the registration is not tied to this test, so the
    // empty handler at the end has to replace it before opened goes out of scope.
    RegisterShellWindow(TShellWindow::SensorDialog, [&](const TShellWindowRequest& request) {
        EXPECT_EQ(request.Sensor, "0001");
        EXPECT_EQ(request.Station, "0000000001");
        ++opened;
        return true;
    });
    EXPECT_TRUE(Popup().contains(LangMenuText(110)));
    Action("Tree_Eigenschaften")->trigger();
    EXPECT_EQ(opened, 1);
    RegisterShellWindow(TShellWindow::SensorDialog, {});
}

TEST_F(StationTreePanelTest, SearchBoxSelectsAndTheArrowsMoveOn)
{
    panel->SelectStartNode();
    auto* search = panel->findChild<QLineEdit*>("SearchEdit");
    Type(search, "brav");
    ASSERT_NE(SelectedNode, nullptr);
    EXPECT_EQ(SelectedNode->Text(), "Bravo / 0000000002");
    // The same station stands under more than one region, so the next hit has the same text, and
    // the parent's number is what tells the two nodes apart.
    panel->findChild<QToolButton*>("SearchUpDownNext")->click();
    EXPECT_EQ(SelectedNode->Text(), "Bravo / 0000000002");
    EXPECT_NE(SelectedNode->Parent()->Data()->Number, AllStationsRegionNumber);  // the next region's Bravo
}

TEST_F(StationTreePanelTest, RegionDialogChecksAndStores)
{
    panel->SelectStartNode();
    // Set after the select, which fills CurrentRights from the workspace and would overwrite it.
    CurrentRights = TAccessRights::FromValue(AllRights);
    TGebietDlg dialog;
    // The all-stations region cannot be edited: Prepare returns false with a message, and the
    // dialog stays unshown.
    EXPECT_FALSE(dialog.Prepare(FindRegionNode(tree, 1, AllStationsRegionNumber), AllStationsRegionNumber));
    EXPECT_EQ(messages.Messages(), QStringList({LangText(483)}));
    messages.Clear();

    ASSERT_TRUE(dialog.Prepare(FindWorkspaceNode(tree, 1), QString()));
    auto* name = dialog.findChild<QLineEdit*>("Name_Edit");
    auto* number = dialog.findChild<QLineEdit*>("Nr_Edit");
    // The number is filled up with zeros to twelve digits before it is compared, so "1" meets the
    // existing 000000000001 and OK is refused.
    number->setText("1");
    dialog.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(403)}));  // 000000000001 is Nord's
    name->setText("Ost");
    number->clear();
    number->setText("12");
    dialog.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK ends the dialog, and storing is a separate step for the caller. After it, "12" is found
    // in the tree as 000000000012.
    ASSERT_TRUE(dialog.Changed());
    ASSERT_TRUE(dialog.Store());
    EXPECT_NE(FindRegionNode(tree, 1, "000000000012"), nullptr);
}

TEST_F(StationTreePanelTest, RegionDialogEnterInTheNameMovesToTheNumberAndInTheNumberPressesOk)
{
    panel->SelectStartNode();
    CurrentRights = TAccessRights::FromValue(AllRights);
    TGebietDlg dialog;
    ASSERT_TRUE(dialog.Prepare(FindWorkspaceNode(tree, 1), QString()));
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>("Name_Edit");
    name->setFocus();
    // The focus widget is looked up at the time of the call, so the same helper presses Enter
    // first in the name and then in the number. It needs no active window.
    const auto enter = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(dialog.focusWidget(), &press);
    };
    name->setText("Ost");
    enter();
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("Nr_Edit"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages.Messages().isEmpty());  // no "No. must be set!" on the way
    dialog.findChild<QLineEdit*>("Nr_Edit")->setText("12");
    enter();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(StationTreePanelTest, EnterInTheDeleteRegionQuestionKeepsTheRegion)
{
    panel->SelectStartNode();
    panel->View()->SelectNode(FindRegionNode(tree, 1, "000000000001"));
    // The rights come after the select, which sets its own, and before Popup, which then enables
    // the commands by them.
    CurrentRights = TAccessRights::FromValue(AllRights);
    Popup();
    ASSERT_TRUE(Action("Tree_Loeschen")->isEnabled());
    int defaultButton = 0;
    // Has to be armed before trigger(), which does not return until the question is answered.
    PressEnterInNextMessageBox(defaultButton);
    Action("Tree_Loeschen")->trigger();
    EXPECT_EQ(defaultButton, QMessageBox::Cancel);
    EXPECT_NE(FindRegionNode(tree, 1, "000000000001"), nullptr);
}

TEST_F(StationTreePanelTest, PrivilegeManagerKeepsSomebodyWithTheRightsRight)
{
    TACLAdminForm form(ws.WorkspaceFolder());
    auto* user = form.findChild<QLineEdit*>("User_Edit");
    // The name is trimmed and put in upper case, and the release of Return adds it to the list: "
    // anna " becomes "ANNA".
    Type(user, " anna ", Qt::Key_Return);
    auto* list = form.findChild<QListWidget*>("ID_ListView");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "ANNA");
    EXPECT_TRUE(form.findChild<QCheckBox*>("Rights_CheckBox")->isChecked());
    // Takes the rights right from the sole entry, so nobody would be left to hand out rights; OK
    // refuses with a message and writes no file.
    form.findChild<QCheckBox*>("Rights_CheckBox")->click();
    form.findChild<QPushButton*>("OK_Button")->click();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(630)}));
    EXPECT_FALSE(QFile::exists(ws.WorkspaceFolder() + AclFileName));

    form.findChild<QCheckBox*>("Rights_CheckBox")->click();
    bool reloaded = false;
    form.RightsChanged = [&] { reloaded = true; };
    form.findChild<QPushButton*>("OK_Button")->click();
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(ReadAclFile(ws.WorkspaceFolder()), QStringList({"UANNA ERIKR"}));
}

TEST_F(StationTreePanelTest, StationsAndSensorsAreCreatedOnlyWhenTheirDialogIsThere)
{
    panel->SelectStartNode();
    panel->View()->SelectNode(FindStationNode(tree, 1, "0000000001"));
    // The first entry creates a sensor under the station and is off while no sensor dialog is
    // registered. Popup is called again after registering, because the state is worked out when
    // the menu is about to open.
    EXPECT_EQ(Popup().first(), LangMenuText(112) + " (off)");
    RegisterShellWindow(TShellWindow::SensorDialog, [](const TShellWindowRequest&) { return true; });
    EXPECT_EQ(Popup().first(), LangMenuText(112));
    RegisterShellWindow(TShellWindow::SensorDialog, {});
}

TEST_F(StationTreePanelTest, WorkspacePropertiesListTheUsersOfThePresenceLog)
{
    QFile log(ws.WorkspaceFolder() + "Userlist.Log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The first entry has a user, the second just a PC, so the second is listed as "[anonymous]"
    // with its PC as a child.
    log.write("<USER>ANNA</USER><PC>PC7</PC>=<STATUS>Active</STATUS>\r\n<PC>PC8</PC>=<STATUS>Inactive</STATUS>\r\n");
    log.close();
    TWorkspacePropertiesForm form(*FindWorkspaceNode(tree, 1)->DataAs<TWS>());
    auto* view = form.findChild<QTreeWidget*>("PropertiesTree");
    ASSERT_EQ(view->topLevelItemCount(), 4);
    EXPECT_EQ(view->topLevelItem(1)->text(0), LangText(177) + ": Testnetz");
    QTreeWidgetItem* users = view->topLevelItem(3);
    EXPECT_TRUE(users->isExpanded());
    ASSERT_EQ(users->childCount(), 2);
    EXPECT_EQ(users->child(0)->text(0), "ANNA");
    EXPECT_EQ(users->child(1)->text(0), "[anonymous]");
    EXPECT_EQ(users->child(1)->child(0)->text(0), "PC: PC8");
}

namespace {

// Keeps four of the map's calls as short strings, in order, so a test can compare them with one
// list; the others do nothing and leave no trace.
class TFakeMap : public IMainMapView {
public:
    QStringList calls;
    QImage MapPicture() override { return {}; }
    QPointF MapPointToPixel(double, double) override { return {}; }
    void RefreshMap() override { calls << "refresh"; }
    void LoadWorkspaceMap(int workspace) override { calls << QString("load %1").arg(workspace); }
    void ShowNode(TTreeNode* node) override { calls << "show " + (node ? node->Text() : QStringLiteral("none")); }
    void RemoveAllLayers() override { calls << "clear"; }
    void ZoomBack() override {}
    void FullExtent() override {}
};

}  // namespace

TEST_F(StationTreePanelTest, TheMapLoadsOnlyWhenTheWorkspaceChanges)
{
    TFakeMap map;
    TService<IMainMapView>::Register(&map);
    panel->SelectStartNode();
    panel->View()->SelectNode(FindStationNode(tree, 1, "0000000003"));
    // The second select stays in workspace 1, so it adds a "show" but no second "load".
    EXPECT_EQ(map.calls, QStringList({"load 1", "show Testnetz / 1", "show Charlie / 0000000003"}));

    // An unreachable workspace leaves nothing selected and the map as it was.
    TTreeNode* lost = tree.AddChild(nullptr, "Fern / 7");
    auto far = std::make_shared<TWS>();
    far->Number = "7";
    lost->SetData(far);
    WorkspacePaths[7] = "/nonexistent/fern/";
    panel->View()->SelectNode(lost);
    EXPECT_EQ(SelectedNode, nullptr);
    EXPECT_EQ(CurrentWorkspace, 1);
    // Still three: the failed select adds neither "load 7" nor "show none".
    EXPECT_EQ(map.calls.size(), 3);
    // The map is a local, while the panel lives on until TearDown, so the service must let go of
    // it here.
    TService<IMainMapView>::Register(nullptr);
}

// A desktop command's select that finds nothing clears the selection, and the map's mark with it.
TEST_F(StationTreePanelTest, ASelectThatFindsNothingTakesTheMarkOffTheMap)
{
    TFakeMap map;
    TService<IMainMapView>::Register(&map);
    panel->SelectStartNode();
    panel->View()->SelectNode(FindStationNode(tree, 1, "0000000003"));
    ASSERT_EQ(map.calls.value(map.calls.size() - 1), "show Charlie / 0000000003");
    panel->View()->SelectNode(nullptr);
    EXPECT_EQ(SelectedNode, nullptr);
    EXPECT_EQ(map.calls.value(map.calls.size() - 1), "show none");
    TService<IMainMapView>::Register(nullptr);
}

TEST_F(StationTreePanelTest, NoFreeWorkspaceNumberShowsNoDialog)
{
    // Marks every number as taken, so the command finds none free and must stop at the message.
    WorkspaceInTree.fill(true);
    panel->NewWorkspace();  // would wait in its modal dialog if one were shown
    EXPECT_EQ(messages.Messages(), QStringList({LangText1(154, "99")}));
}

TEST_F(StationTreePanelTest, DeletingASensorAsksYesNoCancelThenWarnsWithNoAsDefault)
{
    panel->SelectStartNode();
    TTreeNode* sensor = FindSensorNode(tree, 1, "0000000001", "0001");
    ASSERT_NE(sensor, nullptr);
    panel->View()->SelectNode(sensor);
    CurrentRights = TAccessRights::FromValue(AllRights);
    Popup();
    ASSERT_TRUE(Action("Tree_Loeschen")->isEnabled());
    // Yes to the question, then No, the warning's default, by Enter.
    QList<QMessageBox::StandardButtons> buttons;
    QList<int> defaults;
    QTimer answer;
    // Both boxes run their own event loop inside trigger(), so the answers must come from a timer
    // that fires in there. It looks every 5 ms for a visible message box and takes the size of
    // buttons as the count of boxes met so far.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        buttons << box->standardButtons();
        defaults << box->standardButton(box->defaultButton());
        if (buttons.size() == 1) {
            // Falls back to OK if the box has no Yes, so an unexpected box is still closed and the
            // checks below fail instead of the test hanging.
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        } else {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
        }
    });
    answer.start(5);
    Action("Tree_Loeschen")->trigger();
    answer.stop();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0], QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(buttons[1], QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(defaults[1], QMessageBox::No);
    // Comparing with the old pointer shows that the node was left alone, not removed and built
    // again.
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000001", "0001"), sensor);
}
