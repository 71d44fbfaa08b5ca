// The search window offscreen on the fixture workspace: searching, refusing a too long
// pattern, removing, saving and loading results, and a result as the dragged tree node.

#include "shell/ui/SelectionForm.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/series/SensorDataStore.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Opens a new search window on the admin fixture's workspace for each test. The window works on
// the nodes of that workspace, so it is created after the base SetUp and deleted before the base
// TearDown.
class SelectionFormTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        form = new TSelectionForm(nullptr, 0, AnyRegion, {}, {});
    }
    void TearDown() override
    {
        // The pointer is null when a test has let the window free itself, and deleting null does
        // nothing.
        delete form;
        // The dragged node is global and points into the fixture's tree, so it must not outlive
        // it.
        DragTreeNode = nullptr;
        AdminFixture::TearDown();
    }
    // Opens the overview page and waits until its build has ended.
    QListWidget* ShowOverview()
    {
        // Turning to the page is what starts the build, so the list may be read only after the
        // wait.
        form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(form->findChild<QWidget*>("DataTabSheet"));
        WaitForOverview();
        return form->findChild<QListWidget*>("DataListBox");
    }
    // The cancel button is there only during a build, so its disappearance marks the end.
    // isVisibleTo is asked instead of isVisible because most tests do not show the window. A build
    // must already have begun, or the wait ends at once.
    void WaitForOverview()
    {
        auto* cancel = form->findChild<QPushButton*>("BreakButton");
        EXPECT_TRUE(PumpUntil([cancel] { return !cancel->isVisibleTo(cancel->window()); }));
    }
    static QStringList Texts(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Sends only the press, on the middle of the row. The window reacts to the press itself, both
    // for the drag node and for the popup menus. The row must be laid out, otherwise it has no
    // place to click.
    void PressOn(QTreeWidget* view, QTreeWidgetItem* item, Qt::MouseButton button)
    {
        const QPoint at = view->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
    }
    // Joins the station and sensor columns with a slash. A station result has no sensor, so it
    // reads "Bravo/".
    QStringList ListRows() const
    {
        QStringList rows;
        auto* list = form->findChild<QTreeWidget*>("ResultListView");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1) + "/" + list->topLevelItem(i)->text(2);
        return rows;
    }
    TSelectionForm* form = nullptr;
};

} // namespace

