#include "automation/web/FairTurns.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>
#include <tuple>

namespace {

// How often a waiter asks whether it should give up its wait.
constexpr auto LeaveCheckInterval = std::chrono::milliseconds(100);
// The wait a client that yields is told, and how long after it its place is kept for it. A wait
// stays well within the time a client waits for an answer, as one that comes back early is held
// until then: a longer one is told again when it comes back.
constexpr int LongestLaterSeconds = 30;
constexpr auto KeptBeyondWait = std::chrono::seconds(10);
// How long after a turn that does not yield the turns that yield still rest after each other:
// a user's next login or picture comes within it.
constexpr auto PlainLately = std::chrono::seconds(5);
// The turns that yield whose times at their slot tell what one of them costs.
constexpr size_t CostedTurns = 8;
// The share of its likely wait a client that yields is told.
constexpr double ToldShare = 0.75;

} // namespace

struct TFairTurns::TWaiter {
    bool TakingBack = false; // a holder that gave its slot up for a while
    int Yields = 0;
    bool Granted = false;
    bool PushedOut = false;
    uint64_t PlaceWhenOut = 0; // its address's place when it was pushed out
};

struct TFairTurns::TAddress {
    // Holders taking their slots back first, then the newcomers, each oldest first.
    std::deque<std::shared_ptr<TWaiter>> Waiters;
    int TakingBack = 0;
    int Held = 0;
    uint64_t Place = 0; // its place in the round: the lowest is served first
};

struct TFairTurns::TKept {
    int Yields = 0;
    uint64_t Place = 0;
    TTime Until;
};

TFairTurns::TTurn::TTurn(TFairTurns* owner, QByteArray address, TOutcome outcome, int yields, int laterSeconds)
    : owner(owner), address(std::move(address)), outcome(outcome), yields(yields), laterSeconds(laterSeconds),
      held(outcome == TOutcome::Granted)
{
}

TFairTurns::TTurn::TTurn(TTurn&& other) noexcept
    : owner(std::exchange(other.owner, nullptr)), address(std::move(other.address)), outcome(other.outcome),
      yields(other.yields), laterSeconds(other.laterSeconds), held(other.held)
{
}

TFairTurns::TTurn::~TTurn()
{
    if (owner && held)
        owner->release(address, yields);
}

void TFairTurns::TTurn::GiveUp()
{
    if (owner && held) {
        held = false;
        owner->release(address, yields);
    }
}

void TFairTurns::TTurn::TakeBack()
{
    if (owner && !held && outcome == TOutcome::Granted) {
        owner->takeBack(address, yields);
        held = true;
    }
}

TFairTurns::TFairTurns(TLimits limits)
    : limits{std::max(1, limits.Slots), std::clamp(limits.SlotsPerAddress, 1, std::max(1, limits.Slots)),
             std::max(1, limits.Waiting), std::max(1, limits.YieldingWaiting), limits.YieldingWait},
      free(this->limits.Slots)
{
}

TFairTurns::~TFairTurns() = default;

