#pragma once

// Who a connection object works for: the communication window, a polling or alarm run object,
// the sonde terminal or another connection object. The owner keeps the status line (shown by it,
// through the user-interface thread where it is a window), may ask to stop, receives port
// messages and, for job reads, the values and stored data read.

#include <QString>
#include <atomic>

class IKomOwner {
public:
    virtual ~IKomOwner() = default;
    virtual QString StatusText() const = 0;
    // Keeps and shows the new status line.
    virtual void SetStatusText(const QString& text) = 0;
    // The owner's stop request; null for owners that never cancel.
    virtual const std::atomic<bool>* CancelFlag() const { return nullptr; }
    // A port that is busy or cannot be opened: the interactive owner shows it in a message that
    // closes itself, a job puts it into its status text.
    virtual void PortMessage(const QString&) {}
    // Job reads (a polling run object): the stored data of one entry and a read value.
    virtual void LogStoredData(int /*entry*/, int /*kind*/, const QString& /*result*/, double /*dateTo*/,
                               double /*dateFrom*/, double /*readTo*/, double /*readFrom*/) {}
    virtual void LogCurrentValue(int /*entry*/, const QString& /*valueText*/, double /*value*/, double /*time*/,
                                 bool /*instantaneous*/) {}
};

// The job scheduler's alarm jobs, as far as a connection object needs them to take over a port
// held by a waiting alarm job. The jobs live in the user-interface thread: asked from another
// thread, every job is busy.
class IAlarmJobService {
public:
    virtual ~IAlarmJobService() = default;
    enum class TState { NotFound, Waiting, Busy };
    virtual TState AlarmJobState(int job) = 0;
    // Hangs up the waiting job's link and closes its port.
    virtual void CloseAlarmLink(int job) = 0;
    virtual void SetAlarmJobStatus(int job, const QString& text) = 0;
};
