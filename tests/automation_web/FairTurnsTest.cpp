// Turns at shared slots: the order of the addresses that wait, the share of one address, the
// bounded queue and the deadline.

#include "automation/web/FairTurns.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using TOutcome = TFairTurns::TOutcome;

// One waiter in a thread of its own: it takes a turn and holds it until it is released. Its wait
// ends at the latest a minute on, so a test that fails still ends.
class TWaiter {
public:
    TWaiter(TFairTurns& turns, const QByteArray& address,
            TClock::time_point deadline = TClock::now() + std::chrono::minutes(1), int yields = 0)
        : thread([this, &turns, address, deadline, yields] {
              const TFairTurns::TTurn turn = turns.Take(address, deadline, {}, yields);
              outcome.set_value(turn.Outcome());
              released.get_future().wait();
          }),
          decided(outcome.get_future())
    {
    }
    ~TWaiter()
    {
        Release();
        thread.join();
    }
    bool Decided() const { return decided.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The outcome once the waiter knows it; nothing when it is still waiting.
    std::optional<TOutcome> Outcome()
    {
        if (!WaitUntil([this] { return Decided(); }))
            return std::nullopt;
        return decided.get();
    }
    void Release()
    {
        if (!done.exchange(true))
            released.set_value();
    }

private:
    std::promise<TOutcome> outcome;
    std::promise<void> released;
    std::atomic<bool> done{false};
    std::thread thread;
    std::shared_future<TOutcome> decided;
};

constexpr char A[] = "127.0.0.2";
constexpr char B[] = "127.0.0.3";
constexpr char C[] = "127.0.0.4";

// A turn that does not yield, ended just now: the turns that yield rest after each other for a
// while, as a user may come back at once.
void EndAPlainTurn(TFairTurns& turns)
{
    const TFairTurns::TTurn page = turns.Take("10.9.9.9", TClock::now() + std::chrono::minutes(1));
    EXPECT_EQ(page.Outcome(), TOutcome::Granted);
}

// Each waiter joins the queue only once the one before it waits, so their order is known.
std::unique_ptr<TWaiter> Queue(TFairTurns& turns, const char* address)
{
    const int before = turns.Waiting();
    auto waiter = std::make_unique<TWaiter>(turns, address);
    EXPECT_TRUE(WaitUntil([&] { return turns.Waiting() == before + 1; }));
    return waiter;
}

TEST(FairTurnsTest, TurnsGoRoundTheAddressesThatWaitNotByArrival)
{
    TFairTurns turns({1, 1, 32});
    TWaiter holder(turns, A);
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    std::vector<std::unique_ptr<TWaiter>> queued;
    for (const char* address : {A, A, A, B, C})
        queued.push_back(Queue(turns, address));
    holder.Release();
    // Served one after the other: B and C, who had no turn yet, before A has its next.
    const size_t order[] = {3, 4, 0, 1, 2};
    for (size_t step = 0; step < std::size(order); ++step) {
        EXPECT_EQ(queued[order[step]]->Outcome(), TOutcome::Granted) << step;
        for (size_t later = step + 1; later < std::size(order); ++later)
            EXPECT_FALSE(queued[order[later]]->Decided()) << step << " " << later;
        queued[order[step]]->Release();
    }
}

TEST(FairTurnsTest, OneAddressHoldsAtMostItsShareOfTheSlots)
{
    TFairTurns turns({4, 2, 32});
    TWaiter first(turns, A);
    TWaiter second(turns, A);
    ASSERT_EQ(first.Outcome(), TOutcome::Granted);
    ASSERT_EQ(second.Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> third = Queue(turns, A);
    TWaiter other(turns, B);
    EXPECT_EQ(other.Outcome(), TOutcome::Granted) << "a free slot beyond A's share is B's at once";
    EXPECT_FALSE(third->Decided());
    first.Release();
    EXPECT_EQ(third->Outcome(), TOutcome::Granted);
}

// A full queue: a newcomer whose address has fewer waiting takes the place of the newest waiter of
// the address with the most; one of that address itself is refused at once.
TEST(FairTurnsTest, AFullQueueMakesRoomForAnAddressWithFewerWaiting)
{
    TFairTurns turns({1, 1, 3});
    TWaiter holder(turns, A);
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    std::vector<std::unique_ptr<TWaiter>> fromA;
    for (int i = 0; i < 3; ++i)
        fromA.push_back(Queue(turns, A));
    TWaiter fromB(turns, B);
    EXPECT_EQ(fromA[2]->Outcome(), TOutcome::Refused);
    TWaiter moreFromA(turns, A);
    EXPECT_EQ(moreFromA.Outcome(), TOutcome::Refused);
    TWaiter fromC(turns, C);
    EXPECT_EQ(fromA[1]->Outcome(), TOutcome::Refused);
    EXPECT_EQ(turns.Waiting(), 3);
    holder.Release();
    EXPECT_EQ(fromB.Outcome(), TOutcome::Granted);
    fromB.Release();
    EXPECT_EQ(fromC.Outcome(), TOutcome::Granted);
    fromC.Release();
    EXPECT_EQ(fromA[0]->Outcome(), TOutcome::Granted);
}

TEST(FairTurnsTest, AWaitEndsAtItsDeadlineAndLeavesNoSlotTaken)
{
    TFairTurns turns({1, 1, 32});
    auto holder = std::make_unique<TWaiter>(turns, A);
    ASSERT_EQ(holder->Outcome(), TOutcome::Granted);
    TWaiter late(turns, B, TClock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(late.Outcome(), TOutcome::TimedOut);
    EXPECT_EQ(turns.Waiting(), 0);
    holder.reset();
    EXPECT_EQ(turns.Take(B, TClock::now() - std::chrono::milliseconds(1)).Outcome(), TOutcome::TimedOut)
        << "a free slot is not begun after the deadline";
    TWaiter next(turns, B);
    EXPECT_EQ(next.Outcome(), TOutcome::Granted);
}

// A waiter whose client left (or whose server stops) gives its place up without waiting for its
// deadline.
TEST(FairTurnsTest, AWaiterThatLeavesGivesUpItsPlace)
{
    TFairTurns turns({1, 1, 32});
    TWaiter holder(turns, A);
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    std::atomic<bool> gone{false};
    auto leaving = std::async(std::launch::async, [&] {
        return turns.Take(B, TClock::now() + std::chrono::minutes(1), [&gone] { return gone.load(); })
            .Outcome();
    });
    ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == 1; }));
    gone = true;
    ASSERT_EQ(leaving.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(leaving.get(), TOutcome::Refused);
    EXPECT_EQ(turns.Waiting(), 0);
}

// Ties go by arrival, never by the address, and an address that went idle and comes back takes
// its place at the end of the round rather than before those waiting.
TEST(FairTurnsTest, TurnsGoByArrivalAndAnAddressBackFromIdleJoinsTheEndOfTheRound)
{
    TFairTurns turns({1, 1, 32});
    auto holder = std::make_unique<TWaiter>(turns, A);
    ASSERT_EQ(holder->Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> fromC = Queue(turns, C);
    const std::unique_ptr<TWaiter> fromB = Queue(turns, B);
    holder.reset();
    EXPECT_EQ(fromC->Outcome(), TOutcome::Granted) << "C came first, though B is the lower address";
    const std::unique_ptr<TWaiter> backFromIdle = Queue(turns, A);
    fromC->Release();
    EXPECT_EQ(fromB->Outcome(), TOutcome::Granted);
    EXPECT_FALSE(backFromIdle->Decided());
    fromB->Release();
    EXPECT_EQ(backFromIdle->Outcome(), TOutcome::Granted);
}

// A waiter that yields (a login of an address that failed lately) goes after those that do not,
// whenever they came.
TEST(FairTurnsTest, AWaiterThatYieldsGoesAfterThoseThatDoNot)
{
    TFairTurns turns({1, 1, 32});
    auto holder = std::make_unique<TWaiter>(turns, A);
    ASSERT_EQ(holder->Outcome(), TOutcome::Granted);
    std::atomic<bool> yielderGranted{false};
    auto yielder = std::async(std::launch::async, [&] {
        const TFairTurns::TTurn turn = turns.Take(B, TClock::now() + std::chrono::minutes(1), {}, true);
        yielderGranted = turn.Outcome() == TOutcome::Granted;
    });
    ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == 1; }));
    const std::unique_ptr<TWaiter> later = Queue(turns, C);
    holder.reset();
    EXPECT_EQ(later->Outcome(), TOutcome::Granted);
    EXPECT_FALSE(yielderGranted);
    later->Release();
    ASSERT_EQ(yielder.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(yielderGranted);
}

