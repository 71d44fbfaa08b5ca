#pragma once

// A logger behind a serial device server on the loopback: it serves one TCP connection, answers
// the wake-up, select, identification and range commands, sends the first block of a stored-data
// read and then closes the connection, as a device server does when its line drops.

#include "tests/comm_link/SimulatedLogger.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class TDroppingLoggerPeer {
public:
    TDroppingLoggerPeer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~TDroppingLoggerPeer()
    {
        stop = true;
        worker.join();
        ::close(listener);
    }
    TDroppingLoggerPeer(const TDroppingLoggerPeer&) = delete;
    TDroppingLoggerPeer& operator=(const TDroppingLoggerPeer&) = delete;

    bool Valid() const { return port > 0; }
    // The device of a COM port that reaches this peer.
    QString Device() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }
    bool Dropped() const { return dropped; }

private:
    void Serve()
    {
        const int client = Accept();
        if (client < 0)
            return;
        QByteArray pending;
        while (!stop && !dropped) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, int(n));
            qsizetype cr;
            while (!dropped && (cr = pending.indexOf('\r')) >= 0) {
                const QByteArray line = pending.left(cr);
                pending.remove(0, cr + 1);
                if (!line.isEmpty())
                    Answer(client, line);
            }
        }
        ::close(client);
    }

    int Accept()
    {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return ::accept(listener, nullptr, nullptr);
        }
        return -1;
    }

    void Answer(int client, const QByteArray& line)
    {
        QByteArray answer = "*\r";
        if (line.startsWith("S")) {
            answer = "*00\r";
        } else if (line.startsWith("F0000")) {
            answer = TSimulatedLogger::Block("K01112345678K012      00K06 00000001K80000  V100", false, 1, true);
        } else if (line.startsWith("F0001G")) {
            // The first of several blocks; the line drops before the rest.
            const QByteArray day = QDate::currentDate().toString("dd.MM.yy").toLatin1();
            answer = TSimulatedLogger::Block("K06 00000001K30 " + day + "K51000000123", false, 1, false);
            dropped = true;
        }
        ::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
    }

    int listener = -1;
    int port = 0;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> dropped{false};
};
