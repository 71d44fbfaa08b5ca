#pragma once

// Turns at a few slots that the peers of the server share (drawing pictures and walking periods,
// running page scripts). A freed slot goes to the waiting address that holds the fewest slots,
// among equals to the one whose place in the round comes first: an address takes its place at the
// end of the round when it comes to wait and again whenever one of its turns ends, so turns go
// round the addresses that wait in order, and one address never holds more than its share. The
// queue of waiters is bounded (see PlaceInFullQueue). Every wait ends at its deadline. A holder
// that waits on something outside may give its slot up meanwhile and take it back after. Turns
// that yield hold one slot at most, and while turns that do not yield are about, the next one
// starts no sooner than the last one's time at its slot after that ended: half of one slot's time
// at most, as a slot's work beside another's still slows it (password hashes share the memory's
// bandwidth); with none about they follow each other at once. Those that yield wait in a small
// queue of their own, never beyond its bound, and only a short while: a crowd of them gets an
// answer at once rather than holding the server's connections while it waits for that one slot.
// One told so keeps its address's place among them for a while, with the time its turn is likely
// to come: its client comes back then and is served before those that came after it.

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class TFairTurns {
public:
    struct TLimits {
        int Slots = 1;
        int SlotsPerAddress = 1; // at most Slots
        int Waiting = 32;        // waiters of all addresses together (but see PlaceInFullQueue)
        // Waiters that yield, of all addresses together, apart from the others, and how long one
        // of them waits for its turn at most while others that yield are before it (the next of
        // them waits out the rest, up to its deadline).
        int YieldingWaiting = 8;
        std::chrono::milliseconds YieldingWait{2000};
    };
    enum class TOutcome {
        Granted,
        TimedOut, // the deadline passed while it waited
        Refused,  // the queue was full (or it was pushed out of it for another address), or it left
        Later,    // it yields and found no place among those that yield, or no turn within YieldingWait
                  // while others that yield were before it
    };
    // Addresses whose place among the waiters that yield is kept while their clients are away.
    static constexpr int KeptPlaces = 4096;

    struct TWaiter;
    // A granted turn holds its slot until it is destroyed.
    class TTurn {
    public:
        TTurn(TTurn&& other) noexcept;
        ~TTurn();
        TTurn(const TTurn&) = delete;
        TTurn& operator=(const TTurn&) = delete;
        TTurn& operator=(TTurn&&) = delete;
        TOutcome Outcome() const { return outcome; }
        // Of a turn that yields and was not granted: in how many seconds (1 to 30) its address's
        // turn is likely to come. Its place is kept till a while after.
        int LaterSeconds() const { return laterSeconds; }
        // Of a granted turn: gives the slot up while its holder waits on something outside, and
        // takes it back after. The holder had its place already, so taking back is never refused
        // and has no deadline: it waits for the holders before it, whose work is bounded by their
        // own deadlines.
        void GiveUp();
        void TakeBack();

    private:
        friend class TFairTurns;
        TTurn(TFairTurns* owner, QByteArray address, TOutcome outcome, int yields, int laterSeconds = 0);
        TFairTurns* owner;
        QByteArray address;
        TOutcome outcome;
        int yields;
        int laterSeconds;
        bool held;
    };

    explicit TFairTurns(TLimits limits);
    ~TFairTurns();
    TFairTurns(const TFairTurns&) = delete;
    TFairTurns& operator=(const TFairTurns&) = delete;

    // Waits until a slot is granted to address, at most until deadline; leave is asked now and
    // then while it waits, and true gives the wait up (Refused). A waiter that yields (yields above
    // 0: a login of an address that failed lately) is served after the addresses whose next waiter
    // does not, among equal holders, and only while no other turn that yields holds a slot or
    // rests after one, so that they never keep the others waiting and slow them little; among
    // those, a higher yields waits behind a lower. One that finds no place or no turn soon is told
    // to come back Later, and its address keeps its place: when it comes back in time it takes
    // that place again, in a full queue the place of the waiter placed last. A waiter that may not
    // start now never holds up the waiters of its address behind it that may.
    TTurn Take(const QByteArray& address, std::chrono::steady_clock::time_point deadline,
               const std::function<bool()>& leave = {}, int yields = 0);
    // Turns waited for now, of all addresses (taken back ones too).
    int Waiting() const;

private:
    struct TAddress;
    struct TKept;
    using TTime = std::chrono::steady_clock::time_point;
    void release(const QByteArray& address, int yields);
    void takeBack(const QByteArray& address, int yields);
    // Under lock: the place kept for address, taken out of the kept ones; 0 when none (places
    // count from 1).
    uint64_t takeKept(const QByteArray& address, TTime now);
    // Under lock: keeps address's place among those that yield; the seconds it is told to wait.
    int keepPlace(const QByteArray& address, int yields, uint64_t place, TTime now);
    // Under lock: how long ahead turns that yield take from now, at the rate the last ones passed
    // the slot, with the rest after each while others are likely about.
    double yieldingWaitSeconds(int ahead, TTime now) const;
    // Under lock: makes room among the waiters that yield for a newcomer of that rank; false when
    // every one of them is before it.
    bool makeYieldingRoom(int yields, uint64_t place);
    // Under lock: the address's entry, with its place at the end of the round when it is new.
    std::map<QByteArray, TAddress>::iterator enter(const QByteArray& address);
    // Under lock: grants the free slots to the waiters whose turn it is.
    void grantFree();
    // Under lock: makes room in a full queue for a newcomer of address that does not yield; false
    // when it gets none.
    bool makeRoom(const QByteArray& address);
    // Under lock: a waiter leaves the queue without a turn.
    void dropWaiter(std::map<QByteArray, TAddress>::iterator entry, const std::shared_ptr<TWaiter>& waiter);
    void forgetIfIdle(std::map<QByteArray, TAddress>::iterator entry);
    // Under lock: whether waiter is the newcomer that yields whose turn comes first of those.
    bool nextYielding(const TWaiter& waiter) const;
    // Under lock: whether waiter may take a free slot now.
    bool mayStart(const TWaiter& waiter, std::chrono::steady_clock::time_point now) const;
    // Under lock: whether the turns that yield rest after each other: while turns that do not
    // yield hold a slot, wait, or ended lately, whose work they would slow.
    bool resting(std::chrono::steady_clock::time_point now) const;

    const TLimits limits;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<QByteArray, TAddress> addresses;
    std::map<QByteArray, TKept> kept;
    int free;
    int yielding = 0;    // slots the turns that yield hold
    std::chrono::steady_clock::time_point yieldingSince;       // the yielding turn's start
    std::chrono::steady_clock::time_point yieldingRestsUntil;  // no yielding newcomer starts before
    std::chrono::steady_clock::duration yieldingHeld{};       // how long the last one held its slot
    std::deque<std::chrono::steady_clock::duration> yieldingTimes; // how long the last few held it
    int plainHeld = 0;   // slots the turns that do not yield hold
    std::chrono::steady_clock::time_point plainLately;        // one of them began or ended last
    int waiting = 0;     // newcomers that do not yield, which the queue's bound counts
    int waitingYielding = 0; // newcomers that yield, which their own bound counts
    int takingBack = 0;  // holders taking their slot back
    uint64_t places = 0; // places in the round given so far
};

// A newcomer of address at a full queue of waiters of several peer addresses (waiting: how many
// each has waiting). It takes the place of the newest waiter of the address with the most waiting
// when that is at least two more than its own address has (so two addresses never take places
// from each other in turn); failing that, the first waiter of an address that has none waiting
// still gets a place, beyond the bound, so a crowd of addresses with one waiter each cannot keep
// another out (there are at most as many of them as the server has connections).
struct TPlaceInFullQueue {
    bool Granted = false;
    std::optional<QByteArray> PushedOut; // whose newest waiter gives its place
};
TPlaceInFullQueue PlaceInFullQueue(const std::map<QByteArray, int>& waiting, const QByteArray& address);

// The turns the outside work of the pages waits for: one slot per processor for drawing pictures
// and walking periods, and one page script at a time.
struct TWebTurns {
    TWebTurns(int workSlots, int workSlotsPerAddress, int waiting);
    TFairTurns Work;
    TFairTurns Scripts;
};
