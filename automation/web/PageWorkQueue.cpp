#include "automation/web/PageWorkQueue.h"

#include "automation/web/FairTurns.h"
#include "core/base/MessageService.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace {

// How often a waiting connection looks whether its client is still there.
constexpr auto ClientCheckInterval = std::chrono::milliseconds(100);
// Pages started in one pass of the event loop until this much of it is used; a page that takes
// longer ends the pass on its own.
constexpr auto SliceTime = std::chrono::milliseconds(10);

std::optional<TWebPageReply> RunGuarded(const TPageWork& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Web page failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        LogProgramLine(QStringLiteral("Web page failed"));
    }
    return std::nullopt;
}

} // namespace

struct TPageWorkQueue::TState : std::enable_shared_from_this<TState> {
    struct TItem {
        enum class TStage { Waiting, Running, Done, Dropped, PushedOut };
        TPageWork Work;
        QByteArray Address;
        std::chrono::steady_clock::time_point Deadline;
        TStage Stage = TStage::Waiting;
        std::optional<TWebPageReply> Reply;
    };

    explicit TState(int capacity) : Capacity(std::max(1, capacity)) {}

    // Under Lock: one call at a time is posted, so each pass of the event loop runs one page.
    void PostNext()
    {
        if (Posted || Items.empty())
            return;
        Posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = shared_from_this()] { self->RunNext(); },
            Qt::QueuedConnection);
    }

    // In the user-interface thread: the pages that are still wanted for one slice of time, then
    // the next call is posted, which the event loop takes only after its timers and input.
    void RunNext()
    {
        {
            std::lock_guard guard(Lock);
            Posted = false;
        }
        const auto sliceEnd = std::chrono::steady_clock::now() + SliceTime;
        while (RunFirst() && std::chrono::steady_clock::now() < sliceEnd) {
        }
        std::lock_guard guard(Lock);
        PostNext();
    }

    // Under Lock: pages whose time ran out leave the queue unbuilt.
    void DropExpired()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto expired = std::stable_partition(Items.begin(), Items.end(),
                                                   [now](const auto& item) { return now < item->Deadline; });
        if (expired == Items.end())
            return;
        for (auto item = expired; item != Items.end(); ++item)
            (*item)->Stage = TItem::TStage::Dropped;
        Items.erase(expired, Items.end());
        Changed.notify_all();
    }

    // Under Lock: the pages waiting of each address.
    std::map<QByteArray, int> WaitingByAddress() const
    {
        std::map<QByteArray, int> waiting;
        for (const auto& item : Items)
            ++waiting[item->Address];
        return waiting;
    }

    // Under Lock: the oldest page of the address served longest ago (never, for an address not
    // served while it had pages waiting) leaves the queue.
    std::shared_ptr<TItem> TakeNext()
    {
        auto servedAt = [this](const QByteArray& address) {
            const auto found = LastServed.find(address);
            return found == LastServed.end() ? uint64_t(0) : found->second;
        };
        const auto next = std::min_element(Items.begin(), Items.end(), [&](const auto& a, const auto& b) {
            return servedAt(a->Address) < servedAt(b->Address);
        });
        std::shared_ptr<TItem> item = std::move(*next);
        Items.erase(next);
        LastServed[item->Address] = ++ServedCount;
        // Only addresses with pages waiting are remembered.
        const std::map<QByteArray, int> waiting = WaitingByAddress();
        std::erase_if(LastServed, [&](const auto& entry) { return !waiting.contains(entry.first); });
        return item;
    }

    // Under Lock, with the queue full: whether a newcomer of address gets a place, maybe the one of
    // the newest page of a crowded address.
    bool MakeRoomFor(const QByteArray& address)
    {
        const TPlaceInFullQueue place = PlaceInFullQueue(WaitingByAddress(), address);
        if (!place.PushedOut)
            return place.Granted;
        const auto newest = std::find_if(Items.rbegin(), Items.rend(),
                                         [&](const auto& item) { return item->Address == *place.PushedOut; });
        (*newest)->Stage = TItem::TStage::PushedOut;
        Items.erase(std::next(newest).base());
        Changed.notify_all();
        return true;
    }

    // The next page that is still wanted; false when there was none.
    bool RunFirst()
    {
        std::shared_ptr<TItem> item;
        {
            std::lock_guard guard(Lock);
            DropExpired();
            if (Items.empty())
                return false;
            item = TakeNext();
            item->Stage = TItem::TStage::Running;
        }
        std::optional<TWebPageReply> reply = RunGuarded(item->Work);
        std::lock_guard guard(Lock);
        item->Reply = std::move(reply);
        item->Stage = TItem::TStage::Done;
        Changed.notify_all();
        return true;
    }

    const int Capacity;
    std::mutex Lock;
    std::condition_variable Changed; // a page ended or was dropped
    std::deque<std::shared_ptr<TItem>> Items; // in the order they came
    std::map<QByteArray, uint64_t> LastServed; // when each address that has pages waiting was last served
    uint64_t ServedCount = 0;
    bool Posted = false;
};

TPageWorkQueue::TPageWorkQueue(int capacity) : state(std::make_shared<TState>(capacity)) {}

TPageWorkQueue::~TPageWorkQueue() = default;

TPageWorkQueue::TOutcome TPageWorkQueue::Run(const TPageWork& work, const QByteArray& address,
                                             std::chrono::steady_clock::time_point deadline,
                                             const std::function<bool()>& clientGone,
                                             std::optional<TWebPageReply>& reply)
{
    using TStage = TState::TItem::TStage;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        reply = RunGuarded(work);
        return TOutcome::Built;
    }
    auto item = std::make_shared<TState::TItem>();
    item->Work = work;
    item->Address = address;
    item->Deadline = deadline;
    std::unique_lock lock(state->Lock);
    if (int(state->Items.size()) >= state->Capacity && !state->MakeRoomFor(address))
        return TOutcome::Full;
    state->Items.push_back(item);
    state->PostNext();
    TOutcome outcome = TOutcome::Built;
    while (item->Stage != TStage::Done) {
        const auto now = std::chrono::steady_clock::now();
        if (item->Stage == TStage::PushedOut) {
            outcome = TOutcome::Full;
            break;
        }
        if (now >= deadline || item->Stage == TStage::Dropped) {
            outcome = TOutcome::TimedOut;
            break;
        }
        state->Changed.wait_until(lock, std::min(deadline, now + ClientCheckInterval));
        if (item->Stage == TStage::Waiting && clientGone) {
            lock.unlock();
            const bool gone = clientGone();
            lock.lock();
            if (gone && item->Stage == TStage::Waiting) {
                outcome = TOutcome::ClientGone;
                break;
            }
        }
    }
    if (outcome == TOutcome::Built) {
        reply = std::move(item->Reply);
        return outcome;
    }
    // A page still waiting leaves the queue; one already running ends unseen.
    if (item->Stage == TStage::Waiting) {
        state->Items.erase(std::find(state->Items.begin(), state->Items.end(), item));
        item->Stage = TStage::Dropped;
    }
    return outcome;
}

int TPageWorkQueue::Waiting() const
{
    std::lock_guard guard(state->Lock);
    return int(state->Items.size());
}
