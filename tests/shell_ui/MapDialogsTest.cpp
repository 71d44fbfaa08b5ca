// The map configuration window and the naming dialog, offscreen through their object names.

#include "core/base/LangTexts.h"
#include "core/map/MapLayers.h"
#include "shell/ProgramLanguage.h"
#include "shell/admin/MainWindowState.h"
#include "shell/map/MapSymbols.h"
#include "shell/admin/TypeConfig.h"
#include "shell/ui/KartenForm.h"
#include "shell/ui/MapRefForm.h"
#include "shell/ui/MapView.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/shell_map/MapFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Gives one string per row, its text with "+" for a checked row and "-" for one that is not, so a
// single comparison covers order, names and check marks.
QStringList ListTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return texts;
}

// The view keeps two parallel lists, Layers().Layers and LayerList(), and an index must mean the
// same layer in both. The members depend on their order: form is built on view, and layers is
// looked up inside form.
class MapDialogsTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TMapView view{nullptr};
    TKartenForm form{view};
    QListWidget* layers = form.findChild<QListWidget*>("ShowLayerBox");

    void SetUp() override
    {
        for (const char* name : {"top", "contour", "bottom"}) {
            TMapLayer layer;
            layer.Name = name;
            if (QString(name) == "contour")
                layer.FieldNames = {"ISOLEVEL"};
            view.Layers().Layers.push_back(layer);
            // The second value is the check mark: true for top and contour, false for bottom,
            // which is why the tests expect "bottom-".
            view.LayerList().push_back({name, QString(name) != "bottom", {}});
        }
        // The index is set by hand to the place of "contour" in the loop above, since the layers
        // are pushed directly into the lists.
        ContourLayerIndex = 1;
        form.FillLayerList();
    }
    // The index is global and outlives the view, so the next test would start with a layer that is
    // gone. The value -1 means that there is no contour layer.
    void TearDown() override { ContourLayerIndex = -1; }
};

} // namespace

TEST_F(MapDialogsTest, MovingTheTopLayerBelowTheLastKeepsItsCheckAndFollowsTheContourLayer)
{
    ASSERT_NE(layers, nullptr);
    // Top, contour, bottom becomes contour, bottom, top: the contour layer slides from index 1 to
    // 0 although it was not the one moved.
    form.MoveLayer(0, 2);
    EXPECT_EQ(ListTexts(layers), QStringList({"contour+", "bottom-", "top+"}));
    EXPECT_EQ(view.Layers().Layers[2].Name, "top");
    EXPECT_EQ(ContourLayerIndex, 0);
}

TEST_F(MapDialogsTest, RemovingTheLayerInFrontOfTheContourLayerMovesItsIndex)
{
    // The first removal shifts the contour layer from 1 to 0. The second one, again at 0, removes
    // the contour layer itself, and the index must become -1.
    form.RemoveLayer(0);
    EXPECT_EQ(ListTexts(layers), QStringList({"contour+", "bottom-"}));
    EXPECT_EQ(ContourLayerIndex, 0);
    form.RemoveLayer(0);
    EXPECT_EQ(ContourLayerIndex, -1);
}

TEST_F(MapDialogsTest, DeletingAllLayersAsksFirst)
{
    QString asked;
    // Confirm stands in for the question box: it records the question and answers no. It refers to
    // a local variable while form lives longer, so it is replaced below before the test returns.
    form.Confirm = [&asked](const QString& question) {
        asked = question;
        return false;
    };
    form.ClearLayers();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(view.Layers().Layers.size(), 3u);
    form.Confirm = [](const QString&) { return true; };
    form.ClearLayers();
    EXPECT_TRUE(view.Layers().Layers.empty());
    EXPECT_EQ(layers->count(), 0);
    EXPECT_EQ(ContourLayerIndex, -1);
}

TEST_F(MapDialogsTest, TypeListsNameTheFirstTypeInTheNewLanguage)
{
    auto* stations = form.findChild<QListWidget*>("ShowMSBox");
    auto* sensors = form.findChild<QListWidget*>("ShowSensorBox");
    ASSERT_TRUE(stations && sensors);
    SetProgramLanguage(GermanOffset);
    ReadTypConfig(); // no type tables: the one default type of each kind
    form.FillTypeLists();
    ASSERT_EQ(stations->count(), 1);
    // The one row is unchecked so that the test can tell a renamed row from a freshly filled one:
    // the stations must still end in "-" and the sensors in "+".
    stations->item(0)->setCheckState(Qt::Unchecked);
    SetProgramLanguage(EnglishOffset);
    // The expected text has to be read while English is active, because German is set again before
    // the comparison.
    const QString english = LangText(318);
    form.ApplyLanguage(); // as the language key does for every open window
    SetProgramLanguage(GermanOffset);
    EXPECT_EQ(ListTexts(stations).value(0), english + "-");
    EXPECT_EQ(ListTexts(sensors).value(0), english + "+");
}

