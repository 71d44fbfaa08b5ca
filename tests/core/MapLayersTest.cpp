/*
 * Checks how a workspace's map is loaded from its WS_MAP rows into layers, a layer list, the map
 * name and the window caption. The fixture writes real shape and image files into a maps folder,
 * and each test adds the rows it needs before calling LoadMapLayers. The row numbered 99 is the
 * header: its name is the map's name and its COLOR field holds the layer count. The remaining
 * tests cover missing files, tables and folders, the conversion from map to pixel coordinates, and
 * reading damaged shape files.
 */
#include "core/map/MapLayers.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <shapefil.h>

namespace {

constexpr int W = TWorkspaceFixture::Workspace;

// Stands in for the main window and keeps each caption in the order it was set.
struct TCaptionRecorder : IMainWindowCaption {
    QStringList captions;
    void SetMainCaption(const QString& caption) override { captions << caption; }
};

// A shape file of polylines with one attribute field per name in fields.
void WriteShapeFile(const QString& base, const QStringList& fields,
                    const std::vector<std::vector<QPointF>>& parts)
{
    // The same base name serves both libraries, which put the geometry and the attributes into
    // separate files beside each other.
    const QByteArray name = QFile::encodeName(base);
    SHPHandle shp = SHPCreate(name.constData(), SHPT_ARC);
    ASSERT_NE(shp, nullptr);
    std::vector<int> starts;
    std::vector<double> xs, ys;
    for (const auto& part : parts) {
        // A part is marked by the index of its first point in the shared coordinate arrays. For
        // the rivers, with three and two points, the starts are 0 and 3.
        starts.push_back(static_cast<int>(xs.size()));
        for (const QPointF& p : part) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
    }
    // All parts go into one shape, so the file holds a single record however many lines it draws.
    SHPObject* object = SHPCreateObject(SHPT_ARC, -1, static_cast<int>(parts.size()), starts.data(), nullptr,
                                        static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
    SHPClose(shp);

    DBFHandle dbf = DBFCreate(name.constData());
    ASSERT_NE(dbf, nullptr);
    for (const QString& field : fields) {
        DBFAddField(dbf, field.toLatin1().constData(), FTDouble, 12, 3);
    }
    // One attribute record, number 0, matches the single shape.
    for (int i = 0; i < fields.size(); ++i) {
        DBFWriteDoubleAttribute(dbf, 0, i, 1.5);
    }
    DBFClose(dbf);
}

class MapLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        // The loader reports the map name through this service, so the recorder must be in place
        // before a map is loaded.
        TService<IMainWindowCaption>::Register(&caption);
        maps = ws.WorkspaceFolder() + "maps";
        QDir().mkpath(maps);
        WriteShapeFile(maps + "/rivers", {"NAME_LEN"}, {{{0, 0}, {10, 5}, {20, 5}}, {{30, 30}, {40, 35}}});
        // ISOLEVEL is the field that sets the contour layer apart from the rivers.
        WriteShapeFile(maps + "/isolines", {"ID", "ISOLEVEL"}, {{{1, 1}, {2, 2}}});
        QImage photo(4, 4, QImage::Format_RGB32);
        photo.fill(Qt::green);
        ASSERT_TRUE(photo.save(maps + "/photo.png"));
    }
    void TearDown() override
    {
        // The service holds the address of a fixture member, so it has to be cleared before the
        // fixture is destroyed.
        TService<IMainWindowCaption>::Register(nullptr);
        SetLanguageOffset(savedLanguage);
    }
    // Appends one WS_MAP row. For the header row, number 99 with type "MAP", color is the number
    // of layers and not a color.
    void AddRow(int number, const QString& path, const QString& name, const QString& type, int color)
    {
        auto t = OpenWorkspaceTable(ws.WorkspaceFolder(), "WS_MAP", W);
        ASSERT_TRUE(t);
        t->Append();
        t->FieldByName("LAYER_NR").SetAsInteger(number);
        t->FieldByName("MAP_NR").SetAsInteger(1);
        t->FieldByName("LAYER_PATH").SetAsString(path);
        t->FieldByName("LAYER_NAME").SetAsString(name);
        t->FieldByName("LAYER_TYPE").SetAsString(type);
        t->FieldByName("COLOR").SetAsInteger(color);
        t->Post();
    }
    static QStringList Names(const TMapLayers& map)
    {
        QStringList names;
        for (const TMapLayer& layer : map.Layers) {
            names << layer.Name;
        }
        return names;
    }

    TWorkspaceFixture ws;
    TCaptionRecorder caption;
    QString maps;
    int savedLanguage = 0;
};

} // namespace