// As many addresses that failed lately as there are slots log in at once: together they hold at
// most half of the slots (at least one), so a login of an address in good standing finds a slot
// at once, or with a single slot the next one; a freed slot of theirs goes to the next of them.
TEST(FairTurnsTest, GuessingAddressesHoldOneSlotAndLeaveTheRestToAnAddressInGoodStanding)
{
    struct TCase {
        int Slots;
        int Guessing; // slots the guessers hold
    };
    for (const TCase& test : {TCase{1, 1}, TCase{2, 1}, TCase{3, 1}, TCase{8, 1}}) {
        SCOPED_TRACE(test.Slots);
        TFairTurns turns({test.Slots, test.Slots, 64});
        std::vector<std::unique_ptr<TWaiter>> guessers;
        for (int i = 0; i < test.Slots; ++i)
            guessers.push_back(std::make_unique<TWaiter>(turns, "10.0.0." + QByteArray::number(i),
                                                         TClock::now() + std::chrono::minutes(1), true));
        const auto granted = [&] {
            return int(std::count_if(guessers.begin(), guessers.end(),
                                     [](const auto& guesser) { return guesser->Decided(); }));
        };
        ASSERT_TRUE(WaitUntil([&] { return granted() + turns.Waiting() == test.Slots; }));
        EXPECT_EQ(granted(), test.Guessing);
        TWaiter user(turns, A);
        const auto holder = std::find_if(guessers.begin(), guessers.end(),
                                         [](const auto& guesser) { return guesser->Decided(); });
        if (test.Guessing == test.Slots)
            (*holder)->Release();
        EXPECT_EQ(user.Outcome(), TOutcome::Granted);
        if (test.Guessing < test.Slots) {
            (*holder)->Release();
            EXPECT_TRUE(WaitUntil([&] { return granted() == test.Guessing + 1; }))
                << "the next guesser takes the slot";
        }
        // Each released turn passes its slot on, so every waiter ends now.
        user.Release();
        for (const auto& guesser : guessers)
            guesser->Release();
    }
}

