// Graph picture speed: one sensor's graph of a year of one-minute values (525,600 values) drawn
// on a 1600 x 1000 picture by the series painter, reading the series through the store's cursor,
// against a bare QPainter polyline of all the points on the same picture (points ready in
// memory). The painter keeps at most four points per pixel column; the target is at most 1.5
// times the bare polyline. Run by hand: render_bench [--quick] (--quick: 60 days, three runs).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "platform/table/Table.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double Start = 44927; // 1 January 2023
int Days = 365;
constexpr int PerDay = 1440;
constexpr int Width = 1600;
constexpr int Height = 1000;
int Runs = 9;

double Value(int i)
{
    return 50 + 30 * std::sin(i * 0.0003) + 5 * std::sin(i * 0.05);
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        Days = 60;
        Runs = 3;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: render_bench [--quick]\n"
                        "Renders a year of one-minute values (525,600) to a %d x %d picture with the series\n"
                        "painter and, in the same run, draws them as one bare QPainter polyline; prints the\n"
                        "median of %d runs of each and their ratio (target: at most 1.5). --quick: 60 days,\n"
                        "three runs.\n",
                        Width, Height, Runs);
            return 0;
        }
    bench::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;

    std::vector<TValueRow> rows;
    rows.reserve(size_t(Days) * PerDay);
    for (int d = 0; d < Days; ++d)
        for (int m = 1; m <= PerDay; ++m)
            rows.push_back({Start + d + m / 1440.0, Value(d * PerDay + m), 0});
    CreateSensorDataStore(folder.path(), QStringLiteral("0001"), 0);
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    WriteRowsToSensor(folder.path(), QStringLiteral("0001"), rows, settings);
    std::printf("values: %zu, picture %d x %d\n", rows.size(), Width, Height);

    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0001"), sensor);
    sensor.Name = QStringLiteral("Bench");
    sensor.YMin = 0;
    sensor.YMax = 100;
    TSensorGraphRequest request;
    request.Width = Width;
    request.Height = Height;
    request.Start = Start;
    request.End = Start + Days;

    // The same points in picture pixels: the plot spans logical 0..6000 of the 8000 x 10000 page.
    QPolygonF points;
    points.reserve(qsizetype(rows.size()));
    for (const TValueRow& row : rows) {
        const double x = (1000 + (row.Time - Start) / Days * 6000) * Width / 8000.0;
        const double y = Height - (2000 + row.Value / 100 * 6000) * Height / 10000.0;
        points << QPointF(x, y);
    }

    // Both in turn in every run, so a busy machine slows them alike.
    QImage image(Width, Height, QImage::Format_RGB32);
    std::vector<double> ours;
    std::vector<double> bare;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        image.fill(Qt::white);
        timer.start();
        {
            TBinSensorData cursor(folder.path(), QStringLiteral("0001"), {});
            QPainter painter(&image);
            TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
            SetGraphMapping(Width, Height, canvas, false);
            float min = 1, max = 1; // the configured range
            PaintSensorGraphPage(canvas, cursor, sensor, request, min, max);
        }
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);

        image.fill(Qt::white);
        timer.start();
        {
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 0));
            painter.drawPolyline(points);
        }
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    const double oursMs = bench::Median(ours);
    const double bareMs = bench::Median(bare);
    std::printf("series painter (store cursor, axes, texts): %8.1f ms\n", oursMs);
    std::printf("bare QPainter polyline (points in memory):  %8.1f ms\n", bareMs);
    bench::PrintRatio("series painter / polyline", oursMs / bareMs, "target <= 1.5");
    return 0;
}
