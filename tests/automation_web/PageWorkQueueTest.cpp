// The page queue between connection threads and the user-interface thread (this test's thread,
// whose event loop runs only where the test lets it).

#include "automation/web/PageWorkQueue.h"

#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TOutcome = TPageWorkQueue::TOutcome;
using TClock = std::chrono::steady_clock;

class PageWorkQueueTest : public ::testing::Test {
protected:
    // A connection thread asking for one page.
    std::future<TOutcome> Ask(TPageWork work, TClock::duration timeLeft,
                              std::function<bool()> clientGone = {}, const QByteArray& address = "127.0.0.1")
    {
        return std::async(std::launch::async, [this, work, timeLeft, clientGone, address] {
            std::optional<TWebPageReply> reply;
            const TOutcome outcome = queue.Run(work, address, TClock::now() + timeLeft, clientGone, reply);
            if (reply && reply->Body == "page")
                ++delivered;
            return outcome;
        });
    }
    TPageWork Counted(std::chrono::milliseconds busy = 0ms)
    {
        return [this, busy]() -> std::optional<TWebPageReply> {
            QThread::msleep(ulong(busy.count()));
            ++built;
            return TWebPageReply{"text/html", "page"};
        };
    }

    TPageWorkQueue queue{2};
    std::atomic<int> built{0};
    std::atomic<int> delivered{0};
};

TEST_F(PageWorkQueueTest, PagesBeyondTheQueueAreRefusedAndExpiredOnesAreNeverBuilt)
{
    std::future<TOutcome> first = Ask(Counted(), 300ms);
    std::future<TOutcome> second = Ask(Counted(), 300ms);
    ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == 2; }));
    EXPECT_EQ(Ask(Counted(), 30s).get(), TOutcome::Full);
    // The event loop does not run until both time limits have passed.
    EXPECT_EQ(first.get(), TOutcome::TimedOut);
    EXPECT_EQ(second.get(), TOutcome::TimedOut);
    EXPECT_EQ(queue.Waiting(), 0) << "pages that gave up leave the queue";
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 0);

    std::future<TOutcome> later = Ask(Counted(), 30s);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return later.wait_for(0s) == std::future_status::ready;
    }));
    EXPECT_EQ(later.get(), TOutcome::Built);
    EXPECT_EQ(delivered, 1);
}

TEST_F(PageWorkQueueTest, APageWhoseClientLeftIsDropped)
{
    std::atomic<bool> gone{false};
    std::future<TOutcome> waiting = Ask(Counted(), 30s, [&gone] { return gone.load(); });
    ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == 1; }));
    gone = true;
    EXPECT_EQ(waiting.get(), TOutcome::ClientGone);
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 0);
}

TEST_F(PageWorkQueueTest, SlowPagesRunOnePerPassOfTheEventLoop)
{
    TPageWorkQueue wide(16);
    constexpr int Pages = 6;
    std::vector<std::future<TOutcome>> asks;
    for (int i = 0; i < Pages; ++i)
        asks.push_back(std::async(std::launch::async, [&] {
            std::optional<TWebPageReply> reply;
            return wide.Run(Counted(150ms), "127.0.0.1", TClock::now() + 30s, {}, reply);
        }));
    ASSERT_TRUE(WaitUntil([&] { return wide.Waiting() == Pages; }));
    TEventLoopProbe probe;
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return built == Pages;
    }));
    // Together the pages take 900 ms; one at a time, the probe's timer runs between them.
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    for (std::future<TOutcome>& ask : asks)
        EXPECT_EQ(ask.get(), TOutcome::Built);
}

// One address that fills the queue neither keeps the pages of others out nor has them wait behind
// all of its own: newcomers of other addresses take the places of its newest pages, and turns go
// round the addresses.
TEST_F(PageWorkQueueTest, OneAddressThatFillsTheQueueGivesPlacesAndTurnsToOthers)
{
    TPageWorkQueue shared(4);
    std::vector<QByteArray> order; // in the user-interface thread only
    auto ask = [&](const QByteArray& address, const QByteArray& name) {
        return std::async(std::launch::async, [&shared, &order, address, name] {
            std::optional<TWebPageReply> reply;
            return shared.Run([&order, name]() -> std::optional<TWebPageReply> {
                order.push_back(name);
                return TWebPageReply{"text/html", "page"};
            }, address, TClock::now() + 30s, {}, reply);
        });
    };
    // Each comes once the one before it waits or was refused, so their order is known.
    std::vector<std::future<TOutcome>> fromA;
    for (const char* name : {"a1", "a2", "a3", "a4"}) {
        fromA.push_back(ask("A", name));
        ASSERT_TRUE(WaitUntil([&] { return shared.Waiting() == int(fromA.size()); }));
    }
    std::future<TOutcome> fromB = ask("B", "b");
    EXPECT_EQ(fromA[3].get(), TOutcome::Full);
    std::future<TOutcome> moreFromA = ask("A", "a5");
    EXPECT_EQ(moreFromA.get(), TOutcome::Full);
    std::future<TOutcome> fromC = ask("C", "c");
    EXPECT_EQ(fromA[2].get(), TOutcome::Full);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return shared.Waiting() == 0 && order.size() == 4;
    }));
    EXPECT_EQ(order, (std::vector<QByteArray>{"a1", "b", "c", "a2"}));
    for (std::future<TOutcome>* built : {&fromA[0], &fromA[1], &fromB, &fromC})
        EXPECT_EQ(built->get(), TOutcome::Built);
}

// A full queue still takes the first page of an address with none waiting, so a crowd of
// addresses with one page each keeps nobody out; a second page of theirs finds no place.
TEST_F(PageWorkQueueTest, ACrowdOfAddressesWithOnePageEachLeavesANewcomerAPlace)
{
    std::vector<std::future<TOutcome>> asks;
    for (const char* address : {"A", "B", "C"}) {
        asks.push_back(Ask(Counted(), 30s, {}, address));
        ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == int(asks.size()); })) << address;
    }
    EXPECT_EQ(Ask(Counted(), 30s, {}, "A").get(), TOutcome::Full);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return built == 3;
    }));
    for (std::future<TOutcome>& ask : asks)
        EXPECT_EQ(ask.get(), TOutcome::Built);
}

TEST_F(PageWorkQueueTest, WorkRunsAtOnceInTheUserInterfaceThreadAndFailuresGiveNothing)
{
    std::optional<TWebPageReply> reply;
    EXPECT_EQ(queue.Run(Counted(), "127.0.0.1", TClock::now() + 1s, {}, reply), TOutcome::Built);
    EXPECT_EQ(reply->Body, "page");
    const TPageWork failing = []() -> std::optional<TWebPageReply> { throw std::runtime_error("broken"); };
    EXPECT_EQ(queue.Run(failing, "127.0.0.1", TClock::now() + 1s, {}, reply), TOutcome::Built);
    EXPECT_FALSE(reply);
}

} // namespace
