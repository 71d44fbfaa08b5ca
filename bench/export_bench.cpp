// Free text export throughput: one year of one-minute values stored in one sensor's series and
// exported as "date;time;value" lines, against a bare fprintf loop writing the same lines from
// the same values in memory, in the same run. Usage: export_bench [--help] [folder]

#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "export/engine/ExportInfo.h"
#include "export/text/FreeTextExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

constexpr int Repeats = 3;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("export_bench [folder]\n"
                    "Stores one year of one-minute values, then times the free text export of all of them\n"
                    "against a bare fprintf loop writing the same lines. Prints both times and their ratio\n"
                    "(target >= 0.5).\n");
        return 0;
    }
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    const double start = EncodeDate(2023, 1, 1);
    const int days = 365;
    std::vector<TValueRow> rows = bench::OneMinuteRows(start, days);
    for (TValueRow& row : rows)
        row.Time = RoundToMilliseconds(row.Time);
    bench::StoreOneMinuteRows(folder, rows);
    std::printf("values: %zu (one year of one-minute values)\n", rows.size());

    ProgramOptions.Date_String = "dd.mm.yyyy";
    ProgramOptions.Time_String = "hh:mm:ss";
    TExportInfo info;
    info.StationNumber = "0000000001";
    info.SensorNumber = "0001";
    info.ExportPath = folder;
    info.FileName = "export.txt";
    info.Overwrite = true;
    info.Separator = ";";
    info.WithDate = info.WithTime = info.WithValue = true;
    info.DecimalSeparatorChoice = 1;
    TSsParameter p;
    p.Decimals = 3;

    double ours = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        TBinSensorData data(folder + "/", "0001", {});
        double end = start + days;
        const QString error = ExportFreeAscii(data, start, end, p, info);
        ours = std::min(ours, bench::Seconds(timer));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
    }

    const QByteArray peerPath = QFile::encodeName(folder + "/fprintf.txt");
    double peer = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        FILE* out = std::fopen(peerPath.constData(), "wb");
        for (const TValueRow& row : rows) {
            int year, month, day, hour, minute, second, msec;
            DecodeDateTime(row.Time, year, month, day, hour, minute, second, msec);
            std::fprintf(out, "%02d.%02d.%04d;%02d:%02d:%02d;%.3f\r\n", day, month, year, hour, minute, second,
                         float(row.Value));
        }
        std::fclose(out);
        peer = std::min(peer, bench::Seconds(timer));
    }

    QFile a(folder + "/export.txt"), b(folder + "/fprintf.txt");
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    std::printf("free text export from the store: %.4f s\n", ours);
    std::printf("fprintf loop from memory:        %.4f s\n", peer);
    std::printf("speed ratio ours / fprintf: %.2f (target >= 0.5); files %s\n", peer / ours,
                a.readAll() == b.readAll() ? "identical" : "differ");
    return 0;
}
