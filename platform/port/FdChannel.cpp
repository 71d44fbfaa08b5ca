/*
 * Moves bytes over a non-blocking descriptor and turns the results of system calls into port
 * result codes. The two open functions prepare a descriptor and hand it to a serial or TCP
 * channel, which closes it when destroyed. TFdChannel holds the shared reading, writing and input
 * count; its subclasses add line settings, an output count and, for sockets, another send call.
 * Timed waits go through PollFd, except in the drains, which watch the output count. A failed read
 * or write sets a flag that nothing here clears, and LinkState reports it from then on.
 */
#include "platform/port/FdChannel.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bounds how long a cancel can go unnoticed inside one poll() call.
constexpr int WaitSliceMs = 20;

// Waits for events on fd in slices, so a cancel ends the wait soon. True when they came.
bool PollFd(int fd, short events, int timeoutMs, const std::atomic<bool>* cancel)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (PortCancelled(cancel))
            return false;
        pollfd p{fd, events, 0};
        // With 50 ms allowed, the slices are about 20, 20 and 10 ms, then a last poll of 0 ms. An
        // overrun makes left negative; it is raised to 0 because poll() takes a negative timeout
        // as endless. A timeout of 0 still polls once.
        const int left = timeoutMs - int(timer.elapsed());
        const int n = ::poll(&p, 1, qBound(0, left, WaitSliceMs));
        // A hang-up or error counts as an event, so the caller's next read or write meets the
        // failure instead of waiting out the time.
        if (n > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        // A signal only costs another round; the timer runs on, so interruptions cannot stretch
        // the limit.
        if (n < 0 && errno != EINTR)
            return false;
        if (left <= 0)
            return false;
    }
}

// B0 marks a speed outside the list; set on a line it would mean hanging up. Text that is not a
// number arrives as 0 and ends there too.
speed_t SpeedCode(int speed)
{
    switch (speed) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

class TSerialChannel : public TFdChannel {
public:
    explicit TSerialChannel(int fd) : TFdChannel(fd, false) {}

    // Edits a copy of the current settings, so those not named stay as they are and a rejected
    // value leaves the line untouched. DTR, RTS and BREAK act through ioctl() and return before
    // the copy would be written back.
    int SetParameter(const QString& key, const QString& value) override
    {
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0)
            return PortErrorIo;
        if (key == QLatin1String("SPEED")) {
            const speed_t code = SpeedCode(value.toInt());
            if (code == B0)
                return PortErrorParameter;
            ::cfsetispeed(&tio, code);
            ::cfsetospeed(&tio, code);
        } else if (key == QLatin1String("FRAME")) {
            if (!SetFrame(tio, value.toUpper()))
                return PortErrorParameter;
        } else if (key == QLatin1String("FLOW")) {
            // Both kinds of flow control are cleared first, so a change from RTSCTS to XONXOFF
            // does not leave the two active together, and NONE needs no further step.
            tio.c_iflag &= ~(IXON | IXOFF | IXANY);
            tio.c_cflag &= ~CRTSCTS;
            if (value.compare(QLatin1String("XONXOFF"), Qt::CaseInsensitive) == 0)
                tio.c_iflag |= IXON | IXOFF;
            else if (value.compare(QLatin1String("RTSCTS"), Qt::CaseInsensitive) == 0)
                tio.c_cflag |= CRTSCTS;
            else if (value.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
                return PortErrorParameter;
        } else if (key == QLatin1String("DTR") || key == QLatin1String("RTS")) {
            return SetModemLine(key == QLatin1String("DTR") ? TIOCM_DTR : TIOCM_RTS, value);
        } else if (key == QLatin1String("BREAK")) {
            return SetBreak(value);
        } else {
            return PortErrorParameter;
        }
        return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? PortOk : PortErrorIo;
    }

    int BytesPending() override
    {
        int n = 0;
        return ::ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
    }

    void PauseSoftwareFlow(bool pause) override
    {
        constexpr tcflag_t SoftwareFlow = IXON | IXOFF | IXANY;
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0)
            return;
        if (pause) {
            // Keeps just the bits that were on, so a line with IXON alone gets IXON alone back.
            // Pause and resume must alternate: a second pause would record the bits already
            // cleared.
            pausedFlow = tio.c_iflag & SoftwareFlow;
            tio.c_iflag &= ~SoftwareFlow;
        } else {
            tio.c_iflag |= pausedFlow;
            pausedFlow = 0;
        }
        ::tcsetattr(fd, TCSANOW, &tio);
    }

    int Discard() override
    {
        ::tcflush(fd, TCIFLUSH);
        char sink[512];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        return PortOk;
    }

    int Drain(int timeoutMs) override
    {
        // Polls the queue because tcdrain() has no time limit and could hang on a line held by
        // flow control.
        QElapsedTimer timer;
        timer.start();
        while (BytesPending() > 0 && timer.elapsed() < timeoutMs)
            QThread::msleep(1);
        return BytesPending() > 0 ? PortErrorTimeout : PortOk;
    }

private:
    tcflag_t pausedFlow = 0; // the software flow control a binary layer paused

    static bool SetFrame(termios& tio, const QString& frame)
    {
        // The length is tested first because the indexing relies on it. The digit test keeps the
        // size index within 0..3: "8N1" gives 8 - 5 = 3, which is CS8.
        if (frame.size() != 3 || !QStringLiteral("5678").contains(frame[0]) ||
            !QStringLiteral("NEOMS").contains(frame[1]) || !QStringLiteral("12").contains(frame[2]))
            return false;
        // Without this, going from 7E2 to 8N1 would keep the parity and the second stop bit.
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
        tio.c_cflag |= sizes[frame[0].digitValue() - 5];
        if (frame[1] == QLatin1Char('E'))
            tio.c_cflag |= PARENB;
        else if (frame[1] != QLatin1Char('N'))
            tio.c_cflag |= PARENB | PARODD;
        if (frame[2] == QLatin1Char('2'))
            tio.c_cflag |= CSTOPB;
        return true;
    }

    // The break condition on the open line (ON/OFF); a pseudo-terminal takes it without effect.
    int SetBreak(const QString& value)
    {
        const bool on = value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
        if (!on && value.compare(QLatin1String("OFF"), Qt::CaseInsensitive) != 0)
            return PortErrorParameter;
        if (::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0 || errno == ENOTTY || errno == EINVAL)
            return PortOk;
        return PortErrorIo;
    }

    // A pseudo-terminal has no modem lines; there the call succeeds without effect.
    int SetModemLine(int bit, const QString& value)
    {
        const bool on = value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
        if (!on && value.compare(QLatin1String("OFF"), Qt::CaseInsensitive) != 0)
            return PortErrorParameter;
        // TIOCMBIS and TIOCMBIC change only the line named in bit, so switching DTR leaves RTS
        // alone.
        if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || errno == ENOTTY || errno == EINVAL)
            return PortOk;
        return PortErrorIo;
    }
};