// While a user is about, a guesser's turn is followed by a rest as long as it: the next guesser
// waits it out, while an address in good standing takes a free slot at once.
TEST(FairTurnsTest, AfterAGuessersTurnTheNextGuesserRestsAsLongAsItHeldTheSlot)
{
    TFairTurns turns({2, 2, 64});
    EndAPlainTurn(turns);
    auto first = std::make_unique<TWaiter>(turns, "10.0.0.1", TClock::now() + std::chrono::minutes(1), true);
    ASSERT_EQ(first->Outcome(), TOutcome::Granted);
    const auto held = std::chrono::milliseconds(800);
    std::this_thread::sleep_for(held);
    first.reset();
    const auto released = TClock::now();
    // Its deadline ends within the rest, however late this thread comes here.
    TWaiter hurried(turns, "10.0.0.2", released + held / 2, true);
    EXPECT_EQ(hurried.Outcome(), TOutcome::TimedOut);
    TWaiter user(turns, A);
    EXPECT_EQ(user.Outcome(), TOutcome::Granted);
    TWaiter patient(turns, "10.0.0.3", TClock::now() + std::chrono::minutes(1), true);
    EXPECT_EQ(patient.Outcome(), TOutcome::Granted);
    // The rest ran from the release inside the turn's end, a moment before released was read.
    EXPECT_GE(TClock::now() - released, held / 2);
}

