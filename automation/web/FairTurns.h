#pragma once

// Turns at a few slots that the peers of the server share (drawing pictures and walking periods,
// running page scripts). A freed slot goes to the waiting address that holds the fewest slots,
// among equals to the one served longest ago, so turns go round the addresses that wait and one
// address never holds more than its share. The queue of waiters is bounded: when it is full, a
// newcomer takes the place of the newest waiter of the address that has the most waiting, when
// that is more than the newcomer's own address has. Every wait ends at its deadline.

#include <QByteArray>
#include <chrono>
#include <condition_variable>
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
        int Waiting = 32;        // waiters of all addresses together
    };
    enum class TOutcome {
        Granted,
        TimedOut, // the deadline passed while it waited
        Refused,  // the queue was full (or it was pushed out of it for another address), or it left
    };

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

    private:
        friend class TFairTurns;
        TTurn(TFairTurns* owner, QByteArray address, TOutcome outcome);
        TFairTurns* owner;
        QByteArray address;
        TOutcome outcome;
    };

    explicit TFairTurns(TLimits limits);
    ~TFairTurns();
    TFairTurns(const TFairTurns&) = delete;
    TFairTurns& operator=(const TFairTurns&) = delete;

    // Waits until a slot is granted to address, at most until deadline; leave is asked now and
    // then while it waits, and true gives the wait up (Refused).
    TTurn Take(const QByteArray& address, std::chrono::steady_clock::time_point deadline,
               const std::function<bool()>& leave = {});
    // Turns waited for now, of all addresses.
    int Waiting() const;

private:
    struct TAddress;
    void release(const QByteArray& address);
    // Under lock: grants the free slots to the waiters whose turn it is.
    void grantFree();
    // Under lock: makes room in a full queue for a newcomer of address; false when it gets none.
    bool makeRoom(const QByteArray& address);
    void forgetIfIdle(std::map<QByteArray, TAddress>::iterator entry);

    const TLimits limits;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<QByteArray, TAddress> addresses;
    int free;
    int waiting = 0;
    uint64_t servedCount = 0;
};

// In a full queue of waiters of several peer addresses: the address whose newest waiter gives its
// place to a newcomer of address, the one with the most waiting, when that is at least two more
// than address has (so two addresses never take places from each other in turn); nothing when
// the newcomer gets no place.
std::optional<QByteArray> AddressToMakeRoom(const std::map<QByteArray, int>& waiting,
                                            const QByteArray& address);

// The turns the outside work of the pages waits for: one slot per processor for drawing pictures
// and walking periods, and one page script at a time.
struct TWebTurns {
    TWebTurns(int workSlots, int workSlotsPerAddress, int waiting);
    TFairTurns Work;
    TFairTurns Scripts;
};
