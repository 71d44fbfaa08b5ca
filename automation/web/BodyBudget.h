#pragma once

// The memory the bodies of the requests in hand may hold together. A request takes its share when
// its header announces the body's length and gives it back when it ends, its connection's end
// included, so that slow clients cannot pile up unfinished bodies without bound.

#include <atomic>
#include <cstdint>

class TBodyBudget {
public:
    explicit TBodyBudget(int64_t limit) : limit(limit) {}
    // Takes bytes; false, taking nothing, when they would exceed the limit.
    bool Take(int64_t bytes);
    void Give(int64_t bytes) { held -= bytes; }
    int64_t Held() const { return held; }

private:
    const int64_t limit;
    std::atomic<int64_t> held{0};
};

// One request's share, given back when it is destroyed.
class TBodyShare {
public:
    TBodyShare() = default;
    ~TBodyShare();
    TBodyShare(const TBodyShare&) = delete;
    TBodyShare& operator=(const TBodyShare&) = delete;

    // Takes bytes of budget for this share, which holds none yet; false when the budget is spent.
    bool Take(TBodyBudget& from, int64_t bytes);

private:
    TBodyBudget* budget = nullptr;
    int64_t bytes = 0;
};
