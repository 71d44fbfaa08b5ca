/*
 * Parses numbers and dotted IPv4 addresses from text, giving a fixed result for bad or oversized
 * input, and names hosts without letting a slow resolver hold the caller beyond its wait. HostName
 * looks in the cache, then starts or joins a lookup in a detached thread, and falls back to the
 * dotted address. Caller and threads share one state object, which lives until the last of them
 * lets go.
 */
#include "automation/web/WebBase.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <system_error>
#include <thread>

void GlobalFailure(const char* what)
{
    throw EWebServerFailure(std::string("WebServer: Global Failure: ") + what);
}

bool IsDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t DigitsOr0(const QByteArray& text)
{
    // Ten digits cannot overflow the conversion; the range is checked after it, so "2147483647" is
    // kept and "2147483648" gives 0.
    if (!IsDigits(text) || text.size() > 10)
        return 0;
    const int64_t value = text.toLongLong();
    return value > INT32_MAX ? 0 : value;
}

int64_t DigitsSaturated(const QByteArray& text)
{
    if (!IsDigits(text))
        return 0;
    int64_t value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        // Tested before multiplying, as signed overflow is undefined. At 922337203685477580 a next
        // digit 7 still fits and gives INT64_MAX exactly; an 8 saturates.
        if (value > (INT64_MAX - digit) / 10)
            return INT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

int StrToPort(const QByteArray& text)
{
    // Nine digits fit an int in any case. Failure is -1 because "0" is valid text here.
    if (text.size() > 9 || !IsDigits(text))
        return -1;
    return text.toInt();
}

std::optional<uint32_t> ParseDottedAddress(const QByteArray& text)
{
    const QList<QByteArray> groups = text.split('.');
    if (groups.size() != 4)
        return std::nullopt;
    uint32_t hostOrder = 0;
    for (const QByteArray& group : groups) {
        if (group.size() > 3 || !IsDigits(group) || group.toInt() > 255)
            return std::nullopt;
        hostOrder = (hostOrder << 8) | uint32_t(group.toInt());
    }
    return htonl(hostOrder);
}

QByteArray AddressToText(uint32_t networkOrderAddress)
{
    const uint32_t a = ntohl(networkOrderAddress);
    return QByteArray::number(a >> 24) + '.' + QByteArray::number((a >> 16) & 255) + '.' +
           QByteArray::number((a >> 8) & 255) + '.' + QByteArray::number(a & 255);
}

int32_t ClampUnixTime(int64_t seconds)
{
    if (seconds < 0)
        return 0;
    return seconds >= (int64_t(1) << 31) ? INT32_MAX : int32_t(seconds);
}

namespace {

std::optional<QByteArray> SystemNameOf(uint32_t address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes a missing name a failure instead of a numeric text passed off as a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return QByteArray(name);
}

std::optional<uint32_t> SystemFirstAddressOf(const QByteArray& name)
{
    addrinfo hints{};
    // Restricts the answers to IPv4, which the cast to sockaddr_in below depends on.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

}  // namespace

struct THostCache::TShared {
    explicit TShared(TResolver resolver) : Resolver(std::move(resolver)) {}

    // The name the resolver gives, or the dotted address.
    QByteArray Resolve(uint32_t address) const
    {
        if (const std::optional<QByteArray> name = Resolver.NameOf(address)) {
            // Whoever controls an address's reverse entry can claim any name, so it counts only if
            // it leads back: a name whose first address is another one is dropped for the dotted
            // form.
            const std::optional<uint32_t> back = Resolver.FirstAddressOf(*name);
            if (back && *back == address)
                return *name;
        }
        return AddressToText(address);
    }

    // Asks the resolver in a thread of its own, which keeps what it uses alive; false when no
    // thread could be started.
    static bool StartLookup(const std::shared_ptr<TShared>& shared, uint32_t address)
    {
        try {
            std::thread([shared, address] {
                QByteArray name;
                try {
                    name = shared->Resolve(address);
                } catch (const std::exception&) {
                    // A failed lookup is answered too; otherwise the address would stay in Asking
                    // and take up a lookup place for good.
                    name = AddressToText(address);
                }
                // Stored before the address leaves Asking, so a waiter that sees the lookup ended
                // finds its result.
                shared->Names.Insert(address, name);
                std::lock_guard guard(shared->Lock);
                shared->Asking.erase(address);
                shared->Answered.notify_all();
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    const TResolver Resolver;
    TSortedCache<uint32_t, QByteArray> Names;
    std::mutex Lock; // Asking, Stopped
    std::condition_variable Answered;
    std::set<uint32_t> Asking; // the addresses whose lookup is under way
    bool Stopped = false;
};

THostCache::THostCache() : THostCache(TResolver{SystemNameOf, SystemFirstAddressOf}) {}

THostCache::THostCache(TResolver resolver) : shared(std::make_shared<TShared>(std::move(resolver))) {}

QByteArray THostCache::HostName(uint32_t networkOrderAddress, std::chrono::milliseconds wait)
{
    if (std::optional<QByteArray> known = shared->Names.Find(networkOrderAddress))
        return *known;
    std::unique_lock guard(shared->Lock);
    if (!shared->Asking.contains(networkOrderAddress)) {
        // Its lookup may have ended just now.
        if (std::optional<QByteArray> known = shared->Names.Find(networkOrderAddress))
            return *known;
        // Called with Lock held: the new thread needs it to erase the address, so it cannot do so
        // before the insert below. At the limit, or once stopped, the caller gets the dotted
        // address at once.
        if (shared->Stopped || int(shared->Asking.size()) >= LookupLimit ||
            !TShared::StartLookup(shared, networkOrderAddress))
            return AddressToText(networkOrderAddress);
        shared->Asking.insert(networkOrderAddress);
    }
    // Callers asking for the same address share one lookup. Answered wakes them all, and the
    // predicate sends those whose address is still being asked back to waiting.
    shared->Answered.wait_for(
        guard, wait, [&] { return shared->Stopped || !shared->Asking.contains(networkOrderAddress); });
    // After a timeout this gives the dotted address, while the lookup goes on and its name serves
    // later calls.
    return shared->Names.Find(networkOrderAddress).value_or(AddressToText(networkOrderAddress));
}

void THostCache::StopWaiting()
{
    std::lock_guard guard(shared->Lock);
    // Ends current waits and prevents new lookups; those under way run on, and cached names are
    // still given.
    shared->Stopped = true;
    shared->Answered.notify_all();
}
