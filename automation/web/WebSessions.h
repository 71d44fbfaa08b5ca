#pragma once

// Web sessions: who logged in through the browser and until when. A session id is 32 random
// hexadecimal digits; everything about a session is found through the table. A session ends at
// logout, 8 hours after it was made, or as soon as its user is removed or changed in the web user
// list.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

class TWebSessionTable {
public:
    using TClock = std::function<int64_t()>;  // seconds since 1970
    static constexpr int64_t LifetimeSeconds = 8 * 3600;

    explicit TWebSessionTable(TClock clock = {});

    // A new id for the user of that name (without regard to case); empty when the web user list
    // holds no such user.
    QByteArray Create(const QString& userName);
    // Known, not expired, and its user still in the list unchanged. Expired rows and rows of
    // removed or changed users are dropped on every check.
    bool IsValid(const QByteArray& id);
    void End(const QByteArray& id);
    int Count() const;

private:
    struct TSession {
        QByteArray Id;
        QString Name;
        int Number = 0;
        QByteArray PasswordHash;  // the user's hash when the session was made
        int64_t Expires = 0;
    };
    void purge(int64_t now);  // holds lock

    TClock clock;
    mutable std::mutex lock;
    QList<TSession> sessions;
};

// The server's one table.
TWebSessionTable& WebSessionTable();

// Both given, and the web user list holds the name (any case) with exactly that password.
bool CheckWebUser(const QString& name, const QString& password);
QByteArray CreateWebSession(const QString& userName);
bool IsValidWebSession(const QByteArray& id);
void EndWebSession(const QByteArray& id);
