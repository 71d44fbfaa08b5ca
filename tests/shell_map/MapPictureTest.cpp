// A small map drawn offscreen: a polygon and a line layer, station and sensor symbols with alarm
// colours and a value box, compared with the reference picture (fonts may differ a little).

#include "core/db/DatabaseUtils.h"
#include "core/map/BlzPicture.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapPainter.h"
#include "tests/shell_map/MapFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QImage SmallMap()
{
    TMapFixture f;
    // Drops the empty layer that the fixture's constructor added.
    f.map.Layers.clear();
    TMapLayer area;
    area.Color = 0xC8E8D0;
    // The last point repeats the first to close the ring.
    area.Shapes.push_back({5, {{{10, 10}, {190, 20}, {150, 90}, {20, 80}, {10, 10}}}});
    TMapLayer river;
    river.Color = 0xC06020;
    river.Shapes.push_back({3, {{{0, 70}, {80, 50}, {200, 30}}}});
    f.map.Layers = {river, area};
    TTreeNode* station = f.AddStation("Weir", 40, 60);
    station->DataAs<TMS>()->AlarmLevel = 1;
    TSensor* level = f.AddSensor(station, "Level");
    level->AlarmLevel = 1;
    level->LastValue = 123.4f;
    // A time other than 0 is needed for the value box to show the number instead of dashes.
    level->LastTime = 46000;
    level->PostDigits = 1;
    f.AddSensor(station, "Temp")->MapSymbol = 2;
    // A type beyond the end of a list isn't drawn, so Temp with its type 2 needs the second entry,
    // while the station's type 1 needs just one.
    const TMapTypeChecks checks{{true}, {true, true}};

    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // The order matters: each later call paints over the earlier ones, so symbols lie on the
    // layers and the value box lies on both.
    PaintLayers(painter, f.map, nullptr);
    PaintSymbols(painter, f.map, PlaceSymbols(f.workspace, f.map, checks));
    // One area comes back for each painted box; these are the areas that SymbolAtPoint searches
    // for clicks.
    const std::vector<TArea> areas = PaintValueBoxes(painter, f.map, {ValueBoxOf(station)});
    EXPECT_EQ(areas.size(), 1u);
    return picture;
}

} // namespace

TEST(MapPictureTest, SmallMapMatchesTheReferencePicture)
{
    // The palette is a global that other tests assign, so it is set before drawing the alarm
    // colours.
    AlarmLevelColors = DefaultAlarmLevelColors;
    const QImage picture = SmallMap();
    const QString reference = TestDataPath("shell/map_reference.png");
    // With this variable set the picture of this run becomes the reference before the comparison.
    if (qEnvironmentVariableIsSet("VANTOR_WRITE_REFERENCE"))
        picture.save(reference);
    // A reference that can't be loaded gives a null image of size 0 x 0, which the size check
    // below turns into a failure before any pixel is read.
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), picture.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // The three channel differences are added up: 20 in each channel makes 60 and still
            // passes, one more counts as a differing pixel.
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) >
                60)
                ++differing;
        }
    // For 200 x 100 pixels the limit is 400, or 2 % of the picture.
    EXPECT_LT(differing, picture.width() * picture.height() / 50); // text may render a little apart
}

// A background picture stored compressed (whatever its extension says) is placed by its world
// file and drawn like a plain bitmap, not skipped as missing.
TEST(MapPictureTest, CompressedBackgroundPictureIsPlacedAndDrawn)
{
    // The format must be registered before the first BLZ picture is read through Qt.
    RegisterBlzPictureFormat();
    QTemporaryDir dir;
    const struct {
        const char* source;
        const char* name;
    } cases[] = {
        {"pictures/small_a.blz", "compressed.bmp"},
        {"pictures/small_b.blz", "framed.blz"},
        {"pictures/small.bmp", "plain.blz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(QFile::copy(TestDataPath(QLatin1String(c.source)), file));
        // The 4 x 3 picture over the whole 200 x 100 map.
        QFile world(dir.filePath(QFileInfo(file).completeBaseName() + ".wld"));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The world file holds the pixel width, two rotation terms, the negative pixel height and
        // the centre of the top-left pixel. The left edge is 25 - 50 / 2 = 0 and the upper edge
        // 83.33 + 33.33 / 2 = 100; four columns of 50 and three rows of 33.33 fill the map.
        world.write("50\n0\n0\n-33.3333333333\n25\n83.3333333333\n");
        world.close();

        const QRectF area = ImageLayerArea(file);
        EXPECT_NEAR(area.left(), 0, 1e-6);
        // The rectangle is in map units with y growing upwards, so top() is the smallest y, here
        // 0.
        EXPECT_NEAR(area.top(), 0, 1e-6);
        EXPECT_NEAR(area.width(), 200, 1e-6);
        EXPECT_NEAR(area.height(), 100, 1e-6);

        TMapFixture f;
        TMapLayer layer;
        layer.Kind = TMapLayerKind::Image;
        layer.FileName = file;
        f.map.Layers = {layer};
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        QStringList skipped;
        PaintLayers(painter, f.map, &skipped);
        painter.end();
        EXPECT_TRUE(skipped.isEmpty());
        // One source pixel covers about 50 x 33 drawn pixels, so both probes lie well inside a
        // corner pixel, away from its edges.
        EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 200)); // the picture's top-left pixel, not flipped
        EXPECT_EQ(picture.pixel(195, 95), qRgb(180, 160, 120));
    }
}