TFairTurns::TTurn TFairTurns::Take(const QByteArray& address, std::chrono::steady_clock::time_point deadline,
                                   const std::function<bool()>& leave, int yields)
{
    using TClock = std::chrono::steady_clock;
    const auto start = TClock::now();
    if (start >= deadline)
        return {this, address, TOutcome::TimedOut, yields};
    std::unique_lock guard(lock);
    const uint64_t keptPlace = yields ? takeKept(address, start) : 0;
    // Those that yield never take a place beyond their bound, nor wait long: held up behind one
    // slot, they would otherwise hold the server's connections.
    if (yields && waitingYielding >= limits.YieldingWaiting) {
        const auto known = addresses.find(address);
        const uint64_t place = keptPlace ? keptPlace : known != addresses.end() ? known->second.Place : ++places;
        if (!makeYieldingRoom(yields, place))
            return {this, address, TOutcome::Later, yields, keepPlace(address, yields, place, start)};
    }
    if (!yields && waiting >= limits.Waiting && !makeRoom(address))
        return {this, address, TOutcome::Refused, yields};
    // One that yields waits a short while only, unless it is next of them (it waits out the rest).
    const auto shortWait = yields ? std::min(deadline, start + limits.YieldingWait) : deadline;
    auto waiter = std::make_shared<TWaiter>();
    waiter->Yields = yields;
    const auto entry = enter(address);
    if (keptPlace)
        entry->second.Place = std::min(entry->second.Place, keptPlace);
    entry->second.Waiters.push_back(waiter);
    ++(yields ? waitingYielding : waiting);
    grantFree();
    TOutcome outcome = TOutcome::TimedOut;
    while (!waiter->Granted && !waiter->PushedOut) {
        const auto now = TClock::now();
        if (now >= deadline)
            break;
        if (now >= shortWait && !nextYielding(*waiter)) {
            outcome = TOutcome::Later;
            break;
        }
        auto until = std::min(deadline, now >= shortWait ? now + LeaveCheckInterval : shortWait);
        if (leave)
            until = std::min(until, now + LeaveCheckInterval);
        if (yields && yieldingRestsUntil > now)
            until = std::min(until, yieldingRestsUntil); // nobody else wakes it when the rest ends
        changed.wait_until(guard, until);
        if (yields && !waiter->Granted)
            grantFree();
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
        return {this, address, TOutcome::Granted, yields};
    uint64_t place = waiter->PlaceWhenOut;
    if (waiter->PushedOut) {
        // Its entry may be gone already, or left idle.
        if (const auto found = addresses.find(address); found != addresses.end())
            forgetIfIdle(found);
        outcome = yields ? TOutcome::Later : TOutcome::Refused;
    } else {
        // Still waiting at the deadline, or given up: it leaves the queue (its entry lives on
        // while it waits).
        place = entry->second.Place;
        dropWaiter(entry, waiter);
    }
    return {this, address, outcome, yields, yields ? keepPlace(address, yields, place, TClock::now()) : 0};
}

uint64_t TFairTurns::takeKept(const QByteArray& address, TTime now)
{
    const auto found = kept.find(address);
    if (found == kept.end())
        return 0;
    const uint64_t place = found->second.Until > now ? found->second.Place : 0;
    kept.erase(found);
    return place;
}

int TFairTurns::keepPlace(const QByteArray& address, int yields, uint64_t place, TTime now)
{
    const auto before = [&](int otherYields, uint64_t otherPlace) {
        return std::tuple(otherYields, otherPlace) < std::tuple(yields, place);
    };
    // Its turn comes after those placed before it, waiting or kept, and the one that holds the slot.
    int ahead = yielding;
    for (const auto& [other, entry] : addresses)
        for (const auto& waiter : entry.Waiters)
            if (waiter->Yields && !waiter->TakingBack && other != address && before(waiter->Yields, entry.Place))
                ++ahead;
    std::erase_if(kept, [&](const auto& entry) { return entry.second.Until <= now; });
    for (const auto& [other, entry] : kept)
        if (before(entry.Yields, entry.Place))
            ++ahead;
    const int seconds = std::clamp(int(std::ceil(yieldingWaitSeconds(ahead, now))), 1, LongestLaterSeconds);
    if (int(kept.size()) >= KeptPlaces && !kept.contains(address)) {
        const auto last = std::max_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return std::tuple(a.second.Yields, a.second.Place) < std::tuple(b.second.Yields, b.second.Place);
        });
        if (!before(last->second.Yields, last->second.Place))
            kept.erase(last);
    }
    if (int(kept.size()) < KeptPlaces || kept.contains(address))
        kept[address] = {yields, place, now + std::chrono::seconds(seconds) + KeptBeyondWait};
    return seconds;
}

