/*
 * Sends or receives one file by XMODEM with CRC, in blocks of 128 or 1024 bytes, over the channel
 * below. Receiving, Read calls ReceiveBlock until received holds bytes, then hands them out.
 * Sending, Write gathers bytes in the same buffer, passes each full 1024 to SendBlock and leaves
 * the rest to Finish, which pads it and sends the end mark; without Finish that rest is lost. Once
 * failed is set, writing and finishing are refused.
 */
#include "platform/port/XmodemChannel.h"

#include <QElapsedTimer>

namespace {
constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CrcRequest = 'C';
constexpr char Padding = 0x1A;
constexpr int MaxTries = 10;
// Negative, so that neither can be taken for a byte, which ReadByte gives as 0 to 255.
constexpr int ReadTimedOut = -1;
constexpr int ReadCancelled = -2;
}  // namespace

// Polynomial 0x1021, start value 0, highest bit first. The text 123456789 gives 0x31C3.
quint16 XmodemCrc16(const char* data, int count)
{
    quint16 crc = 0;
    for (int i = 0; i < count; ++i) {
        crc ^= quint16(quint8(data[i])) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

TXmodemChannel::TXmodemChannel(TPortChannel* lower, bool sending, int timeoutMs, const std::atomic<bool>* cancel)
    : TLayerChannel(lower), sending(sending), timeoutMs(qMax(timeoutMs, 1)), cancel(cancel)
{
    // Block data can contain the XON and XOFF characters, which software flow control would
    // swallow or act on.
    lower->PauseSoftwareFlow(true);
}

TXmodemChannel::~TXmodemChannel()
{
    lower->PauseSoftwareFlow(false);
}

int TXmodemChannel::ReadByte(int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (cancel && cancel->load())
            return ReadCancelled;
        char c;
        // Tried before the time is checked, so even with waitMs 0 a byte already there is taken.
        if (lower->Read(&c, 1) == 1)
            return quint8(c);
        const int left = waitMs - int(timer.elapsed());
        if (left <= 0)
            return ReadTimedOut;
        lower->WaitReadable(left, cancel);
    }
}

// False on time-out and cancel alike; ReceiveBlock meets the cancel in its next ReadByte.
bool TXmodemChannel::ReadExact(char* buffer, int count)
{
    // The whole block within the time-out: a peer that trickles holds the line no longer.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const int c = ReadByte(qMax(0, timeoutMs - int(timer.elapsed())));
        if (c < 0)
            return false;
        buffer[i] = char(c);
    }
    return true;
}

// The peer's answer within the time-out, bytes passOver names skipped: a peer that only ever
// sends such bytes ends the wait as one that sends nothing.
int TXmodemChannel::ReadAnswer(bool (*passOver)(int))
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int c = ReadByte(qMax(0, timeoutMs - int(timer.elapsed())));
        if (c < 0 || !passOver(c))
            return c;
    }
}

void TXmodemChannel::Abort()
{
    failed = true;
    const char cans[] = {CAN, CAN, CAN};
    lower->Write(cans, 3);
}

// Receives one block into pending (releasing the one before) or the end. 1 = progress,
// 0 = end of file, negative = failure.
int TXmodemChannel::ReceiveBlock()
{
    for (int tries = 0; tries < MaxTries; ++tries) {
        if (!started) {
            const char request = CrcRequest;
            lower->Write(&request, 1);
        }
        // Until the first block comes, the request is repeated after at most 300 ms, within the
        // same ten tries.
        const int header = ReadByte(started ? timeoutMs : qMin(timeoutMs, 300));
        if (header == ReadCancelled) {
            Abort();
            return PortAborted;
        }
        if (header == EOT) {
            const char ack = ACK;
            lower->Write(&ack, 1);
            // Padding belongs to the last block only. Each block therefore waits in pending until
            // the next one, or the end mark, shows whether it was the last.
            while (pending.endsWith(Padding))
                pending.chop(1);
            received += pending;
            pending.clear();
            ended = true;
            return 0;
        }
        if (header == CAN) {
            failed = true;
            return PortErrorProtocol;
        }
        if (header != SOH && header != STX)
            continue;  // time-out or noise: ask again
        started = true;
        const int size = header == STX ? 1024 : 128;
        // Number, its complement, data and two CRC bytes: 132 bytes for 128 of data, with the CRC
        // at 130 and 131.
        QByteArray block(size + 4, 0);
        const bool complete = ReadExact(block.data(), block.size());
        const quint8 number = quint8(block[0]);
        const bool numberOk = quint8(block[1]) == quint8(~number);
        const quint16 crc = quint16(quint8(block[size + 2]) << 8 | quint8(block[size + 3]));
        const bool good = complete && numberOk && XmodemCrc16(block.constData() + 2, size) == crc;
        if (good && number == quint8(blockNumber - 1)) {  // our ACK was lost: the same block again
            // Acknowledged but not stored, or its data would appear twice.
            const char ack = ACK;
            lower->Write(&ack, 1);
            continue;
        }
        if (good && number == blockNumber) {
            const char ack = ACK;
            lower->Write(&ack, 1);
            received += pending;
            pending = block.mid(2, size);
            ++blockNumber;
            return 1;
        }
        // Drops what is left of the bad block, which could otherwise be read as the next header.
        lower->Discard();
        const char nak = NAK;
        lower->Write(&nak, 1);
    }
    Abort();
    return PortErrorProtocol;
}

