#pragma once

// The unattended conversions of the workspaces' pools (after a polling run, the heartbeat's
// immediate transfer) run one after another in a worker thread, so that a slow target or a frozen
// central database never holds the user-interface thread. A request for a workspace whose
// conversion still waits joins that turn.

#include "intake/pool/RawPoolConversion.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TRawConversionQueue : public QObject {
public:
    TRawConversionQueue() = default;
    // The running conversion ends after its current file; the waiting ones are dropped.
    ~TRawConversionQueue() override;

    // Queues the conversion; done runs in this object's thread once it has ended. Nothing once
    // the queue was stopped.
    void Request(const TRawPoolConversion& run, std::function<void()> done = {});
    // A conversion runs or waits.
    bool Busy() const { return worker != nullptr; }
    // The program closes: the running conversion ends after its current file (Busy tells when),
    // the waiting ones are dropped and no further one starts. Does not wait.
    void Stop();

private:
    struct TTurn {
        TRawPoolConversion Run;
        std::vector<std::function<void()>> Done;
    };
    void StartNext();
    void Ended();

    std::deque<TTurn> waiting;
    std::unique_ptr<QThread> worker;
    std::vector<std::function<void()>> runningDone;
    std::atomic<bool> stopping{false};
};