// A full queue still takes the first waiter of an address with none waiting, so a crowd of
// addresses with one waiter each keeps nobody out; a second waiter of theirs finds no place.
TEST(FairTurnsTest, ACrowdOfAddressesWithOneWaiterEachLeavesANewcomerAPlace)
{
    TFairTurns turns({1, 1, 2});
    TWaiter holder(turns, "127.0.0.9");
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> fromA = Queue(turns, A);
    const std::unique_ptr<TWaiter> fromB = Queue(turns, B);
    const std::unique_ptr<TWaiter> newcomer = Queue(turns, C);
    TWaiter secondOfA(turns, A);
    EXPECT_EQ(secondOfA.Outcome(), TOutcome::Refused);
    EXPECT_FALSE(fromA->Decided());
    EXPECT_FALSE(fromB->Decided());
    holder.Release();
    for (TWaiter* waiter : {fromA.get(), fromB.get(), newcomer.get()}) {
        EXPECT_EQ(waiter->Outcome(), TOutcome::Granted);
        waiter->Release();
    }
}

TEST(FairTurnsTest, PlaceInFullQueue)
{
    struct TCase {
        std::map<QByteArray, int> Waiting;
        bool Granted;
        std::optional<QByteArray> PushedOut;
    };
    const TCase cases[] = {
        {{{"a", 3}, {"b", 1}}, true, "a"},           // the most crowded gives its newest place
        {{{"a", 2}, {"n", 1}}, false, std::nullopt}, // one fewer is not enough
        {{{"a", 3}, {"n", 1}}, true, "a"},
        {{{"a", 1}, {"b", 1}}, true, std::nullopt}, // the first of an address: beyond the bound
        {{{"a", 1}, {"n", 0}}, true, std::nullopt},
        {{{"n", 2}}, false, std::nullopt}, // its own address is the crowd
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TPlaceInFullQueue place = PlaceInFullQueue(cases[i].Waiting, "n");
        EXPECT_EQ(place.Granted, cases[i].Granted) << i;
        EXPECT_EQ(place.PushedOut, cases[i].PushedOut) << i;
    }
}

// A holder that waits on something outside lets others run meanwhile; it takes its turn back in
// the round, after those that waited before it, and is never refused, also at a full queue.
TEST(FairTurnsTest, AHolderThatGivesItsTurnUpForAWaitTakesItBackInTheRound)
{
    TFairTurns turns({1, 1, 1});
    TFairTurns::TTurn turn = turns.Take(A, TClock::now() + std::chrono::minutes(1));
    ASSERT_EQ(turn.Outcome(), TOutcome::Granted);
    std::unique_ptr<TWaiter> other = Queue(turns, B);
    const std::unique_ptr<TWaiter> queued = Queue(turns, C);
    turn.GiveUp();
    EXPECT_EQ(other->Outcome(), TOutcome::Granted);
    auto back = std::async(std::launch::async, [&turn] { turn.TakeBack(); });
    ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == 2; }));
    other.reset();
    EXPECT_EQ(queued->Outcome(), TOutcome::Granted) << "C waited before A came back";
    EXPECT_EQ(back.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    queued->Release();
    EXPECT_EQ(back.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Waiters that yield have a few places of their own: beyond them one is told at once to come back
// later, and so is one that finds no turn within its short wait while another that yields is
// before it; the next of them waits on. The others' queue keeps every place it had.
TEST(FairTurnsTest, WaitersThatYieldFindAFewPlacesAndAShortWaitThenComeBackLater)
{
    const auto wait = std::chrono::milliseconds(300);
    TFairTurns turns({1, 1, 2, 2, wait});
    TWaiter holder(turns, A);
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> fromB = Queue(turns, B);
    const std::unique_ptr<TWaiter> fromC = Queue(turns, C);
    const auto queued = TClock::now();
    std::vector<std::unique_ptr<TWaiter>> guessers;
    for (const char* address : {"10.0.0.1", "10.0.0.2"}) {
        const int before = turns.Waiting();
        guessers.push_back(std::make_unique<TWaiter>(turns, address, TClock::now() + std::chrono::minutes(1), true));
        ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == before + 1 || guessers.back()->Decided(); }));
    }
    TWaiter beyond(turns, "10.0.0.3", TClock::now() + std::chrono::minutes(1), true);
    EXPECT_EQ(beyond.Outcome(), TOutcome::Later);
    EXPECT_EQ(guessers[1]->Outcome(), TOutcome::Later);
    EXPECT_GE(TClock::now() - queued, wait);
    EXPECT_FALSE(guessers[0]->Decided()) << "the next of those that yield waits on";
    EXPECT_FALSE(fromB->Decided());
    EXPECT_FALSE(fromC->Decided());
    holder.Release();
    for (TWaiter* waiter : {fromB.get(), fromC.get(), guessers[0].get()}) {
        EXPECT_EQ(waiter->Outcome(), TOutcome::Granted);
        waiter->Release();
    }
}

