#include "intake/ui/WindowWorker.h"

TWindowWorker::~TWindowWorker()
{
    if (worker) {
        worker->disconnect(&receiver);
        worker->wait();
    }
}

void TWindowWorker::Start(std::function<void()> work, std::function<void()> then)
{
    worker.reset(QThread::create(std::move(work)));
    QObject::connect(worker.get(), &QThread::finished, &receiver, [this, then = std::move(then)] {
        worker->wait(); // it has finished: returns at once
        // The thread goes once this call is over; then may start the next work.
        worker.release()->deleteLater();
        then();
        if (closeWhenDone && !worker)
            closeWhenDone->close();
    });
    worker->start();
}

void TWindowWorker::Post(std::function<void()> step)
{
    QMetaObject::invokeMethod(&receiver, std::move(step), Qt::QueuedConnection);
}

bool TWindowWorker::KeepOpenWhileRunning(QWidget* window)
{
    if (!worker)
        return false;
    closeWhenDone = window;
    return true;
}
