/*
 * Keeps the books of the alive check: it fills the peer table from an ini file, records an answer,
 * and turns a peer's state into words and colours. The table lives in the heartbeat, where
 * AlivePeerCount bounds the used slots and peer numbers count from 1. State 1 is alive, 2 is dead,
 * and another value reads as unknown.
 */
#include "shell/command/AliveCheck.h"

#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/IniText.h"
#include "shell/command/CommandServer.h"

#include <algorithm>

void ReadAliveCheckFile(const QString& fileName, THeartbeat& heartbeat)
{
    TIniText ini;
    ini.LoadFromFile(fileName);
    heartbeat.AlivePeerCount = 0;
    for (int section = 1; section <= int(heartbeat.AlivePeers.size()); ++section) {
        const QString name = QString::number(section);
        if (!ini.SectionExists(name))
            continue;
        // With sections 1 and 3 only, section 3 fills the second slot and becomes peer 2.
        TAlivePeer& peer = heartbeat.AlivePeers[size_t(heartbeat.AlivePeerCount++)];
        peer = TAlivePeer();
        peer.Host = ini.ReadString(name, QStringLiteral("IP"), QString()).trimmed();
        peer.Autostart = ini.ReadBool(name, QStringLiteral("AUTOSTART"), false);
        peer.Attempts = std::max(1, ini.ReadInteger(name, QStringLiteral("ATTEMPTS"), 1));
    }
    // Standing on the last peer, the step to the next one wraps round to peer 1.
    heartbeat.CurrentAlivePeer = heartbeat.AlivePeerCount;
}

QStringList AlivePeerHosts(const THeartbeat& heartbeat)
{
    QStringList hosts;
    for (int i = 0; i < heartbeat.AlivePeerCount; ++i)
        hosts << heartbeat.AlivePeers[size_t(i)].Host;
    return hosts;
}

QString AliveStateName(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("ALIVE");
    case 2:
        return QStringLiteral("DEAD");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

TScriptVariableList AliveScriptVariables(const THeartbeat& heartbeat, int peerIndex)
{
    TScriptVariableList variables{{QStringLiteral("_CHECKCOUNT"), heartbeat.AlivePeerCount},
                                  {QStringLiteral("_CHECKINDEX"), peerIndex}};
    // Two peers give six variables: the two above and a pair each for n = 1 and n = 2.
    for (int n = 1; n <= heartbeat.AlivePeerCount; ++n) {
        const TAlivePeer& peer = heartbeat.AlivePeers[size_t(n - 1)];
        variables.emplace_back(QStringLiteral("_CHECKIP") + QString::number(n), peer.Host);
        variables.emplace_back(QStringLiteral("_CHECKSTATE") + QString::number(n), AliveStateName(peer.State));
    }
    return variables;
}

void MarkAlivePeerAnswered(THeartbeat& heartbeat)
{
    // Zero means that no query is open, so the status text stops showing CHECKING.
    heartbeat.AliveQueryStart = 0;
    ICommandSocketService* socket = TService<ICommandSocketService>::Get();
    if (socket && !socket->CloseAliveQuery())
        AddCommandNotice(QStringLiteral("Error while closing Alive Client Socket"));
    const int current = heartbeat.CurrentAlivePeer;
    // With no peers configured the current number is 0, which this test keeps from indexing slot
    // -1.
    if (current >= 1 && current <= heartbeat.AlivePeerCount) {
        TAlivePeer& peer = heartbeat.AlivePeers[size_t(current - 1)];
        const int previous = peer.State;
        peer.Failures = 0;
        peer.State = 1;
        // The change from dead to alive runs the script; a first answer from the unknown state
        // does not. The new state is set before, so the peer already counts as alive during the
        // run.
        if (previous == 2 && socket)
            socket->RunAliveScript(StoredFilePath(ProgramDir(), QStringLiteral("Alive.txt")), current);
    }
    if (heartbeat.RefreshAliveWindow)
        heartbeat.RefreshAliveWindow();
}

void SetAlivePeerCheck(THeartbeat& heartbeat, int peerNumber, bool checked)
{
    TAlivePeer& peer = heartbeat.AlivePeers[size_t(peerNumber - 1)];
    if (peer.Autostart == checked)
        return;
    peer.State = 0;
    peer.Autostart = checked;
}

QString AlivePeerStatusText(const THeartbeat& heartbeat, int peerNumber)
{
    const TAlivePeer& peer = heartbeat.AlivePeers[size_t(peerNumber - 1)];
    if (!peer.Autostart)
        return QStringLiteral("---");
    if (heartbeat.AliveQueryStart > 0 && peerNumber == heartbeat.CurrentAlivePeer)
        return QStringLiteral("CHECKING");
    // With 1 failure out of 3 attempts a peer in state 1 shows "ALIVE [1/3]".
    if (peer.State == 1)
        return peer.Failures <= 0 ? QStringLiteral("ALIVE")
                                  : QStringLiteral("ALIVE [%1/%2]").arg(peer.Failures).arg(peer.Attempts);
    if (peer.State == 2)
        return QStringLiteral("DEAD");
    return QStringLiteral("---");
}

QColor AlivePeerStatusColor(const TAlivePeer& peer)
{
    if (!peer.Autostart)
        return QColor(0, 0, 0);
    // Green turns to olive at the first failure; unlike the text, the colour does not show a
    // running query.
    if (peer.State == 1)
        return peer.Failures < 1 ? QColor(0, 128, 0) : QColor(128, 128, 0);
    if (peer.State == 2)
        return QColor(255, 0, 0);
    return QColor(0, 0, 0);
}
