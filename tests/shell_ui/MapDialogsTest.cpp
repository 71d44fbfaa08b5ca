// The map configuration window and the naming dialog, offscreen through their object names.

#include "core/map/MapLayers.h"
#include "shell/ui/KartenForm.h"
#include "shell/ui/MapRefForm.h"
#include "shell/ui/MapView.h"
#include "tests/core/WorkspaceFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList ListTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return texts;
}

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
            view.LayerList().push_back({name, QString(name) != "bottom", {}});
        }
        ContourLayerIndex = 1;
        form.FillLayerList();
    }
    void TearDown() override { ContourLayerIndex = -1; }
};

}  // namespace

TEST_F(MapDialogsTest, MovingTheTopLayerBelowTheLastKeepsItsCheckAndFollowsTheContourLayer)
{
    ASSERT_NE(layers, nullptr);
    form.MoveLayer(0, 2);
    EXPECT_EQ(ListTexts(layers), QStringList({"contour+", "bottom-", "top+"}));
    EXPECT_EQ(view.Layers().Layers[2].Name, "top");
    EXPECT_EQ(ContourLayerIndex, 0);
}

TEST_F(MapDialogsTest, RemovingTheLayerInFrontOfTheContourLayerMovesItsIndex)
{
    form.RemoveLayer(0);
    EXPECT_EQ(ListTexts(layers), QStringList({"contour+", "bottom-"}));
    EXPECT_EQ(ContourLayerIndex, 0);
    form.RemoveLayer(0);
    EXPECT_EQ(ContourLayerIndex, -1);
}

TEST_F(MapDialogsTest, DeletingAllLayersAsksFirst)
{
    QString asked;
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

TEST(MapRefFormTest, OkClosesOnlyWithAName)
{
    TMapRefForm dialog;
    auto* edit = dialog.findChild<QLineEdit*>("Name_Edit");
    auto* ok = dialog.findChild<QPushButton*>("OKButton");
    ASSERT_TRUE(edit && ok);
    dialog.show();
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    edit->setText("Catchment");
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
