// The map's logic without a display: zoom history, extents, symbol placement and hit areas, the
// current-value texts and boxes, and the layer list changes.

#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseUtils.h"
#include "shell/map/LiveValues.h"
#include "shell/map/MapContour.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapLayerEdit.h"
#include "shell/map/MapSymbols.h"
#include "shell/map/MapZoom.h"
#include "tests/shell_map/MapFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace {

// Two entries in each list cover symbol types 1 and 2, which is as far as the tests using this
// constant go.
const TMapTypeChecks AllShown{{true, true}, {true, true}};

// The extents differ in their left edge alone, so that value identifies which one comes back from
// the history.
TMapExtent Extent(double left)
{
    return {left, 0, 10, 10};
}

} // namespace

TEST(MapZoomTest, KeepsTheLastThreeExtentsNewestFirst)
{
    TMapZoom zoom;
    TMapExtent out;
    EXPECT_FALSE(zoom.HasHistory());
    // Pop on an empty history reports false instead of delivering an extent.
    EXPECT_FALSE(zoom.Pop(out));
    for (int i = 1; i <= 4; ++i)
        zoom.Push(Extent(i));
    // Four pushes into three places drop the oldest, so 4, 3 and 2 come back and 1 is gone.
    for (int expected : {4, 3, 2}) {
        ASSERT_TRUE(zoom.Pop(out));
        EXPECT_EQ(out.Left, expected);
    }
    EXPECT_FALSE(zoom.HasHistory()); // the first extent was dropped
    zoom.Push(Extent(7));
    zoom.Clear();
    EXPECT_FALSE(zoom.Pop(out));
}

TEST(MapGeometryTest, FullExtentWidensAPointAndFitsTheClient)
{
    TMapLayers map;
    TMapLayer point;
    point.Shapes.resize(1);
    // Both corners are the same point, so the bounds have no width or height. Without widening,
    // the scale from map to pixels would divide by zero.
    point.Bounds = QRectF(QPointF(5, 7), QPointF(5, 7));
    map.Layers.push_back(point);
    const TMapExtent full = FullExtentOf(map);
    EXPECT_GT(full.Width, 0);
    EXPECT_GT(full.Height, 0);
    // The widening must keep the point in the middle, so the centre is checked rather than the
    // size.
    EXPECT_DOUBLE_EQ(full.Left + full.Width / 2, 5);
    EXPECT_DOUBLE_EQ(full.Bottom + full.Height / 2, 7);

    map.ClientWidth = 200;
    map.ClientHeight = 100;
    // The client is twice as wide as high. The height of 10 stays, the width grows to 20, and the
    // centre x stays 5, which puts the left edge at 5 - 10 = -5.
    SetMapExtent(map, {0, 0, 10, 10});
    EXPECT_DOUBLE_EQ(map.Extent.Width, 20); // widened to the client's 2:1
    EXPECT_DOUBLE_EQ(map.Extent.Left, -5);
    const QPointF pixel = MapToPixel(map, QPointF(5, 5));
    EXPECT_TRUE(std::isfinite(pixel.x()) && std::isfinite(pixel.y()));
    // Going to pixels and back must return the start point, because clicks are resolved with the
    // inverse of the mapping used for drawing.
    const QPointF back = PixelToMap(map, pixel);
    EXPECT_NEAR(back.x(), 5, 1e-9);
    EXPECT_NEAR(back.y(), 5, 1e-9);
}

TEST(MapSymbolsTest, SensorsLineUpBesideTheirStationAndWrapAtTheRightEdge)
{
    TMapFixture f;
    TTreeNode* station = f.AddStation("S", 140, 50);
    for (int i = 0; i < 4; ++i)
        f.AddSensor(station, QString::number(i));
    // A sensor with its own position leaves the row beside the station and takes no place in it.
    f.AddSensor(station, "own", 20, 30);
    const TSymbolPlacement p = PlaceSymbols(f.workspace, f.map, AllShown);
    // The station comes first, then its sensors in the order they were added; the checks below
    // rely on these indexes.
    ASSERT_EQ(p.Symbols.size(), 6u);
    EXPECT_EQ(p.Symbols[0].Point, QPointF(140, 50));
    // The symbol type 1 that AddStation sets by default is drawn with the letter A.
    EXPECT_EQ(p.Symbols[0].Symbol, QChar('A'));
    // s = 16 map units: 156, 172, then 188 + 16 passes 200 and the row wraps one symbol lower
    EXPECT_EQ(p.Symbols[1].Point, QPointF(156, 50));
    EXPECT_EQ(p.Symbols[2].Point, QPointF(172, 50));
    EXPECT_EQ(p.Symbols[3].Point, QPointF(156, 34));
    EXPECT_EQ(p.Symbols[4].Point, QPointF(172, 34));
    EXPECT_EQ(p.Symbols[5].Point, QPointF(20, 30));
    // The hit area reaches half a symbol, 8 units, to each side of the point: 140 - 8 = 132 and
    // 140 + 8 = 148.
    const TArea& a = p.Areas[0];
    EXPECT_EQ(a.Left, 132);
    EXPECT_EQ(a.Right, 148);
    EXPECT_EQ(a.Top, 58); // map y grows upwards: Top is the lower pixel row
    EXPECT_EQ(a.Bottom, 42);
}

