// The alive window and a station's current-values window offscreen, through their object names.

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "shell/Heartbeat.h"
#include "shell/map/CurrentValueLines.h"
#include "shell/map/MapPainter.h"
#include "shell/ui/AliveForm.h"
#include "shell/ui/CurrentValueForm.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Two peers cover the two kinds of row: one dead and never heard from, one alive with a last
// answer and counters. The window works on the heartbeat object itself, so the tests change either
// side and look at the other.
class AliveFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        heartbeat.AlivePeerCount = 2;
        heartbeat.AlivePeers[0] = {"10.0.0.1", true, 2, 0, 1, 0};
        heartbeat.AlivePeers[1] = {"10.0.0.2", true, 1, 46000.5, 3, 2};
        form = new TAliveForm(heartbeat);
        list = form->findChild<QTreeWidget*>("ListView");
        ASSERT_NE(list, nullptr);
    }
    // The pointer turns null when a test has already deleted the window, and deleting null does
    // nothing.
    void TearDown() override { delete form.data(); }
    QString Status(int row) const { return list->topLevelItem(row)->text(1); }

    TGermanFormats formats;
    THeartbeat heartbeat;
    QPointer<TAliveForm> form;
    QTreeWidget* list = nullptr;
};

}  // namespace

TEST_F(AliveFormTest, ListsPeersAndFollowsTheHeartbeat)
{
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), LangText(890));
    EXPECT_EQ(list->topLevelItem(0)->text(0), "10.0.0.1");
    EXPECT_EQ(Status(0), "DEAD");
    EXPECT_EQ(list->topLevelItem(0)->foreground(1).color(), QColor(255, 0, 0));
    // A last time of 0 means no answer yet and shows as dashes.
    EXPECT_EQ(list->topLevelItem(0)->text(2), "---");
    // The bracket shows the peer's last two numbers in reverse order, 3 and 2 as [2/3].
    EXPECT_EQ(Status(1), "ALIVE [2/3]");
    EXPECT_EQ(list->topLevelItem(1)->foreground(1).color(), QColor(128, 128, 0));
    // Times count days from 30 December 1899: 46000 is 9 December 2025, and the half day is noon.
    EXPECT_EQ(list->topLevelItem(1)->text(2), "09.12.2025 12:00:00");

    heartbeat.AlivePeers[0].State = 1;
    ASSERT_TRUE(heartbeat.RefreshAliveWindow);
    // The window put this callback into the heartbeat; calling it brings the changed state into
    // the existing row.
    heartbeat.RefreshAliveWindow();
    EXPECT_EQ(Status(0), "ALIVE");

    // Deleting the window must also empty the callback, or the next refresh would run into a
    // destroyed object.
    delete form.data();
    EXPECT_FALSE(heartbeat.RefreshAliveWindow);  // a closed window is not refreshed
}

// The check box is tied to Autostart. Unchecking also resets the state to 0, so an old result does
// not linger; checking again sets the flag alone, and the row keeps its dashes.
TEST_F(AliveFormTest, UncheckingAPeerMakesItUnknown)
{
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(heartbeat.AlivePeers[0].Autostart);
    EXPECT_EQ(heartbeat.AlivePeers[0].State, 0);
    EXPECT_EQ(Status(0), "---");
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(heartbeat.AlivePeers[0].Autostart);
    EXPECT_EQ(Status(0), "---");  // until the next answer
}

TEST_F(AliveFormTest, ChoosingTheAliveCheckAgainRestoresTheMinimisedWindow)
{
    TAliveForm* shown = ShowAliveForm(heartbeat, nullptr);
    shown->showMinimized();
    // The second call must hand back the same window, restored, and not open another.
    EXPECT_EQ(ShowAliveForm(heartbeat, nullptr), shown);
    EXPECT_FALSE(shown->isMinimized());
    EXPECT_TRUE(shown->isVisible());
    delete shown;
}

