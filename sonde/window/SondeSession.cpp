#include "sonde/window/SondeSession.h"

TSondeSession::TSondeSession(QObject* receiver, int port, const QString& speed,
                             std::function<void(const QString& text, int percent)> progress)
    : receiver(receiver)
{
    QPointer<QObject> target(receiver);
    sonde = std::make_unique<TQuorvaneSonde>(port, QString(), speed, [target, progress](const QString& text, int percent, int, int) {
        if (target && progress)
            QMetaObject::invokeMethod(target, [progress, text, percent] { progress(text, percent); }, Qt::QueuedConnection);
    });
    worker = std::thread([this] { Serve(); });
}

TSondeSession::~TSondeSession()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

bool TSondeSession::Run(std::function<void(TQuorvaneSonde&)> work, std::function<void()> done)
{
    if (busy)
        return false;
    busy = true;
    {
        const std::lock_guard lock(mutex);
        pending = std::move(work);
        answer = std::move(done);
    }
    wake.notify_one();
    return true;
}

void TSondeSession::Serve()
{
    for (;;) {
        std::function<void(TQuorvaneSonde&)> work;
        std::function<void()> done;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || pending; });
            if (!pending)
                break;
            work = std::exchange(pending, {});
            done = std::exchange(answer, {});
        }
        work(*sonde);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [this, done, alive = std::weak_ptr<bool>(alive)] {
                if (alive.expired())
                    return;
                busy = false;
                if (done)
                    done();
            }, Qt::QueuedConnection);
    }
    if (EndWithLogout && !sonde->Link.Abort)
        sonde->Logout();
}
