#pragma once

// A pseudo-terminal pair for tests of the port layer and the protocols: the code under test opens
// the slave's device path as a serial port; the simulated peer reads and writes the master.
// Header only, so suites that need it link nothing more (openpty is in glibc).

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            SlavePath = QString::fromLocal8Bit(name);
            termios tio{};
            ::tcgetattr(slave, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~TPtyPair()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Valid() const { return master >= 0; }
    int Master() const { return master; }

    void Write(const QByteArray& bytes)
    {
        int done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += int(n);
            else
                ::poll(nullptr, 0, 1);
        }
    }
    // Everything that arrives within timeoutMs, ending early once `until` has come.
    QByteArray Read(int timeoutMs, const QByteArray& until = {})
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && (until.isEmpty() || !got.contains(until))) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, int(n));
            }
        }
        return got;
    }

    // Bytes written to the master wait on the slave's side, unread by the code under test. Polling
    // also hands on what is still on its way between the two sides, so nothing in transit is missed.
    bool SlaveInputWaiting() const
    {
        pollfd p{slave, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    QString SlavePath;

private:
    int master = -1;
    int slave = -1;  // kept open so the line stays up between the test's opens and closes
};
