#pragma once

// Time as the link code sees it: pauses and stopwatches (now is core's NowDateTime). Tests install a
// clock that runs faster (every pause and time-out divided by a factor), so a protocol's
// multi-second waits cost milliseconds while the simulated peer still runs in real time.

#include <QElapsedTimer>
#include <atomic>

class TLinkClock {
public:
    virtual ~TLinkClock() = default;
    // Link milliseconds since the stopwatch was started.
    virtual qint64 Elapsed(const QElapsedTimer& stopwatch) const { return stopwatch.elapsed(); }
    // Sleeps for link milliseconds of real time (at least a little, so polls do not spin).
    virtual void SleepReal(int milliseconds) const;
    // Real milliseconds of a span of link milliseconds (at least 1).
    virtual int ToRealMs(int milliseconds) const { return qMax(1, milliseconds); }
};

// The clock every link uses; the default one when none is installed. Returns the previous one.
const TLinkClock& LinkClock();
const TLinkClock* InstallLinkClock(const TLinkClock* clock);

// A clock running factor times faster than real time (tests).
class TFastLinkClock : public TLinkClock {
public:
    explicit TFastLinkClock(int factor) : factor(factor) {}
    qint64 Elapsed(const QElapsedTimer& stopwatch) const override { return stopwatch.elapsed() * factor; }
    void SleepReal(int milliseconds) const override;
    int ToRealMs(int milliseconds) const override { return qMax(1, milliseconds / factor); }

protected:
    int factor;
};

// Pauses for link milliseconds in slices, ending early when cancel is set. Returns false when it
// ended by the cancel.
bool LinkPause(int milliseconds, const std::atomic<bool>* cancel);
