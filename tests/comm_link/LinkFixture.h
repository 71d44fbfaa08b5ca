#pragma once

// A connection object on COM5, which is a pseudo-terminal whose master the test's peer speaks
// on, with a link clock running 20 times faster and an owner that records what it is told.

#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/LinkClock.h"
#include "comm/paths/CommPaths.h"
#include "platform/port/Vport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <mutex>
#include <vector>
#include <gtest/gtest.h>

// Connections on several threads may report at once: every record is taken under one lock.
// Owners of a richer kind (a manual run's window) record the same way on their own base.
template <class TOwnerBase = IKomOwner>
class TRecordingOwnerOf : public TOwnerBase {
public:
    QString StatusText() const override
    {
        const std::lock_guard lock(mutex);
        return status;
    }
    void SetStatusText(const QString& text) override
    {
        const std::lock_guard lock(mutex);
        status = text;
        statusLines << text;
    }
    const std::atomic<bool>* CancelFlag() const override { return &cancel; }
    void PortMessage(const QString& text) override
    {
        const std::lock_guard lock(mutex);
        portMessages << text;
    }
    void LogStoredData(int entry, int kind, const QString& result, double, double, double readTo, double readFrom) override
    {
        const std::lock_guard lock(mutex);
        stored << QStringLiteral("%1 %2 %3").arg(entry).arg(kind).arg(result.size());
        lastReadRange = {readFrom, readTo};
    }
    void LogCurrentValue(int entry, const QString& text, double value, double, bool instantaneous) override
    {
        const std::lock_guard lock(mutex);
        values << QStringLiteral("%1 %2 %3 %4").arg(entry).arg(text).arg(value).arg(instantaneous);
    }

    // While a connection may still report.
    qsizetype StatusCount() const
    {
        const std::lock_guard lock(mutex);
        return statusLines.size();
    }

    // Read by the test once the threads that report are done.
    QString status;
    QStringList statusLines, portMessages, stored, values;
    std::pair<double, double> lastReadRange;
    std::atomic<bool> cancel{false};

private:
    mutable std::mutex mutex;
};
using TRecordingOwner = TRecordingOwnerOf<>;

// A fast clock that stands still while the peer has a command it has not answered yet, so a peer
// thread the system runs late never makes the link time out and ask again. It does not stand
// still for a peer that stays silent, nor while an answer trickles in.
class TPeerPacedLinkClock : public TFastLinkClock {
public:
    TPeerPacedLinkClock(int factor, std::function<bool()> peerBusy)
        : TFastLinkClock(factor), peerBusy(std::move(peerBusy))
    {
    }
    qint64 Elapsed(const QElapsedTimer& stopwatch) const override
    {
        QElapsedTimer now;
        now.start();
        const qint64 at = now.msecsSinceReference(), start = stopwatch.msecsSinceReference();
        const std::lock_guard lock(mutex);
        const bool busy = peerBusy();
        if (busy && busySince < 0) {
            busySince = at;
        } else if (!busy && busySince >= 0) {
            stood.emplace_back(busySince, at);
            busySince = -1;
        }
        qint64 still = busySince >= 0 ? at - qMax(busySince, start) : 0;
        for (const auto& [from, to] : stood)
            still += qMax<qint64>(0, to - qMax(from, start));
        if (leapMs > 0)
            ++looksDuringLeap;
        return qMax<qint64>(0, at - start - still) * factor + leapMs;
    }

    // The line stays silent for ms of the link's time without a real wait: every time the link
    // measures is ms longer until it has looked at its clock once (bounded by 5 s real). Called by
    // a peer that is answering, so the clock otherwise stands still meanwhile.
    void Leap(int ms)
    {
        {
            const std::lock_guard lock(mutex);
            leapMs = ms;
            looksDuringLeap = 0;
        }
        QElapsedTimer bound;
        bound.start();
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (looksDuringLeap > 0 || bound.elapsed() >= 5000) {
                    leapMs = 0;
                    return;
                }
            }
            ::poll(nullptr, 0, 1);
        }
    }

private:
    std::function<bool()> peerBusy;
    int leapMs = 0;
    mutable int looksDuringLeap = 0;
    mutable std::mutex mutex;
    mutable std::vector<std::pair<qint64, qint64>> stood;  // real spans the clock stood still
    mutable qint64 busySince = -1;
};

constexpr int LinkTestCom = 5;

class LinkTest : public ::testing::Test {
protected:
    static constexpr int Com = LinkTestCom;
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        previousClock = InstallLinkClock(&clock);
    }
    void TearDown() override
    {
        InstallLinkClock(previousClock);
        SetComPortDevice(Com, {});
        SetComPortOwner(Com, ComPortFree);
    }
    // A connection on a direct path at the given speed, its port opened for the owner code.
    std::unique_ptr<TKomObj> NewLink(int kind = pkDirect, int speed = 9600, int ownerCode = ComPortInteractive)
    {
        auto kom = std::make_unique<TKomObj>(1, &owner);
        kom->Params.Path = DeliveredCommPaths()[kind];
        kom->Params.Path.COMNR = Com;
        kom->Params.Path.BAUDRATE = speed;
        kom->Params.WorkspaceDir = workspace.path() + '/';
        kom->OpenPort(ownerCode);
        return kom;
    }

    TPtyPair pty;
    TFastLinkClock clock{20};
    const TLinkClock* previousClock = nullptr;
    TRecordingOwner owner;
    TMessageCapture messages;
    QTemporaryDir workspace;
};
