// The main window with the fixture workspace: the tree is shown and selected at start, and the
// alarm list's popup selects the tree node of an entry.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/settings/Registry.h"
#include "shell/AlarmList.h"
#include "shell/Startup.h"
#include "shell/admin/MainWindowState.h"
#include "shell/Heartbeat.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The fixture workspace with settings of its own; the main window is started by the test.
class MainWindowTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives each test an empty temporary settings folder, so no stored settings of the user or
        // of an earlier test influence the start.
        SetSettingsFolder(settings.path());
        ProgramOptions = TProgramOptions();
    }
    void TearDown() override
    {
        // These variables are program-wide and would otherwise carry nodes of this test into the
        // next one.
        SelectedNode = CurrentWorkspaceNode = DragTreeNode = nullptr;
        // Done here because the temporary folder is deleted with the members, after TearDown.
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
    }
    static void Start(TVantor3Form& form)
    {
        // Closing would otherwise ask for confirmation, and nobody is there to answer.
        form.ConfirmClose = [] { return true; };
        form.show();
        // Lets work that was queued while the window was being shown run before the test looks at
        // the result.
        QApplication::processEvents();
    }

    TWorkspaceFixture ws;
    QTemporaryDir settings;
    TMessageCapture messages;
};

}  // namespace

TEST_F(MainWindowTreeTest, TreeIsShownAndAlarmEntriesSelectTheirNode)
{
    QTemporaryDir second;  // a second workspace, loaded only when selected
    CreateWorkspaceTables(second.path() + "/", 2);
    AddWorkspaceRow(2, "Zweit", second.path() + "/");
    // Runs before the main window is created, in this test as in the others; the workspace rows
    // have to be in place by then.
    RunMainBlock();
    {
        // The inner block destroys the form before the last check, so anything written during
        // closing is already on disk.
        TVantor3Form form;
        Start(form);
        ASSERT_TRUE(form.StartSucceeded());
        auto* view = form.findChild<TStationTreeView*>("Tree1");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(SelectedNode, nullptr);
        EXPECT_EQ(SelectedNode->Level(), 0);
        EXPECT_EQ(CurrentWorkspace, 1);
        // Focus can be demanded only of the active window, and the platform of a test run may not
        // activate it.
        EXPECT_TRUE(view->hasFocus() || !view->isActiveWindow());

        // The entry is called "Regen", but the node expected below reads "Niederschlag / 0010": it
        // has to be found by workspace, station and sensor number, not by the name in the entry.
        TService<IAlarmListService>::Get()->AddAlarmListEntry(0, 0, 45000.5, 1, "0000000002", "0010", "Regen", 0, 0,
                                                              0);
        QApplication::processEvents();
        auto* list = form.findChild<QTreeWidget*>("AlarmListBox");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The popup's action works on the current entry, so one is made current before the action
        // is triggered.
        list->setCurrentItem(list->topLevelItem(0));
        form.findChild<QAction*>("SelectStationSensorMenuItem")->trigger();
        ASSERT_NE(SelectedNode, nullptr);
        EXPECT_EQ(SelectedNode->Text(), "Niederschlag / 0010");
        form.close();
    }
    // Closing moved no selection into the second workspace.
    EXPECT_FALSE(QFile::exists(second.filePath("Userlist.Log")));
}

TEST_F(MainWindowTreeTest, TheTreePaneIsWideEnoughForTheRegionNamesOfTheLanguage)
{
    // Added before the start, so that the long name is already there when the tree is built.
    ws.AddRegion("000000000001", "Bassin versant supérieur de la Wend", "GBM_01", {"0000000001"});
    const int language = LanguageOffset();
    SetLanguageOffset(FrenchOffset);
    RunMainBlock();
    {
        TVantor3Form form;
        Start(form);
        QTreeView* view = form.findChild<TStationTreeView*>("Tree1");
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* model = view->model();
        const QModelIndex workspace = model->index(0, 0);
        // A collapsed branch has no layout, and visualRect() would give an empty rectangle for its
        // regions.
        view->expand(workspace);
        // Requires another region besides the first, so the loop really measures the long name and
        // cannot pass on an empty branch.
        ASSERT_GT(model->rowCount(workspace), 1);
        for (int row = 0; row < model->rowCount(workspace); ++row) {
            const QModelIndex region = model->index(row, 0, workspace);
            // The left edge contains the indentation: at 40 with a text of 210, the visible width
            // must be at least 250, or the name is cut off.
            const int textWidth = view->fontMetrics().horizontalAdvance(region.data().toString());
            EXPECT_LE(view->visualRect(region).left() + textWidth, view->viewport()->width())
                << region.data().toString().toStdString();
        }
        form.close();
    }
    // TearDown of this class does not restore the language, so the test does.
    SetLanguageOffset(language);
}

