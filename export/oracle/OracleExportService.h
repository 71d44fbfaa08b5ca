#pragma once

// The export into the central database as the program runs it: the settings of the program
// folder, the one connection of its worker and the switch that the settings' Enabled sets.
// Registered as the raw transfer's and the imports' service.
//
// Every writer, in every thread (the editor, a file dropped on the graph window, the automatic
// import, polling and pool runs, a command peer's imports), hands its values over and never waits
// for the database: a batch is collected per thread, kept in the program folder's
// OraclePending.sqlite (the user-interface thread's in a file of its own) by the time the
// writer's store commits it, handed to the service's worker once stored and at its end, and what
// the worker cannot write goes to the alarm list with its sensor and period. Only that worker writes values
// through the connection. What a writer's own store already holds goes to the worker ahead of any
// later hand-over of another thread, so the database takes the values in the order the stores did
// (an editor's deletion during a pool run is not undone by the run's end).

#include "export/oracle/OracleExport.h"
#include "export/oracle/OracleMirrorQueue.h"
#include "intake/raw/RawOracleExport.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

// How long the end of the program waits for the worker.
inline constexpr std::chrono::seconds MirrorExitWait{10};
// A writer's open batch hands its stored writes over once this many wait, so a long pool run
// neither holds its values in memory nor keeps them from the database until it ends.
inline constexpr size_t MirrorHandOverPart = 20000;
// The worker writes up to this many values in one call, which the database's driver sends in few
// round trips.
inline constexpr size_t MirrorValuesPerCall = SqlRowsPerRoundTrip;

class TOracleExportService : public IRawOracleExportService {
public:
    // Reads the exclusion list and the settings of folder.
    explicit TOracleExportService(const QString& folder);

    // The settings as last loaded (user-interface thread).
    const TOracleConfiguration& Configuration() const { return configuration; }
    TOracleExport& Export() { return connection; }
    // Reads the settings file again (after the settings window) and sets the switch.
    void Reload();

