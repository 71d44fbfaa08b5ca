#pragma once

// Reading sonde log files: one worker thread per COM port reads its sonde's log files one after
// the other, so sondes on different ports are read at the same time. A worker logs its sonde in
// with the master password, reads each requested log file record by record, saves it as a text
// file (written completely before it replaces anything; an incomplete one replaces nothing),
// deletes it in the sonde on request
// only once its text file is saved and complete, and logs out. Workers report through a
// callback from their own thread; the receiver hands it to its user-interface thread.

#include "sonde/download/LogFileText.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

// One log file read from a sonde.
struct TLogDownload {
    QStringList Lines;        // styles 1 to 3
    QList<QByteArray> Raw;    // style 0: the records read, in index order
    bool Complete = false;    // every record was read
};

// Reads log file n of a logged-in sonde whose directory and setup are read, from the record
// at startTime on. progress gets (records done, records in all) after every record.
TLogDownload DownloadLogFile(TQuorvaneSonde& sonde, int n, int style, TDateTime startTime,
                             const std::atomic<bool>& abort, const std::function<void(int, int)>& progress);

struct TLogFileRequest {
    int LogFile = 0;
    QString Name;
    int Row = -1;  // the requester's row of this file
};

enum class TLogFileState { ReadingSetup, Reading, Saved, Failed, Deleting, Deleted, DeleteFailed };

struct TLogFileEvent {
    int Port = 0;
    int Row = -1;
    TLogFileState State = TLogFileState::Reading;
    int Done = 0;
    int Total = 0;
    QString File;  // the text file written (Saved)
};

struct TLogDownloadOptions {
    int Style = LogStyleSpreadsheet;
    QString Folder;       // where the text files go, with a trailing "/"
    QString Password;     // the master login
    bool DeleteAfter = false;
};

class TLogFileDownloadManager {
public:
    using TEventSink = std::function<void(const TLogFileEvent&)>;
    TLogFileDownloadManager(TLogDownloadOptions options, TEventSink sink);
    // Aborts the workers still running and waits for them.
    ~TLogFileDownloadManager();
    TLogFileDownloadManager(const TLogFileDownloadManager&) = delete;
    TLogFileDownloadManager& operator=(const TLogFileDownloadManager&) = delete;

    void SetSpeed(int port, const QString& speed);
    void AddRequest(int port, const TLogFileRequest& request);
    void Start();
    void Abort();
    // True when no worker runs any more.
    bool Idle() const;

private:
    struct TPortJob {
        QString Speed;
        QList<TLogFileRequest> Requests;
        std::thread Worker;
        std::atomic<bool> Done{false};
    };
    void Run(int port, TPortJob& job);
    // Reads, names and saves one requested file; true when it is complete and saved.
    bool Download(TQuorvaneSonde& sonde, int port, const TLogFileRequest& request);
    void Report(int port, int row, TLogFileState state, int done = 0, int total = 0, const QString& file = {});

    TLogDownloadOptions options;
    TEventSink sink;
    std::map<int, std::unique_ptr<TPortJob>> jobs;
    std::atomic<bool> abort{false};
};
