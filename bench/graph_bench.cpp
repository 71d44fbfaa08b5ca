// Graph window speed: a sensor with ten years of one-minute values in the store; the window's
// single-value curve of one year drawn on a 1600 x 1000 picture, first from the store (filling
// the curve cache), then again from the cache, then one year further on (a scroll by one
// period), against a bare QPainter polyline of the same year's points in memory. Targets: the
// repaint from the cache at least 10 times faster than the bare polyline, the first paint at
// most 2 times it.
// Then a graph window with a multigraph of six such curves over one year: switching the active
// curve and a stacked auto scale, each repainting from the curves' caches, against bare QPainter
// polylines of the six curves' points in the same run. Target: both below the polylines' time.
// Run by hand: graph_bench [--quick] (--quick: two runs of each instead of seven).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/SingleValueCurve.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr double Start = 42005; // 1 January 2015
constexpr int Years = 10;
constexpr int Days = 3653;
constexpr int Width = 1600;
constexpr int Height = 1000;
int Runs = 7;

// Paints the curve of [start, end) on the image with the window's curve painter; milliseconds.
double PaintCurve(QImage& image, TBinSensorData& cursor, const TSsParameter& sensor, TGraphCache& cache,
                  double start, double end)
{
    image.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
    SetGraphMapping(Width, Height, canvas, false);
    TRangeStats stats;
    PaintSingleValueCurve(canvas, cursor, sensor, {start, end, 0, 20}, {}, cache, stats);
    canvas.Flush();
    painter.end();
    return double(timer.nsecsElapsed()) / 1e6;
}

std::unique_ptr<TGraphSensor> BenchCurve(const QString& folder, const TSsParameter& sensor)
{
    auto curve = std::make_unique<TGraphSensor>();
    curve->StationDir = folder + "/";
    curve->Params = sensor;
    curve->Settings.StationNr = QStringLiteral("1");
    curve->Settings.SensorNr = QStringLiteral("0001");
    curve->Settings.YMin = 0;
    curve->Settings.YMax = 20;
    curve->Data = std::make_unique<TBinSensorData>(folder + "/", QStringLiteral("0001"), TDisplayChainParams{});
    return curve;
}

double Grab(QWidget* box)
{
    QElapsedTimer timer;
    timer.start();
    box->grab();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Six curves of one year in a graph window; prints the medians and ratios.
void MultigraphRuns(const QString& folder, const TSsParameter& sensor, const std::vector<TValueRow>& rows,
                    double yearStart, double yearEnd)
{
    TGraphForm form(BenchCurve(folder, sensor), yearStart, yearEnd);
    for (int i = 1; i < MaxGraphSensors; ++i)
        form.AddSensor(BenchCurve(folder, sensor));
    form.resize(Width, Height);
    form.show();
    QWidget* box = form.findChild<QWidget*>(QStringLiteral("PaintBox"));
    const QSize size = box->size();
    const double first = Grab(box); // reads the six curves into their caches

    QPolygonF points;
    for (const TValueRow& row : rows)
        if (row.Time > yearStart && row.Time <= yearEnd)
            points << QPointF((row.Time - yearStart) / (yearEnd - yearStart) * size.width(),
                              size.height() - row.Value / 20 * size.height());
    QImage image(size, QImage::Format_RGB32);
    std::vector<double> switching, stacked, bare;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        form.SetActiveSensor(run % MaxGraphSensors + 1);
        switching.push_back(Grab(box));
        form.AutoScale(true);
        stacked.push_back(Grab(box));
        image.fill(Qt::white);
        timer.start();
        {
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 0));
            for (int curve = 0; curve < MaxGraphSensors; ++curve)
                painter.drawPolyline(points);
        }
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double switchMs = bench::Median(switching), stackedMs = bench::Median(stacked), bareMs = bench::Median(bare);
    std::printf("six-curve multigraph, first paint (caches filled): %8.2f ms\n", first);
    std::printf("switching the active curve:                        %8.2f ms\n", switchMs);
    std::printf("stacked auto scale:                                %8.2f ms\n", stackedMs);
    std::printf("bare QPainter polylines (6 x %lld points):        %8.2f ms\n", (long long)points.size(), bareMs);
    bench::PrintRatio("switch / polylines", switchMs / bareMs, "target < 1");
    bench::PrintRatio("stacked / polylines", stackedMs / bareMs, "target < 1");
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Runs = 2;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: graph_bench [--quick]\n"
                        "Stores ten years of one-minute values, then draws one year of them as the graph\n"
                        "window does on a %d x %d picture: the first paint (store and curve cache), a\n"
                        "repaint from the cache and a scroll by one year, and, in the same run, a bare\n"
                        "QPainter polyline of the year's points; prints the median of %d runs of each and\n"
                        "the ratios (targets: repaint at least 10 times faster than the polyline, first\n"
                        "paint at most 2 times it). Then switches the active curve of a six-curve\n"
                        "multigraph of that year and stacks its curves, against six bare polylines.\n"
                        "--quick: two runs of each.\n",
                        Width, Height, Runs);
            return 0;
        }
    bench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::vector<TValueRow> rows = bench::OneMinuteRows(Start, Days);
    bench::StoreOneMinuteRows(folder.path(), rows);
    std::printf("values stored: %zu (%d years), picture %d x %d\n", rows.size(), Years, Width, Height);

    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0001"), sensor);
    sensor.Interval = 600;
    const double yearStart = Start + 5 * 365 + 1; // 1 January 2020
    const double yearEnd = yearStart + 366;

    // The bare polyline of the same year's points, in picture pixels.
    QPolygonF points;
    for (const TValueRow& row : rows)
        if (row.Time > yearStart && row.Time <= yearEnd) {
            const double x = (1000 + (row.Time - yearStart) / (yearEnd - yearStart) * 6000) * Width / 8000.0;
            const double y = Height - (2000 + row.Value / 20 * 6000) * Height / 10000.0;
            points << QPointF(x, y);
        }

    QImage image(Width, Height, QImage::Format_RGB32);
    TBinSensorData cursor(folder.path() + "/", QStringLiteral("0001"), {});
    TGraphCache cache;
    std::vector<double> first, repaint, scroll, bare;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        cache.Valid = false;
        first.push_back(PaintCurve(image, cursor, sensor, cache, yearStart, yearEnd));
        repaint.push_back(PaintCurve(image, cursor, sensor, cache, yearStart, yearEnd));
        cache.Valid = false; // the window invalidates the cache when it steps a period
        scroll.push_back(PaintCurve(image, cursor, sensor, cache, yearEnd, yearEnd + 365));

        image.fill(Qt::white);
        timer.start();
        {
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 0));
            painter.drawPolyline(points);
        }
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double firstMs = bench::Median(first), repaintMs = bench::Median(repaint), scrollMs = bench::Median(scroll),
                 bareMs = bench::Median(bare);
    std::printf("first paint of one year (store, cache filled): %8.2f ms\n", firstMs);
    std::printf("repaint from the curve cache:                  %8.2f ms\n", repaintMs);
    std::printf("scroll by one period (next year, store):       %8.2f ms\n", scrollMs);
    std::printf("bare QPainter polyline (%lld points in memory): %8.2f ms\n", (long long)points.size(),
                bareMs);
    bench::PrintRatio("first paint / polyline", firstMs / bareMs, "target <= 2");
    bench::PrintRatio("polyline / repaint", bareMs / repaintMs, "target >= 10");
    bench::PrintRatio("scroll / polyline", scrollMs / bareMs, "no target");
    MultigraphRuns(folder.path(), sensor, rows, yearStart, yearEnd);
    return 0;
}
