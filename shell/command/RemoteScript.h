#pragma once

// Asks another installation to run a script and waits for its answer: kind 0 sends the script
// as the path of a script file on the peer's machine, kind 1 as script code. The wait (for the
// connection and the reply together) and the reply's length are bounded. A worker thread connects,
// sends and reads and decodes the reply; meanwhile the event loop runs here, so other requests and
// heartbeat ticks go on and a long reply never holds the window. One call at a time: a call made
// while another waits is refused as Busy, and nothing is sent.

#include <QByteArray>
#include <QString>

// A reply that arrives in chunks: complete once it holds a "<RESULT>" block, else an "<ERROR>"
// block, the first of each. Each chunk is searched only where a tag may begin, from a few bytes
// before it, so a long reply costs its length once rather than once per chunk.
class TCommandReplyReader {
public:
    // Takes the next chunk; true once the reply is complete.
    bool Append(const QByteArray& chunk);
    qsizetype Size() const { return buffer.size(); }
    bool Complete() const { return complete; }
    bool IsError() const { return isError; }
    // The complete block's text.
    QByteArray Text() const;

private:
    // Where one tag pair stands: the opening tag's end, and how far the closing tag was looked for.
    struct TBlock {
        QByteArray Opening;
        QByteArray Closing;
        qsizetype Start = -1;
        qsizetype End = -1;
        qsizetype Searched = 0;
        // Looks in bytes from searched on; true once both tags stand.
        bool Find(const QByteArray& buffer);
    };
    QByteArray buffer;
    TBlock result{"<RESULT>", "</RESULT>"};
    TBlock error{"<ERROR>", "</ERROR>"};
    bool complete = false;
    bool isError = false;
};

#include "core/base/Services.h"

using TRemoteScriptAnswer = ICommandSocketService::TRemoteScriptAnswer;

struct TRemoteScriptLimits {
    int TimeoutMs = 30000;
    qsizetype MaxReplyBytes = qsizetype(16) << 20;
};

// Whether every worker a call left behind has ended (asked while the program closes).
bool RemoteConversationsEnded();

// The limits the settings give (Remote_Script_TimeOut, Remote_Script_Max_Reply_MB), each kept
// within sensible bounds.
TRemoteScriptLimits RemoteScriptLimitsOfSettings();

// NotReached when the peer cannot be reached, closes before a complete reply, the kind is
// unknown, or the program quits meanwhile: the call then returns
// at once and leaves its worker behind, which ends within a twentieth of a second or, while it
// still connects, at the time-out.
TRemoteScriptAnswer ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind,
                                        const TRemoteScriptLimits& limits = {});
