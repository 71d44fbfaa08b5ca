// Static-file throughput of the web server against nginx in the same run: a 4 KiB and a 1 MiB
// file from a temporary web root, 20,000 requests at 32 concurrent connections each, by ab
// (apache2-utils). Prints requests per second, median and 99th-percentile latency of both and
// the ratios. Usage: web_bench [--help] [--quick] [requests [concurrency]] (--quick: 500 requests,
// 8 concurrent).

#include "automation/web/HttpServer.h"
#include "bench/BenchRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int Concurrency = 32;

struct TLoad {
    double RequestsPerSecond = 0;
    double MedianMs = 0;
    double P99Ms = 0;
    double KBytesPerSecond = 0;
    bool Failed = false; // a request failed, or ab gave no figures
};

uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double Number(const QString& output, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

TLoad RunAb(uint16_t port, const QString& path, int requests)
{
    QProcess ab;
    ab.start(QStringLiteral("ab"), {QStringLiteral("-q"), QStringLiteral("-n"), QString::number(requests),
                                    QStringLiteral("-c"), QString::number(Concurrency),
                                    QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    ab.waitForFinished(-1);
    const QString output = QString::fromUtf8(ab.readAllStandardOutput());
    TLoad load{Number(output, QStringLiteral("^Requests per second:\\s+([\\d.]+)")),
               Number(output, QStringLiteral("^\\s+50%\\s+(\\d+)")),
               Number(output, QStringLiteral("^\\s+99%\\s+(\\d+)")),
               Number(output, QStringLiteral("^Transfer rate:\\s+([\\d.]+)"))};
    load.Failed = Number(output, QStringLiteral("^Failed requests:\\s+(\\d+)")) > 0 ||
                  Number(output, QStringLiteral("^Non-2xx responses:\\s+(\\d+)")) > 0 ||
                  load.RequestsPerSecond <= 0 || load.KBytesPerSecond <= 0;
    if (load.Failed)
        std::fprintf(stderr, "ab reports failures on port %u:\n%s\n", port, qPrintable(output));
    return load;
}

bool StartNginx(QProcess& nginx, const QString& folder, uint16_t port)
{
    QFile config(folder + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("daemon off;\nworker_processes auto;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                "events { worker_connections 1024; }\n"
                                "http {\n  access_log off;\n  sendfile on;\n  client_body_temp_path %1/body;\n"
                                "  server {\n    listen 127.0.0.1:%2;\n    root %1/INetPub;\n  }\n}\n")
                     .arg(folder)
                     .arg(port)
                     .toUtf8());
    config.close();
    nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), folder, QStringLiteral("-c"), config.fileName(),
                                          QStringLiteral("-e"), folder + QStringLiteral("/error.log")});
    if (!nginx.waitForStarted())
        return false;
    // Ready once it answers.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess probe;
        probe.start(QStringLiteral("ab"), {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("1"),
                                           QStringLiteral("http://127.0.0.1:%1/small.bin").arg(port)});
        probe.waitForFinished(-1);
        if (QString::fromUtf8(probe.readAllStandardOutput()).contains(QStringLiteral("Complete requests:      1")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "web_bench [--quick] [requests [concurrency]]\n"
            "Serves a 4 KiB and a 1 MiB file from the web server and from nginx, loads each with ab\n"
            "(20000 requests, 32 concurrent) and prints requests per second, median and 99th-percentile\n"
            "latency and the ratios (targets: >= 0.33 of nginx's requests per second on the small file,\n"
            ">= 0.5 of its throughput on the large one). Needs nginx and ab (scripts/install-deps.sh).\n"
            "--quick: 500 requests, 8 concurrent.\n");
        return 0;
    }
    const int requests = argc > 1 ? std::atoi(argv[1]) : quick ? 500 : 20000;
    if (quick)
        Concurrency = 8;
    if (argc > 2)
        Concurrency = std::max(1, std::atoi(argv[2]));
    if (QStandardPaths::findExecutable(QStringLiteral("ab")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
            .isEmpty()) {
        return bench::MeasurementFailed("web_bench needs ab and nginx (bash scripts/install-deps.sh)");
    }
    QTemporaryDir temp;
    const QString folder = temp.path();
    // nginx's workers may run as another user: the files must be readable by everyone.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QDir().mkpath(folder + QStringLiteral("/INetPub"));
    const std::pair<const char*, int> files[] = {{"small.bin", 4096}, {"large.bin", 1024 * 1024}};
    for (const auto& [name, size] : files) {
        QFile file(folder + QStringLiteral("/INetPub/") + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'v'));
        file.setPermissions(file.permissions() | QFileDevice::ReadOther);
    }

    TWebServerSettings settings;
    settings.WebRoot = (folder + QStringLiteral("/INetPub")).toUtf8();
    settings.Port = 0;
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    TWebServer server(settings);
    QString error;
    if (!server.Start(error)) {
        return bench::MeasurementFailed(qPrintable(QStringLiteral("web server: ") + error));
    }
    QProcess nginx;
    const uint16_t nginxPort = FreePort();
    if (!StartNginx(nginx, folder, nginxPort)) {
        return bench::MeasurementFailed(
            qPrintable(QStringLiteral("nginx did not start (see %1/error.log)").arg(folder)));
    }

    std::printf("%-10s %-8s %12s %10s %10s %14s\n", "file", "server", "requests/s", "median ms", "p99 ms", "KB/s");
    std::vector<std::pair<QByteArray, double>> ratios;
    bool failed = false;
    for (const auto& [name, size] : files) {
        const QString path = QStringLiteral("/") + QLatin1String(name);
        const TLoad ours = RunAb(server.Port(), path, requests);
        const TLoad theirs = RunAb(nginxPort, path, requests);
        for (const auto& [who, load] : {std::pair("vantor3", ours), std::pair("nginx", theirs)})
            std::printf("%-10s %-8s %12.0f %10.0f %10.0f %14.0f\n", name, who, load.RequestsPerSecond, load.MedianMs,
                        load.P99Ms, load.KBytesPerSecond);
        failed = failed || ours.Failed || theirs.Failed;
        if (!failed) {
            ratios.emplace_back(QByteArray(name) + " requests/s ours / nginx",
                                ours.RequestsPerSecond / theirs.RequestsPerSecond);
            ratios.emplace_back(QByteArray(name) + " throughput ours / nginx",
                                ours.KBytesPerSecond / theirs.KBytesPerSecond);
        }
    }
    nginx.terminate();
    nginx.waitForFinished(5000);
    server.Stop();
    if (failed)
        return bench::MeasurementFailed("a load run failed");
    for (const auto& [what, ratio] : ratios)
        bench::PrintRatio(what.constData(), ratio,
                          "targets: small file requests/s >= 0.33, large file throughput >= 0.5");
    return 0;
}