TEST_F(SelectionFormTest, SearchesRemovesSavesAndLoadsResults)
{
    // The pattern finds every sensor with an "e" in its name, five sensors at three stations.
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("*e*");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    EXPECT_EQ(ListRows(), QStringList({"Alpha/Pegel", "Alpha/Temperatur", "Bravo/Niederschlag",
                                       "Charlie/Grundwasser", "Charlie/Intern"}));
    auto* tree = form->findChild<QTreeWidget*>("FilteredTreeView");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The tree shows the same results by station: one root with Alpha, Bravo and Charlie below it.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);

    auto* list = form->findChild<QTreeWidget*>("ResultListView");
    // Row 1 is Alpha/Temperatur, the result that must be missing from then on, also after saving
    // and loading.
    list->setCurrentItem(list->topLevelItem(1));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(ListRows().size(), 4);
    EXPECT_FALSE(ListRows().contains("Alpha/Temperatur"));

    // Saves the four rows that are left. The station search then replaces them with a row of
    // another kind, so loading has to bring back both the rows and the sensor list.
    form->findChild<QAction*>("SaveMenuItem")->trigger();
    form->findChild<QLineEdit*>("StationNameEdit")->setText("Bravo");
    form->findChild<QPushButton*>("SearchStationButton")->click();
    EXPECT_EQ(ListRows(), QStringList({"Bravo/"}));
    form->findChild<QAction*>("LoadMenuItem")->trigger();
    EXPECT_EQ(ListRows(),
              QStringList({"Alpha/Pegel", "Bravo/Niederschlag", "Charlie/Grundwasser", "Charlie/Intern"}));

    // Pressing a result makes its tree node the one other windows take from a drag.
    const QRect rect = list->visualItemRect(list->topLevelItem(2));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(rect.center()),
                      QPointF(list->viewport()->mapToGlobal(rect.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    // Row 2 of the loaded list is Charlie/Grundwasser, which is sensor 0001 of station 0000000003.
    EXPECT_EQ(DragTreeNode, Sensor("0000000003", "0001"));
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(SelectionFormTest, ATooLongPatternIsRefusedAndKeepsTheResults)
{
    form->findChild<QPushButton*>("SearchStationButton")->click();
    EXPECT_EQ(ListRows().size(), 3);
    // The pattern is one character over the limit of 255 that the message names. The three
    // stations found before must stay in the list.
    form->findChild<QLineEdit*>("StationNoteEdit")->setText(QString(256, 'x'));
    form->findChild<QPushButton*>("SearchStationButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList({LangText1(9401, "255")}));
    EXPECT_EQ(ListRows().size(), 3);
}

TEST_F(SelectionFormTest, DataOverviewIsBuiltOnItsPageAndOpensTheClickedDay)
{
    const QString folder = ws.StationFolder("0000000001");
    // The store has to exist before rows can be written to it.
    ASSERT_TRUE(CreateSensorDataStore(folder, "0001", TWorkspaceFixture::Workspace));
    const double today = TodayDate();
    std::vector<TValueRow> rows;
    // Dates count in days, so an hour is 1/24. The 48 rows run from one o'clock two days ago to
    // midnight at the start of today and so touch three days. The rounding removes the error that
    // adding 1/24 leaves.
    for (int hour = 1; hour <= 48; ++hour)
        rows.push_back({RoundToMilliseconds(today - 2 + hour / 24.0), 1.0, 0});
    seriestest::WriteStoreRows(folder, "0001", rows);
    TShellWindowRequest opened;
    // Takes the place of the evaluation window and only keeps the request, so the test can look at
    // the period asked for.
    RegisterShellWindow(TShellWindow::EvaluateSensor, [&](const TShellWindowRequest& request) {
        opened = request;
        return true;
    });

    form->findChild<QLineEdit*>("SensorNameEdit")->setText("Pegel");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    auto* list = ShowOverview();
    ASSERT_EQ(list->count(), 3);  // workspace, station, sensor
    // The rows get their places only in a window that has been laid out, and the click below is
    // reckoned from them.
    form->resize(900, 500);
    form->show();
    QApplication::processEvents();

    // A click at the left end of a three-day overview opens the oldest day with its neighbours.
    const QRect line = list->visualItemRect(list->item(2));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(line.left() + 200 + 1, line.center().y()), QPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    EXPECT_EQ(opened.Sensor, "0001");
    // The clicked day is today - 2. With the day before and the day after it, the period starts at
    // today - 3 and ends at today, which is the end of yesterday.
    EXPECT_EQ(opened.Start, today - 3);
    EXPECT_EQ(opened.End, today);

    // Ctrl+S keeps the overview as a picture in the program folder.
    QDesktopServices::setUrlHandler("file", form, "close");
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(list, &save);
    // While it is set, the handler sends an opened file link to the form and keeps a picture
    // viewer from starting. It refers to the form, so it is taken away before the form is deleted.
    QDesktopServices::unsetUrlHandler("file");
    QImage picture(QDir(ws.ProgramFolder()).filePath("DBOverview.gif"));
    // The picture is 1024 pixels wide although the form was made 900 wide, so its size does not
    // follow the window.
    EXPECT_EQ(picture.size(), QSize(1024, 48));
    // The registered function refers to a local variable of this test and must not stay behind.
    RegisterShellWindow(TShellWindow::EvaluateSensor, {});
}

TEST_F(SelectionFormTest, CancelWhileTheOverviewIsBuiltKeepsTheLinesMadeSoFar)
{
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("*");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    ASSERT_GE(ListRows().size(), 6) << ListRows().join(", ").toStdString(); // a check at the sixth entry
    auto* list = form->findChild<QListWidget*>("DataListBox");
    auto* cancel = form->findChild<QPushButton*>("BreakButton");
    // Cancel as soon as the first entry is built; the build stops at its next check.
    const QMetaObject::Connection pressed =
        QObject::connect(form->findChild<QProgressBar*>("ProgressBar"), &QProgressBar::valueChanged, cancel,
                         [cancel](int value) {
                             // The value 0 is passed over, since no entry has been built then.
                             if (value > 0)
                                 cancel->click();
                         });
    // This starts the build, so the click on cancel had to be connected before it.
    ShowOverview();
    // Without this, the complete build below would be cancelled in the same way.
    QObject::disconnect(pressed);
    // A copy is needed, as the refresh fills the same list again.
    const QStringList cancelled = Texts(list);
    EXPECT_FALSE(cancel->isVisibleTo(form));
    EXPECT_FALSE(form->findChild<QProgressBar*>("ProgressBar")->isVisibleTo(form));

    form->findChild<QPushButton*>("RefreshButton")->click();
    WaitForOverview();
    const QStringList full = Texts(list);
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_LT(cancelled.size(), full.size());
    // The cancelled list must be the beginning of the full one: lines are neither lost nor
    // changed, only the rest is missing.
    EXPECT_EQ(cancelled, full.mid(0, cancelled.size()));
}

TEST_F(SelectionFormTest, DroppedSensorSwitchesAnEmptyListToSensorsAndPopupsFollowTheKind)
{
    auto* list = form->findChild<QTreeWidget*>("ResultListView");
    // The list is still empty, so a sensor is accepted although no sensor search has been made.
    // The drop then fixes the kind of the list.
    ASSERT_TRUE(form->AcceptsDrop(Sensor("0000000001", "0001")));
    form->AddDroppedNode(Sensor("0000000001", "0001"));
    EXPECT_EQ(ListRows(), QStringList{"Alpha/Pegel"});
    // A station no longer fits a sensor list.
    EXPECT_FALSE(form->AcceptsDrop(Station("0000000002")));
    EXPECT_TRUE(form->AcceptsDrop(Sensor("0000000002", "0010")));

    QStringList items;
    // The hook is handed the menu that belongs to the click, and the object names of its entries
    // tell which menu it is.
    form->PopupShown = [&](QMenu* popup) {
        for (QAction* action : popup->actions())
            items << action->objectName();
    };
    form->show();
    QApplication::processEvents();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // The popup comes from the right button's press, so no context menu event is sent.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(row.center()), list->viewport()->mapToGlobal(QPointF(row.center())),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &right);
    EXPECT_EQ(items, QStringList({"DeleteMenuItem", "PropertiesMenuItem", "EvaluateMenuItem"}));
}

TEST_F(SelectionFormTest, RefreshDuringABuildStartsNoSecondOne)
{
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("*");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    auto* refresh = form->findChild<QPushButton*>("RefreshButton");
    // A build without interference gives the list to compare with.
    const QStringList single = Texts(ShowOverview());
    ASSERT_FALSE(single.isEmpty());

    // Stays true only if the refresh button is off at every step of the build after the first
    // zero.
    bool offMeanwhile = true;
    const QMetaObject::Connection pressed = QObject::connect(
        form->findChild<QProgressBar*>("ProgressBar"), &QProgressBar::valueChanged, refresh, [&](int value) {
            if (value == 0)
                return;
            offMeanwhile = offMeanwhile && !refresh->isEnabled();
            // Clicking a disabled button does nothing. If the button were still on, this would
            // start a second build inside the first.
            refresh->click();
        });
    refresh->click();
    WaitForOverview();
    QObject::disconnect(pressed);
    EXPECT_TRUE(offMeanwhile);
    // The end of the build has to switch the button on again, or no further refresh would be
    // possible.
    EXPECT_TRUE(refresh->isEnabled());
    // A second build would show here as doubled or mixed lines.
    EXPECT_EQ(Texts(form->findChild<QListWidget*>("DataListBox")), single);
}

TEST_F(SelectionFormTest, ClosingTheWindowWhileItsOverviewIsBuiltEndsBoth)
{
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("*");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    form->show();
    // A QPointer becomes null when its object is deleted, which is how the test learns that the
    // window is gone.
    QPointer<TSelectionForm> window(form);
    form = nullptr;  // the window frees itself
    QObject::connect(window->findChild<QProgressBar*>("ProgressBar"), &QProgressBar::valueChanged, window,
                     [&window](int value) {
                         // The progress signal can come again after the close, so the window is
                         // checked each time.
                         if (value > 0 && window)
                             window->close();
                     });
    // The build starts here, with the closing already connected. The window is thus closed from
    // inside its own build.
    window->findChild<QTabWidget*>("PageControl")->setCurrentWidget(window->findChild<QWidget*>("DataTabSheet"));
    EXPECT_TRUE(PumpUntil([&window] {
        // Qt holds back a deleteLater until control returns to an outer event loop. The test has
        // none, so the pending deletions are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    // The program goes on answering, with no hourglass left behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SelectionFormTest, StationNodesOfASensorTreeGiveTheStationPopupAndDrag)
{
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("Pegel");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    QStringList items;
    // The names are appended to items, which is why the list is cleared between the two right
    // clicks.
    form->PopupShown = [&](QMenu* popup) {
        for (QAction* action : popup->actions())
            items << action->objectName();
    };
    form->show();
    auto* tree = form->findChild<QTreeWidget*>("FilteredTreeView");
    // The tree's page has to be in front before its rows have places that can be clicked.
    form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(form->findChild<QWidget*>("TreeTabSheet"));
    QApplication::processEvents();
    // The first station below the root is Alpha, and it must have its sensor as a child for the
    // last click.
    QTreeWidgetItem* station = tree->topLevelItem(0)->child(0);
    ASSERT_GT(station->childCount(), 0);

    PressOn(tree, station, Qt::LeftButton);
    ASSERT_NE(DragTreeNode, nullptr);
    // Compares the data and not the node, because a station may stand in the tree more than once,
    // with a node for each region.
    EXPECT_EQ(DragTreeNode->Data(), Station("0000000001")->Data());  // the station, in whichever region
    PressOn(tree, station, Qt::RightButton);
    EXPECT_EQ(items, QStringList({"CreateSensorMenuItem", "DeleteStationMenuItem", "StationPropertiesMenuItem",
                                  "ReadStationMenuItem"}));
    items.clear();
    // A sensor in this tree gives the same entries as a sensor in the result list, unlike the
    // station above it.
    PressOn(tree, station->child(0), Qt::RightButton);
    EXPECT_EQ(items, QStringList({"DeleteMenuItem", "PropertiesMenuItem", "EvaluateMenuItem"}));
}

TEST_F(SelectionFormTest, ARemovedResultStaysInTheOverviewUntilTheNextSearch)
{
    form->findChild<QLineEdit*>("SensorNameEdit")->setText("*e*");
    form->findChild<QPushButton*>("SearchSensorButton")->click();
    const QStringList before = Texts(ShowOverview());
    ASSERT_TRUE(before.contains("Temperatur"));

    auto* list = form->findChild<QTreeWidget*>("ResultListView");
    // The sensors are sorted as in the search test, so row 1 is Temperatur. The next line makes
    // sure of it before anything is deleted.
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_EQ(list->currentItem()->text(2), "Temperatur");
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    ASSERT_FALSE(ListRows().contains("Alpha/Temperatur"));
    form->findChild<QPushButton*>("RefreshButton")->click();
    WaitForOverview();
    // The refresh builds the overview anew, but from what the last search found and not from the
    // rows left in the list, so Temperatur is still there.
    EXPECT_EQ(Texts(form->findChild<QListWidget*>("DataListBox")), before);
}

TEST_F(SelectionFormTest, ARightClickOnAResultShowsOnlyItsPopupAndBesideItTheListMenu)
{
    auto* list = form->findChild<QTreeWidget*>("ResultListView");
    form->AddDroppedNode(Sensor("0000000001", "0001"));
    // An empty hook is enough here: the result's own popup is not examined, only whether a second
    // menu follows it.
    form->PopupShown = [](QMenu*) {};
    form->show();
    QApplication::processEvents();
    // The menu the list shows by itself for a mouse context event, if any; closed again at once.
    auto listMenuAt = [list](const QPoint& at) {
        QStringList shown;
        // The timer must be set before the event is sent. A menu that waits for a choice runs its
        // own event loop, in which the timer fires, reads the entries and closes the menu; only
        // then does sendEvent return.
        QTimer::singleShot(0, [&shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                for (QAction* action : popup->actions())
                    shown << action->objectName();
                popup->close();
            }
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &menu);
        // If no menu opened, the timer is still waiting. It has to run now, while the list it
        // refers to exists.
        QApplication::processEvents();
        return shown;
    };
    const QPoint onResult = list->visualItemRect(list->topLevelItem(0)).center();
    // A real right click brings a press and then a context menu event. The press already gives the
    // result's popup, so the event at the same place must not open the list's menu as well.
    PressOn(list, list->topLevelItem(0), Qt::RightButton);
    EXPECT_EQ(listMenuAt(onResult), QStringList());
    // A point 2 pixels above the lower edge lies below the only row, and the next line checks that
    // no item is there.
    const QPoint beside(onResult.x(), list->viewport()->height() - 2);
    ASSERT_EQ(list->itemAt(beside), nullptr);
    EXPECT_EQ(listMenuAt(beside), QStringList({"SaveMenuItem", "LoadMenuItem"}));
}
