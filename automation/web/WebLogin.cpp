/*
 * Checks the name and password of a login form and counts failures per peer address, so that
 * guessing is cut off before it costs a hash. LogInWithWebForm asks Refuses first, reserves a
 * place with Begin, hashes without holding the throttle's mutex, and reports the result through
 * End. A Begin that returned true needs one End, or the address keeps a running login. The public
 * methods read the clock and take the mutex; the private ones expect it held.
 */
#include "automation/web/WebLogin.h"

#include "automation/web/WebPages.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebUsers.h"

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <optional>

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString FormValue(const QByteArray& body, const QByteArray& name, bool plusIsSpace)
{
    QByteArray value = QueryParameter(body, name);
    // This must come before decoding: a typed plus arrives as "%2B" and is still encoded here, so
    // "a+b%2Bc" becomes "a b+c".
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
            // The first entry with this name decides; a wrong password does not go on to later
            // entries.
            if (!VerifyWebPassword(user.PasswordHash, password))
                return std::nullopt;
            return user.Name;
        }
    // Reached for unknown names and for users without a password; the result is dropped, so even a
    // match logs nobody in.
    VerifyWebPassword(StandInHash(), password);
    return std::nullopt;
}

bool HasNameAndPassword(const QByteArray& body)
{
    return !QueryParameter(body, "user").isEmpty() && !QueryParameter(body, "pwd").isEmpty();
}

// The account a form tries, as its failures are counted: the name as a browser sends it, so that
// both ways of reading a "+" count against one account, in lower case as names are compared.
QByteArray LoginAccount(const QByteArray& body)
{
    return FormValue(body, "user", true).toLower().toUtf8();
}

std::optional<QString> VerifyLoginForm(const QByteArray& body)
{
    const QString user = FormValue(body, "user", false);
    const QString password = FormValue(body, "pwd", false);
    if (std::optional<QString> accepted = VerifyLogin(user, password))
        return accepted;
    // Without a "+" both readings are the same, so a second hash would be wasted. With one, a form
    // may cost two hashes but still counts as one failure.
    if (!body.contains('+'))
        return std::nullopt;
    return VerifyLogin(FormValue(body, "user", true), FormValue(body, "pwd", true));
}

}  // namespace

// Inside the initializer the name means the parameter, not the member; an empty function falls
// back to SteadyMs.
TWebLoginThrottle::TWebLoginThrottle(TClock clock) : clock(clock ? std::move(clock) : SteadyMs) {}

void TWebLoginThrottle::Reset(const TWebLoginLimits& newLimits)
{
    std::lock_guard guard(lock);
    limits = newLimits;
    // Logins still running lose their entry here, which End tolerates. expectedUnknown stays,
    // because the results Expect handed out will still count it down.
    addresses.clear();
    crowdFailures.clear();
    known.clear();
}

void TWebLoginThrottle::SetLimits(const TWebLoginLimits& newLimits)
{
    std::lock_guard guard(lock);
    limits = newLimits;
    while (int(crowdFailures.size()) > std::max(1, limits.CrowdFailures))
        crowdFailures.pop_front();
    trimKnown();
}

int TWebLoginThrottle::recentFailures(const TAddress& entry, int64_t now) const
{
    // The failures of an address age together, by the last one: with LockMs 60000, failures at 0,
    // 50 and 100 seconds still count as three at 100 seconds.
    if (now - entry.LastFailure >= limits.LockMs)
        return 0;
    int failures = 0;
    for (const auto& [account, count] : entry.Failures)
        failures += count;
    return failures;
}

bool TWebLoginThrottle::refuses(const TAddress& entry, int64_t now) const
{
    // Running logins count as if they had failed, so parallel guesses cannot pass the limit: with
    // Failures 5, three recent failures and two running logins refuse the next.
    return entry.LockedUntil > now || recentFailures(entry, now) + entry.Running >= limits.Failures;
}

bool TWebLoginThrottle::holdsPlace(const TAddress& entry, int64_t now) const
{
    // Such entries must not be evicted: a running login's End would miss its entry, and a locked
    // address would come back unlocked.
    return entry.Running > 0 || entry.LockedUntil > now;
}

bool TWebLoginThrottle::full() const
{
    return addresses.size() >= size_t(std::max(1, limits.Addresses));
}

bool TWebLoginThrottle::makeRoom(int64_t now)
{
    if (!full())
        return true;
    auto oldest = addresses.end();
    for (auto entry = addresses.begin(); entry != addresses.end(); ++entry)
        if (!holdsPlace(entry->second, now) &&
            (oldest == addresses.end() || entry->second.LastFailure < oldest->second.LastFailure))
            oldest = entry;
    if (oldest == addresses.end())
        return false;
    addresses.erase(oldest);
    return true;
}

bool TWebLoginThrottle::Begin(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    auto found = addresses.find(address);
    if (found == addresses.end()) {
        if (!makeRoom(now))
            return false;
        found = addresses.emplace(address, TAddress()).first;
    }
    TAddress& entry = found->second;
    if (refuses(entry, now))
        return false;
    // recentFailures only ignores outdated counts; they are removed here, before a new failure
    // could make them recent again.
    if (now - entry.LastFailure >= limits.LockMs)
        entry.Failures.clear();
    // Raised under the same lock as the check above, so two threads cannot both take the last free
    // try.
    ++entry.Running;
    return true;
}