int TXmodemChannel::Read(char* buffer, int count)
{
    if (sending)
        return PortErrorProtocol;
    // The first block only fills pending, so bytes appear after a further round at the earliest.
    // After the end mark the loop stops, and 0 is returned once received is empty.
    while (received.isEmpty() && !ended && !failed) {
        const int r = ReceiveBlock();
        if (r < 0)
            return r;
    }
    const int n = qMin(count, int(received.size()));
    memcpy(buffer, received.constData(), size_t(n));
    received.remove(0, n);
    return n;
}

int TXmodemChannel::WaitForReceiver()
{
    // Its first request within the time-out, noise and all.
    QElapsedTimer timer;
    timer.start();
    for (int left = timeoutMs; left > 0; left = timeoutMs - int(timer.elapsed())) {
        const int c = ReadByte(left);
        // Only the request for CRC starts the transfer; a NAK is passed over like noise.
        if (c == CrcRequest) {
            started = true;
            return PortOk;
        }
        if (c == ReadCancelled || c == CAN) {
            Abort();
            return c == CAN ? PortErrorProtocol : PortAborted;
        }
    }
    Abort();
    return PortErrorTimeout;
}

// data must be exactly 128 or 1024 bytes, as the header byte can announce no other length; Write
// and Finish see to that. A NAK or a stray byte as answer makes the loop send the same block
// again.
int TXmodemChannel::SendBlock(const QByteArray& data)
{
    if (!started) {
        const int r = WaitForReceiver();
        if (r < 0)
            return r;
    }
    QByteArray block;
    block += data.size() > 128 ? STX : SOH;
    block += char(blockNumber);
    block += char(~blockNumber);
    block += data;
    const quint16 crc = XmodemCrc16(data.constData(), data.size());
    block += char(crc >> 8);
    block += char(crc & 0xFF);
    for (int tries = 0; tries < MaxTries; ++tries) {
        if (lower->Write(block.constData(), block.size()) != block.size())
            break;
        // A receiver's late requests for the first block are passed over.
        const int answer = ReadAnswer([](int c) { return c == CrcRequest; });
        if (answer == ACK) {
            ++blockNumber;
            return PortOk;
        }
        if (answer == CAN || answer == ReadCancelled) {
            Abort();
            return answer == CAN ? PortErrorProtocol : PortAborted;
        }
        if (answer == ReadTimedOut)
            break; // a receiver silent for the whole time-out is gone
    }
    Abort();
    return PortErrorProtocol;
}

int TXmodemChannel::Write(const char* buffer, int count)
{
    if (!sending || failed)
        return PortErrorProtocol;
    // Bytes count as written once they are buffered: of 1500, 1024 go out now and 476 wait for
    // Finish.
    received.append(buffer, count);
    while (received.size() >= 1024) {
        const int r = SendBlock(received.left(1024));
        if (r < 0)
            return r;
        received.remove(0, 1024);
    }
    return count;
}

int TXmodemChannel::Finish()
{
    if (!sending || failed || ended)
        return failed ? PortErrorProtocol : PortOk;
    ended = true;
    if (!received.isEmpty()) {
        QByteArray last = received;
        // Write leaves fewer than 1024 bytes unless it failed, so the padding count is not
        // negative. 100 bytes get 28 of padding, 476 get 548.
        last.append((last.size() <= 128 ? 128 : 1024) - last.size(), Padding);
        const int r = SendBlock(last);
        if (r < 0)
            return r;
        received.clear();
    } else if (!started) {
        // An empty file has no block that would wait for the receiver, so the wait happens here
        // before the end mark.
        const int r = WaitForReceiver();
        if (r < 0)
            return r;
    }
    // EOT is repeated when the receiver asks with NAK (some confirm the end that way) or says
    // nothing; late requests or noise before its answer are passed over.
    for (int tries = 0; tries < MaxTries; ++tries) {
        const char eot = EOT;
        lower->Write(&eot, 1);
        const int answer = ReadAnswer([](int c) { return c != ACK && c != NAK; });
        if (answer == ACK)
            return PortOk;
        if (answer == ReadCancelled)
            return PortAborted;
    }
    return PortErrorTimeout;
}
