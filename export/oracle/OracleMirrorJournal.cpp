#include "export/oracle/OracleMirrorJournal.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

// A name beside path that no file has yet: OraclePending-damaged-20261216-131500.sqlite.
QString SetAsideName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QStringLiteral("-damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString name = info.dir().filePath(stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) +
                                                 QLatin1Char('.') + info.suffix());
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + QStringLiteral("-wal")))
            return name;
    }
    return {};
}

constexpr int DamagedText = 9737;
constexpr int UnusableText = 9738;

} // namespace

TOracleMirrorJournal::TOracleMirrorJournal(const QString& path) : path(path)
{
    // Made at the first hand-over: a program that never hands over leaves no file.
    if (!QFileInfo::exists(path))
        return;
    switch (Connect()) {
    case TOpened::Yes:
        if (!ReadKept())
            SetAside();
        break;
    case TOpened::Damaged:
        SetAside();
        break;
    case TOpened::No:
        Fail(lastError);
        break;
    }
}

TOracleMirrorJournal::~TOracleMirrorJournal()
{
    sqlite3_close(db);
}

TOracleMirrorJournal::TOpened TOracleMirrorJournal::Connect()
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        // Held from the first statement until closed: another program on the folder is refused
        // at once (no busy wait, the hand-over runs in the user-interface thread). A commit reaches
        // the operating system without waiting for the disk: it outlives the process, and the
        // hand-over stays short.
        if (Run("PRAGMA locking_mode=EXCLUSIVE") && Run("PRAGMA journal_mode=WAL") &&
            Run("PRAGMA synchronous=NORMAL") && Run("BEGIN EXCLUSIVE") &&
            Run("CREATE TABLE IF NOT EXISTS Pending(Id INTEGER PRIMARY KEY AUTOINCREMENT, Workspace INTEGER "
                "NOT "
                "NULL, Station TEXT NOT NULL, Sensor TEXT NOT NULL, Time REAL NOT NULL, Deleted INTEGER NOT "
                "NULL, "
                "Flags INTEGER NOT NULL, Value REAL NOT NULL)") &&
            Run("COMMIT"))
            return TOpened::Yes;
    }
    const int code = sqlite3_errcode(db);
    lastError = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    db = nullptr;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? TOpened::Damaged : TOpened::No;
}

bool TOracleMirrorJournal::Open()
{
    if (db != nullptr || failed)
        return db != nullptr;
    TOpened opened = Connect();
    if (opened == TOpened::Damaged) {
        SetAside();
        if (failed)
            return false;
        opened = Connect();
    }
    if (opened != TOpened::Yes) {
        Fail(lastError);
        return false;
    }
    return true;
}

bool TOracleMirrorJournal::ReadKept()
{
    {
        TJournalStatement check(db, "PRAGMA quick_check");
        if (check.Handle == nullptr || sqlite3_step(check.Handle) != SQLITE_ROW ||
            ColumnString(check.Handle, 0) != QLatin1String("ok"))
            return false;
    }
    TJournalStatement select(
        db, "SELECT Id, Workspace, Station, Sensor, Time, Deleted, Flags, Value FROM Pending ORDER BY Id");
    if (select.Handle == nullptr)
        return false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Handle)) == SQLITE_ROW) {
        sqlite3_stmt* s = select.Handle;
        kept.push_back({sqlite3_column_int(s, 1), ColumnString(s, 2), ColumnString(s, 3),
                        sqlite3_column_double(s, 4), sqlite3_column_int(s, 5) != 0, sqlite3_column_int(s, 6),
                        sqlite3_column_double(s, 7), sqlite3_column_int64(s, 0)});
    }
    if (step != SQLITE_DONE) {
        kept.clear();
        return false;
    }
    return true;
}

void TOracleMirrorJournal::SetAside()
{
    // Its writes are not taken up piecemeal: the part that can be read would be written without
    // the rest, which stays in the file set aside for whoever looks into it.
    sqlite3_close(db);
    db = nullptr;
    const QString aside = SetAsideName(path);
    const QString wal = path + QStringLiteral("-wal");
    if (aside.isEmpty() || !QFile::rename(path, aside) ||
        (QFileInfo::exists(wal) && !QFile::rename(wal, aside + QStringLiteral("-wal")))) {
        Fail(QStringLiteral("cannot be set aside"));
        return;
    }
    const QString message =
        LangText2(DamagedText, QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
    LogProgramLine(message);
    notices << message;
}

bool TOracleMirrorJournal::Run(const char* statement)
{
    return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TOracleMirrorJournal::Fail(const QString& reason)
{
    const QString message = LangText2(UnusableText, QDir::toNativeSeparators(path), reason);
    LogProgramLine(message);
    notices << message;
    sqlite3_close(db);
    db = nullptr;
    failed = true;
}

TMirrorBatch TOracleMirrorJournal::TakeKept()
{
    std::lock_guard guard(lock);
    return std::exchange(kept, {});
}

bool TOracleMirrorJournal::Append(std::span<TMirrorWrite> batch)
{
    if (batch.empty())
        return true;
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
        if (ok && Run("COMMIT"))
            return true;
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        Run("ROLLBACK");
        Fail(reason);
    }
    for (TMirrorWrite& w : batch) {
        w.Id = --lastMemoryId;
        memory.push_back(w);
    }
    return false;
}

void TOracleMirrorJournal::Remove(std::vector<long long> ids)
{
    std::sort(ids.begin(), ids.end());
    std::lock_guard guard(lock);
    std::erase_if(memory,
                  [&](const TMirrorWrite& w) { return std::binary_search(ids.begin(), ids.end(), w.Id); });
    ids.erase(ids.begin(), std::upper_bound(ids.begin(), ids.end(), 0LL)); // the file's ids only
    if (db == nullptr || ids.empty())
        return;
    // One deletion per run of consecutive ids, each id its own.
    bool ok = Run("BEGIN");
    {
        TJournalStatement remove(db, "DELETE FROM Pending WHERE Id BETWEEN ? AND ?");
        ok = ok && remove.Handle != nullptr;
        for (size_t first = 0; ok && first < ids.size();) {
            size_t last = first;
            while (last + 1 < ids.size() && ids[last + 1] <= ids[last] + 1)
                ++last;
            sqlite3_reset(remove.Handle);
            sqlite3_bind_int64(remove.Handle, 1, ids[first]);
            sqlite3_bind_int64(remove.Handle, 2, ids[last]);
            ok = sqlite3_step(remove.Handle) == SQLITE_DONE;
            first = last + 1;
        }
    }
    if (ok && Run("COMMIT"))
        return;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    Run("ROLLBACK");
    Fail(reason);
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
    return count;
}

TMirrorBatch TOracleMirrorJournal::TakeMemoryOnly()
{
    std::lock_guard guard(lock);
    return std::exchange(memory, {});
}

void TOracleMirrorJournal::Close()
{
    std::lock_guard guard(lock);
    sqlite3_close(db);
    db = nullptr;
}

QStringList TOracleMirrorJournal::TakeNotices()
{
    std::lock_guard guard(lock);
    return std::exchange(notices, {});
}
