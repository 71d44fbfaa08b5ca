// Online monitoring speed: 20 parameters sampled every second (8 hours by default) fed to a
// monitoring run with an open table of all 20, a six-curve graph window and a depth diagram of
// five parameters, each sample handed over, written, redrawn and painted as the sonde window does;
// against, in the same run, bare QPainter polylines of the points each view shows (the graph's
// last minute, the diagram's ten minutes). The redraw and paint is also given per view (each view's
// redraw and the event-loop work on its window), so each view's share shows. The row written to
// the monitoring table is timed apart: it waits for the disk. Targets: a sample handled within
// 50 ms and within 3 times the bare drawing. Run by hand: monitoring_bench [--quick] [--hours H]
// (--quick: 60 samples).

#include "bench/BenchRun.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "graph/ui/GraphForm.h"
#include "sonde/ui/DepthGraphForm.h"
#include "sonde/ui/MonitoringViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Parameters = 20;
constexpr int DepthSensor = 18;
constexpr double Second = 1.0 / 86400;
const double Start = EncodeDate(2024, 6, 3);

QString Number(int i) { return QString::number(i).rightJustified(4, QLatin1Char('0')); }

float Reading(int parameter, int sample)
{
    if (parameter == DepthSensor)
        return float(10 + 9 * std::sin(sample / 300.0));
    return float(parameter + std::sin(sample / 60.0 + parameter));
}

// Milliseconds for polylines of curves x points on a picture of size, as a view without any
// logic of its own would draw them; the mean of many drawings, so one slow one does not set it.
double BarePolylines(QSize size, int curves, int points)
{
    constexpr int Rounds = 200;
    QImage image(size, QImage::Format_RGB32);
    std::vector<QPointF> line(static_cast<size_t>(points));
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < Rounds; ++round) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int c = 0; c < curves; ++c) {
            for (int i = 0; i < points; ++i)
                line[size_t(i)] = QPointF(double(i) * size.width() / points, size.height() / 2.0 + 100 * std::sin(i / 7.0 + c));
            painter.setPen(QColor::fromHsv(c * 50, 255, 200));
            painter.drawPolyline(line.data(), points);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}

struct TOwner : IMonitoringOwner {
    void SpaceKey() override {}
    bool IsProfileMode() const override { return true; }
    QString CurrentDepthText() const override { return QStringLiteral("10.0 [m]"); }
    QString NextDepthText() const override { return QStringLiteral("10.5 [m]"); }
};

// Times the event loop's work per window: each event of the outermost delivery is counted to the
// view whose window receives it (its widgets or the window itself), the rest apart. A view's
// paint may come in a later pass of the loop than its redraw asked for it, so timing the passes
// one view after the other would count it to another view.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::vector<QWidget*> Windows;
    std::vector<double> Ms; // per window, then the rest

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth > 0 || Windows.empty())
            return Deliver(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool done = Deliver(receiver, event);
        Ms[WindowOf(receiver)] += double(timer.nsecsElapsed()) / 1e6;
        return done;
    }

private:
    bool Deliver(QObject* receiver, QEvent* event)
    {
        ++depth;
        const bool done = QApplication::notify(receiver, event);
        --depth;
        return done;
    }
    size_t WindowOf(QObject* receiver) const
    {
        const auto* widget = qobject_cast<QWidget*>(receiver);
        const auto* window = qobject_cast<QWindow*>(receiver);
        for (size_t w = 0; w < Windows.size(); ++w)
            if ((widget && widget->window() == Windows[w]) || (window && window == Windows[w]->windowHandle()))
                return w;
        return Windows.size();
    }
    int depth = 0;
};

} // namespace