// One told to come back later keeps its address's place among those that yield, and is told when
// to: coming back, it takes that place again, in a full queue in place of one that came after it;
// and one that yields less goes before them all.
TEST(FairTurnsTest, OneToldToComeBackLaterKeepsItsPlaceAmongThoseThatYield)
{
    TFairTurns turns({1, 1, 32, 1, std::chrono::milliseconds(200)});
    const auto deadline = TClock::now() + std::chrono::minutes(1);
    auto holder = std::make_unique<TWaiter>(turns, A);
    ASSERT_EQ(holder->Outcome(), TOutcome::Granted);
    const auto queue = [&](const char* address, int yields) {
        const int before = turns.Waiting();
        auto waiter = std::make_unique<TWaiter>(turns, address, deadline, yields);
        EXPECT_TRUE(WaitUntil([&] { return turns.Waiting() == before + 1 || waiter->Decided(); }));
        return waiter;
    };
    const std::unique_ptr<TWaiter> first = queue("10.0.0.1", 2);
    for (const char* address : {"10.0.0.2", "10.0.0.3"}) {
        const TFairTurns::TTurn told = turns.Take(address, deadline, {}, 2);
        EXPECT_EQ(told.Outcome(), TOutcome::Later) << address;
        EXPECT_GE(told.LaterSeconds(), 1) << address;
    }
    holder.reset();
    EXPECT_EQ(first->Outcome(), TOutcome::Granted);
    // Each newcomer below takes the place of the one before it, which is told to come back.
    const std::unique_ptr<TWaiter> third = queue("10.0.0.3", 2);
    const auto second = std::make_unique<TWaiter>(turns, "10.0.0.2", deadline, 2);
    EXPECT_EQ(third->Outcome(), TOutcome::Later) << "the place it came back to belongs to one before it";
    first->Release();
    EXPECT_EQ(second->Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> thirdAgain = queue("10.0.0.3", 2);
    const auto unknown = std::make_unique<TWaiter>(turns, "10.0.0.9", deadline, 1);
    EXPECT_EQ(thirdAgain->Outcome(), TOutcome::Later);
    second->Release();
    EXPECT_EQ(unknown->Outcome(), TOutcome::Granted);
}

// A page of an address whose login waits behind the guessers' rest is not held up by that login:
// it takes the free slot, whether the login is still there or leaves (its client gone, or its
// deadline passed).
TEST(FairTurnsTest, APageBehindItsAddresssYieldingLoginTakesTheFreeSlot)
{
    for (const bool clientLeaves : {true, false}) {
        SCOPED_TRACE(clientLeaves);
        TFairTurns turns({1, 1, 32});
        EndAPlainTurn(turns);
        // A guesser's turn, and the rest after it, during which no login that yields starts.
        const auto held = std::chrono::milliseconds(600);
        {
            TFairTurns::TTurn guess = turns.Take("10.0.0.1", TClock::now() + std::chrono::minutes(1), {}, true);
            ASSERT_EQ(guess.Outcome(), TOutcome::Granted);
            std::this_thread::sleep_for(held);
        }
        std::atomic<bool> gone{false};
        auto login = std::async(std::launch::async, [&] {
            return turns.Take(A, TClock::now() + std::chrono::milliseconds(clientLeaves ? 60000 : 200),
                              [&gone] { return gone.load(); }, true)
                .Outcome();
        });
        ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == 1; }));
        TWaiter page(turns, A, TClock::now() + held / 2);
        gone = clientLeaves;
        EXPECT_EQ(page.Outcome(), TOutcome::Granted);
        ASSERT_EQ(login.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_NE(login.get(), TOutcome::Granted) << "the page holds the address's one slot";
    }
}

