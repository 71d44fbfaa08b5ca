#pragma once

// Finding the sondes on a list of COM ports, one port after the other on a worker thread: each
// port's sonde is logged in with the master password, its log files with at least one scan are
// listed, and it is logged out. Results go to a callback from the worker thread; Abort stops the
// identification under way and the scan.

#include "sonde/protocol/QuorvaneSonde.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct TScannedLogFile {
    int Number = 0;
    QString Name;
};

struct TScannedPort {
    int Port = 0;
    QString PortName;
    bool Probing = true;  // reported before the port is tried
    bool Found = false;
    QString Result;       // model + " / " + serial number
    QString Speed;        // the speed the sonde answered at
    QList<TScannedLogFile> LogFiles;
    int Percent = 0;      // of the ports of the scan
};

struct TSondeScanSettings {
    QString Speed = QStringLiteral("19200");
    bool BaudScan = true;
    bool ExtendedTimeout = false;
    QString Password;
};

// The port number in characters 4 to 6 of a name ("COM12" gives 12); 0 when there is none.
int PortNumberOfName(const QString& name);

class TSondeScanner {
public:
    using TSink = std::function<void(const TScannedPort&)>;
    ~TSondeScanner();
    // Probes the ports; finished is called from the worker at the end.
    void Start(const QStringList& portNames, const TSondeScanSettings& settings, TSink sink, std::function<void()> finished);
    void Abort();
    bool Running() const { return running; }

private:
    void Run(QStringList portNames, TSondeScanSettings settings, TSink sink, std::function<void()> finished);
    // Logs in on the port's sonde and lists its log files that hold records.
    void Probe(TQuorvaneSonde& sonde, const TSondeScanSettings& settings, TScannedPort& port);
    std::thread worker;
    std::atomic<bool> abort{false};
    std::atomic<bool> running{false};
    std::mutex linkMutex;
    TModBusKomObj* current = nullptr;
};
