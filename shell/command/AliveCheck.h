#pragma once

// The alive check's peers: read from AliveCheck.txt of the program folder (sections "1" to "4",
// keys IP, AUTOSTART, ATTEMPTS), the variables the alive scripts see, and how the alive window
// shows a peer's state.

#include "shell/Heartbeat.h"
#include "shell/command/CommandRequests.h"

#include <QColor>
#include <QString>
#include <QStringList>

// Existing sections in order become peers 1, 2, ... without gaps; the first query goes to peer 1.
void ReadAliveCheckFile(const QString& fileName, THeartbeat& heartbeat);

// The hosts of the configured peers.
QStringList AlivePeerHosts(const THeartbeat& heartbeat);

// _CHECKCOUNT, _CHECKINDEX and per peer n _CHECKIPn and _CHECKSTATEn.
TScriptVariableList AliveScriptVariables(const THeartbeat& heartbeat, int peerIndex);

// A peer answered: it is alive; a peer that was dead runs Alive.txt. Ends the open query.
void MarkAlivePeerAnswered(THeartbeat& heartbeat);

// The user switched peer's check on or off: a change makes its state unknown.
void SetAlivePeerCheck(THeartbeat& heartbeat, int peer, bool checked);

// "UNKNOWN", "ALIVE" or "DEAD".
QString AliveStateName(int state);

// The alive window's status column of peer (1-based) and its colour.
QString AlivePeerStatusText(const THeartbeat& heartbeat, int peer);
QColor AlivePeerStatusColor(const TAlivePeer& peer);
