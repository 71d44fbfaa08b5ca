// Formula evaluation and virtual-sensor recompute throughput.
//
// 1. The formula IF(X1>0;SQRT(X1)*2.5+X2/3;X2) over one million value pairs, evaluated with our
//    expression tree and, in the same run, with muparser on the same values: evaluations per
//    second and their ratio.
// Run by hand: formula_bench [--quick] [--years N] (--quick: 100,000 pairs and one year).
// 2. The whole recompute of a formula sensor (X1 * 2 + X2 over two one-minute inputs) through
//    the update, against the bare day writer storing the same number of values: values per
//    second and their ratio.
// Run by hand: formula_bench [--quick] [--years N] (--quick: 100,000 pairs and one year).

#include "bench/BenchRun.h"
#include "core/base/FormelParaSet.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/VirtualSensorDefs.h"
#include "intake/formula/FormulaParser.h"
#include "intake/virtual/VSUpdate.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <muParser.h>
#include <random>
#include <vector>

namespace {

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The process's processor time in seconds: on a shared machine it moves far less than the wall
// clock with the other load.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct TTimes {
    double Wall = 0;
    double Cpu = 0;
};

void EvaluationBench(int Count)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> values(-10, 10);
    std::vector<double> x1(Count), x2(Count);
    for (int i = 0; i < Count; ++i) {
        x1[size_t(i)] = values(random);
        x2[size_t(i)] = values(random);
    }

    TFormelParaSet params(nullptr);
    const TExpressionPtr tree = CreateExpression(QStringLiteral("IF(X1>0;SQRT(X1)*2.5+X2/3;X2)"), &params);
    QElapsedTimer timer;
    timer.start();
    double ours = 0;
    for (int i = 0; i < Count; ++i) {
        params.X[0] = x1[size_t(i)];
        params.X[1] = x2[size_t(i)];
        ours += tree->AsFloat();
    }
    const double ourSeconds = Seconds(timer);

    double a = 0, b = 0;
    mu::Parser parser;
    parser.DefineVar(_T("X1"), &a);
    parser.DefineVar(_T("X2"), &b);
    parser.SetExpr(_T("X1>0 ? sqrt(X1)*2.5+X2/3 : X2"));
    timer.restart();
    double theirs = 0;
    for (int i = 0; i < Count; ++i) {
        a = x1[size_t(i)];
        b = x2[size_t(i)];
        theirs += parser.Eval();
    }
    const double theirSeconds = Seconds(timer);

    std::printf("formula IF(X1>0;SQRT(X1)*2.5+X2/3;X2), %d value pairs\n", Count);
    std::printf("  expression tree: %12.0f evaluations/s (checksum %.6g)\n", Count / ourSeconds, ours);
    std::printf("  muparser:        %12.0f evaluations/s (checksum %.6g)\n", Count / theirSeconds, theirs);
    bench::PrintRatio("evaluations ours / muparser", theirSeconds / ourSeconds, "higher is better");
}

std::vector<TValueRow> MinuteRows(double start, int days, double phase)
{
    std::vector<TValueRow> rows;
    rows.reserve(size_t(days) * 1440);
    for (int d = 0; d < days; ++d)
        for (int m = 1; m <= 1440; ++m)
            rows.push_back(
                {start + d + m / 1440.0, 10.0 + 5.0 * std::sin((d * 1440 + m) * 0.001 + phase), 0});
    return rows;
}

// Writes rows into a new store of the sensor; the time the day writer took, with opening and
// closing the store.
TTimes StoreRows(const QString& folder, const QString& sensor, const std::vector<TValueRow>& rows)
{
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    WriteRowsToSensor(folder, sensor, rows, settings);
    return {Seconds(timer), CpuSeconds() - cpu};
}

