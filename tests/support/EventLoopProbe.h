#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest stall a test accepts. Tests run beside many others on a loaded machine, where the
// user-interface thread may wait its turn for a processor for a good part of a second; the stalls
// they look for (a wait on a peer, a name server, a database or a process) last seconds. The
// benches hold the 100 ms bound, measured on a quiet machine.
constexpr qint64 TestStallLimitMs = 500;

// Measures how long the user-interface thread's event loop stays away: a 10 ms timer on the
// thread that creates the probe notes the longest gap between two of its ticks. A gap far above
// 10 ms means something ran in that thread for that long. Tests and benches share it so every
// stall is measured the same way; it runs only while the caller lets the event loop run.
class TEventLoopProbe : public QObject {
public:
    explicit TEventLoopProbe(QObject* parent = nullptr) : QObject(parent)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        Start();
    }

    // Starts a new measurement: the longest gap counts from now.
    void Start()
    {
        longestGapMs = 0;
        sinceTick.start();
        timer.start();
    }

    void Stop()
    {
        Tick();
        timer.stop();
    }

    // Longest time between two ticks so far, in milliseconds (including the time since the last
    // tick while the probe runs, so a stall still going on counts).
    qint64 LongestGapMs() const
    {
        return timer.isActive() ? std::max(longestGapMs, sinceTick.elapsed()) : longestGapMs;
    }

private:
    void Tick()
    {
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
    }

    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
};