TEST(MapSymbolsTest, UncheckedTypesHideTheirSymbolsAndAStationHidesItsSensors)
{
    TMapFixture f;
    TTreeNode* hidden = f.AddStation("H", 50, 50, 2);
    // This sensor has a checked type and its own position, yet it must vanish together with its
    // station.
    f.AddSensor(hidden, "x", 60, 60);
    TTreeNode* shown = f.AddStation("V", 100, 50, 1);
    TSensor* sensor = f.AddSensor(shown, "typed");
    sensor->MapSymbol = 2;
    f.AddStation("beyond", 10, 10, 5); // a type past the list is not drawn
    // Type n is looked up at index n - 1, so type 1 is shown and type 2 is hidden.
    const TMapTypeChecks checks{{true, false}, {true, false}};
    const TSymbolPlacement p = PlaceSymbols(f.workspace, f.map, checks);
    ASSERT_EQ(p.Symbols.size(), 1u);
    EXPECT_EQ(p.Symbols[0].Node, shown);
}

TEST(MapSymbolsTest, AlarmLevelsColourTheSymbols)
{
    TMapFixture f;
    TTreeNode* station = f.AddStation("S", 50, 50);
    station->DataAs<TMS>()->AlarmLevel = 2;
    f.AddSensor(station, "ok");
    const TSymbolPlacement p = PlaceSymbols(f.workspace, f.map, AllShown);
    EXPECT_EQ(p.Symbols[0].Color, AlarmLevelColors[2]);
    // The sensor is coloured by its own level, which is 0 here; it does not take over the
    // station's level 2.
    EXPECT_EQ(p.Symbols[1].Color, 0);
}

