#include "comm/link/XmodemFile.h"

#include "comm/link/LinkClock.h"
#include "platform/files/FileReplace.h"
#include "platform/port/PortChannel.h"
#include "platform/port/Vport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>

namespace {

constexpr int PollStepMs = 20;
constexpr int LayerReadTimeoutMs = 5000;
constexpr int LayerConnected = 0x01, LayerFailed = 0x10;

}  // namespace

TXmodemOutcome XmodemTransferFile(Vport* base, const QString& file, char direction, int timeoutMs,
                                  const std::atomic<bool>* abort, const TXmodemProgress& progress)
{
    if (timeoutMs < 5000 || timeoutMs > 99000)
        timeoutMs = 60000;
    const bool receiving = direction == 'R';
    const auto aborted = [abort] { return abort && abort->load(); };
    TXmodemOutcome outcome;
    Vport layer;
    const QString text = QStringLiteral("XMODEM,DIRECTION=%1,OTIMEOUT=%2")
                             .arg(receiving ? QStringLiteral("READ") : QStringLiteral("WRITE"))
                             .arg(timeoutMs);
    if (layer.Vpush(base, text) < 0)
        return outcome;
    layer.Vctl(PortCtlReadAll, 1);
    layer.Vctl(PortCtlReadTimeout, LayerReadTimeoutMs);
    // A peer that never starts must not hold the line for ever.
    const TLinkClock& clock = LinkClock();
    QElapsedTimer waiting;
    waiting.start();
    int state = 0;
    while (((state = layer.Vstat(PortStatLink)) & (LayerConnected | LayerFailed)) == 0 && !aborted() &&
           clock.Elapsed(waiting) < timeoutMs)
        LinkPause(PollStepMs, abort);
    bool ok = (state & LayerConnected) != 0;
    // A file received replaces the one of that name only when the whole transfer succeeded.
    QByteArray receivedBytes;
    QBuffer received(&receivedBytes);
    QFile sent(file);
    QIODevice& data = receiving ? static_cast<QIODevice&>(received) : sent;
    if (ok && !data.open(receiving ? QIODevice::WriteOnly : QIODevice::ReadOnly))
        ok = false;
    int last = 0;
    // What the receiver has taken: the layer holds back a block until it is acknowledged.
    qint64 written = 0;
    const qint64 size = qMax<qint64>(1, data.size());
    const auto showSent = [&](qint64 taken) {
        if (taken <= outcome.Bytes)
            return;
        outcome.Bytes = taken;
        if (progress)
            progress(taken, int(std::lround(taken * 100.0 / size)));
    };
    if (ok) {
        char block[1024];
        if (receiving) {
            while ((last = layer.Vread(block, sizeof block)) > 0) {
                if (data.write(block, last) != last) {
                    ok = false;
                    break;
                }
                outcome.Bytes += last;
                if (progress)
                    progress(outcome.Bytes, int(std::lround(outcome.Bytes / 200.0)) % 100);
            }
        } else {
            qint64 n;
            while ((n = data.read(block, sizeof block)) > 0) {
                last = layer.Vwrite(block, int(n));
                if (last < n)
                    break;
                written += n;
                showSent(written - qMax(0, layer.Vstat(PortStatPending)));
            }
        }
    }
    layer.Vctl(PortCtlReadAll, 0);
    layer.Vctl(PortCtlReadTimeout, 1);
    // Closing a sending layer sends its last block and the end of the transfer.
    const int closed = layer.Vclose();
    if (ok && !receiving && closed >= 0 && last >= 0)
        showSent(written);
    // The line's last bytes go out before it is given back, within the time-out: a line held by
    // its flow control holds the transfer no longer.
    waiting.restart();
    if (ok && !receiving)
        while (base->Vstat(PortStatPending) > 0 && !aborted() && clock.Elapsed(waiting) < timeoutMs)
            LinkPause(PollStepMs, abort);
    outcome.Success = ok && last != PortAborted && last >= 0 && closed >= 0 && !aborted();
    if (receiving && outcome.Success)
        outcome.Success = ReplaceFileContents(file, receivedBytes).isEmpty();
    return outcome;
}
