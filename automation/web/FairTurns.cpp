#include "automation/web/FairTurns.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace {

// How often a waiter asks whether it should give up its wait.
constexpr auto LeaveCheckInterval = std::chrono::milliseconds(100);

} // namespace

struct TFairTurns::TWaiter {
    bool Granted = false;
    bool PushedOut = false;
};

struct TFairTurns::TAddress {
    std::deque<std::shared_ptr<TWaiter>> Waiters; // oldest first
    int Held = 0;
    uint64_t LastServed = 0; // when it was last granted a slot (counted in grants)
};

TFairTurns::TTurn::TTurn(TFairTurns* owner, QByteArray address, TOutcome outcome)
    : owner(owner), address(std::move(address)), outcome(outcome)
{
}

TFairTurns::TTurn::TTurn(TTurn&& other) noexcept
    : owner(std::exchange(other.owner, nullptr)), address(std::move(other.address)), outcome(other.outcome)
{
}

TFairTurns::TTurn::~TTurn()
{
    if (owner && outcome == TOutcome::Granted)
        owner->release(address);
}

TFairTurns::TFairTurns(TLimits limits)
    : limits{std::max(1, limits.Slots), std::clamp(limits.SlotsPerAddress, 1, std::max(1, limits.Slots)),
             std::max(1, limits.Waiting)},
      free(this->limits.Slots)
{
}

TFairTurns::~TFairTurns() = default;

TFairTurns::TTurn TFairTurns::Take(const QByteArray& address, std::chrono::steady_clock::time_point deadline,
                                   const std::function<bool()>& leave)
{
    using TClock = std::chrono::steady_clock;
    if (TClock::now() >= deadline)
        return {this, address, TOutcome::TimedOut};
    std::unique_lock guard(lock);
    if (waiting >= limits.Waiting && !makeRoom(address))
        return {this, address, TOutcome::Refused};
    auto waiter = std::make_shared<TWaiter>();
    const auto entry = addresses.try_emplace(address).first;
    entry->second.Waiters.push_back(waiter);
    ++waiting;
    grantFree();
    TOutcome outcome = TOutcome::TimedOut;
    while (!waiter->Granted && !waiter->PushedOut) {
        const auto now = TClock::now();
        if (now >= deadline)
            break;
        changed.wait_until(guard, leave ? std::min(deadline, now + LeaveCheckInterval) : deadline);
        if (waiter->Granted || waiter->PushedOut || !leave)
            continue;
        guard.unlock();
        const bool left = leave();
        guard.lock();
        if (left) {
            outcome = TOutcome::Refused;
            break;
        }
    }
    if (waiter->Granted)
        return {this, address, TOutcome::Granted};
    if (waiter->PushedOut)
        return {this, address, TOutcome::Refused};
    // Still waiting at the deadline, or given up: it leaves the queue.
    std::deque<std::shared_ptr<TWaiter>>& waiters = entry->second.Waiters;
    waiters.erase(std::find(waiters.begin(), waiters.end(), waiter));
    --waiting;
    forgetIfIdle(entry);
    return {this, address, outcome};
}

int TFairTurns::Waiting() const
{
    std::lock_guard guard(lock);
    return waiting;
}

void TFairTurns::release(const QByteArray& address)
{
    std::lock_guard guard(lock);
    const auto entry = addresses.find(address);
    --entry->second.Held;
    ++free;
    forgetIfIdle(entry);
    grantFree();
}

void TFairTurns::grantFree()
{
    bool granted = false;
    while (free > 0) {
        TAddress* next = nullptr;
        for (auto& [address, candidate] : addresses) {
            if (candidate.Waiters.empty() || candidate.Held >= limits.SlotsPerAddress)
                continue;
            if (!next || candidate.Held < next->Held ||
                (candidate.Held == next->Held && candidate.LastServed < next->LastServed))
                next = &candidate;
        }
        if (!next)
            break;
        next->Waiters.front()->Granted = true;
        next->Waiters.pop_front();
        ++next->Held;
        next->LastServed = ++servedCount;
        --waiting;
        --free;
        granted = true;
    }
    if (granted)
        changed.notify_all();
}

bool TFairTurns::makeRoom(const QByteArray& address)
{
    std::map<QByteArray, int> waiters;
    for (const auto& [candidate, entry] : addresses)
        waiters[candidate] = int(entry.Waiters.size());
    const std::optional<QByteArray> crowded = AddressToMakeRoom(waiters, address);
    if (!crowded)
        return false;
    std::deque<std::shared_ptr<TWaiter>>& theirs = addresses.at(*crowded).Waiters;
    theirs.back()->PushedOut = true;
    theirs.pop_back();
    --waiting;
    changed.notify_all();
    return true;
}

void TFairTurns::forgetIfIdle(std::map<QByteArray, TAddress>::iterator entry)
{
    if (entry->second.Waiters.empty() && entry->second.Held == 0)
        addresses.erase(entry);
}

std::optional<QByteArray> AddressToMakeRoom(const std::map<QByteArray, int>& waiting,
                                            const QByteArray& address)
{
    const auto most = std::max_element(waiting.begin(), waiting.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto own = waiting.find(address);
    if (most == waiting.end() || most->second <= (own == waiting.end() ? 0 : own->second) + 1)
        return std::nullopt;
    return most->first;
}

namespace {

int DefaultWorkSlots(int configured)
{
    return configured > 0 ? configured : int(std::max(2u, std::thread::hardware_concurrency()));
}

} // namespace

TWebTurns::TWebTurns(int workSlots, int workSlotsPerAddress, int waiting)
    : Work({DefaultWorkSlots(workSlots),
            workSlotsPerAddress > 0 ? workSlotsPerAddress : std::max(1, DefaultWorkSlots(workSlots) / 2),
            waiting}),
      Scripts({1, 1, waiting})
{
}