TEST_F(MapLayersTest, LoadsTheWorkspaceLayersLowestNumberOnTop)
{
    AddRow(99, maps, "Testkarte", "MAP", 3);
    AddRow(3, maps, "photo", "png", 0);
    AddRow(1, maps, "rivers", "SHP", 0x0000FF);
    // The trailing slash is deliberate: a folder must work with and without it.
    AddRow(2, maps + "/", "isolines", "SHP", 0x00FF00);

    TMapLayers map;
    // The list starts with an old entry, which loading has to remove.
    TLayerList list{{"stale", true, {1}}};
    TMessageCapture messages;
    LoadMapLayers(map, W, 0, &list);

    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("|").toStdString();
    EXPECT_EQ(CurrentMapName, "Testkarte");
    EXPECT_EQ(caption.captions, QStringList{"VANTOR 3 - Testkarte"});
    ASSERT_EQ(Names(map), (QStringList{"rivers", "isolines", "photo"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "rivers");
    // Kind 0 stands for a shape layer in the list and 1 for an image.
    EXPECT_EQ(list[0].Type.Kind, 0);
    EXPECT_EQ(list[2].Type.Kind, 1);
    EXPECT_TRUE(list[0].Checked && list[1].Checked && list[2].Checked);
    // The contour layer was layer 2; layer 1 was added above it.
    EXPECT_EQ(ContourLayerIndex, 1);

    const TMapLayer& rivers = map.Layers[0];
    EXPECT_EQ(rivers.Kind, TMapLayerKind::Shape);
    EXPECT_EQ(rivers.Color, 0x0000FF);
    EXPECT_TRUE(rivers.Visible);
    EXPECT_EQ(rivers.FieldNames, QStringList{"NAME_LEN"});
    EXPECT_EQ(rivers.ShapeType, SHPT_ARC);
    // The bounds span both parts: the first reaches (20, 5), the second extends them to (40, 35).
    EXPECT_EQ(rivers.Bounds, QRectF(QPointF(0, 0), QPointF(40, 35)));
    ASSERT_EQ(rivers.Shapes.size(), 1u);
    ASSERT_EQ(rivers.Shapes[0].Parts.size(), 2u);
    EXPECT_EQ(rivers.Shapes[0].Parts[0], (std::vector<QPointF>{{0, 0}, {10, 5}, {20, 5}}));
    EXPECT_EQ(rivers.Shapes[0].Parts[1], (std::vector<QPointF>{{30, 30}, {40, 35}}));
    EXPECT_EQ(map.Layers[1].FieldNames, (QStringList{"ID", "ISOLEVEL"}));
    EXPECT_EQ(map.Layers[2].Kind, TMapLayerKind::Image);
    EXPECT_EQ(map.Layers[2].FileName, maps + "/photo.png");

    // Without the list the map loads alike; the contour index is only kept with the list.
    TMapLayers plain;
    LoadMapLayers(plain, W, 0, nullptr);
    EXPECT_EQ(Names(plain), (QStringList{"rivers", "isolines", "photo"}));
    EXPECT_EQ(ContourLayerIndex, -1);
}

TEST_F(MapLayersTest, MissingOrDamagedLayerFilesAreReportedAndSkipped)
{
    AddRow(99, maps, "Karte", "MAP", 5);
    AddRow(0, maps, "rivers", "SHP", 0);
    AddRow(1, maps, "lakes", "SHP", 0);  // no such file
    AddRow(3, maps, "scan", "tif", 0);   // no such file
    AddRow(4, maps, "broken", "SHP", 0); // not a shape file
    AddRow(7, maps, "photo", "png", 0);  // beyond the count
    QFile broken(maps + "/broken.shp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is no shape file");
    broken.close();

    TMapLayers map;
    TLayerList list;
    TMessageCapture messages;
    LoadMapLayers(map, W, 0, &list);
    EXPECT_EQ(Names(map), QStringList{"rivers"});
    // The messages run from layer 4 down to layer 1. Layers are loaded from the highest number and
    // each is put on top, which leaves the lowest number uppermost. The unused number 2 gives no
    // message.
    ASSERT_EQ(messages.Messages().size(), 3);
    EXPECT_EQ(messages.Messages()[0], maps + "/broken.shp: " + LangText(429));
    EXPECT_EQ(messages.Messages()[1], "Map " + maps + "/scan.tif not found!");
    EXPECT_EQ(messages.Messages()[2], "Map " + maps + "/lakes not found!");
}

TEST_F(MapLayersTest, WithoutHeaderOrTableTheMapIsEmptyAndNameless)
{
    // A layer row alone is not enough; without the header row nothing is loaded.
    AddRow(1, maps, "rivers", "SHP", 0);
    TMapLayers map;
    // A leftover name shows whether the load really clears it.
    CurrentMapName = "old";
    LoadMapLayers(map, W, 0, nullptr);
    EXPECT_TRUE(map.Layers.empty());
    EXPECT_EQ(CurrentMapName, "");

    TTable table;
    table.DatabaseName = ws.WorkspaceFolder();
    table.TableName = "WS_MAP";
    table.DeleteTable();
    CurrentMapName = "old";
    LoadMapLayers(map, W, 0, nullptr);
    // Loading creates the missing table again, empty.
    EXPECT_TRUE(table.Exists());
    EXPECT_TRUE(map.Layers.empty());
    EXPECT_EQ(CurrentMapName, "");
    EXPECT_EQ(caption.captions.last(), "VANTOR 3 - ");
}

TEST_F(MapLayersTest, WorkspaceWithoutFolderGivesAnEmptyMapAndWritesNothing)
{
    TMessageCapture messages;
    const QString saved = WorkspacePaths[7];
    const QString savedCurrent = QDir::currentPath();
    // With an empty folder a table could end up in the current directory. An empty temporary
    // directory takes that place, so any stray file shows up in the final check.
    QTemporaryDir cwd;
    QDir::setCurrent(cwd.path());
    const struct {
        const char* name;
        int workspace;
        QString folder;
    } cases[] = {
        {"no folder", 7, QString()},
        {"folder gone", 7, cwd.path() + "/gone/"},
        {"number out of range", 150, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspacePaths[7] = c.folder;
        TMapLayers map;
        // A layer left over from before must be gone even when the workspace cannot be read.
        map.AddOnTop(TMapLayer{});
        CurrentMapName = "old";
        EXPECT_NO_THROW(LoadMapLayers(map, c.workspace, 0, nullptr));
        EXPECT_TRUE(map.Layers.empty());
        EXPECT_EQ(CurrentMapName, "");
    }
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Leave the temporary directory before it is deleted at the end of the test.
    QDir::setCurrent(savedCurrent);
    WorkspacePaths[7] = saved;
}

TEST(MapLayers, LayerPathAndPixelConversion)
{
    const struct {
        const char* path;
        const char* name;
        const char* expected;
    } paths[] = {
        {"C:\\", "RIVERS", "C:\\RIVERS"},
        {"C:\\MAPS", "RIVERS", "C:\\MAPS\\RIVERS"},
        {"/data/maps", "rivers", "/data/maps/rivers"},
        {"/data/maps/", "rivers", "/data/maps/rivers"},
        {"/", "rivers", "/rivers"},
    };
    // The separator follows the folder's own style, a backslash after "C:\MAPS" and a slash after
    // "/data/maps", and is not doubled when already there.
    for (const auto& p : paths) {
        EXPECT_EQ(LayerFilePath(p.path, p.name), p.expected) << p.path;
    }

    TMapLayers map;
    // The extent is x, y, width and height: 50 by 25 map units on 500 by 250 pixels, ten pixels to
    // a unit.
    map.Extent = {100, 200, 50, 25};
    map.ClientWidth = 500;
    map.ClientHeight = 250;
    double x = -1;
    double y = -1;
    // Map y grows upward and pixel y downward, so the lower left corner of the extent lands at the
    // bottom of the window, at y = 250.
    MapPointToPixel(map, {100, 200}, x, y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 250);
    MapPointToPixel(map, {150, 225}, x, y);
    EXPECT_DOUBLE_EQ(x, 500);
    EXPECT_DOUBLE_EQ(y, 0);
    // x = 12.5 * 10 = 125 and y = 250 - 10 * 10 = 150.
    MapPointToPixel(map, {112.5, 210}, x, y);
    EXPECT_DOUBLE_EQ(x, 125);
    EXPECT_DOUBLE_EQ(y, 150);
}

TEST_F(MapLayersTest, DamagedShapeFilesNeverCrashTheReader)
{
    QFile file(maps + "/rivers.shp");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    // A fixed seed repeats the same damage on every run, so a crash can be reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        QByteArray data = original;
        // Odd rounds cut the file to anything from zero bytes to one byte less than its size; even
        // rounds keep the size and overwrite up to four random bytes.
        if (round % 2) {
            data.truncate(static_cast<qsizetype>(rng() % data.size()));
        } else {
            for (int i = 0; i < 4; ++i) {
                data[static_cast<qsizetype>(rng() % data.size())] = static_cast<char>(rng());
            }
        }
        // Truncating first keeps the tail of a longer earlier round out of a shortened file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        TMapLayer layer;
        ReadShapeFile(maps + "/rivers", layer); // may fail, must not crash
    }
}
