#include "automation/web/WebLogin.h"

#include "automation/web/WebPages.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebUsers.h"

#include <QRandomGenerator>
#include <chrono>
#include <optional>

namespace {

// Addresses counted at once; beyond, logins of new addresses are let through uncounted rather than
// refused, so a crowd of guessing addresses cannot lock everybody out.
constexpr size_t MaxAddresses = 4096;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString FormValue(const QByteArray& body, const QByteArray& name, bool plusIsSpace)
{
    QByteArray value = QueryParameter(body, name);
    if (plusIsSpace)
        value.replace('+', "%20");
    return QString::fromUtf8(UrlDecodeValue(value));
}

// A hash no password is checked against but the ones of names nobody has, so that refusing an
// unknown name takes as long as refusing a wrong password.
const QByteArray& StandInHash()
{
    static const QByteArray hash = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return HashWebPassword(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex()));
    }();
    return hash;
}

// The listed name of the user that name and password log in as; nothing when refused.
std::optional<QString> VerifyLogin(const QString& name, const QString& password)
{
    if (name.isEmpty() || password.isEmpty())
        return std::nullopt;
    for (const TWebUser& user : WebUserList())
        if (user.HasPassword && user.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (!VerifyWebPassword(user.PasswordHash, password))
                return std::nullopt;
            return user.Name;
        }
    VerifyWebPassword(StandInHash(), password);
    return std::nullopt;
}

std::optional<QString> VerifyLoginForm(const QByteArray& body)
{
    const QString user = FormValue(body, "user", false);
    const QString password = FormValue(body, "pwd", false);
    if (std::optional<QString> accepted = VerifyLogin(user, password))
        return accepted;
    if (!body.contains('+'))
        return std::nullopt;
    return VerifyLogin(FormValue(body, "user", true), FormValue(body, "pwd", true));
}

}  // namespace

TWebLoginThrottle::TWebLoginThrottle(TClock clock) : clock(clock ? std::move(clock) : SteadyMs) {}

void TWebLoginThrottle::Reset(const TWebLoginLimits& newLimits)
{
    std::lock_guard guard(lock);
    limits = newLimits;
    addresses.clear();
}

bool TWebLoginThrottle::stale(const TAddress& entry, int64_t now) const
{
    return entry.Running == 0 && entry.LockedUntil <= now && now - entry.LastFailure >= limits.LockMs;
}

bool TWebLoginThrottle::Begin(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    auto found = addresses.find(address);
    if (found == addresses.end()) {
        if (addresses.size() >= MaxAddresses)
            std::erase_if(addresses, [&](const auto& item) { return stale(item.second, now); });
        if (addresses.size() >= MaxAddresses)
            return true;
        found = addresses.emplace(address, TAddress()).first;
    }
    TAddress& entry = found->second;
    if (entry.LockedUntil > now)
        return false;
    if (now - entry.LastFailure >= limits.LockMs)
        entry.Failures = 0;
    if (entry.Failures + entry.Running >= limits.Failures)
        return false;
    ++entry.Running;
    return true;
}

void TWebLoginThrottle::End(const QByteArray& address, bool accepted)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    const auto found = addresses.find(address);
    if (found == addresses.end())
        return;
    TAddress& entry = found->second;
    --entry.Running;
    if (accepted) {
        entry.Failures = 0;
    } else {
        entry.LastFailure = now;
        if (++entry.Failures >= limits.Failures) {
            entry.Failures = 0;
            entry.LockedUntil = now + limits.LockMs;
        }
    }
    if (entry.Running == 0 && entry.Failures == 0 && entry.LockedUntil <= now)
        addresses.erase(found);
}

TWebLoginThrottle& WebLoginThrottle()
{
    static TWebLoginThrottle throttle;
    return throttle;
}

TWebLogin LogInWithWebForm(const QByteArray& body, const QByteArray& address)
{
    TWebLoginThrottle& throttle = WebLoginThrottle();
    if (!throttle.Begin(address))
        return {TWebLoginOutcome::Locked, {}};
    TWebLogin login;
    try {
        if (const std::optional<QString> user = VerifyLoginForm(body))
            login.Sid = CreateWebSession(*user);
    } catch (...) {
        throttle.End(address, false);
        throw;
    }
    // A user removed while the hash ran gets no session: refused as any other.
    const bool accepted = !login.Sid.isEmpty();
    throttle.End(address, accepted);
    login.Outcome = accepted ? TWebLoginOutcome::Accepted : TWebLoginOutcome::Refused;
    return login;
}
