#pragma once

// The writes handed over to the central-database worker, kept in a small SQLite file of the
// program folder from the hand-over until they are written or listed, so a process that ends
// (quit, kill, crash) loses none: the next start finds them. The file is made at the first
// hand-over and held by one program at a time (SQLite's exclusive locking, which the operating
// system releases with the process), so a second program on the same folder neither takes up nor
// removes the first one's writes. A file that cannot be read whole is set aside under a new name
// and a new one begun; a file that cannot be used (held by another program, not writable) keeps
// the writes in memory only from then on. Each failure goes to the program log at once and waits
// as a notice for the alarm list. The user-interface thread's writes have a file of their own
// beside it (OraclePending-desk.sqlite), held and set aside alike.

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Which file keeps a write: the user-interface thread's writes go into a file of their own, so
// that thread never waits while another thread keeps a long batch (or the worker removes rows).
// Ids are counted across both files in the order writes are kept, so the next start takes them
// up in that order.
inline constexpr int JournalRowWrites = 1024;
enum class TJournalLane { Shared, Desk };

// One write of a run: its value, or the deletion of the value of that time.
struct TMirrorValue {
    double Time = 0;
    bool Delete = false; // the row of that time goes; otherwise the value is written
    int Flags = 0;
    double Value = 0;
    // Given by the journal: its row in the file (above 0), or below 0 when held in memory only;
    // 0 until kept.
    long long Id = 0;
};

// Writes of one sensor in the order they were made. A writer's values travel as runs from the
// writer to the worker, so a value costs a few plain bytes on its way, not a copy of its names.
struct TMirrorRun {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    TJournalLane Lane = TJournalLane::Shared; // the file that keeps it
    std::vector<TMirrorValue> Values;
    // Writes kept just before their writer's store commits them, until they are marked stored:
    // the workspace folder whose store holds them. Taken up so from the file, the process ended in
    // between, and only the writes that store holds are written.
    QString StoreFolder;
    bool SameSensor(int workspace, const QString& station, const QString& sensor) const
    {
        return Workspace == workspace && Station == station && Sensor == sensor;
    }
};
using TMirrorBatch = std::vector<TMirrorRun>;

// Whether write (an element of run's values) is the last of the run's writes that share its
// journal row: a run is kept a row per JournalRowWrites of its writes, and one taken up from the
// file is what one row left.
inline bool EndsJournalRow(const TMirrorRun& run, const TMirrorValue& write)
{
    const auto next = size_t(&write - run.Values.data()) + 1;
    return next == run.Values.size() || next % size_t(JournalRowWrites) == 0;
}

class TOracleMirrorJournal {
public:
    // Takes hold of the file at path (and of the user-interface thread's file beside it) where
    // they exist and reads what they kept.
    explicit TOracleMirrorJournal(const QString& path);
    ~TOracleMirrorJournal();
    TOracleMirrorJournal(const TOracleMirrorJournal&) = delete;
    TOracleMirrorJournal& operator=(const TOracleMirrorJournal&) = delete;

    // What the files kept from earlier runs, in the order it was kept; given once.
    TMirrorBatch TakeKept();
    // Keeps the runs' writes in the lane's file and gives each its Id, ascending in their order, in
    // one transaction; a run with a StoreFolder is kept as not yet stored. True when they are in
    // the file, false when in memory only.
    bool Append(std::span<TMirrorRun> runs, TJournalLane lane = TJournalLane::Shared);
    // The writes of these runs (of one Append, kept as not yet stored) are in their store now.
    void Stored(const TMirrorBatch& runs, TJournalLane lane = TJournalLane::Shared);
    // The writes of these ids (of the lane's file, or in memory only) are done with.
    void Remove(std::vector<long long> ids, TJournalLane lane = TJournalLane::Shared);
    // The writes in the files, which the next start takes up.
    long long Count();
    // The writes not done with that no file took (it failed), which nobody takes up once the
    // program ends; given once.
    TMirrorBatch TakeMemoryOnly();
    // Lets go of the files; a later Append takes hold of its file again.
    void Close();
    // The failures not yet listed, in the order they happened.
    QStringList TakeNotices();

private:
    // One SQLite file of kept writes: a row holds up to JournalRowWrites writes of one sensor,
    // packed compactly, with the ids that follow its own; which of them are done with is in a
    // small row of its own (Marks). A row kept before its writer's store committed it has a row
    // in Unstored, with the workspace folder, until it is marked stored.
    class TFile {
    public:
        TFile(const QString& path, TJournalLane lane, std::atomic<long long>& lastId, QStringList& notices,
              std::mutex& noticesLock);
        ~TFile();
        TMirrorBatch TakeKept();
        bool Append(std::span<TMirrorRun> runs);
        void Stored(long long first, long long last);
        void Remove(const std::vector<long long>& ids);
        long long Count();
        void Close();

    private:
        enum class TOpened { Yes, Damaged, No };
        // A row's writes: how many, which are done with, how many are not.
        struct TRow {
            int Count = 0;
            std::vector<bool> Done;
            int Left = 0;
        };
        // Opens (or makes) the file and takes hold of it; why not in lastError.
        TOpened Connect();
        // Connect, once, unless the file failed; whether it is open.
        bool Open();
        // Reads the kept writes of the file found at start; false when it cannot be read whole.
        bool ReadKept();
        bool ReadRows();
        bool InsertRow(sqlite3_stmt* insert, sqlite3_stmt* unstored, const TMirrorRun& run,
                       std::span<TMirrorValue> values);
        // Copies the log back into the file once it holds more than pages: the worker after its
        // marks at WorkerLogPages; a writer only at WriterLogPages, a bound for a worker that
        // fell far behind, so keeping a batch seldom waits for it.
        static constexpr int WorkerLogPages = 8192, WriterLogPages = 65536;
        void Checkpoint(int pages);
        void SetAside();
        bool Run(const char* statement);
        // The writes are kept in memory only from now on.
        void Fail(const QString& reason);
        void Notice(const QString& message);

        // A writer keeping its writes goes ahead of the marks of what is done with: counted from
        // before it waits for the lock until it is through.
        struct TWriterTurn {
            explicit TWriterTurn(TFile& file);
            ~TWriterTurn();
            TFile& file;
        };

        std::mutex lock;
        std::condition_variable writerDone;
        std::atomic<int> writersWaiting{0};
        QString path;
        TJournalLane lane;
        std::atomic<long long>& lastId;
        QStringList& notices;
        std::mutex& noticesLock;
        sqlite3* db = nullptr; // null until opened, and once the file failed
        bool failed = false;
        int logPages = 0; // in the log after the last commit
        QString lastError;
        TMirrorBatch kept; // read at start
        std::map<long long, TRow> rows; // by the first id
    };
    TFile& File(TJournalLane lane) { return lane == TJournalLane::Desk ? desk : shared; }

    std::atomic<long long> lastId{0}; // of both files
    std::mutex noticesLock;
    QStringList notices;
    TFile shared;
    TFile desk;
    std::mutex memoryLock;
    TMirrorBatch memory; // what was handed over after its file failed
    long long lastMemoryId = 0; // counts down
};
