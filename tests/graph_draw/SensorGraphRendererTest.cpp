/*
 * Checks a sensor graph from the painted page to the finished picture. The page tests feed a
 * two-day wave through a cursor to PaintSensorGraphPage, either on a recording canvas to check
 * texts and heights or into an image compared with reference pictures and between threads. The
 * store tests put the same wave into a workspace on disk and call the renderer by workspace number
 * or path, checking the pictures and errors that come back. Fixed formats are in force in all of
 * them, since the labels hold numbers.
 */
#include "graph/draw/SensorGraphRenderer.h"

#include "core/series/DayBlockWriter.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/ScriptGraphOptions.h"
#include "platform/table/Table.h"
#include "tests/graph_draw/FixedFormats.h"
#include "tests/graph_draw/GifReading.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

const double Day = EncodeDate(2023, 3, 15);

// Two days of hourly values, a slow wave between 20 and 80.
std::vector<TVectorValue> Wave()
{
    // The last value falls on Day + 2, the end of the request. The sine's period of 2 * pi * 7 is
    // about 44 hours, so two days hold both its top near h = 11 and its bottom near h = 33.
    std::vector<TVectorValue> values;
    for (int h = 1; h <= 48; ++h)
        values.push_back({Day + h / 24.0, float(50 + 30 * std::sin(h / 7.0)), 0});
    return values;
}

TSsParameter WaveSensor()
{
    TSsParameter p;
    InitSensorParams(QStringLiteral("0001"), p);
    p.Name = QStringLiteral("Water level");
    p.Unit = QStringLiteral("cm");
    p.YAxisText = QStringLiteral("Level");
    p.YMin = 0;
    p.YMax = 100;
    p.Interval = 36000;
    return p;
}

TSensorGraphRequest TwoDays()
{
    TSensorGraphRequest r;
    r.Station = QStringLiteral("0000000001");
    r.Sensor = QStringLiteral("0001");
    r.Start = Day;
    r.End = Day + 2;
    return r;
}

QImage RenderPage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
    SetGraphMapping(size.width(), size.height(), canvas, false);
    TVectorCursor cursor(Wave());
    TSensorGraphRequest request = TwoDays();
    request.Width = size.width();
    request.Height = size.height();
    request.TimeGrid = request.ValueGrid = true;
    float min = 0, max = 0;
    PaintSensorGraphPage(canvas, cursor, WaveSensor(), request, min, max);
    return image;
}

TEST(SensorGraphPageTest, LayoutOfAPicture)
{
    TFixedFormats formats;
    EXPECT_EQ(PictureFontHeight(640, 480, 400), 306);
    TRecordingCanvas canvas(TTargetKind::Bitmap, QSize(640, 480));
    TVectorCursor cursor(Wave());
    TSensorGraphRequest request = TwoDays();
    // Both 0 on entry asks for the automatic range, and the range used comes back in them: 20..80
    // widened by 10 % of 60 is 14..86, rounded outwards to 10..90. Both 1, as further down, takes
    // the sensor's YMin and YMax instead.
    float min = 0, max = 0;
    PaintSensorGraphPage(canvas, cursor, WaveSensor(), request, min, max);
    // The automatic range: 20.x .. 79.x rounded with a 10 % margin.
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 90);
    const auto headline = canvas.TextsOf(QStringLiteral("Water level"));
    ASSERT_EQ(headline.size(), 1u);
    // One and a half times the height of the axis texts: 306 * 1.5 = 459.
    EXPECT_EQ(headline[0].Height, 459);
    EXPECT_EQ(headline[0].At.y(), 7600);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("10.00")).at(0).Height, 306);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("cm")).size(), 1u);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("Level")).at(0).Angle, 270);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("[6h]")).size(), 1u);

    // The script's headline and axis texts stand in for the sensor's, even when empty.
    TScriptGraphOptions script;
    script.Headline = QString();
    script.AxisUnit = QStringLiteral("m");
    TRecordingCanvas scripted(TTargetKind::Bitmap, QSize(640, 480));
    request.Script = &script;
    min = max = 1; // the configured range
    PaintSensorGraphPage(scripted, cursor, WaveSensor(), request, min, max);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(scripted.TextsOf(QStringLiteral("Water level")).size(), 1u);
    EXPECT_EQ(scripted.TextsOf(QStringLiteral("m")).size(), 1u);
}

// Fraction of pixels whose colour differs noticeably.
double DifferentPixels(const QImage& a, const QImage& b)
{
    // Pictures of unequal size count as wholly different, which also keeps the loops inside both.
    if (a.size() != b.size())
        return 1;
    qint64 different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Grey alone would miss some changes of hue: full red has a grey of 87, so only the
            // red channel tells it from a neutral grey of 87.
            if (std::abs(qGray(p) - qGray(q)) > 64 || std::abs(qRed(p) - qRed(q)) > 64)
                ++different;
        }
    return double(different) / (a.width() * a.height());
}

