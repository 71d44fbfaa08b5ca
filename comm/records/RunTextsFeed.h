#pragma once

// The latest run texts of a polling or alarm run, handed from the run (in whichever thread it
// reports) to a window that reads them in the user-interface thread. Shared, so the run and the
// window may each go first without the other holding a dangling pointer.

#include "comm/records/CommRecords.h"

#include <cstdint>
#include <mutex>

class TRunTextsFeed {
public:
    void Publish(const TKomRuntimeText& texts);
    // True with the texts when they were published after the serial seen (which is updated).
    bool TakeIfNewer(std::uint64_t& seen, TKomRuntimeText& texts) const;

private:
    mutable std::mutex lock;
    TKomRuntimeText latest;
    std::uint64_t serial = 0;
};
