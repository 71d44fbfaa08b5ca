#pragma once

// Asks another installation to run a script and waits for its answer: kind 0 sends the script
// as the path of a script file on the peer's machine, kind 1 as script code. The wait (for the
// connection and the reply together) and the reply's length are bounded; while the wait lasts
// the event loop runs, so other requests and heartbeat ticks go on. One call at a time: a call
// made while another waits is refused.

#include <QByteArray>
#include <QString>

// The text of the reply's first complete "<RESULT>" block, else of its "<ERROR>" block; false
// while neither is complete.
bool ParseCommandReply(const QByteArray& buffer, QByteArray& text, bool& isError);

#include "core/base/Services.h"

using TRemoteScriptAnswer = ICommandSocketService::TRemoteScriptAnswer;

struct TRemoteScriptLimits {
    int TimeoutMs = 30000;
    qsizetype MaxReplyBytes = qsizetype(16) << 20;
};

// The limits the settings give (Remote_Script_TimeOut, Remote_Script_Max_Reply_MB), each kept
// within sensible bounds.
TRemoteScriptLimits RemoteScriptLimitsOfSettings();

// NotReached when the peer cannot be reached, closes before a complete reply, the kind is
// unknown or another call is still waiting.
TRemoteScriptAnswer ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind,
                                        const TRemoteScriptLimits& limits = {});
