#pragma once

// The bridge between a window that works a station by hand and the run's thread that owns the
// link: the window posts reads and writes, the run's thread carries them out one after another
// on its connection object until the window closes the session. While asked to, the run's
// thread also collects what arrives on the link between tasks, for the window's tick to take.

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TKomObj;

class TLinkSession {
public:
    using TTask = std::function<void(TKomObj&)>;

    // Any thread. Tasks posted after Close are dropped.
    void Post(TTask task);
    // Any thread: Serve returns once the tasks posted before are done.
    void Close();
    bool Closed() const;
    // Any thread: whether idle time reads the link into the received text.
    void CollectReceived(bool on);
    // Any thread: the text received since the last call.
    QByteArray TakeReceived();

    // The run's thread: carries out the tasks until the session is closed.
    void Serve(TKomObj& kom);

private:
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<TTask> tasks;
    bool closed = false;
    bool collect = false;
    QByteArray received;
};