TEST(MapRefFormTest, OkClosesOnlyWithAName)
{
    TMapRefForm dialog;
    auto* edit = dialog.findChild<QLineEdit*>("Name_Edit");
    auto* ok = dialog.findChild<QPushButton*>("OKButton");
    ASSERT_TRUE(edit && ok);
    dialog.show();
    // With no name entered, OK must leave the dialog open. The second click, after a name is set,
    // ends it as accepted.
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    edit->setText("Catchment");
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(MapRefFormTest, EscapeLeavesTheDialogWithoutACancelButtonOpenAndItsCloseBoxClosesIt)
{
    TMapRefForm dialog;
    dialog.show();
    dialog.NameEdit()->setText("Catchment");
    // QDialog rejects on Escape by default. The key is sent to the edit field, and a key that the
    // field does not use travels on to the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.NameEdit(), &escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.NameEdit()->text(), "Catchment");
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

namespace {

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // Qt passes the buttons held after the event: left is still down for a press and a move, and
    // none is down after the release.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A shown map of the given size with one 200 x 100 shape layer, at its full extent.
void ShowOneLayer(TMapView& view, QSize size)
{
    view.resize(size);
    view.show(); // the size reaches the map
    TMapLayer layer;
    layer.Shapes.push_back({3, {{{0, 0}, {200, 100}}}});
    layer.Bounds = QRectF(0, 0, 200, 100);
    view.Layers().Layers.push_back(layer);
    // The layer with its bounds must be in the list before the view is told of the change, and the
    // full extent is taken last, from those bounds.
    view.LayersChanged();
    view.FullExtent();
}

} // namespace

TEST(MapViewTest, RubberBandZoomsGoBackThreeTimesThenToTheFullExtent)
{
    TMapView view(nullptr);
    // The window has as many pixels as the layer has map units, so at full extent a pixel is one
    // unit and the drag below can be reckoned directly.
    ShowOneLayer(view, {200, 100});
    std::vector<double> widths{view.Layers().Extent.Width};
    // The band from (50, 25) to (150, 75) covers 100 x 50 pixels, half the window each way, so the
    // widths run 200, 100, 50, 25, 12.5.
    for (int i = 0; i < 4; ++i) {
        Mouse(view, QEvent::MouseButtonPress, {50, 25}, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, {150, 75}, Qt::NoButton);
        Mouse(view, QEvent::MouseButtonRelease, {150, 75}, Qt::LeftButton);
        widths.push_back(view.Layers().Extent.Width);
    }
    EXPECT_NEAR(widths[1], 100, 1e-6); // half the width each time
    EXPECT_NEAR(widths[4], 12.5, 1e-6);
    // Going back from 12.5 must give 25, 50 and 100, which are widths[3] down to widths[1].
    for (int back = 3; back >= 1; --back) {
        view.ZoomBack();
        EXPECT_NEAR(view.Layers().Extent.Width, widths[static_cast<size_t>(back)], 1e-6);
    }
    view.ZoomBack(); // the oldest extent was dropped: the full extent
    EXPECT_NEAR(view.Layers().Extent.Width, 200, 1e-6);
}

TEST(MapViewTest, AMapMadeLowAndHighAgainFillsTheWindowAsBefore)
{
    TMapView view(nullptr);
    ShowOneLayer(view, {400, 200});
    // The layer and the window are both 2 to 1, so the map fills the window at the start. Heights
    // of 20 and 5 then distort that ratio strongly before 200 restores it.
    const TMapExtent before = view.Layers().Extent;
    // The alarm list's splitter dragged down and back up.
    for (const int height : {20, 5, 200}) {
        view.resize(400, height);
        // Each size is worked through before the next one is set, so that the low heights really
        // reach the map.
        QApplication::processEvents();
    }
    const TMapExtent after = view.Layers().Extent;
    EXPECT_NEAR(after.Width, before.Width, 1e-9);
    EXPECT_NEAR(after.Height, before.Height, 1e-9);
    EXPECT_NEAR(after.Left, before.Left, 1e-9);
    EXPECT_NEAR(after.Bottom, before.Bottom, 1e-9);
}

TEST(MapViewTest, ASelectThatFindsNothingKeepsTheWorkspacesStationsOnTheMap)
{
    TMapFixture f;
    TTreeNode* station = f.AddStation("S", 100, 50);
    // The type checks are global, so they are kept here and put back at the end. All are switched
    // on meanwhile so that no check hides the station.
    const TMapTypeChecks before = MapTypeChecks;
    MapTypeChecks = {{true, true}, {true, true}};
    TMapView view(nullptr);
    ShowOneLayer(view, {200, 100});
    CurrentWorkspaceNode = f.workspace;
    SelectedNode = station;
    // grab() paints the widget at once, so the symbols read afterwards belong to the current
    // selection and workspace.
    view.grab();
    ASSERT_EQ(view.Symbols().Areas.size(), 1u);
    SelectedNode = nullptr; // the tree's selection cleared: only the mark goes
    view.grab();
    EXPECT_EQ(view.Symbols().Areas.size(), 1u);
    CurrentWorkspaceNode = nullptr;
    MapTypeChecks = before;
}
