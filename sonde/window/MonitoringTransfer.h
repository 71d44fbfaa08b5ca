#pragma once

// Storing a monitored series in the station database: the station and the sensor are created
// when the workspace lacks them, and the monitored values are merged with the stored values of
// the days the monitoring touched (a monitored value wins where both have one), then written
// back day by day.

#include <QList>
#include <QString>
#include <functional>

class TSensorData;
struct TSsParameter;

// The questions of a transfer: a Yes/No confirmation, and the station number typed by the user
// (false on Cancel).
struct TTransferQuestions {
    std::function<bool(const QString& text)> Confirm;
    std::function<bool(QString& answer)> AskStation;
};

// Whether the workspace has the station (a number that cannot name a folder: no).
bool StationInWorkspace(int workspace, const QString& station);
// The stored record of the station's sensor; false when either is missing.
bool ReadStoredSensorRecord(int workspace, const QString& station, const QString& sensor, TSsParameter& record);

// Makes sure the station exists in the workspace: asks whether to create it (text 5318/5319),
// asks for a number when station is empty (kept as a 10-character identifier), and creates it.
// False when the user declines or cancels. A number that cannot name a folder raises
// EInvalidNumber, a workspace without a folder std::runtime_error; database errors propagate.
bool EnsureMonitoringStation(int workspace, QString& station, const TTransferQuestions& ask);

// A monitored series copied out of the run, so it can be stored in a worker thread while the run
// goes on.
struct TMonitoredValue {
    std::uint16_t Flags = 0;
    double Time = 0;
    float Value = 0;
};
struct TMonitoredSeriesCopy {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    // The sensor had a store before: its stored values of the monitored days are kept.
    bool Merge = false;
    QList<TMonitoredValue> Values;
};

// In the user-interface thread (the station tree is touched): creates the sensor of the station
// from record when missing and copies the live series. Database errors propagate.
TMonitoredSeriesCopy PrepareMonitoredSeries(int workspace, const QString& station, const TSsParameter& record, TSensorData& live);
// In any thread: writes the copy into the sensor's store, merged with the stored values of the
// days it touches, day by day. Database errors propagate.
void StoreMonitoredSeries(const TMonitoredSeriesCopy& copy);
