/*
 * Puts a text into the modem's alphabet and sends it with AT commands over a serial line, then
 * waits for the modem's "OK". SendSms drives the sequence: it gets a line from the given opener or
 * OpenSerialLine, writes the commands with pauses between them, and polls for the answer. The
 * POSIX line is non-blocking, so its reads and writes wait with poll. The line lives for one
 * SendSms call and is closed when that returns.
 */
#include "automation/messaging/SmsSender.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QThread>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Pairs of Windows-1252 code and modem code, searched from the front by GsmCharacter. A target of
// 0 is a real code, so the converted text may hold zero bytes and must be handled by length.
constexpr std::array<std::pair<unsigned char, unsigned char>, 33> GsmSpecial = {{
    {36, 2},    {64, 0},    {95, 17},   {160, 27},  {161, 64},  {163, 1},   {164, 36},  {165, 3},   {167, 95},
    {191, 96},  {196, 91},  {197, 14},  {198, 28},  {201, 31},  {209, 93},  {214, 92},  {216, 11},  {220, 94},
    {223, 30},  {224, 127}, {228, 123}, {229, 15},  {230, 29},  {231, 9},   {232, 4},   {233, 5},   {236, 7},
    {241, 125}, {242, 8},   {246, 124}, {248, 12},  {249, 6},   {252, 126},
}};

// Speeds without a case fall back to 9600, the same fallback as in SmsBaudRate.
speed_t TermiosSpeed(int baud)
{
    switch (baud) {
    case 2400: return B2400;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

// Owns the descriptor and closes it when destroyed.
class TPosixSerialLine : public ISerialLine {
public:
    explicit TPosixSerialLine(int fd) : fd(fd) {}
    ~TPosixSerialLine() override { ::close(fd); }

    bool Write(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            // The output buffer is full: wait up to a second for room, then try again from the
            // same offset.
            if (n < 0 && errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            if (n <= 0)
                return false;
            done += n;
        }
        ::tcdrain(fd);
        return true;
    }

    QByteArray Read(int maxBytes, int waitMs) override
    {
        // The limit waitMs covers the whole call, not each poll, so what has arrived by then is
        // returned, possibly nothing.
        QByteArray result;
        QElapsedTimer timer;
        timer.start();
        while (result.size() < maxBytes) {
            const int left = waitMs - static_cast<int>(timer.elapsed());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                break;
            char buffer[128];
            const ssize_t n = ::read(fd, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(maxBytes - result.size())));
            if (n <= 0)
                break;
            result.append(buffer, n);
        }
        return result;
    }

    void FlushInput() override { ::tcflush(fd, TCIFLUSH); }

private:
    int fd;
};

}  // namespace

unsigned char GsmCharacter(unsigned char code)
{
    // The table goes before the plain range because some codes are in both: 36 becomes 2, not 36.
    // Code 91 is in neither and becomes 32, a space.
    for (const auto& [from, to] : GsmSpecial)
        if (from == code)
            return to;
    const bool plain = (code >= 32 && code <= 90) || (code >= 97 && code <= 122) || code == 10 || code == 13;
    return plain ? code : 32;
}

QByteArray GsmText(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes = encoder.encode(text.left(160));
    for (char& c : bytes)
        c = static_cast<char>(GsmCharacter(static_cast<unsigned char>(c)));
    return bytes;
}

int SmsBaudRate(int index)
{
    constexpr std::array<int, 6> rates = {2400, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < static_cast<int>(rates.size()) ? rates[static_cast<size_t>(index)] : 9600;
}

std::unique_ptr<ISerialLine> OpenSerialLine(const QString& device, int baud, bool rtsCts, QString& error)
{
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the modem from becoming
    // the controlling terminal.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("%1 could not be opened: %2").arg(device, QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, TermiosSpeed(baud));
        ::cfsetospeed(&tio, TermiosSpeed(baud));
        // CLOCAL ignores the modem's carrier line and CREAD enables receiving.
        tio.c_cflag |= CLOCAL | CREAD;
        if (rtsCts)
            tio.c_cflag |= CRTSCTS;
        else
            tio.c_cflag &= ~CRTSCTS;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return std::make_unique<TPosixSerialLine>(fd);
}

bool SendSms(const TSmsSettings& settings, const QString& number, const QString& text, QString& error,
             const TLineOpener& lineOpener)
{
    if (settings.LineType != 1) {
        error = QStringLiteral("SMS ERROR: this line type is not available on this system");
        return false;
    }
    std::unique_ptr<ISerialLine> line = lineOpener ? lineOpener(settings, error)
                                                   : OpenSerialLine(settings.Device, settings.Baud, settings.RtsCts, error);
    if (!line)
        return false;
    // Pauses are given for a PauseMs of 1000 and scale with it: 200 stays 200 ms, but with PauseMs
    // 50 it is 10 ms.
    const auto pause = [&](int ms) { QThread::msleep(static_cast<unsigned long>(ms * settings.PauseMs / 1000)); };
    const auto command = [&](const QByteArray& bytes, int after) {
        const bool written = line->Write(bytes);
        pause(after);
        return written;
    };
    // Once a write fails, the short-circuit below skips the remaining commands.
    bool written = true;
    if (!settings.InitString.isEmpty())
        written = command(settings.InitString.toLatin1() + '\r', 200);
    written = written && command("at+cmgf=1\r", 200);
    written = written && command("at+cmgs=\"" + number.trimmed().toLatin1() + "\"\r", 300);
    // Ctrl-Z (0x1a) ends the message text and makes the modem send it.
    written = written && line->Write(GsmText(text) + '\x1a');
    if (!written) {
        error = QStringLiteral("SMS ERROR: the modem line could not be written");
        return false;
    }
    // Drops the answers received so far, so that the "OK" to an earlier command is not taken for
    // the confirmation.
    line->FlushInput();
    QByteArray answer;
    for (int attempt = 0; attempt < settings.ReadAttempts; ++attempt) {
        // Answers are collected over the reads, so an "OK" split between two of them is still
        // found. With the default settings the wait is at most about 15 seconds.
        answer += line->Read(99, settings.PauseMs);
        if (answer.contains("OK\r"))
            return true;
    }
    error = QStringLiteral("SMS ERROR");
    return false;
}