// With no user about, the turns that yield follow each other without a rest, and one told to come
// back later is told the wait it then has: a turn's time for each of those before it.
TEST(FairTurnsTest, WithNoUserAboutTheGuessersTurnsFollowEachOtherAndTellTheirTrueWait)
{
    TFairTurns turns({2, 2, 64, 1, std::chrono::milliseconds(200)});
    const auto held = std::chrono::milliseconds(800);
    auto first = std::make_unique<TWaiter>(turns, "10.0.0.1", TClock::now() + std::chrono::minutes(1), 2);
    ASSERT_EQ(first->Outcome(), TOutcome::Granted);
    std::this_thread::sleep_for(held);
    first.reset();
    // Its deadline ends within the rest there would be, however late this thread comes here.
    auto second = std::make_unique<TWaiter>(turns, "10.0.0.2", TClock::now() + held / 2, 2);
    ASSERT_EQ(second->Outcome(), TOutcome::Granted);
    const int before = turns.Waiting();
    auto third = std::make_unique<TWaiter>(turns, "10.0.0.3", TClock::now() + std::chrono::minutes(1), 2);
    ASSERT_TRUE(WaitUntil([&] { return turns.Waiting() == before + 1; }));
    // Before it: the turn under way and the one waiting, 0.8 s each.
    const TFairTurns::TTurn told = turns.Take("10.0.0.4", TClock::now() + std::chrono::minutes(1), {}, 2);
    EXPECT_EQ(told.Outcome(), TOutcome::Later);
    EXPECT_EQ(told.LaterSeconds(), 2);
    second->Release();
    EXPECT_EQ(third->Outcome(), TOutcome::Granted);
}

} // namespace

// A new login among many that yield is told the time the turns before it take at the rate they
// pass the slot (a quick one, refused without its check, counts with the long ones), with a rest
// after those only that will start while a user is still about, a little short of it; and never
// more than half a minute, as a client that comes back earlier is held until then.
TEST(FairTurnsTest, ALoginToldToComeBackHearsTheWaitAtTheRateTurnsPassTheSlot)
{
    TFairTurns turns({2, 2, 64, 1, std::chrono::milliseconds(200)});
    const auto deadline = TClock::now() + std::chrono::minutes(1);
    EndAPlainTurn(turns);
    {
        const TFairTurns::TTurn checked = turns.Take("10.0.0.1", deadline, {}, 1);
        ASSERT_EQ(checked.Outcome(), TOutcome::Granted);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    {
        const TFairTurns::TTurn refused = turns.Take("10.0.0.2", deadline, {}, 1);
        ASSERT_EQ(refused.Outcome(), TOutcome::Granted);
    }
    // One holds the slot and one waits; each newcomer is told after those kept before it.
    TWaiter holder(turns, "10.0.0.3", deadline, 1);
    ASSERT_EQ(holder.Outcome(), TOutcome::Granted);
    const std::unique_ptr<TWaiter> waiting = [&] {
        auto waiter = std::make_unique<TWaiter>(turns, "10.0.0.4", deadline, 1);
        EXPECT_TRUE(WaitUntil([&] { return turns.Waiting() == 1; }));
        return waiter;
    }();
    int told = 0;
    for (int i = 0; i < 28; ++i)
        told = turns.Take("10.1.0." + QByteArray::number(i), deadline, {}, 1).LaterSeconds();
    // 29 before the last: 0.2 s each, and about 12 of them rest as long within the user's 5 s;
    // told three quarters of that.
    EXPECT_GE(told, 5);
    EXPECT_LE(told, 9);
    for (int i = 0; i < 200; ++i)
        told = turns.Take("10.2.0." + QByteArray::number(i), deadline, {}, 1).LaterSeconds();
    EXPECT_EQ(told, 30);
    holder.Release();
    EXPECT_EQ(waiting->Outcome(), TOutcome::Granted);
}