    bool ExportEnabled() override;
    bool IsExcluded(int workspace, const QString& station, const QString& sensor) override;
    // A batch of the calling thread; batches nest, and the outermost one's end hands it over.
    // Neither waits for the database nor returns an error: the worker lists what it cannot write.
    QString BeginBatch() override;
    // A nested batch's end keeps its writes in the journal and marks them stored; the outermost
    // one's hands them over.
    QString EndBatch() override;
    // Keeps the open batch's writes in the journal (one transaction in the calling thread, which
    // holds no lock of another writer meanwhile), handed over once stored.
    void KeepBatch() override;
    // The open batch's kept writes are in the writer's store: they go ahead of the next hand-over
    // of any thread.
    void BatchStored() override;
    // The open batch's writes not marked stored go, from the journal too.
    void DropUnstored() override;
    // Collected into the calling thread's open batch, or handed over at once outside one.
    QString WriteValue(int workspace, const QString& station, const QString& sensor, int attribute, int flags,
                       double value, double time) override;
    // Deletes the row of that time (the editor's deleted values); handed over as a write is.
    QString DeleteValue(int workspace, const QString& station, const QString& sensor, double time) override;
    // Collected into the calling thread's open batch in one step, or handed over at once as one
    // part outside one.
    void WriteValues(int workspace, const QString& station, const QString& sensor,
                     std::span<const TOracleWrite> writes, const std::function<void(const QString&)>& report) override;
    // Everything handed over is written.
    bool MirrorsWritten() const { return mirrors.Idle(); }
    // Lets the worker write what waits for at most limit; what it leaves in the journal's file is
    // kept for the next start, which the program log (and the alarm list) is told, and what only
    // memory holds is listed as not written. From then on every hand-over is kept for the next
    // start. False when the worker did not end in time (the log tells what it was doing): it may
    // still wait for the database, and the service must then never be freed.
    bool Finish(std::chrono::milliseconds limit);
    // The handed-over writes in the journal's file not yet written or listed (until Finish lets
    // go of the journal).
    long long KeptMirrors() { return mirrors.Kept(); }

private:
    // The open batch of each writing thread and how deeply it is nested. Its writes not kept yet
    // are its writer's alone; the kept ones are parts in the journal's order, and the marks of
    // what its store holds tell the mark's turn among all writers' and how many parts that store
    // held then. Another thread's hand-over takes the marked parts (under batchLock).
    struct TOpenBatch {
        int Depth = 0;
        TMirrorBatch Unkept;
        std::deque<TMirrorBatch> Kept;
        std::vector<std::pair<unsigned long long, size_t>> Stored;
        size_t StoredWrites = 0;
    };
    // The calling thread's open batch, or null (under batchLock).
    TOpenBatch* OpenBatch();
    // The calling thread's open batch, or null; its Unkept is the caller's own.
    TOpenBatch* OwnBatch();
    // The journal's file of the calling thread: the user-interface thread has its own.
    static TJournalLane Lane();
    // Adds writes to runs as runs of the sensor, each no longer than a journal row; a new run's
    // block comes from take.
    static void AddToRuns(TMirrorBatch& runs, int workspace, const QString& station, const QString& sensor,
                          std::span<const TOracleWrite> writes, const std::function<std::vector<TMirrorValue>()>& take);
    // Keeps the open batch's writes not kept yet; beforeStore: its writer's store has yet to
    // commit them (they are marked stored later).
    void Keep(bool beforeStore);
    // Marks the kept parts of open as held by its store.
    void MarkStored(TOpenBatch& open);
    // Every open batch's parts its store holds, in the order of their marks (under batchLock).
    std::vector<TMirrorBatch> TakeStored();
    // rest (kept) after what the stores hold already (under batchLock; writes no file).
    void HandOver(std::vector<TMirrorBatch> rest);
    // What is left once the worker takes no more: kept in the file, or in memory only (listed).
    static void TellLeft(long long kept, const TMirrorBatch& memoryOnly);
    // The log line of a worker that did not end within limit.
    QString Unfinished(std::chrono::milliseconds limit, long long handledMeanwhile) const;
    // The worker's turn, on one connection, many values a call: a value that fails is listed and
    // the next one written; a lost connection ends the turn and lists the rest (or keeps it, when
    // ending).
    void WriteHandedOver(TMirrorTurn& turn);
    QString Apply(const TMirrorRun& run, const TMirrorValue& write, TSqlConnection::TFailure& failure);
    // The journal's failures, once there is an alarm list to take them.
    void ListJournalNotices();

    QString folder;
    TOracleConfiguration configuration;
    mutable std::mutex settingsLock; // the exclusions, read by workers while the settings reload
    TOracleExport connection;        // the worker's alone for values
    std::atomic<bool> enabled{false};
    // The worker's account for the closing: the writes it is done with, and since when (steady
    // milliseconds) its current call waits for the server, 0 between calls.
    std::atomic<long long> handled{0};
    std::atomic<long long> serverCallSince{0};
    struct TServerCall {
        std::atomic<long long>& Since;
        explicit TServerCall(std::atomic<long long>& since) : Since(since) { Since = NowMs(); }
        ~TServerCall() { Since = 0; }
        static long long NowMs();
    };
    // Guards the open batches and their kept parts, as another thread's hand-over takes their
    // stored parts; held over the hand-over, so the worker gets the writes in the order taken.
    // Never held while a file is written: the writes are kept before.
    std::mutex batchLock;
    std::map<std::thread::id, TOpenBatch> openBatches;
    unsigned long long storedMarks = 0;
    TOracleMirrorQueue mirrors;
};

// The program's service, from its start to the end of the process; null before.
TOracleExportService* OracleExportService();
// With on, creates the service for the program folder and registers it. Without, closes it once
// the program's writers have stopped (before the alarm list goes): its worker writes what waits
// for at most MirrorExitWait, and the rest is kept for the next start. A closed service stays
// registered and is never freed, so a writer that outlasts the closing still hands its values
// over, which are then kept for the next start.
void RegisterOracleExportService(bool on);
// Closes the program's service as RegisterOracleExportService(false) does, its worker writing
// what waits for at most limit (what is left of the program's closing bound); nothing when it is
// closed already. False when the worker was given up still running: it may be inside the
// database's client libraries, so the process must end without their cleanup.
bool CloseOracleExportService(std::chrono::milliseconds limit);
