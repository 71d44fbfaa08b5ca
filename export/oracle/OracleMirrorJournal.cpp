#include "export/oracle/OracleMirrorJournal.h"

#include "core/base/MessageService.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace {

// A prepared statement finalised on every path.
struct TJournalStatement {
    sqlite3_stmt* Handle = nullptr;
    TJournalStatement(sqlite3* db, const char* text) { sqlite3_prepare_v2(db, text, -1, &Handle, nullptr); }
    ~TJournalStatement() { sqlite3_finalize(Handle); }
    TJournalStatement(const TJournalStatement&) = delete;
    TJournalStatement& operator=(const TJournalStatement&) = delete;
};

QString ColumnString(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

} // namespace

TOracleMirrorJournal::TOracleMirrorJournal(const QString& path) : path(path)
{
    // Made at the first hand-over: a program that never hands over leaves no file.
    if (QFileInfo::exists(path))
        Open();
}

bool TOracleMirrorJournal::Open()
{
    if (db != nullptr || failed)
        return db != nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Fail("cannot be opened");
        return false;
    }
    // Another program on the same folder holds the file only for a moment.
    sqlite3_busy_timeout(db, 2000);
    // A commit reaches the operating system without waiting for the disk: it outlives the
    // process, and the hand-over in the user-interface thread stays short.
    if (!Run("PRAGMA journal_mode=WAL") || !Run("PRAGMA synchronous=NORMAL") ||
        !Run("CREATE TABLE IF NOT EXISTS Pending(Id INTEGER PRIMARY KEY AUTOINCREMENT, Workspace INTEGER NOT "
             "NULL, Station TEXT NOT NULL, Sensor TEXT NOT NULL, Time REAL NOT NULL, Deleted INTEGER NOT NULL, "
             "Flags INTEGER NOT NULL, Value REAL NOT NULL)")) {
        Fail("cannot be read");
        return false;
    }
    return true;
}

TOracleMirrorJournal::~TOracleMirrorJournal()
{
    sqlite3_close(db);
}

bool TOracleMirrorJournal::Run(const char* statement)
{
    return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TOracleMirrorJournal::Fail(const char* what)
{
    LogProgramLine(QStringLiteral("The file %1 of the values waiting for the central database %2 (%3); they "
                                  "are kept in memory only until the program ends")
                       .arg(path, QString::fromLatin1(what),
                            db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QString()));
    sqlite3_close(db);
    db = nullptr;
    failed = true;
}

void TOracleMirrorJournal::Append(TMirrorBatch& batch)
{
    std::lock_guard guard(lock);
    if (Open()) {
        bool ok = Run("BEGIN");
        {
            TJournalStatement insert(db, "INSERT INTO Pending(Workspace, Station, Sensor, Time, Deleted, Flags, "
                                         "Value) VALUES (?, ?, ?, ?, ?, ?, ?)");
            ok = ok && insert.Handle != nullptr;
            for (size_t i = 0; ok && i < batch.size(); ++i) {
                TMirrorWrite& w = batch[i];
                const QByteArray station = w.Station.toUtf8();
                const QByteArray sensor = w.Sensor.toUtf8();
                sqlite3_reset(insert.Handle);
                sqlite3_bind_int(insert.Handle, 1, w.Workspace);
                sqlite3_bind_text(insert.Handle, 2, station.constData(), int(station.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert.Handle, 3, sensor.constData(), int(sensor.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(insert.Handle, 4, w.Time);
                sqlite3_bind_int(insert.Handle, 5, w.Delete ? 1 : 0);
                sqlite3_bind_int(insert.Handle, 6, w.Flags);
                sqlite3_bind_double(insert.Handle, 7, w.Value);
                ok = sqlite3_step(insert.Handle) == SQLITE_DONE;
                w.Id = sqlite3_last_insert_rowid(db);
            }
        }
        if (ok && Run("COMMIT")) {
            nextMemoryId = std::max(nextMemoryId, batch.empty() ? 0 : batch.back().Id);
            return;
        }
        Run("ROLLBACK");
        Fail("cannot be written");
    }
    for (TMirrorWrite& w : batch) {
        w.Id = ++nextMemoryId;
        memory.push_back(w);
    }
}

TMirrorBatch TOracleMirrorJournal::Kept()
{
    std::lock_guard guard(lock);
    TMirrorBatch kept;
    if (db != nullptr) {
        TJournalStatement select(
            db, "SELECT Id, Workspace, Station, Sensor, Time, Deleted, Flags, Value FROM Pending ORDER BY Id");
        while (select.Handle != nullptr && sqlite3_step(select.Handle) == SQLITE_ROW) {
            sqlite3_stmt* s = select.Handle;
            kept.push_back({sqlite3_column_int(s, 1), ColumnString(s, 2), ColumnString(s, 3),
                            sqlite3_column_double(s, 4), sqlite3_column_int(s, 5) != 0, sqlite3_column_int(s, 6),
                            sqlite3_column_double(s, 7), sqlite3_column_int64(s, 0)});
        }
        if (!kept.empty())
            nextMemoryId = std::max(nextMemoryId, kept.back().Id);
    }
    kept.insert(kept.end(), memory.begin(), memory.end());
    return kept;
}

void TOracleMirrorJournal::Remove(long long first, long long last)
{
    std::lock_guard guard(lock);
    std::erase_if(memory, [&](const TMirrorWrite& w) { return w.Id >= first && w.Id <= last; });
    if (db == nullptr)
        return;
    TJournalStatement remove(db, "DELETE FROM Pending WHERE Id BETWEEN ? AND ?");
    sqlite3_bind_int64(remove.Handle, 1, first);
    sqlite3_bind_int64(remove.Handle, 2, last);
    if (remove.Handle == nullptr || sqlite3_step(remove.Handle) != SQLITE_DONE)
        Fail("cannot be written");
}

long long TOracleMirrorJournal::Count()
{
    std::lock_guard guard(lock);
    long long count = 0;
    if (db != nullptr) {
        TJournalStatement select(db, "SELECT COUNT(*) FROM Pending");
        if (select.Handle != nullptr && sqlite3_step(select.Handle) == SQLITE_ROW)
            count = sqlite3_column_int64(select.Handle, 0);
    }
    return count + qint64(memory.size());
}
