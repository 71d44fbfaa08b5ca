#pragma once

// The copy of an edit range in a worker thread, so a long period never blocks the window. The
// worker reads a cursor of its own on the sensor's store (the window keeps painting from its
// cursor meanwhile) and fills the edit buffer; its progress and its end are handed to the thread
// that started it by queued calls, so the callbacks may touch widgets and the worker never does.

#include "graph/editor/EditBuffer.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QThread;
class TSensorData;
class TTmpSensorData;

class TEditCopyJob {
public:
    using TProgress = std::function<void(int percent, double day)>;
    using TFinished = std::function<void(const TEditCopyResult& result)>;

    // Takes the cursor to read and the empty buffer to fill; nothing else may use them until the
    // job finished.
    TEditCopyJob(std::unique_ptr<TSensorData> source, std::unique_ptr<TTmpSensorData> buffer, const TEditRange& range);
    // Asks a running worker to stop and waits for it (it stops at its next day); the callbacks
    // still pending are dropped.
    ~TEditCopyJob();
    TEditCopyJob(const TEditCopyJob&) = delete;
    TEditCopyJob& operator=(const TEditCopyJob&) = delete;

    // Starts the worker. onProgress (once per day) and onFinished (once, also after a cancel or a
    // failure, whose text is in the result's Error) run later in the calling thread's event loop;
    // onFinished may destroy the job.
    void Start(TProgress onProgress, TFinished onFinished);
    // Any thread: the copy stops before the next day it would begin.
    void Cancel() { cancelled = true; }
    bool CancelRequested() const { return cancelled.load(); }
    const TEditRange& Range() const { return range; }
    // The filled buffer, once onFinished ran.
    std::unique_ptr<TTmpSensorData> TakeBuffer();

private:
    std::unique_ptr<TSensorData> source;
    std::unique_ptr<TTmpSensorData> buffer;
    TEditRange range;
    std::atomic<bool> cancelled{false};
    TEditCopyResult result;
    QObject receiver; // lives in the starting thread: the queued calls are delivered there
    std::unique_ptr<QThread> worker;
};