int main(int argc, char** argv)
{
    double hours = bench::TakeQuickFlag(argc, argv) ? 60 / 3600.0 : 8;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: monitoring_bench [--quick] [--hours H]\n"
                        "Feeds 20 parameters sampled every second for H hours (default 8) to a monitoring\n"
                        "run with an open table, a six-curve graph window and a depth diagram, and prints\n"
                        "the time per sample (hand-over, row, redraw and paint, the latter per view),\n"
                        "the bare QPainter polylines of the same points per view, and their ratio\n"
                        "(targets: within 50 ms and 3 times). --quick: 60 samples.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--hours") == 0 && i + 1 < argc)
            hours = std::atof(argv[++i]);
    }
    bench::UseOffscreenUnlessSet();
    TTimedApplication app(argc, argv);
    QTemporaryDir home;
    SetProgramDir(home.path());
    TOwner owner;
    auto manager = std::make_unique<TOnlineMonitoringManager>(1, QString(), &owner);
    for (int p = 1; p <= Parameters; ++p)
        manager->AddSensor(QString::number(p), QStringLiteral("Parameter %1").arg(p), QStringLiteral("u"), 0, 30, 2);
    manager->CreateTable(QStringLiteral("1"));

    QStringList all;
    for (int p = 1; p <= Parameters; ++p)
        all << Number(p);
    QStringList six = all.mid(0, 6);
    QStringList five = all.mid(0, 5);
    QWidget* table = OpenMonitoringView(*manager, all, TMonitoringViewKind::Table, {}, nullptr);
    auto* graph = qobject_cast<TGraphForm*>(OpenMonitoringView(*manager, six, TMonitoringViewKind::Graph, {}, nullptr));
    auto* depth = qobject_cast<TDepthGraphForm*>(OpenMonitoringView(*manager, five, TMonitoringViewKind::DepthDiagram, Number(DepthSensor), nullptr));
    graph->resize(800, 600);
    depth->show();
    graph->SetTimeRange(false, Start, Start + 60 * Second);
    app.processEvents();
    // The views in the order they were opened, each timed over its own redraw and the event-loop
    // work on its window.
    const QList<IMonitoringView*> views = manager->Views();
    if (views.size() != 3 || !table)
        return bench::MeasurementFailed("the table, the graph window and the depth diagram did not open");
    app.Windows = {table, graph, depth};
    app.Ms.assign(4, 0);
    const char* viewNames[] = {"table", "graph window", "depth diagram", "other events"};
    double redrawMs[3] = {0, 0, 0};

    // Each sample is handed over, written as a row, redrawn and painted before the next, as the
    // sonde window's timer leaves the event loop time to paint between two samples.
    const int samples = std::max(1, int(hours * 3600));
    double total = 0, worst = 0, lastHour = 0, handOverMs = 0, rowMs = 0, drawMs = 0;
    int lastHourCount = 0;
    for (int s = 0; s < samples; ++s) {
        const double t = Start + s * Second;
        QElapsedTimer timer;
        timer.start();
        for (int p = 1; p <= Parameters; ++p)
            manager->NewValue(QString::number(p), false, Reading(p, s), t, 0x100);
        const double handedOver = double(timer.nsecsElapsed()) / 1e6;
        manager->AppendRow(t);
        const double written = double(timer.nsecsElapsed()) / 1e6;
        double before = written;
        for (int v = 0; v < 3; ++v) {
            views[v]->Redraw();
            views[v]->RepaintDepth();
            const double after = double(timer.nsecsElapsed()) / 1e6;
            redrawMs[v] += after - before;
            before = after;
        }
        app.processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        handOverMs += handedOver;
        rowMs += written - handedOver;
        drawMs += ms - written;
        total += ms;
        worst = std::max(worst, ms);
        if (s >= samples - 3600) {
            lastHour += ms;
            ++lastHourCount;
        }
    }
    const double mean = total / samples;
    const double bare = BarePolylines(graph->Bitmap().size().isEmpty() ? QSize(800, 600) : graph->Bitmap().size(), 6, 60) +
                        BarePolylines(depth->Picture().size().isEmpty() ? QSize(635, 450) : depth->Picture().size(), 5, 600);
    const double drawing = (handOverMs + drawMs) / samples;
    std::printf("samples: %d (%.2f h) of %d parameters\n", samples, hours, Parameters);
    std::printf("per sample, hand-over, row and redraw: mean %8.3f ms, worst %8.3f ms, last hour %8.3f ms\n", mean, worst,
                lastHour / std::max(1, lastHourCount));
    std::printf("  hand-over to the views:         %8.3f ms\n", handOverMs / samples);
    std::printf("  row written to the table (disk): %8.3f ms\n", rowMs / samples);
    std::printf("  redraw and paint of the views:  %8.3f ms\n", drawMs / samples);
    for (int v = 0; v < 4; ++v)
        std::printf("    %-15s               %8.3f ms\n", viewNames[v], ((v < 3 ? redrawMs[v] : 0) + app.Ms[size_t(v)]) / samples);
    std::printf("bare QPainter polylines per sample (6 x 60 + 5 x 600 points): %8.3f ms\n", bare);
    std::printf("mean / bare: %.2f; mean within 50 ms: %s\n", mean / bare, mean <= 50 ? "yes" : "no");
    bench::PrintRatio("hand-over and drawing / bare", drawing / bare, "target <= 3");
    manager.reset();
    return 0;
}
