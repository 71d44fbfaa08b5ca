#pragma once

// A simulated data-logging PC on the master side of a pseudo-terminal: a bare CR gets "ERROR"
// (how a caller sees that it is awake), "ZFTP/" commands get "OK" or "ERROR FILE", and the file
// transfers themselves are run by lrzsz's sx and rx on the same line, in the station's folder.
// Header only, shared by the tests and the link bench.

#include "tests/comm_link/PeerThread.h"
#include "tests/support/PtyPair.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class TSimulatedFileStation : public TNotingPeer {
public:
    TSimulatedFileStation(TPtyPair& pty, const QString& folder) : pty(pty), folder(folder) {}
    ~TSimulatedFileStation() { Stop(); }

    // ---- Settings, set before Start
    bool Asleep = false;          // notes what comes but never answers
    bool SpeedChanges = true;     // accepts "BD115200"
    QSet<QString> BrokenSends;    // answered "OK", but the file never comes

    // Received(): commands after "ZFTP/" in order; "<CR>" for a bare CR.
    // A command still unread counts: a station thread the machine runs late must not make the
    // caller time out and send the command again into the transfer the first one started.
    bool Answering() const { return PeerAnswering(peer, pty.Master(), answering); }

private:
    void Run() override
    {
        QByteArray line;
        while (peer.Running()) {
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            answering = true;
            char c;
            if (::read(pty.Master(), &c, 1) == 1) {
                if (c == '\r') {
                    Answer(line);
                    line.clear();
                } else if (c != 0x18) {
                    line += c;
                }
            }
            answering = false;
        }
    }

    void Answer(const QByteArray& line)
    {
        const qsizetype at = line.indexOf("ZFTP/");
        const QByteArray command = at < 0 ? QByteArray() : line.mid(at + 5);
        Note(at < 0 ? QByteArray("<CR>") : command);
        if (Asleep)
            return;
        if (at < 0) {
            pty.Write("ERROR\r");
            return;
        }
        const QString name = QString::fromLatin1(command.mid(command.lastIndexOf('/') + 1));
        const QString path = folder + '/' + name;
        if (command == "BD115200") {
            pty.Write(SpeedChanges ? "OK\r" : "ERROR\r");
        } else if (command == "BD57600") {
            pty.Write("OK\r");
        } else if (command.startsWith("X1K/T/")) {
            if (!QFile::exists(path)) {
                pty.Write("ERROR FILE\r");
                return;
            }
            pty.Write("OK\r");
            if (!BrokenSends.contains(name))
                RunTransfer({"sx", "-k", "-b", "-q", name.toLocal8Bit()}, false);
        } else if (command.startsWith("X1K/R/")) {
            pty.Write("OK\r");
            QFile::remove(path);
            RunTransfer({"rx", "-c", "-b", name.toLocal8Bit()}, true);
        } else if (command.startsWith("DEL/")) {
            pty.Write(QFile::remove(path) ? "OK\r" : "ERROR FILE\r");
        } else {
            pty.Write("ERROR\r");
        }
    }

    // lrzsz on the line until it ends. sx may stay reading the line after its last block; the
    // caller's next command then ends it, or the station's stop. rx ends by itself once it has
    // acknowledged the file's end: a stop gives it a while to write the file out, which a busy
    // machine may not have done yet, instead of cutting the file short.
    // lrzsz speaks through a socket this thread relays to the line, not on the line itself: on
    // exit it flushes its terminal, which on a pseudo-terminal drops its own last answer (rx's
    // acknowledgement of the file's end) while a busy machine has not handed it on yet.
    void RunTransfer(const QList<QByteArray>& arguments, bool endsByItself)
    {
        constexpr int StepMs = 5;
        int graceSteps = endsByItself ? 5000 / StepMs : 0;
        answering = false;  // the caller's clock runs on while lrzsz has the line
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            return;
        const QByteArray dir = folder.toLocal8Bit();
        std::vector<char*> argv;
        for (const QByteArray& a : arguments)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.constData()) != 0)
                ::_exit(126);
            ::dup2(ends[1], 0);
            ::dup2(ends[1], 1);
            ::dup2(::open("/dev/null", O_WRONLY), 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        while (::waitpid(child, nullptr, WNOHANG) == 0) {
            if (!peer.Running() && graceSteps-- <= 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                break;
            }
            Relay(ends[0], StepMs);
        }
        Relay(ends[0], 0);  // what lrzsz wrote just before it ended
        ::close(ends[0]);
    }

    // Hands on what waits on either side: the line's bytes to lrzsz, lrzsz's to the line.
    void Relay(int socket, int waitMs)
    {
        pollfd p[2] = {{pty.Master(), POLLIN, 0}, {socket, POLLIN, 0}};
        if (::poll(p, 2, waitMs) <= 0)
            return;
        char buffer[4096];
        ssize_t n;
        if (p[1].revents & POLLIN)
            while ((n = ::read(socket, buffer, sizeof buffer)) > 0)
                pty.Write(QByteArray(buffer, int(n)));
        if (p[0].revents & POLLIN)
            while ((n = ::read(pty.Master(), buffer, sizeof buffer)) > 0)
                ::send(socket, buffer, size_t(n), MSG_NOSIGNAL);
    }

    TPtyPair& pty;
    QString folder;
};