class TTcpChannel : public TFdChannel {
public:
    explicit TTcpChannel(int fd) : TFdChannel(fd, true) {}
    // A socket has no line settings; they are accepted so one parameter text serves every path.
    int SetParameter(const QString&, const QString&) override { return PortOk; }
    // A peer that closed the connection makes the send fail with EPIPE instead of raising
    // SIGPIPE, which would end the whole program.
    ssize_t WriteSome(const char* buffer, size_t count) override { return ::send(fd, buffer, count, MSG_NOSIGNAL); }
    // On a TCP socket this also counts bytes sent but not yet acknowledged by the peer.
    int BytesPending() override
    {
        int n = 0;
        return ::ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
    }
};

}  // namespace

TFdChannel::~TFdChannel()
{
    if (fd >= 0)
        ::close(fd);
}

int TFdChannel::Read(char* buffer, int count)
{
    if (count <= 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, size_t(count));
    if (n > 0)
        return int(n);
    // Both kinds of channel return 0 here, so a caller learns that a socket's peer has closed from
    // LinkState, not from the result.
    if (n == 0) {
        failed = failed || endsAtZeroRead;
        return 0;
    }
    // EIO is a pseudo-terminal whose other side is closed for a moment; not a failure.
    if (errno == EAGAIN || errno == EINTR || errno == EIO)
        return 0;
    failed = true;
    return PortErrorIo;
}

// May take less than count: if 600 of 1000 bytes went out before a stall or failure, the result is
// 600 and the caller still owns the other 400. An error code comes back only when nothing was
// taken. The one-second limit applies to each stall, not to the whole call.
int TFdChannel::Write(const char* buffer, int count)
{
    int done = 0;
    while (done < count) {
        const ssize_t n = WriteSome(buffer + done, size_t(count - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!PollFd(fd, POLLOUT, 1000, nullptr))
                return done > 0 ? done : PortErrorTimeout;
        } else {
            failed = true;
            return done > 0 ? done : PortErrorIo;
        }
    }
    return done;
}

ssize_t TFdChannel::WriteSome(const char* buffer, size_t count) { return ::write(fd, buffer, count); }

bool TFdChannel::WaitReadable(int timeoutMs, const std::atomic<bool>* cancel)
{
    // poll() returns at once when bytes wait.
    return PollFd(fd, POLLIN, timeoutMs, cancel);
}

int TFdChannel::SetParameter(const QString&, const QString&) { return PortErrorParameter; }

int TFdChannel::BytesWaiting()
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

int TFdChannel::Discard()
{
    // A closed peer also ends this loop, without setting failed; the next Read meets the same end
    // and records it.
    char sink[512];
    while (::read(fd, sink, sizeof sink) > 0) {
    }
    return PortOk;
}

int TFdChannel::Drain(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (BytesPending() > 0 && timer.elapsed() < timeoutMs)
        QThread::msleep(1);
    return PortOk;
}

std::unique_ptr<TPortChannel> OpenSerialChannel(const QString& device, QString* error)
{
    // O_NONBLOCK also keeps open() from waiting for a carrier, and O_NOCTTY keeps the line from
    // becoming the program's controlling terminal.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(device, QString::fromLocal8Bit(::strerror(errno)));
        return nullptr;
    }
    termios tio{};
    // Doubles as the test for a terminal device: an ordinary file opens but fails here.
    if (::tcgetattr(fd, &tio) != 0) {
        *error = QStringLiteral("%1 is not a serial line").arg(device);
        ::close(fd);
        return nullptr;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem's carrier line, so a three-wire cable works; CREAD turns the
    // receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns 0 at once when nothing waits, which Read treats as no data.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);
    return std::make_unique<TSerialChannel>(fd);
}

std::unique_ptr<TPortChannel> OpenTcpChannel(const QString& host, int port, int timeoutMs,
                                             const std::atomic<bool>* cancel, QString* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found) {
        *error = QStringLiteral("host %1 not found").arg(host);
        return nullptr;
    }
    int fd = -1;
    // Tries the addresses in order until one connects. A failed attempt closes its socket and
    // resets fd to -1, which keeps the loop going and marks total failure after it.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        // A socket turns writable when the connection attempt ends, whether it succeeded or not;
        // only SO_ERROR tells which.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (errno == EINPROGRESS && PollFd(fd, POLLOUT, timeoutMs, cancel) &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
            break;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        *error = QStringLiteral("%1:%2 cannot be reached").arg(host).arg(port);
        return nullptr;
    }
    return std::make_unique<TTcpChannel>(fd);
}