namespace {

// Builds a station with two sensors in a tree of its own and opens the window on it. The first
// sensor has a value and a time, the second has neither, so both forms of a line appear.
class CurrentValueFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main tree is a global pointer to a fixture member, so TearDown has to clear it
        // before the member goes.
        SetMainStationTree(&tree);
        stationNode = tree.AddChild(nullptr, "Alpha");
        auto station = std::make_shared<TMS>();
        station->Number = "0000000001";
        station->WorkspaceNumber = "1";
        stationNode->SetData(station);
        for (const char* number : {"0001", "0002"}) {
            auto sensor = std::make_shared<TSensor>();
            sensor->Number = number;
            sensor->Name = QStringLiteral("Sensor ") + number;
            sensor->Station = station;
            sensor->RawA = sensor->ScaleA = 1;
            tree.AddChild(stationNode, sensor->Name)->SetData(sensor);
        }
        First().PostDigits = 2;
        First().LastValue = 3.14159f;
        First().LastTime = EncodeDate(2026, 12, 15) + EncodeTime(14, 7, 0);
        form = new TCurrentValueForm;
        // Comes after the values are set, so the lines show them without a refresh.
        form->ShowStation(stationNode);
    }
    void TearDown() override
    {
        // The window goes while its tree is still registered and alive. If the test already closed
        // it, the pointer is null.
        delete form.data();
        SetMainStationTree(nullptr);
    }
    TSensor& First() { return *stationNode->Item(0)->DataAs<TSensor>(); }
    QLabel* Panel(const char* name) const { return form->findChild<QLabel*>(name); }

    TGermanFormats formats;
    TStationTree tree;
    TTreeNode* stationNode = nullptr;
    QPointer<TCurrentValueForm> form;
};

}  // namespace

TEST_F(CurrentValueFormTest, LinesShowValuesAndFollowAlarmLevels)
{
    EXPECT_EQ(form->size(), QSize(328, 8 + 28 * 2));
    ASSERT_NE(Panel("ValuePanel0001"), nullptr);
    EXPECT_EQ(Panel("NamePanel0001")->text(), "Sensor 0001");
    // PostDigits 2 rounds 3.14159 to "3,14", with the German decimal comma; the time follows in
    // brackets, and the two trailing spaces belong to the text.
    EXPECT_EQ(Panel("ValuePanel0001")->text(), "3,14 [14:07]  ");
    EXPECT_EQ(Panel("ValuePanel0002")->text(), "---");
    EXPECT_EQ(Panel("ValuePanel0001")->palette().color(QPalette::Window), QColor(Qt::white));

    First().AlarmLevel = 2;
    // A changed level reaches the window through this call for the one sensor; both panels of its
    // line take the new colours.
    RefreshCurrentValueWindow(form, First());
    const TLineColors level2 = CurrentValueColors(2);
    EXPECT_EQ(level2.Background, WindowsColor(AlarmLevelColors[2]));
    EXPECT_EQ(Panel("NamePanel0001")->palette().color(QPalette::Window), level2.Background);
    EXPECT_EQ(Panel("ValuePanel0001")->palette().color(QPalette::WindowText), level2.Text);
}

TEST_F(CurrentValueFormTest, ColoursKeepTextReadable)
{
    EXPECT_EQ(CurrentValueColors(0).Text, QColor(Qt::black));
    // Levels 1 to 6 take their text colour from the background: white on a dark one, black
    // otherwise.
    for (int level = 1; level <= 6; ++level)
        EXPECT_EQ(CurrentValueColors(level).Text,
                  IsDarkColor(AlarmLevelColors[size_t(level)]) ? QColor(Qt::white) : QColor(Qt::black))
            << level;
}

TEST_F(CurrentValueFormTest, ClosesWhenItsStationLeavesTheTree)
{
    form->show();
    tree.Delete(stationNode);
    // The window is deleted through a posted event, and no event loop runs here, so the event is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(CurrentValueFormTest, AClickedStationsWindowOpensBesideItsSymbol)
{
    // Registers the opener that OpenShellWindow calls below. The registration would outlast the
    // test, so the last line replaces it with an empty one.
    RegisterCurrentValueForm();
    const QPoint click(400, 300);
    QCursor::setPos(click);
    // The window is placed by the cursor, so the test stops if the platform did not really move
    // it. The symbol's square then runs from 384 to 416 across and 284 to 316 down.
    ASSERT_EQ(QCursor::pos(), click);
    TShellWindowRequest request;
    request.Node = stationNode;
    request.Caption = "Station: Alpha";
    ASSERT_TRUE(OpenShellWindow(TShellWindow::CurrentValues, request));
    // The station's data keeps a pointer to its open window, which is how the test finds it.
    QPointer<QWidget> opened = qobject_cast<QWidget*>(stationNode->DataAs<TMS>()->CurrentValueWindow.data());
    ASSERT_FALSE(opened.isNull());
    // No part of the window, frame included, lies over the symbol around the click.
    EXPECT_FALSE(opened->frameGeometry().intersects(QRect(click - QPoint(16, 16), QSize(33, 33))))
        << opened->frameGeometry().x() << "," << opened->frameGeometry().y();
    // TearDown deletes the fixture's own window, not this one.
    delete opened.data();
    RegisterShellWindow(TShellWindow::CurrentValues, {});
}
