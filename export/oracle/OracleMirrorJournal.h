#pragma once

// The writes handed over to the central-database worker, kept in a small SQLite file of the
// program folder from the hand-over until they are written or listed, so a process that ends
// (quit, kill, crash) loses none: the next start finds them. The file is made at the first
// hand-over and held by one program at a time (SQLite's exclusive locking, which the operating
// system releases with the process), so a second program on the same folder neither takes up nor
// removes the first one's writes. A file that cannot be read whole is set aside under a new name
// and a new one begun; a file that cannot be used (held by another program, not writable) keeps
// the writes in memory only from then on. Each failure goes to the program log at once and waits
// as a notice for the alarm list.

#include <QString>
#include <QStringList>
#include <mutex>
#include <span>
#include <vector>

struct sqlite3;

struct TMirrorWrite {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    double Time = 0;
    bool Delete = false; // the row of that time goes; otherwise the value is written
    int Flags = 0;
    double Value = 0;
    // Given by the journal: its row in the file (above 0), or below 0 when held in memory only;
    // 0 until kept.
    long long Id = 0;
};
using TMirrorBatch = std::vector<TMirrorWrite>;

class TOracleMirrorJournal {
public:
    // Takes hold of the file at path when it exists and reads what it kept.
    explicit TOracleMirrorJournal(const QString& path);
    ~TOracleMirrorJournal();
    TOracleMirrorJournal(const TOracleMirrorJournal&) = delete;
    TOracleMirrorJournal& operator=(const TOracleMirrorJournal&) = delete;

    // What the file kept from earlier runs, in the order it was handed over; given once.
    TMirrorBatch TakeKept();
    // Keeps the writes and gives each its Id, ascending in their order, in one transaction. True
    // when they are in the file, false when in memory only.
    bool Append(std::span<TMirrorWrite> writes);
    // The writes of these ids are done with.
    void Remove(std::vector<long long> ids);
    // The writes in the file, which the next start takes up.
    long long Count();
    // The writes not done with that the file did not take (it failed), which nobody takes up once
    // the program ends; given once.
    TMirrorBatch TakeMemoryOnly();
    // Lets go of the file; a later Append takes hold of it again.
    void Close();
    // The failures not yet listed, in the order they happened.
    QStringList TakeNotices();

private:
    enum class TOpened { Yes, Damaged, No };
    // Opens (or makes) the file and takes hold of it; why not in lastError.
    TOpened Connect();
    // Connect, once, unless the file failed; whether it is open.
    bool Open();
    // Reads the kept writes of the file found at start; false when it cannot be read whole.
    bool ReadKept();
    void SetAside();
    bool Run(const char* statement);
    // The writes are kept in memory only from now on.
    void Fail(const QString& reason);

    std::mutex lock;
    QString path;
    sqlite3* db = nullptr; // null until opened, and once the file failed
    bool failed = false;
    QString lastError;
    TMirrorBatch kept;   // read at start
    TMirrorBatch memory; // what was handed over after the file failed
    long long lastMemoryId = 0; // counts down
    QStringList notices;
};
