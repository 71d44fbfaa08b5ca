#pragma once

// The web server's own small foundation: helpers for ports, addresses and times, the sorted
// locked caches and the host-name cache.

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

inline constexpr char WebServerName[] = "VANTOR3Qel/2.0";

// A broken invariant inside the server (a request that resolves to nothing, a status without
// reason phrase). The connection that meets it ends with 500 and a program-log line; the program
// goes on.
class EWebServerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void GlobalFailure(const char* what);

// The value of a text of at most 9 characters that are all decimal digits; -1 otherwise.
int StrToPort(const QByteArray& text);
// Four groups of 1 to 3 decimal digits, each below 256, separated by "."; the address in
// network byte order.
std::optional<uint32_t> ParseDottedAddress(const QByteArray& text);
// Dotted decimal, the first byte in network order first.
QByteArray AddressToText(uint32_t networkOrderAddress);

// Seconds since 1970 held to the server's 32-bit range: 0 before 1970, 2147483647 from 2^31 on.
int32_t ClampUnixTime(int64_t seconds);

// Decimal digits only and not empty.
bool IsDigits(const QByteArray& text);
// The value of an all-digit text; 0 for anything else (also for values beyond 32 bits).
int64_t DigitsOr0(const QByteArray& text);
// The value of an all-digit text of any length, held at INT64_MAX; 0 for anything else. For
// lengths from outside, which must be compared with their limit however large they are.
int64_t DigitsSaturated(const QByteArray& text);

// A sorted collection of key/value entries under its own lock, searched by binary search. It
// holds at most Limit entries; at the limit the oldest entry makes room for a new one. Its
// capacity starts at 32 and grows by 64.
template <typename Key, typename Value>
class TSortedCache {
public:
    static constexpr int Limit = 32768;
    static constexpr int InitialCapacity = 32;
    static constexpr int Growth = 64;

    TSortedCache() { entries.reserve(InitialCapacity); }

    std::optional<Value> Find(const Key& key) const
    {
        std::lock_guard guard(lock);
        const auto [found, index] = search(key);
        if (!found)
            return std::nullopt;
        return entries[size_t(index)].second;
    }
    // Inserts the entry unless its key is present (another thread was quicker); returns the value
    // the cache holds for the key afterwards.
    Value Insert(const Key& key, Value value)
    {
        std::lock_guard guard(lock);
        auto [found, index] = search(key);
        if (found)
            return entries[size_t(index)].second;
        if (int(entries.size()) >= Limit) {
            eraseKey(order.front());
            order.pop_front();
            index = search(key).second;
        }
        if (entries.size() == entries.capacity())
            entries.reserve(entries.capacity() + Growth);
        entries.insert(entries.begin() + index, {key, value});
        order.push_back(key);
        return value;
    }
    // The entry's position when found, else the place where the key belongs.
    std::pair<bool, int> Search(const Key& key) const
    {
        std::lock_guard guard(lock);
        return search(key);
    }
    int Count() const
    {
        std::lock_guard guard(lock);
        return int(entries.size());
    }
    int Capacity() const
    {
        std::lock_guard guard(lock);
        return int(entries.capacity());
    }

private:
    std::pair<bool, int> search(const Key& key) const
    {
        const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                         [](const auto& entry, const Key& k) { return entry.first < k; });
        const int index = int(it - entries.begin());
        return {it != entries.end() && it->first == key, index};
    }
    void eraseKey(const Key& key)
    {
        const auto [found, index] = search(key);
        if (found)
            entries.erase(entries.begin() + index);
    }

    mutable std::mutex lock;
    std::vector<std::pair<Key, Value>> entries;
    std::deque<Key> order;
};

// Peer host names, asked of the resolver once per address for the server's lifetime. A name is
// taken only when it maps back to the address asked about; otherwise the dotted address is the
// answer, and is cached as well. A caller waits for the resolver a bounded time: when no answer
// has come by then, the dotted address stands in for this caller only, and the lookup goes on in
// the background, so its answer fills the cache for the next one. A name server that does not
// answer thus holds no caller longer than its wait.
class THostCache {
public:
    struct TResolver {
        std::function<std::optional<QByteArray>(uint32_t address)> NameOf;
        std::function<std::optional<uint32_t>(const QByteArray& name)> FirstAddressOf;
    };
    // Lookups under way at once; an address beyond them gets its dotted form without a lookup.
    static constexpr int LookupLimit = 16;

    THostCache();  // the system's resolver
    explicit THostCache(TResolver resolver);
    THostCache(const THostCache&) = delete;
    THostCache& operator=(const THostCache&) = delete;

    QByteArray HostName(uint32_t networkOrderAddress, std::chrono::milliseconds wait);
    // Ends every wait at once and lets no later call wait (the server stops); the lookups under
    // way end on their own.
    void StopWaiting();

private:
    struct TShared;
    // Shared with the lookups, which may outlive the cache.
    std::shared_ptr<TShared> shared;
};
