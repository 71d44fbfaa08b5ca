#pragma once

// Channels over a file descriptor: a serial line (termios; pseudo-terminals too) and a TCP
// socket. The descriptor is non-blocking; waits use poll() in short slices so a cancel is seen.

#include "platform/port/PortChannel.h"

#include <memory>
#include <sys/types.h>

class TFdChannel : public TPortChannel {
public:
    ~TFdChannel() override;
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    bool WaitReadable(int timeoutMs, const std::atomic<bool>* cancel) override;
    int SetParameter(const QString& key, const QString& value) override;
    int BytesWaiting() override;
    int Discard() override;
    int Drain(int timeoutMs) override;
    int LinkState() override { return failed ? 0x10 : 1; }

protected:
    // endsAtZeroRead: a read of 0 bytes means the peer closed the link (sockets; a serial line
    // reads 0 when nothing is waiting).
    TFdChannel(int fd, bool endsAtZeroRead) : fd(fd), endsAtZeroRead(endsAtZeroRead) {}
    // One write of the descriptor, as ::write answers it.
    virtual ssize_t WriteSome(const char* buffer, size_t count);
    int fd;
    bool endsAtZeroRead;
    bool failed = false;
};

// Opens a serial device (e.g. "/dev/ttyS0") raw, 8N1 at 9600 Bd until parameters say otherwise.
// Null with error set when it cannot be opened.
std::unique_ptr<TPortChannel> OpenSerialChannel(const QString& device, QString* error);

// Connects to host:port within timeoutMs. Null with error set when it cannot.
std::unique_ptr<TPortChannel> OpenTcpChannel(const QString& host, int port, int timeoutMs,
                                             const std::atomic<bool>* cancel, QString* error);
