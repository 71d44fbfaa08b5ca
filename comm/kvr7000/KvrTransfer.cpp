/*
 * Sends one request over the port and feeds what comes back to the answer reader in a single
 * polling loop. Two port callbacks steer it: one stops the repetition, the other hands the bytes
 * to the reader and notes the time of progress.
 */
#include "KvrTransfer.h"

#include "platform/port/PexaPort.h"

#include <QElapsedTimer>
#include <memory>

namespace {

// Real milliseconds a pass waits for the port; short against the pause and the time-out.
constexpr int PassMs = 10;

// The clock is shared because copying a std::function copies its lambda; the copies then count
// from the same start.
std::function<qint64()> RealTick()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] { return clock->elapsed(); };
}

}  // namespace

TKvrTransfer::TKvrTransfer(TPexaPort& port, const TKvrLinkSettings& settings, std::function<qint64()> tick,
                           TKvrTransferSink sink, std::function<bool()> cancelled)
    : Port(port)
    , Settings(settings)
    , Tick(tick ? std::move(tick) : RealTick())
    , Sink(std::move(sink))
    , Cancelled(std::move(cancelled))
{
}

void TKvrTransfer::Report(const TKvrTransferState& state)
{
    if (Sink && state != Reported)
        Sink(state);
    Reported = state;
}

bool TKvrTransfer::AttemptDue(qint64 now) const
{
    // The first attempt is due at once and a negative pause makes one due in every pass; with
    // 3500, an attempt at tick 200 is followed at 3700.
    return Attempts.isEmpty() || Settings.PauseMs < 0 || now - Attempts.last() >= Settings.PauseMs;
}

quint64 TKvrTransfer::Run(const QByteArray& request, TKvrAnswerReader& reader)
{
    Attempts.clear();
    bool repeating = true;
    qint64 lastActivity = 0;
    Port.ReceiveMode = 0;
    Port.ClearInput();
    // The first bytes of any answer end the repetition. The time-out counts the time without
    // progress, so foreign bytes or a message repeated without end cannot hold the transfer.
    Port.SetOnData([&] { repeating = false; });
    Port.SetOnDrained([&] {
        // Taken before feeding: the old state covers bytes that finish a new message, the count a
        // message that arrived whole in one piece.
        const int stored = reader.StoredMessages();
        const bool inNewMessage = reader.ReadingNewMessage();
        reader.Feed(Port.TakeReceived());
        if (inNewMessage || reader.ReadingNewMessage() || reader.StoredMessages() != stored)
            lastActivity = Tick();
    });

    Reported = {};
    TKvrTransferState state;
    quint64 flags = 0;
    while (flags == 0) {
        const qint64 now = Tick();
        if (repeating && Attempts.size() < Settings.Attempts && AttemptDue(now)) {
            Attempts.append(now);
            state.Text = QStringLiteral("établissement de la communication");
            state.Attempt = int(Attempts.size());
            Report(state);
            Port.Send(request);
            lastActivity = now;
        } else if (repeating && Attempts.size() >= Settings.Attempts) {
            // Reached in the pass after the last attempt, so the time-out counts from that attempt
            // without another pause.
            repeating = false;
        }
        Port.Vwait(PortEventCanRead, PassMs);
        Port.FlushTransmit();
        flags = reader.Result();
        if (!repeating)
            state.Attempt = -1;
        if (!reader.StatusText().isEmpty())
            state.Text = reader.StatusText();
        state.Progress = reader.Progress();
        state.StatusByte = reader.StatusByte();
        state.StatusFinal = reader.AtLastMessage();
        Report(state);
        // A result from the reader wins over the time-out, and the time-out over a cancel, as both
        // tests need flags to be 0.
        if (flags == 0 && !repeating && (Settings.TimeoutMs < 0 || Tick() - lastActivity > Settings.TimeoutMs))
            flags = KvrTimedOut;
        if (flags == 0 && Cancelled && Cancelled())
            flags = KvrCancelled;
    }
    // Both callbacks hold references to locals of this call, so they must be removed before it
    // returns.
    Port.SetOnData({});
    Port.SetOnDrained({});
    state.Text = QStringLiteral("ready");
    Report(state);
    return flags;
}
