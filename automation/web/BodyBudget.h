#pragma once

// The memory the bodies of the requests in hand may hold together. A request's share grows with
// the bytes of its body as they arrive and is given back once the body has been handled (before
// the reply goes out) or its connection ends, so that slow clients cannot pile up unfinished bodies
// without bound. One peer address holds at most a part of the budget, and a part of it is kept for
// small bodies (logins, forms), so that large bodies of other addresses never refuse those.

#include <cstdint>
#include <map>
#include <mutex>

struct TBodyBudgetLimits {
    int64_t Total = 0;
    int64_t PerAddress = 0;     // the bodies of one peer address together
    int64_t SmallReserve = 0;   // of Total, for small bodies only
    int64_t SmallBody = 0;      // a body announced at most this long is small
};

class TBodyBudget {
public:
    // The reserve is at most half of the total, so a total set low still takes large bodies.
    explicit TBodyBudget(const TBodyBudgetLimits& limits);
    // Takes bytes for a body of address; false, taking nothing, when they would exceed the total,
    // the address's part, or (for a large body) the total less the small bodies' reserve.
    bool Take(uint32_t address, int64_t bytes, bool small);
    void Give(uint32_t address, int64_t bytes);
    int64_t Held() const;
    bool IsSmall(int64_t announced) const { return announced <= limits.SmallBody; }

private:
    TBodyBudgetLimits limits;
    mutable std::mutex lock;
    int64_t held = 0;
    std::map<uint32_t, int64_t> heldByAddress;
};

// One request's share, given back when it is released or destroyed.
class TBodyShare {
public:
    TBodyShare() = default;
    ~TBodyShare() { Release(); }
    TBodyShare(const TBodyShare&) = delete;
    TBodyShare& operator=(const TBodyShare&) = delete;

    // A share of the budget for a body of address announced with that length; it holds nothing yet.
    void Open(TBodyBudget& from, uint32_t address, int64_t announced);
    // Holds bytes in all (more than it holds now); false, holding what it held, when the budget
    // has no room for them.
    bool GrowTo(int64_t bytes);
    void Release();

private:
    TBodyBudget* budget = nullptr;
    uint32_t address = 0;
    bool small = false;
    int64_t bytes = 0;
};
