/*
 * Link waits are measured by one shared clock, the installed one or else the real-time default,
 * and pauses run in cancellable slices.
 */
#include "comm/link/LinkClock.h"

#include <QThread>

namespace {
const TLinkClock realClock;
std::atomic<const TLinkClock*> installed{nullptr};
constexpr int PauseSliceMs = 20;
}  // namespace

void TLinkClock::SleepReal(int milliseconds) const { QThread::msleep(qMax(1, milliseconds)); }

void TFastLinkClock::SleepReal(int milliseconds) const { QThread::msleep(qMax(1, milliseconds / factor)); }

const TLinkClock& LinkClock()
{
    const TLinkClock* clock = installed.load();
    return clock ? *clock : realClock;
}

// Only the pointer is kept, so the clock must outlive its installation; null restores the default.
const TLinkClock* InstallLinkClock(const TLinkClock* clock) { return installed.exchange(clock); }

bool LinkPause(int milliseconds, const std::atomic<bool>* cancel)
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    while (clock.Elapsed(stopwatch) < milliseconds) {
        if (cancel && cancel->load())
            return false;
        // The last slice shrinks to what is left: 50 ms sleeps about 20, 20 and 10.
        clock.SleepReal(int(qMin<qint64>(PauseSliceMs, milliseconds - clock.Elapsed(stopwatch))));
    }
    return !(cancel && cancel->load());
}
