#pragma once

// The writes handed over to the central-database worker, kept in a small SQLite file of the
// program folder from the hand-over until they are written or listed, so a process that ends
// (quit, kill, crash) loses none: the next start finds them. The file is made at the first
// hand-over. A file that fails is reported in the program log once; from then on the writes are
// kept in memory only.

#include <QString>
#include <mutex>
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
    long long Id = 0; // its row in the journal, given there
};
using TMirrorBatch = std::vector<TMirrorWrite>;

class TOracleMirrorJournal {
public:
    explicit TOracleMirrorJournal(const QString& path);
    ~TOracleMirrorJournal();
    TOracleMirrorJournal(const TOracleMirrorJournal&) = delete;
    TOracleMirrorJournal& operator=(const TOracleMirrorJournal&) = delete;

    // Keeps the writes and gives each its Id, ascending in the order of the batch.
    void Append(TMirrorBatch& batch);
    // Everything kept, in the order it was handed over.
    TMirrorBatch Kept();
    // The writes from first to last Id are done with.
    void Remove(long long first, long long last);
    long long Count();

private:
    // Opens (or makes) the file unless it failed; whether it is open.
    bool Open();
    bool Run(const char* statement);
    void Fail(const char* what);

    std::mutex lock;
    QString path;
    sqlite3* db = nullptr; // null until opened, and once the file failed
    bool failed = false;
    TMirrorBatch memory;   // what was handed over after that
    long long nextMemoryId = 0;
};
