#pragma once

// One layer of an open port: a serial line, a socket, or a layer stacked on another channel
// (trace, Hayes modem, 1K XMODEM). Vport (platform/port/Vport.h) keeps channels behind its
// handles; nothing else uses them. Reads and writes never block: waiting is WaitReadable's job,
// with a time limit, so a silent peer never hangs a caller.

#include <QString>
#include <atomic>

// True when the caller gave a cancel flag and set it.
inline bool PortCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// Library result codes (negative; 0 and above are successes).
enum TPortResult : int {
    PortOk = 0,
    PortErrorOpen = -10001,
    PortErrorNotAvailable = -10002,
    PortErrorText = -10003,
    PortErrorHandle = -10004,
    PortErrorIo = -10005,
    PortErrorTimeout = -10006,
    PortErrorParameter = -10007,
    PortErrorProtocol = -10008,
    PortAborted = -10017,
};

class TPortChannel {
public:
    virtual ~TPortChannel() = default;

    // Bytes now available, at most count; 0 when none; negative on a failure.
    virtual int Read(char* buffer, int count) = 0;
    // Bytes taken for sending; negative on a failure.
    virtual int Write(const char* buffer, int count) = 0;
    // Waits until a byte can be read, at most timeoutMs (checking cancel now and then). True when
    // one can.
    virtual bool WaitReadable(int timeoutMs, const std::atomic<bool>* cancel) = 0;
    // One parameter ("SPEED", "9600"); a key the layer does not know goes to the layer below.
    virtual int SetParameter(const QString& key, const QString& value) = 0;
    virtual int BytesWaiting() = 0;
    virtual int BytesPending() { return 0; }
    virtual int Discard() = 0;
    // Waits until everything written has gone out, at most timeoutMs.
    virtual int Drain(int timeoutMs) = 0;
    // Link state: bit 0 connected, bit 4 failed.
    virtual int LinkState() { return 1; }
    // Software flow control (XON/XOFF) would take the bytes 0x11 and 0x13 of binary data for
    // itself: a layer that carries such data pauses it on the line while it lives (true), and
    // the line takes it up again as it was (false). A line without it ignores this.
    virtual void PauseSoftwareFlow(bool) {}
    // Ends the layer (an XMODEM sender sends its last block and EOT); the lower layer stays open.
    virtual int Finish() { return PortOk; }
    // True when no byte will come any more (the end of a received file).
    virtual bool AtEnd() const { return false; }
};

// A channel over another one that passes everything through; layers override what they change.
class TLayerChannel : public TPortChannel {
public:
    explicit TLayerChannel(TPortChannel* lower) : lower(lower) {}
    int Read(char* buffer, int count) override { return lower->Read(buffer, count); }
    int Write(const char* buffer, int count) override { return lower->Write(buffer, count); }
    bool WaitReadable(int timeoutMs, const std::atomic<bool>* cancel) override
    {
        return lower->WaitReadable(timeoutMs, cancel);
    }
    int SetParameter(const QString& key, const QString& value) override { return lower->SetParameter(key, value); }
    int BytesWaiting() override { return lower->BytesWaiting(); }
    int BytesPending() override { return lower->BytesPending(); }
    int Discard() override { return lower->Discard(); }
    int Drain(int timeoutMs) override { return lower->Drain(timeoutMs); }
    int LinkState() override { return lower->LinkState(); }
    void PauseSoftwareFlow(bool pause) override { lower->PauseSoftwareFlow(pause); }

protected:
    TPortChannel* lower;
};
