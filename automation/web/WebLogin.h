#pragma once

// Logging in to the web server. A password hash takes a good part of a second and much memory, so
// a login is checked in its connection's thread, never in the user-interface thread. The failed
// logins of each peer address are counted by the account they tried: an address that keeps guessing
// is refused for a while without a hash, so a loop of guesses costs neither the desktop nor other
// users their turn, and a right login to one account forgets only the failures against it; while
// failures run high across addresses, the addresses that logged in rightly lately keep their turn
// before all others. A refusal does not tell whether the name exists.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

struct TWebLoginLimits {
    int Failures = 5;    // failed logins of one address within LockMs before it is refused
    int LockMs = 60000;  // how long it is refused then
    // Addresses counted at once. A newcomer to a full table takes the place of the address whose
    // last failure is oldest among those that are neither refused nor logging in, and is refused
    // while there is none: no address ever guesses uncounted.
    int Addresses = 4096;
    // Failed logins of all addresses together within LockMs from which on failures run high: then
    // a login of an address that has not logged in rightly within KnownMs yields too (before
    // those of addresses that failed lately), so that a crowd of fresh addresses guessing once
    // each does not hold up the known users. The logins of such addresses still on their way to their check
    // count as failures here, so a burst of them yields before its first failures are known.
    int CrowdFailures = 20;
    int KnownMs = 7 * 24 * 3600 * 1000;
    // Addresses that logged in rightly, remembered at once; a newcomer to a full list takes the
    // place of the one whose last right login is oldest.
    int KnownAddresses = 4096;
};

// The failed logins of each peer address (any thread).
class TWebLoginThrottle {
public:
    using TClock = std::function<int64_t()>;  // milliseconds of a steady clock

    explicit TWebLoginThrottle(TClock clock = {});
    // New limits and no address counted (the logins on their way to their check stay counted).
    void Reset(const TWebLoginLimits& limits);
    // New limits for a new start of the server: the addresses' failures, locks and right logins
    // are kept, as a restart tells nothing new about them.
    void SetLimits(const TWebLoginLimits& limits);
    // Starts a login of address; false, starting none, while the address is refused: for LockMs
    // after its Failures-th failure, while its logins under way and its recent failures together
    // reach Failures, and while the table is full of addresses that hold their place.
    bool Begin(const QByteArray& address);
    // Whether Begin would refuse address now (it starts nothing).
    bool Refuses(const QByteArray& address);
    // Whether address has failed within LockMs (or is refused for its failures).
    bool FailedLately(const QByteArray& address);
    // How far a login of address waits behind the work of others (TFairTurns' yields): 0 not at
    // all; YieldsUnknown while failures run high and it has not logged in rightly lately;
    // YieldsFailed, behind those too, when it failed lately.
    static constexpr int YieldsUnknown = 1;
    static constexpr int YieldsFailed = 2;
    int Yields(const QByteArray& address);
    // Ends a login that Begin started, which tried account (the name in lower case); an accepted
    // one forgets the address's failures against that account only.
    void End(const QByteArray& address, const QByteArray& account, bool accepted);
    // A login of address on its way to its check: counted while the result lives when the address
    // has not logged in rightly within KnownMs (see CrowdFailures).
    std::shared_ptr<void> Expect(const QByteArray& address);

private:
    struct TAddress {
        std::map<QByteArray, int> Failures; // by account; they lock together
        int Running = 0;
        int64_t LastFailure = 0;
        int64_t LockedUntil = 0;
    };
    // Under lock.
    void trimKnown();
    int recentFailures(const TAddress& entry, int64_t now) const;
    bool refuses(const TAddress& entry, int64_t now) const;
    bool holdsPlace(const TAddress& entry, int64_t now) const;
    bool full() const;
    bool failedLately(const QByteArray& address, int64_t now) const;
    bool failuresRunHigh(int64_t now) const;
    bool knownLately(const QByteArray& address, int64_t now) const;
    void rememberKnown(const QByteArray& address, int64_t now);
    // Whether a newcomer finds a place, making one when the table is full.
    bool makeRoom(int64_t now);

    TClock clock;
    TWebLoginLimits limits;
    std::mutex lock;
    std::map<QByteArray, TAddress> addresses;
    std::deque<int64_t> crowdFailures; // the times of the last CrowdFailures failures of all addresses
    std::map<QByteArray, int64_t> known; // addresses that logged in rightly: when they did last
    int expectedUnknown = 0; // logins of addresses not known lately on their way to their check
};

// The server's one throttle.
TWebLoginThrottle& WebLoginThrottle();

// Later: not checked, as its turn did not come soon (many addresses were failing).
enum class TWebLoginOutcome { Accepted, Refused, Locked, Later };

struct TWebLogin {
    TWebLoginOutcome Outcome = TWebLoginOutcome::Refused;
    QByteArray Sid;  // the new session's id when accepted
    int WaitSeconds = 0; // Later: how long its client should wait before it tries again
};

// Checks the name ("user") and password ("pwd") a login form (body) sent from address and makes
// the session. The values are taken as sent, keeping a "+" as a program may send it, and when
// refused the browser's way, where a form sends a space as "+" (and a "+" as "%2B"). Runs the
// password hash: call it outside the user-interface thread. A form without a name or a password is
// refused without a hash and not counted against the address: it costs nothing, and counting it
// would let a crowd of addresses fill the throttle's table for free.
TWebLogin LogInWithWebForm(const QByteArray& body, const QByteArray& address);
