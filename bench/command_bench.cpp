// The command interface's overhead: 1,000 IMPORT requests of 100 lines each sent over a loopback
// socket into a one-minute sensor (framing, decoding, the import and the reply), against the same
// lines handed to ImportFile directly in the same run (into a second sensor of the same kind). No
// outside program speaks this protocol, so the direct import is the peer figure; the socket path
// should reach at least 0.8 of it. Run by hand: command_bench [--quick] [requests] [--help].

#include "bench/BenchRun.h"
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Requests = 1000;
constexpr int LinesPerRequest = 100;
const QString Station = QStringLiteral("0000000012");

void AddMinuteSensor(const QString& stationFolder, const QString& sensor)
{
    TSsParameter p;
    InitSensorParams(sensor, p);
    p.Aperiodic = 0;
    p.Interval = 600;
    WriteSensorParams(stationFolder, sensor, p, 1);
}

// Request r's lines for sensor: a header naming it, then 100 minutes of values.
QStringList RequestLines(int r, const QString& sensor)
{
    QStringList lines{QStringLiteral("<STATION>12</STATION><SENSOR>%1</SENSOR>").arg(sensor)};
    const double start = EncodeDate(2020, 1, 1);
    for (int i = 0; i < LinesPerRequest; ++i) {
        const int minute = r * LinesPerRequest + i;
        int y, m, d, h, n, s, ms;
        DecodeDateTime(start + minute / 1440.0, y, m, d, h, n, s, ms);
        lines << QString::asprintf("%02d.%02d.%04d;%02d:%02d:%02d;%.2f", d, m, y, h, n, s,
                                   50 + 20 * std::sin(minute * 0.001));
    }
    return lines;
}

// Sends every request from a thread of its own and waits for each reply; the server answers in
// the main thread's event loop.
class TSender : public QThread {
public:
    int Port = 0;
    std::atomic<int> Failed{0};

protected:
    void run() override
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(Port));
        if (!socket.waitForConnected(10000) || !socket.waitForReadyRead(10000)) {
            Failed = Requests;
            return;
        }
        socket.readAll();  // the greeting
        for (int r = 0; r < Requests; ++r) {
            const QByteArray data = WireBytes(RequestLines(r, QStringLiteral("1")).join(QStringLiteral("\r\n")));
            socket.write("<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>");
            QByteArray reply;
            while (!reply.endsWith("</RESULT>") && !reply.endsWith("</ERROR>") && socket.waitForReadyRead(60000))
                reply += socket.readAll();
            if (!reply.startsWith("<RESULT>+"))
                ++Failed;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: command_bench [--quick] [requests]\n"
            "Sends 1,000 (--quick: 20) IMPORT requests of 100 lines over a loopback socket into a\n"
            "one-minute sensor and imports the same lines with ImportFile directly; prints requests per\n"
            "second of both and their ratio (the socket path should reach at least 0.8).\n");
        return 0;
    }
    if (quick)
        Requests = 20;
    if (argc > 1)
        Requests = std::max(1, std::atoi(argv[1]));
    SetProgramLogSink([](const QString&) {});  // no line per import about the missing station tree
    TFormatSettings german = SystemFormatSettings();
    german.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    german.DateSeparator = u'.';
    german.TimeSeparator = u':';
    german.DecimalSeparator = u'.';
    SetFormatSettings(german);

    QTemporaryDir dir;
    const QString workspaceFolder = dir.filePath("ws1/");
    QDir().mkpath(workspaceFolder);
    WorkspacePaths[1] = workspaceFolder;
    CreateStationTable(workspaceFolder, 1);
    TMsParameter station;
    InitStationParams(Station, station);
    WriteStationParams(workspaceFolder, Station, station, 1);
    const QString stationFolder = BuildStationDir(workspaceFolder, Station);
    CreateSensorTable(stationFolder, 1);
    AddMinuteSensor(stationFolder, QStringLiteral("0001"));
    AddMinuteSensor(stationFolder, QStringLiteral("0002"));

    TCommandServer server;
    if (!server.Listen(0))
        return bench::MeasurementFailed("no loopback port");
    TSender sender;
    sender.Port = server.Port();
    QObject::connect(&sender, &QThread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    sender.start();
    app.exec();
    const double socketSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (sender.Failed > 0)
        return bench::MeasurementFailed(
            qPrintable(QStringLiteral("%1 requests failed").arg(sender.Failed.load())));

    TImportInfo definition;
    SetSemicolonColumns(definition, 1);
    timer.restart();
    for (int r = 0; r < Requests; ++r) {
        TImportRequest request;
        request.WorkspacePath = workspaceFolder;
        request.Definition = &definition;
        request.Lines = RequestLines(r, QStringLiteral("2"));
        request.NoOriginals = true;
        if (!ImportFile(request).Ok())
            return bench::MeasurementFailed(qPrintable(QStringLiteral("direct import %1 failed").arg(r)));
    }
    const double directSeconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("requests: %d of %d lines\n", Requests, LinesPerRequest);
    std::printf("socket path (IMPORT requests):  %8.1f requests/s (%.2f s)\n", Requests / socketSeconds, socketSeconds);
    std::printf("ImportFile directly:            %8.1f requests/s (%.2f s)\n", Requests / directSeconds, directSeconds);
    bench::PrintRatio("socket / direct", directSeconds / socketSeconds, "target >= 0.8");
    return 0;
}
