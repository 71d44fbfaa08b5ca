/*
 * Runs pool conversions one at a time, each in a thread of its own. A request waits in a list
 * until the running thread's finished signal returns to the queue's thread, which starts the next
 * turn and then calls the callbacks of the ended one.
 */
#include "intake/pool/RawConversionQueue.h"

#include "core/base/MessageService.h"

#include <algorithm>
#include <exception>

TRawConversionQueue::~TRawConversionQueue()
{
    Stop();
    if (worker) {
        // Disconnected so that no end is handled any more; the wait is needed because the thread's
        // stop check reads this object.
        worker->disconnect(this);
        worker->wait();
    }
}

void TRawConversionQueue::Stop()
{
    waiting.clear();
    stopping = true;
}

void TRawConversionQueue::Request(const TRawPoolConversion& run, std::function<void()> done)
{
    if (stopping)
        return;
    auto same = std::find_if(waiting.begin(), waiting.end(),
                             [&run](const TTurn& turn) { return turn.Run.Workspace == run.Workspace; });
    // A joining request adds only its callback; the turn keeps the run it was created with.
    if (same == waiting.end())
        same = waiting.insert(waiting.end(), TTurn{run, {}});
    if (done)
        same->Done.push_back(std::move(done));
    if (!worker)
        StartNext();
}

void TRawConversionQueue::StartNext()
{
    if (waiting.empty())
        return;
    TRawPoolConversion run = std::move(waiting.front().Run);
    runningDone = std::move(waiting.front().Done);
    waiting.pop_front();
    const std::function<bool()> ownStop = run.StopRequested;
    run.StopRequested = [this, ownStop] { return stopping.load() || (ownStop && ownStop()); };
    worker.reset(QThread::create([run] {
        try {
            ConvertRawPool(run);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Raw data conversion of workspace %1: %2")
                               .arg(run.Workspace)
                               .arg(QString::fromUtf8(error.what())));
        }
    }));
    connect(worker.get(), &QThread::finished, this, &TRawConversionQueue::Ended);
    worker->start();
}

void TRawConversionQueue::Ended()
{
    worker->wait(); // it has finished: returns at once
    worker.reset();
    // Taken out first, because starting the next turn overwrites runningDone.
    const std::vector<std::function<void()>> done = std::move(runningDone);
    runningDone.clear();
    StartNext();
    for (const auto& call : done)
        call();
}
