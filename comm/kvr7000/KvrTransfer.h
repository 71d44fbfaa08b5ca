#pragma once

// One KVR7000 transfer over a connected port, run in the caller's thread: the request goes out
// at once and again a pause apart until the first bytes of any answer arrive or the attempts are
// used up; the answer is read as it comes; the transfer ends when the reader has the last
// message, when a header fails its check, or once sending is over after the time-out without
// progress (no byte of a message not received before).

#include "KvrFraming.h"

#include <functional>

class TPexaPort;

struct TKvrLinkSettings {
    int PauseMs = 3500;
    int Attempts = 10;
    int TimeoutMs = 10000;  // negative: the transfer ends as soon as the last attempt is out
    int AckInterval = 1;
};

// What the status window shows of a running transfer.
struct TKvrTransferState {
    QString Text;          // "établissement de la communication", "total : number" or "ready"
    int Progress = 0;      // per mille
    int Attempt = -1;      // attempts sent so far; -1 once the request is no longer repeated
    int StatusByte = 0;
    bool StatusFinal = false;  // the status byte came with the last message: the lamps show it
    bool operator==(const TKvrTransferState&) const = default;
};
using TKvrTransferSink = std::function<void(const TKvrTransferState&)>;

class TKvrTransfer {
public:
    // tick: milliseconds of a monotonic clock (tests replace it). sink hears every change of the
    // transfer's state, in the caller's thread. cancelled, asked at every pass, ends the transfer
    // at once (KvrCancelled).
    TKvrTransfer(TPexaPort& port, const TKvrLinkSettings& settings, std::function<qint64()> tick = {},
                 TKvrTransferSink sink = {}, std::function<bool()> cancelled = {});

    // Sends request with repetition and feeds the answer to reader; the result flags.
    quint64 Run(const QByteArray& request, TKvrAnswerReader& reader);
    // Ticks at which the attempts of the last run went out.
    const QList<qint64>& AttemptTicks() const { return Attempts; }

private:
    bool AttemptDue(qint64 now) const;
    // Tells the sink when something it shows has changed.
    void Report(const TKvrTransferState& state);

    TPexaPort& Port;
    TKvrLinkSettings Settings;
    std::function<qint64()> Tick;
    TKvrTransferSink Sink;
    std::function<bool()> Cancelled;
    QList<qint64> Attempts;
    TKvrTransferState Reported;
};
