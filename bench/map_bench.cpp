// Map repaint speed: a shape layer of 100,000 line vertices and 5,000 station symbols on a
// 1600 x 1000 picture. A full repaint draws the layers again; the usual repaint (pan of symbols,
// live values, hover) draws the cached layer picture and the symbols over it. Target: the
// symbol repaint at least 10 times faster than the full one, and within one frame (16 ms).
// Run by hand: map_bench [--quick] (--quick: three runs of each instead of nine).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapPainter.h"
#include "shell/map/MapSymbols.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Width = 1600;
constexpr int Height = 1000;
constexpr int Lines = 1000;
constexpr int VerticesPerLine = 100;
constexpr int Stations = 5000;
// Not a constant like the sizes above, because main lowers it for --quick.
int Runs = 9;

// Builds 1000 lines of 100 vertices, 100,000 in all. Line l runs along x in steps of 100 at a
// height of about l * 10. The sine and cosine shift each vertex by up to 30 in x and 40 in y, so
// neighbouring lines, only 10 apart, cross and none is straight. For l = 0 and v = 0 the vertex is
// (0, 40).
TMapLayer LineLayer()
{
    TMapLayer layer;
    layer.Name = QStringLiteral("lines");
    layer.Color = 0xC06020;
    layer.ShapeType = 3;
    for (int l = 0; l < Lines; ++l) {
        TMapShape shape;
        shape.ShapeType = 3;
        std::vector<QPointF> part;
        for (int v = 0; v < VerticesPerLine; ++v)
            part.emplace_back(v * 100.0 + 30 * std::sin(l + v * 0.3),
                              l * 10.0 + 40 * std::cos(l * 0.7 + v * 0.2));
        shape.Parts.push_back(std::move(part));
        layer.Shapes.push_back(std::move(shape));
    }
    // Set by hand, not derived from the vertices: x runs from -30 at the least to 9930 at the
    // most, y from -40 to 10030, and the rectangle spans -50 to 10050 both ways. A wider swing
    // above needs a wider margin here.
    layer.Bounds = QRectF(-50, -50, VerticesPerLine * 100.0 + 100, Lines * 10.0 + 100);
    return layer;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before the help loop, so the help text shows the number of runs that applies.
    if (bench::TakeQuickFlag(argc, argv))
        Runs = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: map_bench [--quick]\n"
                        "Draws a map of %d line vertices and %d station symbols on a %d x %d picture:\n"
                        "the full repaint (layers drawn again) and, in the same run, the repaint of the\n"
                        "symbols over the cached layer picture; prints the median of %d runs of each and\n"
                        "their ratio (target: at least 10, symbols within 16 ms). --quick: three runs.\n",
                        Lines * VerticesPerLine, Stations, Width, Height, Runs);
            return 0;
        }
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed.
    bench::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);

    TMapLayers map;
    map.Layers.push_back(LineLayer());
    map.ClientWidth = Width;
    map.ClientHeight = Height;
    SetMapExtent(map, FullExtentOf(map));

    TStationTree tree;
    TTreeNode* workspace = tree.AddChild(nullptr, QStringLiteral("bench"));
    workspace->SetData(std::make_shared<TWS>());
    TTreeNode* region = tree.AddChild(workspace, QStringLiteral("all"));
    region->SetData(std::make_shared<TGebiet>());
    for (int s = 0; s < Stations; ++s) {
        auto station = std::make_shared<TMS>();
        // Spreads the stations without a random generator, so each run measures the same map. Both
        // factors share no divisor with 10000, so no x or y repeats among the 5000 stations: s = 1
        // gives (7919, 4729), s = 2 gives (5838, 9458). The int product below would overflow from
        // s = 20,506 on.
        station->MapX[1] = static_cast<float>((s * 7919) % 10000);
        station->MapY[1] = static_cast<float>((s * 104729) % 10000);
        station->AlarmLevel = s % 7;
        tree.AddChild(region, QString::number(s))->SetData(station);
    }
    const TMapTypeChecks checks{{true}, {true}};

    QImage screen(Width, Height, QImage::Format_RGB32);
    TMapLayerCache cache;
    std::vector<double> full;
    std::vector<double> symbols;
    size_t drawn = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Inside the timed part, so that the picture has to be drawn again from the layers.
        cache.Invalidate();
        {
            QPainter painter(&screen);
            painter.drawImage(0, 0, cache.Picture(map, nullptr));
            const TSymbolPlacement placement = PlaceSymbols(workspace, map, checks);
            PaintSymbols(painter, map, placement);
        }
        full.push_back(timer.nsecsElapsed() / 1e6);

        // The same steps without the invalidation, so the two times differ by the drawing of the
        // layers. Placing the symbols counts in both.
        timer.restart();
        {
            QPainter painter(&screen);
            painter.drawImage(0, 0, cache.Picture(map, nullptr));
            const TSymbolPlacement placement = PlaceSymbols(workspace, map, checks);
            PaintSymbols(painter, map, placement);
            drawn = placement.Symbols.size();
        }
        // Read after the block has closed, so the painter's end is timed too.
        symbols.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double fullMs = bench::Median(full);
    const double symbolMs = bench::Median(symbols);
    std::printf("symbols drawn: %zu\n", drawn);
    std::printf("full repaint (layers drawn again):      %8.2f ms\n", fullMs);
    std::printf("symbol repaint over the cached layers:  %8.2f ms\n", symbolMs);
    std::printf("symbols within 16 ms: %s\n", symbolMs <= 16 ? "yes" : "no");
    // Missed targets show only in the printed text; the exit code stays 0.
    bench::PrintRatio("full / symbols", fullMs / symbolMs, "target >= 10");
    return 0;
}
