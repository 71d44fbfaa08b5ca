/*
 * Keeps the times until which peer addresses are paced in a bounded table under one lock, dropping
 * ended entries on lookup or when a newcomer needs room.
 */
#include "automation/web/PacedPeers.h"

#include <algorithm>

// At least 1, so a full table has an entry to evict.
TPacedPeers::TPacedPeers(int addresses) : bound(size_t(std::max(1, addresses))) {}

void TPacedPeers::Pace(uint32_t address, TTime end)
{
    std::lock_guard guard(lock);
    if (until.size() >= bound && !until.contains(address)) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(until, [&](const auto& entry) { return entry.second <= now; });
        // If none had ended, the entry ending soonest gives way.
        if (until.size() >= bound)
            until.erase(std::min_element(until.begin(), until.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    // Replaces a known address's end, even with an earlier one.
    until[address] = end;
}

std::optional<TPacedPeers::TTime> TPacedPeers::Until(uint32_t address, TTime now)
{
    std::lock_guard guard(lock);
    const auto found = until.find(address);
    if (found == until.end())
        return std::nullopt;
    if (found->second <= now) {
        until.erase(found);
        return std::nullopt;
    }
    return found->second;
}
