#include "KvrTransfer.h"

#include "platform/port/PexaPort.h"

#include <QElapsedTimer>
#include <memory>

namespace {

// Real milliseconds a pass waits for the port; short against the pause and the time-out.
constexpr int PassMs = 10;

std::function<qint64()> RealTick()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] { return clock->elapsed(); };
}

}  // namespace

TKvrTransfer::TKvrTransfer(TPexaPort& port, const TKvrLinkSettings& settings, std::function<qint64()> tick)
    : Port(port)
    , Settings(settings)
    , Tick(tick ? std::move(tick) : RealTick())
{
}

bool TKvrTransfer::AttemptDue(qint64 now) const
{
    return Attempts.isEmpty() || Settings.PauseMs < 0 || now - Attempts.last() >= Settings.PauseMs;
}

quint64 TKvrTransfer::Run(const QByteArray& request, TKvrAnswerReader& reader)
{
    Attempts.clear();
    bool repeating = true;
    qint64 lastActivity = 0;
    Port.ReceiveMode = 0;
    Port.ClearInput();
    // The first bytes of any answer end the repetition; the time-out counts silence from then.
    Port.SetOnData([&] {
        repeating = false;
        lastActivity = Tick();
    });
    Port.SetOnDrained([&] { reader.Feed(Port.TakeReceived()); });

    quint64 flags = 0;
    while (flags == 0) {
        const qint64 now = Tick();
        if (repeating && Attempts.size() < Settings.Attempts && AttemptDue(now)) {
            Attempts.append(now);
            Port.Send(request);
            lastActivity = now;
        } else if (repeating && Attempts.size() >= Settings.Attempts) {
            repeating = false;
        }
        Port.Vwait(PortEventCanRead, PassMs);
        Port.FlushTransmit();
        flags = reader.Result();
        if (flags == 0 && !repeating && (Settings.TimeoutMs < 0 || Tick() - lastActivity > Settings.TimeoutMs))
            flags = KvrTimedOut;
    }
    Port.SetOnData({});
    Port.SetOnDrained({});
    return flags;
}