TEST_F(MainWindowTreeTest, F3RenamesTheAllStationsRegionAndTheMapsPopup)
{
    const int language = LanguageOffset();
    SetLanguageOffset(0);
    RunMainBlock();
    {
        TVantor3Form form;
        Start(form);
        ASSERT_TRUE(form.StartSucceeded());
        TTreeNode* all = FindRegionNode(*MainStationTree(), 1, QLatin1String(AllStationsRegionNumber));
        ASSERT_NE(all, nullptr);
        EXPECT_TRUE(all->Text().contains(LangText(AllStationsRegionText))) << all->Text().toStdString();
        // Reads the texts anew at each call, so the result shows the language in force at that
        // moment.
        const auto mapItems = [&] {
            QStringList texts;
            for (const char* name : {"EigenschaftenMenuItem", "ReZoomMenuItem", "FullExtentMenuItem"})
                texts << form.findChild<QAction*>(QLatin1String(name))->text();
            return texts;
        };
        form.findChild<QAction*>("CycleLanguageKey")->trigger();
        ASSERT_EQ(LanguageOffset(), EnglishOffset);
        // Looked up again by region number, which stays the same in every language, instead of
        // relying on the node from before the change.
        all = FindRegionNode(*MainStationTree(), 1, QLatin1String(AllStationsRegionNumber));
        ASSERT_NE(all, nullptr);
        EXPECT_TRUE(all->Text().contains(QStringLiteral("» All Stations «"))) << all->Text().toStdString();
        EXPECT_EQ(mapItems(), (QStringList{LangText(110), LangText(8300), LangText(379)}));
        // In French the name is longer: a pane just wide enough for the English one widens for it.
        QTreeView* view = form.findChild<TStationTreeView*>("Tree1");
        const QModelIndex region = MainStationTree()->IndexOf(all);
        view->expand(region.parent());
        auto* panes = form.findChild<QSplitter*>("Splitter1");
        const int total = panes->sizes().value(0) + panes->sizes().value(1);
        // The pane is wider than its viewport by borders and a possible scroll bar. With left edge
        // 40, text 120, pane 200 and viewport 180, the width just sufficient is 40 + 120 + 20 =
        // 180.
        const int english = view->visualRect(region).left() + view->fontMetrics().horizontalAdvance(all->Text()) +
                            panes->sizes().value(0) - view->viewport()->width();
        // Both sizes add up to the former total, so the splitter has no reason to scale them and
        // the tree pane gets the calculated width.
        panes->setSizes({english, total - english});
        form.findChild<QAction*>("CycleLanguageKey")->trigger();
        ASSERT_EQ(LanguageOffset(), FrenchOffset);
        all = FindRegionNode(*MainStationTree(), 1, QLatin1String(AllStationsRegionNumber));
        EXPECT_LE(view->visualRect(region).left() + view->fontMetrics().horizontalAdvance(all->Text()),
                  view->viewport()->width())
            << all->Text().toStdString();
        form.close();
    }
    SetLanguageOffset(language);
}

TEST_F(MainWindowTreeTest, TheStationAndSensorDialogsEndWithTheMapsCurrentValuesDrawnAtOnce)
{
    RunMainBlock();
    TVantor3Form form;
    Start(form);
    // A program-wide switch; it is turned off again at the end of the test.
    LiveValuesInMap = true;
    TTreeNode* station = FindStationNode(*MainStationTree(), TWorkspaceFixture::Workspace, "0000000002");
    TTreeNode* sensor = FindSensorNode(*MainStationTree(), TWorkspaceFixture::Workspace, "0000000002", "0010");
    ASSERT_NE(station, nullptr);
    ASSERT_NE(sensor, nullptr);
    {
        // The heartbeat is started before each of the two dialogs, so both are checked from a
        // running heartbeat.
        form.Heartbeat().Start();
        TMSDialog dialog(&form);
        dialog.Prepare(station, "0000000002");
        dialog.show();
        dialog.reject();
        // No events are processed between the end of the dialog and this check, so the interval of
        // 100 must be set directly and not by a later timer or queued call.
        EXPECT_EQ(form.Heartbeat().Interval(), 100);
    }
    {
        form.Heartbeat().Start();
        TSensorDialog dialog(&form);
        dialog.Prepare(sensor, TWorkspaceFixture::Workspace, "0000000002", "0010");
        dialog.show();
        // The first dialog ends with reject(), this one through close(), so two ways of leaving a
        // dialog are covered.
        dialog.close();
        EXPECT_EQ(form.Heartbeat().Interval(), 100);
    }
    LiveValuesInMap = false;
    form.close();
}
