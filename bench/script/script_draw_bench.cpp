// A script drawing a sensor's curve against the same curve drawn from C++: a year of one-minute
// values as a Graph into a 1600 × 1000 PNG (script), RenderSensorGraph of the same series into a
// PNG of that size (the direct call), and a bare QPainter polyline of the same points on a QImage
// of that size (the floor). Prints the three times and the ratios (aims: the script within 1.3
// times the direct call and within 3 times the bare polyline). Each time is the best of a few
// runs after one that is not counted: the first drawing in a process pays for the font database,
// the image writers and fresh memory, whichever of the three comes first. Drawn offscreen unless a
// platform is named. Run by hand: script_draw_bench [--quick] (--quick: 30 days, one counted run).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/SystemScriptFunctions.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int Days = 365;
constexpr int Width = 1600;
constexpr int Height = 1000;
int CountedRuns = 3;

template <typename Run> double BestTime(Run run)
{
    run();
    double best = run();
    for (int i = 1; i < CountedRuns; ++i) {
        best = std::min(best, run());
    }
    return best;
}

double ScriptGraph(const QString& workspace, const QString& picture, double start, double end, QString& messages)
{
    const QString script = QStringLiteral("BeginGraphic('%1', 1000, 1000, 0, 0, %2, %3); "
                                          "Graph('1', '1', 100, 100, 800, 800, %4, %5, 0, 0); EndGraphic")
                               .arg(picture)
                               .arg(Width)
                               .arg(Height)
                               .arg(start, 0, 'f', 6)
                               .arg(end, 0, 'f', 6);
    QStringList lines;
    TScriptRunResult result;
    QElapsedTimer timer;
    timer.start();
    const bool ran = RunScriptText({0, workspace, nullptr}, script, lines, result);
    const double seconds = bench::Seconds(timer);
    messages = lines.join(QLatin1Char(' '));
    if (!ran && messages.isEmpty())
        messages = QStringLiteral("the script failed");
    return seconds;
}

double DirectGraph(const QString& workspace, const QString& picture, double start, double end)
{
    TSensorGraphRequest request;
    request.Station = QStringLiteral("0000000001");
    request.Sensor = QStringLiteral("0001");
    request.Width = Width;
    request.Height = Height;
    request.Start = start;
    request.End = end;
    request.FileName = picture;
    QElapsedTimer timer;
    timer.start();
    RenderSensorGraphToImage(workspace, request);
    return bench::Seconds(timer);
}

double BarePolyline(const std::vector<TValueRow>& rows, double start, double end)
{
    QElapsedTimer timer;
    timer.start();
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPolygonF line;
    line.reserve(qsizetype(rows.size()));
    for (const TValueRow& row : rows) {
        line << QPointF((row.Time - start) / (end - start) * Width, Height - (row.Value - 5) / 10 * Height);
    }
    QPainter painter(&image);
    painter.drawPolyline(line);
    painter.end();
    return bench::Seconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        Days = 30;
        CountedRuns = 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: script_draw_bench [--quick]\n"
            "Draws a year of one-minute values as a script's Graph into a %d x %d PNG, through\n"
            "RenderSensorGraph from C++ and as a bare QPainter polyline; prints the best times of %d\n"
            "runs after a first one and their ratios. --quick: 30 days, one counted run.\n",
            Width, Height, CountedRuns);
        return 0;
    }
    bench::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    AddSystemScriptFunctions();
    QTemporaryDir dir;
    const QString workspace = dir.path() + QLatin1Char('/');
    const double start = EncodeDate(2023, 1, 1);
    const double end = start + Days;
    std::vector<TValueRow> rows;
    bench::StoreOneMinuteSensor(workspace, start, Days, rows);

    QString messages;
    const double script =
        BestTime([&] { return ScriptGraph(workspace, dir.filePath("script.png"), start, end, messages); });
    const double direct = BestTime([&] { return DirectGraph(workspace, dir.filePath("direct.png"), start, end); });
    const double bare = BestTime([&] { return BarePolyline(rows, start, end); });
    std::printf("%d days of one-minute values (%zu) into a %d x %d picture\n", Days, rows.size(), Width,
                Height);
    std::printf("  script Graph       %8.3f s\n  RenderSensorGraph  %8.3f s\n  bare polyline      %8.3f s\n",
                script, direct, bare);
    if (!messages.isEmpty())
        return bench::MeasurementFailed(qPrintable(QStringLiteral("the script reported: ") + messages));
    if (!QFile::exists(dir.filePath("script.png")) || !QFile::exists(dir.filePath("direct.png")))
        return bench::MeasurementFailed("a picture was not written");
    bench::PrintRatio("script / direct", script / direct, "aim <= 1.3");
    bench::PrintRatio("script / polyline", script / bare, "aim <= 3");
    return 0;
}
