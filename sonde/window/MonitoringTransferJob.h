#pragma once

// Stores the monitored series of several sensors one after the other: each is made ready in the
// calling thread (the questions and the station tree live there) and written in a worker thread,
// so the window that started the transfer stays responsive and the run goes on meanwhile. The
// transfer stops at the first sensor that fails.

#include "sonde/window/MonitoringTransfer.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

class TMonitoringTransferJob : public QObject {
    Q_OBJECT
public:
    struct TStep {
        QString Sensor;
        QString Name;
    };
    // Makes the sensor ready and copies its series; empty when the user declined or the sensor is
    // not monitored. May throw.
    using TPrepare = std::function<std::optional<TMonitoredSeriesCopy>(const QString& sensor)>;

    TMonitoringTransferJob(QList<TStep> steps, TPrepare prepare, QObject* parent = nullptr);
    // Waits for a running worker; the callbacks still pending are dropped.
    ~TMonitoringTransferJob() override;

    // Before each sensor: its position (1-based), the count and its name.
    std::function<void(int k, int count, const QString& name)> Progress;
    // Once at the end: true when every sensor was stored; error names a failure (empty when the
    // user declined).
    std::function<void(bool stored, const QString& error)> Finished;

    void Start();
    bool Running() const { return running; }

private:
    void Next();
    void End(bool stored, const QString& error);

    QList<TStep> steps;
    TPrepare prepare;
    int done = 0;
    bool running = false;
    std::unique_ptr<QThread> worker;
    QString workerError;
};