// A digest of every stored time, value and flag word of a sensor, so a faster recompute can be
// checked to store bit for bit the same series.
std::uint64_t StoredDigest(QString folder, QString station, QString sensor, TSsParameter& p)
{
    const auto series = TBinSensorData::CreateFromParams(folder, station, sensor, p, 0);
    std::uint64_t digest = 1469598103934665603ULL;
    const auto mix = [&digest](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            digest = (digest ^ bytes[i]) * 1099511628211ULL;
    };
    for (series->First(); !series->AtEnd; series->MoveBy(1)) {
        mix(&series->CurTime, sizeof series->CurTime);
        mix(&series->CurValue, sizeof series->CurValue);
        mix(&series->CurFlags, sizeof series->CurFlags);
    }
    return digest;
}

// False, after saying why, when the recompute stored nothing.
bool RecomputeBench(const QString& workspace, int years)
{
    const QString station = QStringLiteral("0000000001");
    const QString folder = BuildStationDir(workspace, station);
    CreateStationTable(workspace, 0);
    CreateSourceLinkTable(workspace, 0);
    CreateSensorTable(folder, 0);
    const int days = years * 365 + years / 4;
    const double start = 41640; // 1 January 2014
    for (const char* sensor : {"0001", "0002"}) {
        TSsParameter p;
        InitSensorParams(sensor, p);
        p.Interval = 600;
        WriteSensorParams(folder, sensor, p, 0);
        CreateSensorDataStore(folder, sensor, 0);
    }
    const std::vector<TValueRow> input = MinuteRows(start, days, 0);
    const TTimes writer = StoreRows(folder, "0001", input);
    StoreRows(folder, "0002", MinuteRows(start, days, 1));

    TSsParameter p;
    InitSensorParams("0003", p);
    p.Interval = 600;
    p.VirtualType = vtFormula;
    auto def = std::make_unique<TViFormel>();
    def->SourceStation[1] = def->SourceStation[2] = station;
    def->SourceSensor[1] = "0001";
    def->SourceSensor[2] = "0002";
    def->Formula[1] = "X1 * 2 + X2";
    p.VirtualDef = std::move(def);
    WriteSensorParams(folder, "0003", p, 0);
    CreateSensorDataStore(folder, "0003", 0);

    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    const TVSUpdateOutcome outcome = UpdateVirtualSensorNow(workspace, station, "0003", p, 0, true);
    const TTimes recompute{Seconds(timer), CpuSeconds() - cpu};
    if (outcome != TVSUpdateOutcome::Stored) {
        bench::MeasurementFailed("the recompute did not store its result");
        return false;
    }

    const double n = double(input.size());
    std::printf("formula sensor X1 * 2 + X2 over %d years of one-minute inputs (%.0f values)\n", years, n);
    std::printf("  whole recompute:  %12.0f values/s (%.1f s, processor %.3f s)\n", n / recompute.Wall,
                recompute.Wall, recompute.Cpu);
    std::printf("  bare day writer:  %12.0f values/s (%.1f s, processor %.3f s)\n", n / writer.Wall,
                writer.Wall, writer.Cpu);
    std::printf("  stored result digest: %016llx\n",
                static_cast<unsigned long long>(StoredDigest(folder, station, "0003", p)));
    std::printf("  by processor time recompute / day writer: %.2f\n", writer.Cpu / recompute.Cpu);
    bench::PrintRatio("recompute / day writer", writer.Wall / recompute.Wall, "target >= 0.4");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    QCoreApplication app(argc, argv);
    int years = quick ? 1 : 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: formula_bench [--quick] [--years N]\n"
                "Evaluates IF(X1>0;SQRT(X1)*2.5+X2/3;X2) over one million (--quick: 100,000, one year)\n"
                "value pairs with the\n"
                "formula language and with muparser, then recomputes a formula sensor over N years\n"
                "(default 10) of one-minute inputs and compares it with the bare day writer.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--years") == 0 && i + 1 < argc)
            years = std::max(1, std::atoi(argv[++i]));
    }
    EvaluationBench(quick ? 100000 : 1000000);
    QTemporaryDir temp;
    return RecomputeBench(temp.path() + QLatin1Char('/'), years) ? 0 : 1;
}
