/*
 * Sorts the entries into a flag for "*", literal addresses and named hosts, and tests a peer
 * against all three. Update rebuilds them and starts look-ups through Ask, whose answers reach
 * names later; Allows reads only what is stored by then.
 */
#include "shell/command/CommandAllowList.h"

#include <QRegularExpression>
#include <algorithm>

QStringList CommandAllowEntries(const QString& extraHosts, const QStringList& aliveHosts)
{
    QStringList entries =
        extraHosts.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& host : aliveHosts)
        if (!host.trimmed().isEmpty())
            entries << host.trimmed();
    return entries;
}

TCommandAllowList::TCommandAllowList(QObject* parent) : QObject(parent)
{
    Lookup = [](const QString& name, QObject* context, std::function<void(const QHostInfo&)> answered) {
        QHostInfo::lookupHost(name, context, std::move(answered));
    };
}

void TCommandAllowList::Update(const QStringList& entries)
{
    anyPeer = false;
    addresses.clear();
    std::map<QString, TName> listed;
    for (const QString& entry : entries) {
        if (entry == QLatin1String("*")) {
            anyPeer = true;
            continue;
        }
        const QHostAddress address(entry);
        if (!address.isNull()) {
            addresses << address;
            continue;
        }
        // In lower case, "HostA" and "hosta" share one entry and one look-up.
        const QString name = entry.toLower();
        if (listed.count(name))
            continue;
        auto known = names.find(name);
        TName& kept = listed[name];
        // The copy keeps the old addresses in force while a new look-up runs.
        if (known != names.end())
            kept = known->second;
        // Ask restarts this clock before the answer comes, so an Update within the lifetime does
        // not repeat a look-up still pending or failed.
        if (!kept.Asked.isValid() || kept.Asked.elapsed() >= NameLifetimeMs)
            Ask(name, kept);
    }
    // Answers have to come after this move: until then the callback would search the old list.
    names = std::move(listed);
}

void TCommandAllowList::Ask(const QString& name, TName& entry)
{
    entry.Asked.start();
    Lookup(name, this, [this, name](const QHostInfo& info) {
        // Searched again by name, as a later Update may have replaced or dropped the entry.
        auto found = names.find(name);
        if (found == names.end())
            return;
        // A name server that fails to answer leaves the addresses known before.
        if (info.error() == QHostInfo::NoError)
            found->second.Addresses = info.addresses();
        else if (info.error() == QHostInfo::HostNotFound)
            found->second.Addresses.clear();
    });
}

bool TCommandAllowList::Allows(const QHostAddress& peer) const
{
    if ((TrustLoopback && peer.isLoopback()) || anyPeer)
        return true;
    // Tolerant, so that an IPv4 peer reported in its IPv4-mapped IPv6 form still matches a plain
    // IPv4 entry.
    const auto matches = [&peer](const QHostAddress& address) {
        return address.isEqual(peer, QHostAddress::TolerantConversion);
    };
    if (std::any_of(addresses.cbegin(), addresses.cend(), matches))
        return true;
    return std::any_of(names.cbegin(), names.cend(), [&](const auto& name) {
        return std::any_of(name.second.Addresses.cbegin(), name.second.Addresses.cend(), matches);
    });
}
