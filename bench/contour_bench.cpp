// Contour maps: 200 sample points gridded onto 500 x 500 nodes with exponent 3, then 20 levels
// traced. In the same run numpy computes the same inverse-distance grid with broadcasting and
// contourpy (matplotlib's contour generator) traces the same 20 levels on our grid. Targets: our
// grid at least as fast as numpy's, our tracing within 2 times contourpy's. Run by hand:
// contour_bench [--quick] [--help] (--quick: a 120 x 120 grid).

#include "bench/BenchRun.h"
#include "evaluation/contour/ContourTracer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// The script works out the number of points from the file size, so this value needs no match
// there. The grid size and the exponent reach it as arguments and the levels as a file.
constexpr int PointCount = 200;
constexpr int FullGridSize = 500;
constexpr int QuickGridSize = 120;
constexpr int Exponent = 3;
constexpr int LevelCount = 20;

// With -c, sys.argv[1] is the first argument after the script. The extent 1 to 500 is written here
// as well as in main, and both must agree. Node i lies at (i / n) * 499 + 1, so with n = 500 the
// last is at 499.002, one step short of the edge. A node on a sample point gets weight 10; the
// inner where puts 1 for a zero distance so nothing divides by zero. Our grid is read between t1
// and t2, outside both timings.
const char* const PythonScript = R"(
import sys, time, numpy as np, contourpy
pts = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 3).astype(np.float64)
n, xmin, xmax, ymin, ymax, p = int(sys.argv[3]), 1.0, 500.0, 1.0, 500.0, int(sys.argv[4])
levels = np.fromfile(sys.argv[5], dtype=np.float32).astype(np.float64)
t0 = time.perf_counter()
gx = (np.arange(n) / n) * (xmax - xmin) + xmin
gy = (np.arange(n) / n) * (ymax - ymin) + ymin
X, Y = np.meshgrid(gx, gy)
scale = max(xmax - xmin, ymax - ymin) / 500.0
d = np.hypot((X[..., None] - pts[:, 0]) * scale, (Y[..., None] - pts[:, 1]) * scale)
w = np.where(d == 0, 10.0, 1.0 / np.where(d == 0, 1.0, d) ** p)
grid = (w * pts[:, 2]).sum(axis=2) / w.sum(axis=2)
t1 = time.perf_counter()
ours = np.fromfile(sys.argv[2], dtype=np.float32).reshape(n, n).astype(np.float64)
t2 = time.perf_counter()
gen = contourpy.contour_generator(z=ours, name="serial", line_type="SeparateCode")
lines = [gen.lines(level) for level in levels]
t3 = time.perf_counter()
print(t1 - t0, t3 - t2, np.abs(grid - ours).max())
)";

// Writes the bare floats without a header, the layout np.fromfile reads as float32. A short write
// counts as failure.
bool WriteFloats(const QString& path, const std::vector<float>& values)
{
    QFile file(path);
    const auto bytes = qint64(values.size() * sizeof(float));
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(values.data()), bytes) == bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // The flag is taken off first, so the test of argv[1] below finds --help even after --quick.
    const int GridSize = bench::TakeQuickFlag(argc, argv) ? QuickGridSize : FullGridSize;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "contour_bench [--quick]: %d sample points, a %d x %d grid (--quick: %d x %d) with exponent %d\n"
            "and %d traced levels, against numpy (the grid) and contourpy (the tracing) on the same data.\n",
            PointCount, FullGridSize, FullGridSize, QuickGridSize, QuickGridSize, Exponent, LevelCount);
        return 0;
    }
    // The fixed seed gives the same points on every run, so timings can be compared.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(1, 500);
    std::uniform_real_distribution<float> value(0, 100);
    std::vector<TSamplePoint> points(PointCount);
    for (TSamplePoint& p : points)
        p = {coordinate(random), coordinate(random), value(random)};

    // The extent must equal the one in PythonScript, or the largest difference says nothing.
    TContourGrid grid(GridSize, {1, 500, 1, 500});
    QElapsedTimer timer;
    timer.start();
    // Rows count from 1, and storing each row is part of the timed work.
    for (int r = 1; r <= GridSize; ++r)
        grid.SetRow(r, InverseDistanceRow(grid.Shape(), r, points, Exponent));
    const double ourGrid = double(timer.nsecsElapsed()) / 1e9;

    std::vector<float> gridValues;
    gridValues.reserve(std::size_t(GridSize) * GridSize);
    // Row by row with the column running fastest, so that reshape(n, n) puts Value(c, r) at [r -
    // 1][c - 1], where the script's own grid has the same node.
    for (int r = 1; r <= GridSize; ++r)
        for (int c = 1; c <= GridSize; ++c)
            gridValues.push_back(grid.Value(c, r));
    std::vector<float> levels;
    // Divides by LevelCount + 1 to keep the levels inside the sample range of 0 to 100: the first
    // is 100 / 21 = 4.76, the last 95.24.
    for (int i = 1; i <= LevelCount; ++i)
        levels.push_back(100.0f * float(i) / (LevelCount + 1));

    std::size_t lineCount = 0;
    timer.restart();
    // The callback only counts, so keeping or drawing lines costs nothing here. Making the tracer
    // is timed, as is making contourpy's generator.
    TContourTracer tracer(grid, nullptr, [&lineCount](const TContourLine&) { ++lineCount; });
    for (float level : levels)
        tracer.TraceLevel(level);
    const double ourTracing = double(timer.nsecsElapsed()) / 1e9;

    QTemporaryDir dir;
    std::vector<float> pointValues;
    // Three floats per point in this order: the script takes columns 0 and 1 as the position and
    // column 2 as the value.
    for (const TSamplePoint& p : points)
        pointValues.insert(pointValues.end(), {p.X, p.Y, p.Value});
    if (!WriteFloats(dir.filePath("points"), pointValues) || !WriteFloats(dir.filePath("grid"), gridValues) ||
        !WriteFloats(dir.filePath("levels"), levels))
        return bench::MeasurementFailed("cannot write the data files");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", PythonScript, dir.filePath("points"), dir.filePath("grid"),
                                      QString::number(GridSize), QString::number(Exponent), dir.filePath("levels")});
    // Waits at most 10 minutes; a python that cannot be started also ends here.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
        return bench::MeasurementFailed("the python peer failed");
    }
    // The script prints three figures on one line: grid seconds, tracing seconds and the largest
    // difference. The last keeps the line end, hence the trimming below.
    const QStringList answer = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    if (answer.size() < 3)
        return bench::MeasurementFailed("the python peer printed no figures");
    const double numpyGrid = answer.value(0).toDouble();
    const double contourpyTracing = answer.value(1).toDouble();
    std::printf("points %d, grid %d x %d, exponent %d, levels %d, lines of more than 4 points: %zu\n", PointCount,
                GridSize, GridSize, Exponent, LevelCount, lineCount);
    // The difference is only shown; a large one does not fail the run.
    std::printf("grid     ours %.3f s, numpy     %.3f s; largest difference %s\n", ourGrid, numpyGrid,
                qPrintable(answer.value(2).trimmed()));
    std::printf("tracing  ours %.3f s, contourpy %.3f s\n", ourTracing, contourpyTracing);
    // The two ratios point opposite ways: here more is better, so 0.5 s against numpy's 2 s gives
    // 4.000, while for the tracing less is better. A missed target still exits with 0.
    bench::PrintRatio("grid numpy / ours", numpyGrid / ourGrid, "target >= 1");
    bench::PrintRatio("tracing ours / contourpy", ourTracing / contourpyTracing, "target <= 2");
    return 0;
}
