/*
 * Walks through the named ports on a worker thread, tries a login on each and lists the log files
 * that have scans. An abort travels by two flags, the scan's own and that of the link in use; the
 * mutex guards the pointer to that link. Both callbacks run on the worker.
 */
#include "sonde/download/SondeScan.h"

int PortNumberOfName(const QString& name)
{
    bool ok = false;
    const int number = name.mid(3, 3).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

TSondeScanner::~TSondeScanner()
{
    // Destroying a joinable std::thread terminates the program, so the worker is joined; aborting
    // first shortens that wait.
    Abort();
    if (worker.joinable())
        worker.join();
}

void TSondeScanner::Start(const QStringList& portNames, const TSondeScanSettings& settings, TSink sink,
                          std::function<void()> finished)
{
    if (worker.joinable())
        worker.join();
    abort = false;
    running = true;
    worker = std::thread([=, this] { Run(portNames, settings, sink, finished); });
}

void TSondeScanner::Abort()
{
    // Set before the lock is taken, so a worker that publishes its link only afterwards finds the
    // flag when Probe tests it.
    abort = true;
    const std::lock_guard lock(linkMutex);
    if (current)
        current->Abort = true;
}

void TSondeScanner::Probe(TQuorvaneSonde& sonde, const TSondeScanSettings& settings, TScannedPort& port)
{
    int level = 0;
    // The login clears the link's abort flag: an abort that came meanwhile is passed on.
    port.Result = abort ? QString() : sonde.Login(level, settings.Password);
    port.Probing = false;
    port.Found = !port.Result.isEmpty() && !abort;
    if (!port.Found)
        return;
    port.Speed = sonde.Link.Speed;
    if (sonde.ReadLogFileInfo(0))
        for (int n = 1; n <= sonde.LogFileCount; ++n)
            if (sonde.ReadLogFileInfo(n) && sonde.LogFileScans(n) > 0)
                port.LogFiles << TScannedLogFile{n, sonde.LogFileName(n)};
    sonde.Logout();
}

void TSondeScanner::Run(QStringList portNames, TSondeScanSettings settings, TSink sink, std::function<void()> finished)
{
    for (int i = 0; i < portNames.size() && !abort; ++i) {
        TScannedPort port;
        port.PortName = portNames[i];
        port.Port = PortNumberOfName(port.PortName);
        // Skipped names count too: of three ports the second reports 2 * 100 / 3 = 66.
        port.Percent = (i + 1) * 100 / int(portNames.size());
        if (port.Port == 0)
            continue;
        sink(port);
        TQuorvaneSonde sonde(port.Port, {}, settings.Speed);
        sonde.Link.BaudScan = settings.BaudScan;
        sonde.Link.ExtendedTimeout = settings.ExtendedTimeout;
        {
            const std::lock_guard lock(linkMutex);
            current = &sonde.Link;
        }
        try {
            Probe(sonde, settings, port);
        } catch (...) {
            // The worker lets nothing escape its thread: a port it could not probe has no sonde.
            port.Probing = false;
            port.Found = false;
            port.LogFiles.clear();
        }
        {
            // The pointer is withdrawn before sonde goes out of scope, so Abort cannot reach a
            // destroyed link.
            const std::lock_guard lock(linkMutex);
            current = nullptr;
        }
        sink(port);
    }
    // Cleared first, so that finished sees Running as false. finished must not call Start, which
    // would join the thread it runs on.
    running = false;
    if (finished)
        finished();
}