double TFairTurns::yieldingWaitSeconds(int ahead, TTime now) const
{
    if (yieldingTimes.empty())
        return 0;
    // What a turn that yields costs the slot as they pass now, the quick ones (a login refused
    // without its check) with the others: not the time of the last one alone, which a slot's work
    // beside it stretches.
    std::chrono::steady_clock::duration sum{};
    for (const auto held : yieldingTimes)
        sum += held;
    const double turn = std::chrono::duration<double>(sum).count() / double(yieldingTimes.size());
    // Each is followed by a rest as long only while turns that do not yield are about: for
    // PlainLately after the last of them, or after now while some hold a slot or wait.
    const TTime restEnd = (plainHeld > 0 || waiting > 0 ? now : plainLately) + PlainLately;
    const double restSeconds = std::max(0.0, std::chrono::duration<double>(restEnd - now).count());
    const double restingTurns = turn > 0 ? std::min(double(ahead), std::ceil(restSeconds / (2 * turn))) : 0;
    // A little short of it: one back early waits in the queue or is told the rest, while one back
    // late has lost the turns that passed meanwhile.
    return ToldShare * (ahead + restingTurns) * turn;
}

bool TFairTurns::makeYieldingRoom(int yields, uint64_t place)
{
    std::shared_ptr<TWaiter> last;
    TAddress* lastEntry = nullptr;
    for (auto& [address, entry] : addresses)
        for (const auto& waiter : entry.Waiters)
            if (waiter->Yields && !waiter->TakingBack &&
                (!last || std::tuple(waiter->Yields, entry.Place) > std::tuple(last->Yields, lastEntry->Place))) {
                last = waiter;
                lastEntry = &entry;
            }
    if (!last || std::tuple(last->Yields, lastEntry->Place) <= std::tuple(yields, place))
        return false;
    last->PushedOut = true;
    last->PlaceWhenOut = lastEntry->Place;
    std::erase(lastEntry->Waiters, last);
    --waitingYielding;
    changed.notify_all();
    return true;
}

void TFairTurns::dropWaiter(std::map<QByteArray, TAddress>::iterator entry, const std::shared_ptr<TWaiter>& waiter)
{
    std::deque<std::shared_ptr<TWaiter>>& waiters = entry->second.Waiters;
    waiters.erase(std::find(waiters.begin(), waiters.end(), waiter));
    --(waiter->Yields ? waitingYielding : waiting);
    forgetIfIdle(entry);
    // Whatever it may have stood before gets its turn now.
    grantFree();
}

int TFairTurns::Waiting() const
{
    std::lock_guard guard(lock);
    return waiting + waitingYielding + takingBack;
}

std::map<QByteArray, TFairTurns::TAddress>::iterator TFairTurns::enter(const QByteArray& address)
{
    const auto [entry, added] = addresses.try_emplace(address);
    if (added)
        entry->second.Place = ++places;
    return entry;
}

void TFairTurns::release(const QByteArray& address, int yields)
{
    std::lock_guard guard(lock);
    const auto entry = addresses.find(address);
    --entry->second.Held;
    const auto now = std::chrono::steady_clock::now();
    if (yields) {
        --yielding;
        yieldingHeld = now - yieldingSince;
        yieldingRestsUntil = now + yieldingHeld;
        yieldingTimes.push_back(yieldingHeld);
        if (yieldingTimes.size() > CostedTurns)
            yieldingTimes.pop_front();
    } else {
        --plainHeld;
        plainLately = now;
    }
    entry->second.Place = ++places;
    ++free;
    forgetIfIdle(entry);
    grantFree();
    if (yields)
        changed.notify_all(); // the waiters that yield wait for the rest's end now
}

void TFairTurns::takeBack(const QByteArray& address, int yields)
{
    std::unique_lock guard(lock);
    auto waiter = std::make_shared<TWaiter>();
    waiter->TakingBack = true;
    waiter->Yields = yields;
    TAddress& entry = enter(address)->second;
    entry.Waiters.insert(entry.Waiters.begin() + entry.TakingBack, waiter);
    ++entry.TakingBack;
    ++takingBack;
    grantFree();
    changed.wait(guard, [&] { return waiter->Granted; });
}

