/*
 * Buffers both directions of a port and passes its events on to optional handlers, updating the
 * object's own state before each handler runs.
 */
#include "platform/port/PexaPort.h"

namespace {
template <typename Handler, typename... Args> void Fire(const Handler& handler, Args&&... args)
{
    // Calling an empty std::function would throw.
    if (handler)
        handler(std::forward<Args>(args)...);
}
}  // namespace

void TPexaPort::Send(const QByteArray& text)
{
    TransmitBuffer += text;
    FlushTransmit();
}

int TPexaPort::FlushTransmit()
{
    const int space = TransmitSpace();
    if (TransmitBuffer.isEmpty() || space <= 0)
        return 0;
    // With 100 bytes buffered and room for 40, at most 40 go out; the rest waits for the next Send
    // or FlushTransmit.
    const int written = Vwrite(TransmitBuffer.constData(), qMin(int(TransmitBuffer.size()), space));
    if (written > 0)
        TransmitBuffer.remove(0, written);
    return written;
}

QByteArray TPexaPort::TakeReceived()
{
    QByteArray taken;
    taken.swap(ReceiveBuffer);
    return taken;
}

void TPexaPort::OnCONNECT()
{
    Connected = true;
    // Drops text queued before the link stood; clearing before the handler keeps what the handler
    // sends.
    TransmitBuffer.clear();
    Fire(OnConnect);
}

void TPexaPort::OnCANREAD()
{
    if (ReceiveMode != 0)
        return;
    // The 10 extra bytes leave room for input arriving after the count.
    QByteArray chunk(BytesWaiting() + 10, 0);
    const int n = Vread(chunk.data(), int(chunk.size()));
    if (n > 0) {
        ReceiveBuffer += chunk.left(n);
        Fire(OnData);
    }
    // An empty input needs no discarding; discarding here would eat bytes that arrived since
    // the check, cutting a message in two on a busy line.
    if (BytesWaiting() == 0)
        Fire(OnDrained);
}

void TPexaPort::OnDISCONNECT()
{
    Connected = false;
    Fire(OnDisconnect);
}

void TPexaPort::OnERROR()
{
    ErrorCode = Verror(ErrorText);
    Fire(OnError, ErrorText);
}

void TPexaPort::OnNONSTD() { Fire(OnNonStandard); }

void TPexaPort::OnPROTOCOL() { Fire(OnProtocol); }
