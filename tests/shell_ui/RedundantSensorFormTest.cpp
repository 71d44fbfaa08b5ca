/*
 * Checks the window that lists sensors monitored against a redundant partner by working its
 * widgets and reading the sensor records back. SetUp stores two monitored sensors, the first
 * locked and the second not, and this has to happen before a test creates the form, whose list is
 * filled by then. The tests find widgets by object name, and rows of the list and entries of
 * ReadRedundantSensorList must have the same order, as one index is used for both. What the user
 * changes is expected in the stored record at once, without an OK.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationTree.h"
#include "shell/admin/RedundantSensorList.h"
#include "shell/ui/RedundantSensorForm.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The two workspace flags are global, so SetUp keeps the values of slot 1 and TearDown puts them
// back.
class RedundantSensorFormTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TMessageCapture messages;
    bool wasInTree = false, wasLoaded = false;

    void SetUp() override
    {
        wasInTree = WorkspaceInTree[1];
        wasLoaded = WorkspaceLoaded[1];
        // The workspace is in the tree but not loaded: its sensors are listed, while the graph
        // button stays off because it needs loaded data.
        WorkspaceInTree[1] = true;
        WorkspaceLoaded[1] = false;
        // A lock time is a date, and 0 means that the sensor is not locked. Row 0 is therefore
        // locked and row 1 free.
        Monitor("0000000001", "0001", EncodeDate(2026, 3, 1));
        Monitor("0000000003", "0001", 0);
    }
    void TearDown() override
    {
        WorkspaceInTree[1] = wasInTree;
        WorkspaceLoaded[1] = wasLoaded;
    }
    // Reads the record first and changes only the redundancy fields, so the other parameters of
    // the sensor are written back as they were.
    void Monitor(const QString& station, const QString& sensor, double lockTime)
    {
        TSsParameter p;
        ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        p.RedundantMode = 1;
        p.RedStation = "0000000002";
        p.RedSensor = "0010";
        p.RedLockTime = lockTime;
        // A limit of 0.5 within a window of 3600 seconds. The tests pass the same two numbers to
        // RedundantDifferenceText to get the expected label.
        p.RedDiff1 = 0.5f;
        p.RedTimeWin1 = 3600;
        ASSERT_TRUE(WriteSensorParams(ws.StationFolder(station), sensor, p, 1));
    }
};

}  // namespace

TEST_F(RedundantSensorFormTest, ListsMonitoredSensorsAndUnlocksTheSelectedOne)
{
    auto form = std::make_unique<TRedundantSensorForm>(nullptr);
    auto* list = form->findChild<QTreeWidget*>("LeitSensorListView");
    auto* unlock = form->findChild<QPushButton*>("UnlockButton");
    auto* graph = form->findChild<QPushButton*>("GraphButton");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* locked = list->topLevelItem(0);
    EXPECT_EQ(locked->text(0), " 1 / 0000000001 / 0001");
    EXPECT_EQ(locked->text(1), "      0000000002 / 0010");
    EXPECT_FALSE(locked->text(2).isEmpty());
    EXPECT_EQ(locked->foreground(0).color(), QColor(Qt::red));
    // With no row selected there is nothing to unlock. The tooltip names the reason and changes
    // with it: 9524 here, 9522 once the selected sensor has no lock.
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_EQ(unlock->toolTip(), LangText(9524));

    list->setCurrentItem(locked);
    EXPECT_TRUE(unlock->isEnabled());
    EXPECT_FALSE(graph->isEnabled());  // the workspace is not loaded
    EXPECT_EQ(graph->toolTip(), LangText(9523));
    EXPECT_EQ(form->findChild<QLabel*>("Diff1Label")->text(), RedundantDifferenceText(3600, 0, 0.5f));

    unlock->click();
    // The item fetched before the click is still read here, so unlocking has to change the row in
    // place and not refill the list.
    EXPECT_TRUE(locked->text(2).isEmpty());
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_EQ(unlock->toolTip(), LangText(9522));
    EXPECT_EQ(ReadRedundantSensorList()[0].LockTime, 0);

    // Taking away the row's check mark switches the monitoring off in the record directly.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(ReadRedundantSensorList()[1].CheckOn);

    list->setCurrentItem(list->topLevelItem(1));
    form->findChild<QCheckBox*>("UseRedundantDataCheckBox")->click();
    EXPECT_TRUE(ReadRedundantSensorList()[1].DataFromPartner);
    // The row is taken from the list again, since ticking the box must keep the selection. The
    // arrow in its text shows that data now comes from the partner.
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->text(1).startsWith("<-- "));
}

// A comparison run by a script or a job while the window is open changes the sensor's record: a
// click on its row shows the new difference and lets the user release the new lock.
TEST_F(RedundantSensorFormTest, AClickOnTheSelectedRowShowsALockMadeSinceTheListWasFilled)
{
    auto form = std::make_unique<TRedundantSensorForm>(nullptr);
    form->show();
    auto* list = form->findChild<QTreeWidget*>("LeitSensorListView");
    auto* unlock = form->findChild<QPushButton*>("UnlockButton");
    QTreeWidgetItem* unlocked = list->topLevelItem(1);
    list->setCurrentItem(unlocked);
    ASSERT_FALSE(unlock->isEnabled());

    // Changes the record past the window, which still shows the row as free. The difference 0.75
    // is above the limit of 0.5.
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000003"), "0001", 1, p));
    p.RedLockTime = EncodeDate(2026, 3, 2);
    p.RedDiffValue1 = 0.75f;
    ASSERT_TRUE(WriteSensorParams(ws.StationFolder("0000000003"), "0001", p, 1));

    const QPoint centre = list->visualItemRect(unlocked).center();
    // The row is already the current one, so setCurrentItem would report no change. Only a real
    // click can make the window read the record again, and item views take mouse events on their
    // viewport.
    QMouseEvent press(QEvent::MouseButtonPress, centre, list->viewport()->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, list->viewport()->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);

    EXPECT_EQ(form->findChild<QLabel*>("Diff1Label")->text(), RedundantDifferenceText(3600, 0.75f, 0.5f));
    EXPECT_TRUE(unlock->isEnabled());
    unlock->click();
    EXPECT_EQ(ReadRedundantSensorList()[1].LockTime, 0);
}

TEST_F(RedundantSensorFormTest, OpensOverTheMainWindowNotAtTheScreensEdge)
{
    RegisterRedundantSensorForm();
    QWidget owner;
    // The owner is placed away from the screen's corner, so a window left at a default position
    // would not pass for a centred one.
    owner.setGeometry(30, 120, 740, 500);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(OpenShellWindow(TShellWindow::RedundantSensors, {}));
    std::unique_ptr<QWidget> form;
    // The window is created by the opening call, which returns only a bool. It is found by its
    // object name, and the pointer then takes it over so that it is deleted with the test.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("RedundantSensorForm"))
            form.reset(window);
    ASSERT_TRUE(form);
    // The two centres may differ by 4 pixels, counted across and down together.
    EXPECT_LE((form->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
}

TEST_F(RedundantSensorFormTest, TickingTheDataSourceKeepsTheDifferencesShown)
{
    auto form = std::make_unique<TRedundantSensorForm>(nullptr);
    auto* list = form->findChild<QTreeWidget*>("LeitSensorListView");
    auto* useData = form->findChild<QCheckBox*>("UseRedundantDataCheckBox");
    auto* diff1 = form->findChild<QLabel*>("Diff1Label");
    auto* diff2 = form->findChild<QLabel*>("Diff2Label");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    form->show();
    QApplication::setActiveWindow(form.get());
    list->setFocus();
    // Both rows are ticked and unticked, the locked one and the free one, which makes four clicks.
    for (int row : {0, 1}) {
        list->setCurrentItem(list->topLevelItem(row));
        // The texts are noted before the click. An empty first label would make the comparison
        // worthless, so that is ruled out.
        const QString shown1 = diff1->text(), shown2 = diff2->text();
        ASSERT_FALSE(shown1.isEmpty());
        for (bool ticked : {true, false}) {
            const QPoint at = useData->rect().center();
            // A check box changes on the release, not on the press, so both events are needed.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), useData->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(useData, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), useData->mapToGlobal(QPointF(at)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(useData, &release);
            // Lets queued updates run first, as a late refresh could still clear the labels.
            QApplication::processEvents();
            EXPECT_EQ(ReadRedundantSensorList()[size_t(row)].DataFromPartner, ticked) << row;
            EXPECT_EQ(useData->isChecked(), ticked) << row;
            EXPECT_EQ(diff1->text(), shown1) << row << ticked;
            EXPECT_EQ(diff2->text(), shown2) << row << ticked;
        }
    }
}
