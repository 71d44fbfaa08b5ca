#pragma once

#include "tests/comm_link/PeerThread.h"
#include "tests/support/PtyPair.h"

#include <QElapsedTimer>
#include <poll.h>
#include <unistd.h>

// A central station on the master side of a pseudo-terminal: it acknowledges STX, the call
// number and the day command, then calls back with STX and a status byte and, once that is
// acknowledged, sends the day's answer.
class TSimulatedCentral : public TNotingPeer {
public:
    explicit TSimulatedCentral(TPtyPair& pty) : pty(pty) {}
    ~TSimulatedCentral() { Stop(); }
    int Status = 0;
    QByteArray Answer;  // sent with its CR unless it is cut off
    bool CutOff = false;
    bool NeverCalls = false;  // the remote station is never reached: no STX after the day command

    bool Answering() const { return answering; }
    using TNotingPeer::Forget;

private:
    void Run() override
    {
        QByteArray line;
        while (peer.Running()) {
            if (callDue.isValid() && callDue.elapsed() >= 100) {
                callDue.invalidate();
                pty.Write(QByteArray("\x02", 1) + char(Status));
            }
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            answering = true;
            char c;
            while (::read(pty.Master(), &c, 1) == 1) {
                if (c == 0x02) {
                    Note("<STX>");
                    pty.Write("\x06");
                } else if (c == 0x06) {
                    Note("<ACK>");
                    pty.Write(CutOff ? Answer : Answer + '\r');
                } else if (c == 0x15) {
                    Note("<NAK>");
                } else if (c == '\r') {
                    Note(line);
                    pty.Write("\x06");
                    if (line.startsWith('8') && !NeverCalls)
                        callDue.start();  // the remote station is called first
                    line.clear();
                } else {
                    line += c;
                }
                pollfd more{pty.Master(), POLLIN, 0};
                if (::poll(&more, 1, 0) <= 0)
                    break;
            }
            answering = false;
        }
    }
    TPtyPair& pty;
    QElapsedTimer callDue;
};