TEST(SensorGraphPageTest, MatchesTheReferencePictures)
{
    TFixedFormats formats;
    for (const QSize size : {QSize(640, 480), QSize(400, 500)}) {
        const QImage image = RenderPage(size);
        const QString name = QStringLiteral("graph/page_%1x%2.png").arg(size.width()).arg(size.height());
        // With the variable set the reference is overwritten first, so that run compares the
        // picture with itself; only a run without it can show a change.
        if (qEnvironmentVariableIsSet("VANTOR_WRITE_REFERENCES"))
            image.save(TestDataPath(name));
        const QImage reference(TestDataPath(name));
        // The limit of 0.005 lets fewer than 1536 of the 307200 pixels of the larger picture
        // differ.
        ASSERT_FALSE(reference.isNull()) << name.toStdString();
        EXPECT_LT(DifferentPixels(image.convertToFormat(QImage::Format_RGB32),
                                  reference.convertToFormat(QImage::Format_RGB32)),
                  0.005)
            << name.toStdString();
    }
}

TEST(SensorGraphPageTest, SeveralThreadsRenderAtOnce)
{
    TFixedFormats formats;
    const QImage alone = RenderPage(QSize(320, 240));
    // The vector has its full size before the threads take references to its elements, since
    // growing it would invalidate them. Each thread writes its own element, and the pictures are
    // compared only after the joins.
    std::vector<QImage> images(4);
    std::vector<std::thread> threads;
    for (auto& image : images)
        threads.emplace_back([&image] { image = RenderPage(QSize(320, 240)); });
    for (auto& t : threads)
        t.join();
    for (const auto& image : images)
        EXPECT_EQ(image, alone);
}

// A workspace with one sensor and its stored series, as workspace 1.
class RendererStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything that can fail: TearDown runs even after a failed ASSERT here and
        // would otherwise write back an empty path.
        savedPath = WorkspacePaths[1];
        workspace = dir.path() + QStringLiteral("/ws/");
        QDir().mkpath(workspace);
        WorkspacePaths[1] = workspace;
        const QString stationFolder = BuildStationDir(workspace, QStringLiteral("0000000001"));
        CreateSensorTable(stationFolder, 1);
        TSsParameter p = WaveSensor();
        ASSERT_TRUE(WriteSensorParams(stationFolder, p.Nr, p, 1));
        ASSERT_TRUE(CreateSensorDataStore(stationFolder, p.Nr, 1));
        std::vector<TValueRow> rows;
        for (const auto& v : Wave())
            rows.push_back({v.Time, v.Value, 0});
        TDayWriterSettings settings;
        settings.StorageInterval = p.Interval;
        settings.AllDays = true;
        WriteRowsToSensor(stationFolder, p.Nr, rows, settings, 1);
    }
    void TearDown() override { WorkspacePaths[1] = savedPath; }

    // Declared first and so destroyed last: the folder goes after TearDown has pointed
    // WorkspacePaths away from it.
    QTemporaryDir dir;
    QString workspace;
    QString savedPath;
    TFixedFormats formats;
};

TEST_F(RendererStoreTest, StreamFilesAndFormats)
{
    // Without a file name the picture comes back as data in Gif; with one it goes to the file and
    // Gif stays empty.
    TSensorGraphRequest request = TwoDays();
    TSensorGraphResult result = RenderSensorGraph(1, request);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Min, 10);
    EXPECT_EQ(DecodeGif(result.Gif).Size, QSize(640, 480));

    const QString current = QDir::currentPath();
    struct TCase {
        const char* Name;
        const char* Magic;
    };
    // The ending picks the format whatever its case, and jpeg falls back to GIF. GIF8 is the
    // common start of GIF87a and GIF89a.
    for (const TCase c : {TCase{"graph.Png", "\x89PNG"}, TCase{"graph.bmp", "BM"},
                          TCase{"graph.jpeg", "GIF8"}, TCase{"graph.gif", "GIF8"}}) {
        request.FileName = dir.filePath(QString::fromLatin1(c.Name));
        result = RenderSensorGraphToImage(workspace, request);
        ASSERT_TRUE(result.Ok) << c.Name << " " << result.Error.toStdString();
        EXPECT_TRUE(result.Gif.isEmpty());
        QFile file(request.FileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.Magic)) << c.Name;
    }
    // The current directory belongs to the whole process, so rendering must leave it as it was.
    EXPECT_EQ(QDir::currentPath(), current);
}

TEST_F(RendererStoreTest, FailuresComeBackToTheCallerAndTheLog)
{
    TMessageCapture messages;
    QStringList log;
    const auto previous = SetProgramLogSink([&log](const QString& line) { log << line; });
    TSensorGraphRequest request = TwoDays();
    request.FileName = dir.filePath(QStringLiteral("missing/graph.png"));
    const TSensorGraphResult unwritable = RenderSensorGraph(1, request);
    // Cleared so that the next calls cannot fail because of the unwritable file.
    request.FileName.clear();
    request.Sensor = QStringLiteral("0009");
    const TSensorGraphResult missing = RenderSensorGraph(1, request);
    const TSensorGraphResult noWorkspace = RenderSensorGraph(7, request);
    request.Sensor = QStringLiteral("0001");
    request.Width = 0;
    const TSensorGraphResult empty = RenderSensorGraph(1, request);
    SetProgramLogSink(previous);
    EXPECT_FALSE(unwritable.Ok);
    EXPECT_TRUE(unwritable.Error.contains(QLatin1String("missing/graph.png")));
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(missing.Error.contains(QLatin1String("0009")));
    EXPECT_FALSE(noWorkspace.Ok);
    EXPECT_FALSE(empty.Ok);
    // One log line for each of the four failed calls, and no message captured.
    EXPECT_EQ(log.size(), 4);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

} // namespace