void TFairTurns::grantFree()
{
    using TWaiters = std::deque<std::shared_ptr<TWaiter>>;
    bool granted = false;
    const auto now = std::chrono::steady_clock::now();
    const auto rank = [](const TAddress& entry, const TWaiter& waiter) {
        return std::tuple(entry.Held, waiter.Yields, entry.Place);
    };
    while (free > 0) {
        TAddress* next = nullptr;
        TWaiters::iterator nextWaiter;
        for (auto& [address, candidate] : addresses) {
            if (candidate.Held >= limits.SlotsPerAddress)
                continue;
            // Its first waiter that may start: one held back by the rest holds up none behind it.
            const auto first = std::find_if(candidate.Waiters.begin(), candidate.Waiters.end(),
                                            [&](const auto& waiter) { return mayStart(*waiter, now); });
            if (first == candidate.Waiters.end())
                continue;
            if (!next || rank(candidate, **first) < rank(*next, **nextWaiter)) {
                next = &candidate;
                nextWaiter = first;
            }
        }
        if (!next)
            break;
        const std::shared_ptr<TWaiter> waiter = *nextWaiter;
        next->Waiters.erase(nextWaiter);
        waiter->Granted = true;
        if (waiter->TakingBack) {
            --next->TakingBack;
            --takingBack;
        } else {
            --(waiter->Yields ? waitingYielding : waiting);
        }
        ++next->Held;
        if (waiter->Yields) {
            ++yielding;
            yieldingSince = now;
        } else {
            ++plainHeld;
            plainLately = now;
        }
        --free;
        granted = true;
    }
    if (granted)
        changed.notify_all();
}

bool TFairTurns::makeRoom(const QByteArray& address)
{
    // Only newcomers that do not yield count here, and only they give their places up.
    const auto counted = [](const std::shared_ptr<TWaiter>& waiter) { return !waiter->TakingBack && !waiter->Yields; };
    std::map<QByteArray, int> newcomers;
    for (const auto& [candidate, entry] : addresses)
        newcomers[candidate] = int(std::count_if(entry.Waiters.begin(), entry.Waiters.end(), counted));
    const TPlaceInFullQueue place = PlaceInFullQueue(newcomers, address);
    if (!place.PushedOut)
        return place.Granted;
    std::deque<std::shared_ptr<TWaiter>>& theirs = addresses.at(*place.PushedOut).Waiters;
    const auto newest = std::find_if(theirs.rbegin(), theirs.rend(), counted);
    (*newest)->PushedOut = true;
    theirs.erase(std::next(newest).base());
    --waiting;
    changed.notify_all();
    return true;
}

bool TFairTurns::nextYielding(const TWaiter& waiter) const
{
    const TAddress* next = nullptr;
    const TWaiter* nextWaiter = nullptr;
    for (const auto& [address, candidate] : addresses) {
        const auto first = std::find_if(candidate.Waiters.begin(), candidate.Waiters.end(),
                                        [](const auto& other) { return other->Yields && !other->TakingBack; });
        if (first == candidate.Waiters.end())
            continue;
        if (!next || std::tuple(candidate.Held, (*first)->Yields, candidate.Place) <
                         std::tuple(next->Held, nextWaiter->Yields, next->Place)) {
            next = &candidate;
            nextWaiter = first->get();
        }
    }
    return nextWaiter == &waiter;
}

bool TFairTurns::mayStart(const TWaiter& waiter, std::chrono::steady_clock::time_point now) const
{
    if (!waiter.Yields)
        return true;
    // A holder taking its slot back is not held up by the rest: nothing would wake it.
    return yielding == 0 && (waiter.TakingBack || now >= yieldingRestsUntil || !resting(now));
}

bool TFairTurns::resting(std::chrono::steady_clock::time_point now) const
{
    return plainHeld > 0 || waiting > 0 || now - plainLately < PlainLately;
}

void TFairTurns::forgetIfIdle(std::map<QByteArray, TAddress>::iterator entry)
{
    if (entry->second.Waiters.empty() && entry->second.Held == 0)
        addresses.erase(entry);
}

TPlaceInFullQueue PlaceInFullQueue(const std::map<QByteArray, int>& waiting, const QByteArray& address)
{
    const auto most = std::max_element(waiting.begin(), waiting.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto own = waiting.find(address);
    const int ownWaiting = own == waiting.end() ? 0 : own->second;
    if (most != waiting.end() && most->second >= ownWaiting + 2)
        return {true, most->first};
    return {ownWaiting == 0, std::nullopt};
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
