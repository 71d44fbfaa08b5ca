/*
 * Keeps the table of browser logins and checks session ids against it. Create copies the user's
 * number and password hash into a row, and purge later compares that copy with the current user
 * list, so a changed user loses the session without being told to the table. IsValid and End purge
 * under the table's lock; the free functions at the end work on one shared table.
 */
#include "automation/web/WebSessions.h"

#include "automation/web/WebUsers.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <sodium.h>

namespace {

constexpr int IdBytes = 16;

QByteArray NewSessionId()
{
    // Four 32-bit words give 16 bytes, or 32 hex digits. IdBytes must stay a multiple of 4, or the
    // copy below reads past the array.
    quint32 words[IdBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), IdBytes).toHex();
}

// The id is compared against every row without stopping early, so the time taken tells nothing
// about how much of a guessed id was right.
bool SameId(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// The result points into users, so the caller must keep that list alive while using it.
const TWebUser* FindUser(const QList<TWebUser>& users, const QString& name)
{
    for (const TWebUser& user : users)
        if (user.HasPassword && user.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &user;
    return nullptr;
}

}  // namespace

TWebSessionTable::TWebSessionTable(TClock clock)
    : clock(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); })
{
}

QByteArray TWebSessionTable::Create(const QString& userName)
{
    const QList<TWebUser> users = WebUserList();
    const TWebUser* user = FindUser(users, userName);
    if (!user)
        return {};
    TSession session{{}, user->Name, user->Number, user->PasswordHash, clock() + LifetimeSeconds};
    for (;;) {
        session.Id = NewSessionId();
        std::lock_guard guard(lock);
        bool taken = false;
        // Uses |= rather than a break, so every row is compared.
        for (const TSession& other : sessions)
            taken |= SameId(other.Id, session.Id);
        if (!taken) {
            sessions << session;
            return session.Id;
        }
    }
}

bool TWebSessionTable::IsValid(const QByteArray& id)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    purge(now);
    bool found = false;
    for (const TSession& session : sessions)
        found |= SameId(session.Id, id);
    return found;
}

void TWebSessionTable::End(const QByteArray& id)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    sessions.removeIf([&](const TSession& session) { return SameId(session.Id, id); });
    purge(now);
}

int TWebSessionTable::Count() const
{
    // Does not purge: expired rows count until the next IsValid or End.
    std::lock_guard guard(lock);
    return int(sessions.size());
}

void TWebSessionTable::purge(int64_t now)
{
    // Runs with the lock held, so WebUserList must not call back into this table.
    const QList<TWebUser> users = WebUserList();
    sessions.removeIf([&](const TSession& session) {
        // A session made at second 1000 expires at 29800: valid at 29799, dropped at 29800.
        if (session.Expires <= now)
            return true;
        const TWebUser* user = FindUser(users, session.Name);
        return !user || user->Number != session.Number || user->PasswordHash != session.PasswordHash;
    });
}

TWebSessionTable& WebSessionTable()
{
    static TWebSessionTable table;
    return table;
}

bool CheckWebUser(const QString& name, const QString& password)
{
    int number = 0;
    return !name.isEmpty() && !password.isEmpty() &&
           CheckWebUserPassword(name, password, number) == TWebUserCheck::Accepted;
}

QByteArray CreateWebSession(const QString& userName)
{
    return WebSessionTable().Create(userName);
}

bool IsValidWebSession(const QByteArray& id)
{
    return !id.isEmpty() && WebSessionTable().IsValid(id);
}

void EndWebSession(const QByteArray& id)
{
    WebSessionTable().End(id);
}
