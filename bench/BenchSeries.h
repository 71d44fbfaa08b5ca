#pragma once

// What the benchmarks share: a timer reading and a sensor series of one-minute values stored
// with the day writer, as the program stores its own.

#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

// The command line of a benchmark that takes an optional FOLDER: --help prints usage (exit 0),
// anything else but one folder prints it as an error (exit 2); -1 when the run goes on.
inline int CheckFolderArgument(int argc, char** argv, const char* usage)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", usage);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    return -1;
}

// Runs script with the system's python3 (Debian's numpy and pandas belong to its interpreter, whatever
// else the path offers) and returns the words it prints: the peer's seconds first. Empty, after
// saying why, when the peer fails.
inline QStringList RunPythonPeer(const char* script, const QStringList& arguments, const char* peerName)
{
    QProcess python;
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 QStringList{"-c", script} + arguments);
    python.waitForFinished(-1);
    const QStringList peer = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    if (python.exitCode() != 0 || peer.size() < 2) {
        std::fprintf(stderr, "%s peer failed: %s\n", peerName, python.readAllStandardError().constData());
        return {};
    }
    return peer;
}

// The middle of the runs' figures, so one disturbed run does not count.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Rows of one-minute values of days days from start (00:01 of the first day to 00:00 after the
// last), a slow sine around 10.
inline std::vector<TValueRow> OneMinuteRows(double start, int days)
{
    constexpr int perDay = 1440;
    std::vector<TValueRow> rows;
    rows.reserve(size_t(days) * perDay);
    for (int d = 0; d < days; ++d)
        for (int m = 1; m <= perDay; ++m)
            rows.push_back({start + d + m / 1440.0, 10.0 + 5.0 * std::sin((d * perDay + m) * 0.001), 0});
    return rows;
}

// Stores the rows as sensor (0001 unless named) of folder, a new store.
inline void StoreOneMinuteRows(const QString& folder, const std::vector<TValueRow>& rows,
                               const QString& sensor = QStringLiteral("0001"))
{
    CreateSensorDataStore(folder, sensor, 0);
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    WriteRowsToSensor(folder, sensor, rows, settings);
}

// Station 1 of the workspace folder with sensor 0001 holding days of one-minute values from start;
// returns the folder of the station and the rows stored.
inline QString StoreOneMinuteSensor(const QString& workspace, double start, int days, std::vector<TValueRow>& rows)
{
    const QString station = BuildStationDir(workspace, QStringLiteral("1"));
    QDir().mkpath(station);
    CreateSensorTable(station, 0);
    TSsParameter p;
    InitSensorParams(QStringLiteral("0001"), p);
    WriteSensorParams(station, QStringLiteral("0001"), p, 0);
    rows = OneMinuteRows(start, days);
    StoreOneMinuteRows(station, rows);
    return station;
}

// A workspace folder (number workspace) holding station with an empty sensor table; returns the
// folder of the station.
inline QString PrepareStationWorkspace(const QString& workspaceFolder, int workspace, const QString& station)
{
    QDir().mkpath(workspaceFolder);
    WorkspacePaths[workspace] = workspaceFolder;
    CreateStationTable(workspaceFolder, workspace);
    TMsParameter params;
    InitStationParams(station, params);
    WriteStationParams(workspaceFolder, station, params, workspace);
    const QString stationFolder = BuildStationDir(workspaceFolder, station);
    CreateSensorTable(stationFolder, workspace);
    return stationFolder;
}

// The central-database export of the program folder switched on, its database never reached, so
// every value goes through the journal and is listed; false when the settings cannot be written.
inline bool WriteUnreachableExportSettings(const QString& programFolder)
{
    QFile settings(programFolder + QStringLiteral("/ORACLE.TXT"));
    return settings.open(QIODevice::WriteOnly) &&
           settings.write("ENABLED=-1\r\nDATABASENAME=NoSuchSource\r\nTABLENAME=Werte\r\n") >= 0;
}

// Sensor number of the station folder, stored every 10 minutes (periodic).
inline void AddPeriodicSensor(const QString& stationFolder, const QString& number, int workspace)
{
    TSsParameter p;
    InitSensorParams(number, p);
    p.Aperiodic = 0;
    p.Interval = 600;
    WriteSensorParams(stationFolder, number, p, workspace);
}

} // namespace bench
