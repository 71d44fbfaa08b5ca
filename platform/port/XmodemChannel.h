#pragma once

// 1K XMODEM (CRC-16) as a layer pushed on an open port: reads receive a file, writes send one.
// A receiver's reads return the file's bytes and 0 at its end (the padding of the last block
// removed); a sender's writes go out in 1024-byte blocks, and Finish sends the rest and EOT; its
// pending bytes are those the receiver has not acknowledged yet. Every wait is bounded by the
// layer's time-out: a sender whose receiver does not ask for the file within it, or stays silent
// that long after a block, gives up, and a block must come whole within it. Ten failed tries or a
// cancel end the transfer with CAN. The line's software flow control is paused while the layer
// lives, as the blocks are binary.

#include "platform/port/PortChannel.h"

#include <QByteArray>

class TXmodemChannel : public TLayerChannel {
public:
    TXmodemChannel(TPortChannel* lower, bool sending, int timeoutMs, const std::atomic<bool>* cancel);
    ~TXmodemChannel() override;
    TXmodemChannel(const TXmodemChannel&) = delete;
    TXmodemChannel& operator=(const TXmodemChannel&) = delete;
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int BytesWaiting() override { return received.size(); }
    int BytesPending() override { return sending ? int(received.size()) : lower->BytesPending(); }
    int Finish() override;
    bool AtEnd() const override { return !sending && (failed || (ended && received.isEmpty())); }

private:
    int ReadByte(int timeoutMs);
    bool ReadExact(char* buffer, int count);
    int ReadAnswer(bool (*passOver)(int));
    int ReceiveBlock();
    int SendBlock(const QByteArray& data);
    int WaitForReceiver();
    void Abort();

    bool sending;
    int timeoutMs;
    const std::atomic<bool>* cancel;
    bool started = false;
    bool ended = false;
    bool failed = false;
    quint8 blockNumber = 1;
    QByteArray pending;   // receiver: last good block, held until the next header shows it is not the last
    QByteArray received;  // receiver: bytes ready for Read; sender: bytes not yet in a block
};

// CRC-16 of XMODEM (polynomial 0x1021, initial 0).
quint16 XmodemCrc16(const char* data, int count);