bool TWebLoginThrottle::Refuses(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    const auto found = addresses.find(address);
    if (found != addresses.end())
        return refuses(found->second, now);
    // Mirrors makeRoom without erasing: an unlisted address is refused only when the table is full
    // and no entry may be evicted.
    return full() && std::all_of(addresses.begin(), addresses.end(),
                                 [&](const auto& entry) { return holdsPlace(entry.second, now); });
}

bool TWebLoginThrottle::failedLately(const QByteArray& address, int64_t now) const
{
    const auto found = addresses.find(address);
    // The lock is tested on its own because End clears the counts when it sets one.
    return found != addresses.end() && (found->second.LockedUntil > now || recentFailures(found->second, now) > 0);
}

bool TWebLoginThrottle::failuresRunHigh(int64_t now) const
{
    const auto recent = std::count_if(crowdFailures.begin(), crowdFailures.end(),
                                      [&](int64_t failure) { return now - failure < limits.LockMs; });
    // With CrowdFailures 20, 15 recent failures and 5 unknown logins under way are enough.
    return int(recent) + expectedUnknown >= std::max(1, limits.CrowdFailures);
}

bool TWebLoginThrottle::knownLately(const QByteArray& address, int64_t now) const
{
    const auto found = known.find(address);
    return found != known.end() && now - found->second < limits.KnownMs;
}

bool TWebLoginThrottle::FailedLately(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    return failedLately(address, now);
}

int TWebLoginThrottle::Yields(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    // Tested first, so an address that logged in rightly before still yields most after a recent
    // failure.
    if (failedLately(address, now))
        return YieldsFailed;
    return failuresRunHigh(now) && !knownLately(address, now) ? YieldsUnknown : 0;
}

std::shared_ptr<void> TWebLoginThrottle::Expect(const QByteArray& address)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    if (knownLately(address, now))
        return {};
    ++expectedUnknown;
    // The deleter runs when the last copy goes, although the pointer is null; testing the result
    // therefore tells nothing. It takes the mutex and uses this, so the result must not be
    // released under the lock nor outlive the throttle.
    return std::shared_ptr<void>(nullptr, [this](void*) {
        std::lock_guard guard(lock);
        --expectedUnknown;
    });
}

void TWebLoginThrottle::rememberKnown(const QByteArray& address, int64_t now)
{
    known[address] = now;
    trimKnown();
}

void TWebLoginThrottle::trimKnown()
{
    // Each pass drops the entry with the oldest right login; the limit is at least 1, so the list
    // is not emptied.
    while (known.size() > size_t(std::max(1, limits.KnownAddresses)))
        known.erase(std::min_element(known.begin(), known.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; }));
}

void TWebLoginThrottle::End(const QByteArray& address, const QByteArray& account, bool accepted)
{
    const int64_t now = clock();
    std::lock_guard guard(lock);
    const auto found = addresses.find(address);
    if (found == addresses.end())
        return;
    TAddress& entry = found->second;
    --entry.Running;
    // Must happen before LastFailure moves to now, which would make outdated counts recent again.
    if (now - entry.LastFailure >= limits.LockMs)
        entry.Failures.clear();
    if (accepted) {
        // With two failures against one account and one against another, a right login to the
        // first leaves the other's one, and LastFailure is unchanged.
        entry.Failures.erase(account);
        rememberKnown(address, now);
    } else {
        crowdFailures.push_back(now);
        if (int(crowdFailures.size()) > std::max(1, limits.CrowdFailures))
            crowdFailures.pop_front();
        // Set before recentFailures is asked, which would otherwise judge by the previous failure
        // and could return 0.
        entry.LastFailure = now;
        ++entry.Failures[account];
        if (recentFailures(entry, now) >= limits.Failures) {
            // From here LockedUntil alone carries the refusal, and the address starts from zero
            // afterwards. A fifth failure at 100000 ms with LockMs 60000 refuses until 160000 ms.
            entry.Failures.clear();
            entry.LockedUntil = now + limits.LockMs;
        }
    }
    // An address with nothing left to remember gives up its place in the table; entry is no longer
    // valid after the erase.
    if (entry.Running == 0 && entry.Failures.empty() && entry.LockedUntil <= now)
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
    // Comes before the form is looked at, so a refused address gets Locked even for an empty form.
    // Nothing has begun yet, so no End is due.
    if (throttle.Refuses(address))
        return {TWebLoginOutcome::Locked, {}};
    if (!HasNameAndPassword(body))
        return {TWebLoginOutcome::Refused, {}};
    // Asked again because other logins of the address may have begun since Refuses released the
    // lock.
    if (!throttle.Begin(address))
        return {TWebLoginOutcome::Locked, {}};
    const QByteArray account = LoginAccount(body);
    TWebLogin login;
    try {
        if (const std::optional<QString> user = VerifyLoginForm(body))
            login.Sid = CreateWebSession(*user);
    } catch (...) {
        // An exception counts as a failure, and the running login is released; otherwise it would
        // hold one of the address's tries.
        throttle.End(address, account, false);
        throw;
    }
    // A user removed while the hash ran gets no session: refused as any other.
    const bool accepted = !login.Sid.isEmpty();
    throttle.End(address, account, accepted);
    login.Outcome = accepted ? TWebLoginOutcome::Accepted : TWebLoginOutcome::Refused;
    return login;
}