TEST(MapHitTest, SymbolsFirstThenValueBoxLinesFromTheLastBoxBack)
{
    TMapFixture f;
    TTreeNode* station = f.AddStation("S", 50, 50);
    for (const char* name : {"a", "b", "c"})
        f.AddSensor(station, name);
    const TSymbolPlacement p = PlaceSymbols(f.workspace, f.map, AllShown);
    TArea box;
    box.Node = station;
    box.Left = 100;
    box.Top = 10;
    box.Right = 150;
    // The box has four lines of 13 pixels: a header for the station and one line for each of its
    // three sensors.
    box.Bottom = 10 + 13 * 4;
    const std::vector<TArea> boxes{box};
    struct TCase {
        int x, y;
        TTreeNode* expected;
    };
    const std::vector<TCase> cases = {
        {50, 50, station},                        // the station's symbol
        {66, 50, station->Item(0)},               // the first sensor beside it
        {42, 50, nullptr},                        // on the edge: outside
        {120, 15, station},                       // the box's header
        {120, 10 + 13 * 3 + 5, station->Item(2)}, // its third line
        {120, 10 + 13 + 1, station->Item(0)},
        {151, 20, nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SymbolAtPoint(p.Areas, boxes, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(LiveValuesTest, PlaceholdersTakeTheValuesAndTimesOrDashes)
{
    TSensor sensor;
    sensor.RawA = 1;
    sensor.ScaleA = 1;
    sensor.PostDigits = 2;
    // Without stored values and times each placeholder becomes one group of dashes. The doubled
    // signs must be matched before the single ones, or ## would turn into two groups.
    EXPECT_EQ(FormatLiveValueText(sensor, "~ § ## @@ # @ level"), "--- --- --- --- --- --- level");
    EXPECT_EQ(FormatLiveValueText(sensor, "no placeholder"), "no placeholder");
    // This is a global setting, fixed here so that the date texts don't depend on the locale.
    ProgramOptions.DateOrder = 2; // day-month-year, whatever the machine uses
    sensor.LastValue = 12.345f;
    sensor.LastTime = 46000.5; // 2025-12-09 12:00
    sensor.LastMomValue = 3;
    // A quarter of a day is 06:00, which the check on the @ part looks for.
    sensor.LastMomTime = 46000.25;
    const QString text = FormatLiveValueText(sensor, "~|§|#|@");
    // PostDigits = 2 applies to both values: 12.345 is rounded to 12.35 and 3 is filled up to
    // 3.00.
    EXPECT_EQ(text.section('|', 0, 1), "12.35|3.00");
    EXPECT_TRUE(text.section('|', 2, 2).contains("12"));
    EXPECT_TRUE(text.section('|', 3, 3).contains("06"));
    // The doubled sign adds the date to the time, while the single # above is checked for the time
    // alone.
    const QString dated = FormatLiveValueText(sensor, "##");
    EXPECT_TRUE(dated.contains("2025") || dated.contains("25")) << dated.toStdString();
    EXPECT_TRUE(dated.contains("12:00")) << dated.toStdString();
}

TEST(LiveValuesTest, ZoomThresholdDecidesOnValueBoxes)
{
    const TMapExtent full{0, 0, 1000, 1000};
    struct TCase {
        double width, height;
        int x, y;
        bool zoomedIn;
    };
    // The visible share of the full extent is cut to whole percent and compared with the
    // threshold, where equal still counts as zoomed in. Both directions must pass: 500 of 1000 is
    // 50 %, which fits the 50 for x but not the 40 for y.
    for (const TCase& c : std::vector<TCase>{{100, 100, 10, 10, true},
                                             {109.9, 50, 10, 10, true}, // 10.99 % truncates to 10
                                             {110, 50, 10, 10, false},
                                             {500, 500, 50, 40, false},
                                             {1000, 1000, 150, 150, true}})
        EXPECT_EQ(MapZoomedIn({0, 0, c.width, c.height}, full, c.x, c.y), c.zoomedIn) << c.width;

    TMapFixture f;
    TTreeNode* inside = f.AddStation("in", 50, 50);
    f.AddSensor(inside, "s")->LastTime = 0;
    f.AddStation("out", 500, 50);
    // The fixture shows 200 x 100 of this extent, 10 % in both directions, so thresholds of 10 are
    // just met.
    const TMapExtent wide{0, 0, 2000, 1000};
    TLiveValueSettings settings{true, 10, 10};
    // The station at x = 500 lies outside the visible 0 to 200 and gets no box.
    EXPECT_EQ(CollectLiveValues(f.workspace, f.map, wide, settings).Boxes.size(), 1u);
    // Lowering one threshold below 10 % is enough to suppress the boxes.
    settings.XZoom = 9;
    EXPECT_TRUE(CollectLiveValues(f.workspace, f.map, wide, settings).Boxes.empty());
    const TValueBox box = ValueBoxOf(inside);
    ASSERT_EQ(box.Lines.size(), 1u);
    // A time of 0 means nothing has been received yet, so the line shows dashes instead of a
    // value.
    EXPECT_EQ(box.Lines[0].Value, "---");
}

TEST(LiveValuesTest, LabelsWithoutOwnPositionStackBelowTheirStation)
{
    TMapFixture f;
    TTreeNode* station = f.AddStation("S", 50, 50);
    for (int i = 0; i < 3; ++i) {
        // The third sensor has its own x but no y. The two coordinates fall back to the station's
        // separately, so it ends up at 70, 50.
        TSensor* s = f.AddSensor(station, QString::number(i), i == 2 ? 70 : 0, 0);
        s->LiveMap = true;
        s->LiveMapText = "v";
    }
    // LiveMap is not set for this sensor, so it must neither produce a label nor shift the others.
    f.AddSensor(station, "silent");
    const TLiveValues live = CollectLiveValues(f.workspace, f.map, f.map.Extent, TLiveValueSettings{});
    ASSERT_EQ(live.Labels.size(), 3u);
    // The text gets one space on each side.
    EXPECT_EQ(live.Labels[0].Text, " v ");
    EXPECT_EQ(live.Labels[0].Point, QPointF(50, 50));
    EXPECT_EQ(live.Labels[1].Point, QPointF(50, 37)); // one line of 13 pixels = 13 units lower
    EXPECT_EQ(live.Labels[2].Point, QPointF(70, 50)); // own x, the station's y
}

TEST(MapLayerEditTest, MovingAndRemovingLayersKeepListsAndContourIndexRight)
{
    TMapLayers map;
    TLayerList list;
    for (const char* name : {"top", "contour", "bottom"}) {
        TMapLayer layer;
        layer.Name = name;
        if (QString(name) == "contour")
            layer.FieldNames = {"ID", "isolevel"};
        map.Layers.push_back(layer);
        list.push_back({name, QString(name) != "bottom", {}});
    }
    EXPECT_EQ(FindContourLayer(map), 1);
    // The layer is taken out first and then inserted at the target: top moves from 0 to 2, and the
    // two behind it move up by one. The map's layers and the list must change together, as both
    // are addressed by the same index.
    MoveMapLayer(map, list, 0, 2);
    EXPECT_EQ(MapLayerNames(map), QStringList({"contour", "bottom", "top"}));
    EXPECT_EQ(list[2].Name, "top");
    EXPECT_TRUE(list[2].Checked); // the check mark moves with its layer
    EXPECT_EQ(FindContourLayer(map), 0);

    struct TCase {
        int contour, removed, expected;
    };
    // Removing a layer in front lowers the contour index by one, removing the contour layer itself
    // gives -1, and removing one behind it changes nothing. An index of -1, no contour layer,
    // stays -1.
    for (const TCase& c : std::vector<TCase>{{2, 0, 1}, {2, 2, -1}, {1, 2, 1}, {-1, 0, -1}})
        EXPECT_EQ(ContourIndexAfterRemoval(c.contour, c.removed), c.expected);
    RemoveMapLayer(map, list, 1);
    EXPECT_EQ(MapLayerNames(map), QStringList({"contour", "top"}));
    EXPECT_EQ(list.size(), 2u);
}

TEST(MapLayerEditTest, SavingTheZoomThresholdKeepsOtherLinesOrCreatesTheFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // An empty string means success; the file does not exist yet and is created with both lines.
    ASSERT_EQ(SaveLiveMapZoom(folder, 25, 30), "");
    QFile created(folder + "live_map.txt");
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    EXPECT_EQ(created.readAll(), "X_ZOOM=25\r\nY_ZOOM=30\r\n");
    created.close();
    QFile file(folder + "live_map.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The existing key is in lower case and must be replaced, not added a second time, while the
    // missing Y_ZOOM is appended. The line before them has to survive byte for byte.
    file.write("0000000001/0001=~ cm\r\nx_zoom=5\r\n");
    file.close();
    ASSERT_EQ(SaveLiveMapZoom(folder, 12, 14), "");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "0000000001/0001=~ cm\r\nX_ZOOM=12\r\nY_ZOOM=14\r\n");
}

TEST(MapLayerEditTest, SavingTheZoomThresholdKeepsEntriesInTheWindowsCodePage)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile file(folder + "live_map.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // \xb0 escape. A lone 0xB0 is the degree sign in Windows-1252 but not valid UTF-8, so
    // rewriting the file as UTF-8 would lose it.
    file.write("0000000001/0002=<TEXT>~ \xb0" "C</TEXT>\r\n");
    file.close();
    ASSERT_EQ(SaveLiveMapZoom(folder, 12, 14), "");
    EXPECT_EQ(ReadKeyValueFile(folder + "live_map.txt").value("0000000001/0002"),
              QString::fromUtf8("<TEXT>~ \u00b0C</TEXT>"));
}

TEST(MapContourTest, FindsTheLineNearThePointerAndReadsItsLevel)
{
    TMapLayer layer;
    layer.Shapes.push_back({3, {{{0, 0}, {100, 0}}}});
    layer.Shapes.push_back({3, {{{0, 50}, {100, 50}}}});
    // The result is the index of the shape within the tolerance of 5: the pointer is 2 units from
    // the second line here, then 3 from the first, and finally 25 from both, which gives -1.
    EXPECT_EQ(ShapeNear(layer, {50, 48}, 5), 1);
    EXPECT_EQ(ShapeNear(layer, {50, 3}, 5), 0);
    EXPECT_EQ(ShapeNear(layer, {50, 25}, 5), -1);

    QTemporaryDir dir;
    const QString path = dir.path() + "/contours";
    // The path has no extension; shapelib adds .dbf itself.
    DBFHandle table = DBFCreate(QFile::encodeName(path).constData());
    ASSERT_NE(table, nullptr);
    DBFAddField(table, "ID", FTInteger, 6, 0);
    DBFAddField(table, "NAME", FTString, 10, 0);
    DBFAddField(table, "ISOLEVEL", FTDouble, 10, 2);
    for (int record = 0; record < 2; ++record) {
        DBFWriteIntegerAttribute(table, record, 0, record);
        DBFWriteStringAttribute(table, record, 1, "line");
        DBFWriteDoubleAttribute(table, record, 2, 120.5 + record);
    }
    // Closing writes the pending record and the header, so it must come before ShapeAttribute
    // opens the file.
    DBFClose(table);
    // Record 1 holds 120.5 + 1, and the field's two decimals make it 121.50.
    EXPECT_EQ(ShapeAttribute(path, 1, 2), "121.50");
    // A record past the end gives an empty text, as does a missing file.
    EXPECT_EQ(ShapeAttribute(path, 5, 2), "");
    EXPECT_EQ(ShapeAttribute(dir.path() + "/missing", 0, 2), "");
}
