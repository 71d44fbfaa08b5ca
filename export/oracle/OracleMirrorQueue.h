#pragma once

// The writes into the central database that the user-interface thread hands over: one worker
// writes them in the order they came, so no connection attempt or statement ever waits in that
// thread. Batches that wait while the worker is busy are written together, with one connection,
// so a frozen or down database costs one attempt however many batches piled up.

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TMirrorWrite {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    double Time = 0;
    bool Delete = false; // the row of that time goes; otherwise the value is written
    int Flags = 0;
    double Value = 0;
};
using TMirrorBatch = std::vector<TMirrorWrite>;

class TOracleMirrorQueue {
public:
    // write runs in the worker, once for every turn.
    explicit TOracleMirrorQueue(std::function<void(const TMirrorBatch&)> write);
    // Writes what still waits, then ends the worker.
    ~TOracleMirrorQueue();
    TOracleMirrorQueue(const TOracleMirrorQueue&) = delete;
    TOracleMirrorQueue& operator=(const TOracleMirrorQueue&) = delete;

    void Add(TMirrorBatch batch);
    // Nothing waits and nothing is being written.
    bool Idle() const;

private:
    void Serve();

    std::function<void(const TMirrorBatch&)> write;
    mutable std::mutex lock;
    std::condition_variable wake;
    TMirrorBatch waiting;
    bool writing = false;
    bool ending = false;
    std::thread worker; // last: starts once the members above exist
};
