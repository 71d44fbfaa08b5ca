#pragma once

// Asks another installation to run a script and waits for its answer: kind 0 sends the script
// as the path of a script file on the peer's machine, kind 1 as script code. Both waits (for
// the connection and for the reply) are bounded; while they last the event loop runs, so other
// requests and heartbeat ticks go on. One call at a time: a call made while another waits is
// refused.

#include <QByteArray>
#include <QString>

// The text of the reply's first complete "<RESULT>" block, else of its "<ERROR>" block; false
// while neither is complete.
bool ParseCommandReply(const QByteArray& buffer, QByteArray& text, bool& isError);

struct TRemoteScriptWaits {
    int ConnectMs = 10000;
    int ReplyMs = 120000;
};

// isError and answer as the peer replied; isError true with an empty answer when the peer cannot
// be reached, closes, does not reply in time, or another call is still waiting.
void ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind, bool& isError,
                         QString& answer, const TRemoteScriptWaits& waits = {});
