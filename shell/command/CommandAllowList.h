#pragma once

// Which peers may send command requests: loopback, the hosts of AliveCheck.txt and the hosts of
// the setting Command_Allowed_Hosts (names or addresses separated by ",", ";" or blanks; "*"
// allows every peer). Host names are looked up in the background when the list first names them
// and again once their addresses are older than NameLifetimeMs; a peer is judged at once by the
// addresses known when it connects, so no connection ever waits for a name server.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>

// The entries of the setting's text and of the alive peers, each trimmed, empty ones left out.
QStringList CommandAllowEntries(const QString& extraHosts, const QStringList& aliveHosts);

class TCommandAllowList : public QObject {
public:
    // Starts a look-up of name; answered is called in this thread when it ends, never after
    // context is gone.
    using TLookup = std::function<void(const QString& name, QObject* context,
                                       std::function<void(const QHostInfo&)> answered)>;

    explicit TCommandAllowList(QObject* parent = nullptr);

    // Takes the current entries: names not known yet or known too long are looked up again,
    // names no longer listed are forgotten.
    void Update(const QStringList& entries);
    bool Allows(const QHostAddress& peer) const;

    TLookup Lookup;
    qint64 NameLifetimeMs = 5 * 60 * 1000;
    // Tests switch it off to play a stranger over a loopback connection.
    bool TrustLoopback = true;

private:
    struct TName {
        QList<QHostAddress> Addresses;
        QElapsedTimer Asked;
    };
    void Ask(const QString& name, TName& entry);

    bool anyPeer = false;
    QList<QHostAddress> addresses;
    std::map<QString, TName> names;
};
