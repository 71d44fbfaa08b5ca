#include "export/oracle/OracleMirrorJournal.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <iterator>
#include <sqlite3.h>

namespace {

// A prepared statement finalised on every path.
struct TJournalStatement {
    sqlite3_stmt* Handle = nullptr;
    TJournalStatement(sqlite3* db, const QByteArray& text)
    {
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &Handle, nullptr);
    }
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

// The compact layout of a row's writes, exact for every value: per write a varint of flags,
// deleted and how the value is held; a zigzag varint of the change of the step between the
// times' bit patterns (a regular series costs a byte); the value as a decimal (a zigzag varint of
// its digits and a count of decimals) where that gives back its very bits, else as a float where
// that does, else as a double. About 5 bytes for a logger's values instead of 21 for the plain
// numbers, so a synced commit writes a quarter of the pages.
constexpr int MaxCompactWriteSize = 10 + 10 + 10;
enum TValueKind : quint64 { AsDouble = 0, AsFloat = 1, AsDecimal = 2 };
constexpr int MaxDecimals = 6;
constexpr double PowersOfTen[MaxDecimals + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr double MaxDecimalDigits = 9007199254740992.0; // 2^53: every integer below is a double

char* PutVarint(quint64 v, char* out)
{
    while (v >= 0x80) {
        *out++ = char(v | 0x80);
        v >>= 7;
    }
    *out++ = char(v);
    return out;
}

bool GetVarint(const char*& in, const char* end, quint64& v)
{
    v = 0;
    for (int shift = 0; shift < 64 && in < end; shift += 7) {
        const auto byte = quint8(*in++);
        v |= quint64(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

struct TCompactCoder {
    quint64 lastBits = 0, lastStep = 0;
    // The step's change of a time's bits, kept in unsigned arithmetic so that it wraps alike
    // both ways.
    quint64 Change(double time)
    {
        const auto bits = std::bit_cast<quint64>(time);
        const quint64 step = bits - lastBits;
        const quint64 change = step - lastStep;
        lastBits = bits;
        lastStep = step;
        return change;
    }
    double Time(quint64 change)
    {
        lastStep += change;
        lastBits += lastStep;
        return std::bit_cast<double>(lastBits);
    }
};

quint64 ZigZag(quint64 v) { return (v << 1) ^ quint64(qint64(v) >> 63); }
quint64 UnZigZag(quint64 v) { return (v >> 1) ^ (~(v & 1) + 1); }

// The value's digits times 16 plus its count of decimals, when dividing them gives back value's
// bits exactly.
std::optional<quint64> AsDecimalDigits(double value)
{
    // A value that is digits over a power of ten up to MaxDecimals lies within a few of its ulps
    // of a whole number once scaled by the largest; most that are not (a logger's floats) are
    // told by that one product instead of a division per count of decimals.
    const double finest = value * PowersOfTen[MaxDecimals];
    if (std::abs(finest - std::nearbyint(finest)) > std::abs(finest) * 1e-9 + 1e-9)
        return std::nullopt;
    for (int decimals = 0; decimals <= MaxDecimals; ++decimals) {
        const double scaled = value * PowersOfTen[decimals];
        if (!(std::abs(scaled) < MaxDecimalDigits))
            return std::nullopt; // also not a number
        const auto digits = qint64(std::llround(scaled));
        if (std::bit_cast<quint64>(double(digits) / PowersOfTen[decimals]) == std::bit_cast<quint64>(value))
            return ZigZag(quint64(digits)) << 4 | quint64(decimals);
    }
    return std::nullopt;
}

QByteArray PackCompact(std::span<const TMirrorValue> writes)
{
    QByteArray packed(qsizetype(writes.size()) * MaxCompactWriteSize, Qt::Uninitialized);
    char* out = packed.data();
    TCompactCoder coder;
    for (const TMirrorValue& w : writes) {
        const std::optional<quint64> decimal = AsDecimalDigits(w.Value);
        const auto single = float(w.Value);
        const TValueKind kind = decimal                                                    ? AsDecimal
                                : std::bit_cast<quint64>(double(single)) == std::bit_cast<quint64>(w.Value) ? AsFloat
                                                                                            : AsDouble;
        out = PutVarint(quint64(quint32(w.Flags)) << 3 | kind << 1 | (w.Delete ? 1 : 0), out);
        out = PutVarint(ZigZag(coder.Change(w.Time)), out);
        if (kind == AsDecimal) {
            out = PutVarint(*decimal, out);
        } else if (kind == AsFloat) {
            qToLittleEndian(single, out);
            out += 4;
        } else {
            qToLittleEndian(w.Value, out);
            out += 8;
        }
    }
    packed.truncate(out - packed.constData());
    return packed;
}

// The count writes of a compact row; false when the bytes are not exactly that.
bool UnpackCompact(const char* in, const char* end, int count, std::vector<TMirrorValue>& writes)
{
    TCompactCoder coder;
    for (int i = 0; i < count; ++i) {
        quint64 head = 0, change = 0;
        if (!GetVarint(in, end, head) || head >> 35 != 0 || !GetVarint(in, end, change))
            return false;
        TMirrorValue w;
        w.Delete = (head & 1) != 0;
        w.Flags = qint32(quint32(head >> 3));
        w.Time = coder.Time(UnZigZag(change));
        const quint64 kind = head >> 1 & 3;
        if (kind == AsDecimal) {
            quint64 decimal = 0;
            if (!GetVarint(in, end, decimal) || (decimal & 15) > MaxDecimals)
                return false;
            w.Value = double(qint64(UnZigZag(decimal >> 4))) / PowersOfTen[decimal & 15];
        } else {
            const int size = kind == AsFloat ? 4 : 8;
            if (kind > AsDecimal || end - in < size)
                return false;
            w.Value = size == 4 ? double(qFromLittleEndian<float>(in)) : qFromLittleEndian<double>(in);
            in += size;
        }
        writes.push_back(w);
    }
    return in == end;
}

constexpr int DamagedText = 9737;
constexpr int UnusableText = 9738;

// The user-interface thread's file beside the shared one: OraclePending-desk.sqlite.
QString DeskPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-desk.") + info.suffix());
}

// Two batches each in the order of their ids as one: the runs of both interleaved by id, a run
// split where the other batch's ids fall into it.
TMirrorBatch MergedById(TMirrorBatch a, TMirrorBatch b)
{
    TMirrorBatch merged;
    size_t runA = 0, runB = 0, valueA = 0, valueB = 0;
    const auto take = [&merged](TMirrorBatch& from, size_t& run, size_t& value) {
        TMirrorRun& source = from[run];
        if (merged.empty() || !merged.back().SameSensor(source.Workspace, source.Station, source.Sensor) ||
            merged.back().Lane != source.Lane || merged.back().StoreFolder != source.StoreFolder) {
            merged.push_back({source.Workspace, source.Station, source.Sensor, source.Lane, {}, source.StoreFolder});
        }
        merged.back().Values.push_back(source.Values[value]);
        if (++value == source.Values.size()) {
            ++run;
            value = 0;
        }
    };
    while (runA < a.size() || runB < b.size()) {
        if (runB == b.size() || (runA < a.size() && a[runA].Values[valueA].Id < b[runB].Values[valueB].Id))
            take(a, runA, valueA);
        else
            take(b, runB, valueB);
    }
    return merged;
}

void RaiseTo(std::atomic<long long>& value, long long least)
{
    long long current = value;
    while (current < least && !value.compare_exchange_weak(current, least)) {
    }
}

} // namespace

TOracleMirrorJournal::TOracleMirrorJournal(const QString& path)
    : shared(path, TJournalLane::Shared, lastId, notices, noticesLock),
      desk(DeskPath(path), TJournalLane::Desk, lastId, notices, noticesLock)
{
}

TOracleMirrorJournal::~TOracleMirrorJournal() = default;

TMirrorBatch TOracleMirrorJournal::TakeKept()
{
    return MergedById(shared.TakeKept(), desk.TakeKept());
}

bool TOracleMirrorJournal::Append(std::span<TMirrorRun> runs, TJournalLane lane)
{
    if (runs.empty() || File(lane).Append(runs))
        return true;
    std::lock_guard guard(memoryLock);
    for (TMirrorRun& run : runs) {
        run.Lane = lane;
        for (TMirrorValue& w : run.Values)
            w.Id = --lastMemoryId;
        memory.push_back(run);
    }
    return false;
}

void TOracleMirrorJournal::Stored(const TMirrorBatch& runs, TJournalLane lane)
{
    // One Append's ids ascend without a write of the same file between them.
    long long first = 0, last = 0;
    for (const TMirrorRun& run : runs)
        for (const TMirrorValue& w : run.Values)
            if (w.Id > 0) {
                first = first == 0 ? w.Id : std::min(first, w.Id);
                last = std::max(last, w.Id);
            }
    if (first > 0)
        File(lane).Stored(first, last);
}

void TOracleMirrorJournal::Remove(std::vector<long long> ids, TJournalLane lane)
{
    std::sort(ids.begin(), ids.end());
    const auto files = std::upper_bound(ids.begin(), ids.end(), 0LL); // the files' ids follow those of memory
    if (files != ids.begin()) {
        std::lock_guard guard(memoryLock);
        for (TMirrorRun& run : memory)
            std::erase_if(run.Values,
                          [&](const TMirrorValue& w) { return std::binary_search(ids.begin(), files, w.Id); });
        std::erase_if(memory, [](const TMirrorRun& run) { return run.Values.empty(); });
    }
    ids.erase(ids.begin(), files);
    if (!ids.empty())
        File(lane).Remove(ids);
}

long long TOracleMirrorJournal::Count()
{
    return shared.Count() + desk.Count();
}

TMirrorBatch TOracleMirrorJournal::TakeMemoryOnly()
{
    std::lock_guard guard(memoryLock);
    return std::exchange(memory, {});
}

void TOracleMirrorJournal::Close()
{
    shared.Close();
    desk.Close();
}

QStringList TOracleMirrorJournal::TakeNotices()
{
    std::lock_guard guard(noticesLock);
    return std::exchange(notices, {});
}

// ---- One file

TOracleMirrorJournal::TFile::TFile(const QString& path, TJournalLane lane, std::atomic<long long>& lastId,
                                   QStringList& notices, std::mutex& noticesLock)
    : path(path), lane(lane), lastId(lastId), notices(notices), noticesLock(noticesLock)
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

TOracleMirrorJournal::TFile::~TFile()
{
    sqlite3_close(db);
}

TOracleMirrorJournal::TFile::TOpened TOracleMirrorJournal::TFile::Connect()
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        // Held from the first statement until closed: another program on the folder is refused
        // at once (no busy wait, the hand-over runs in the user-interface thread). A commit reaches
        // the operating system without waiting for the disk, so it outlives the process: the
        // user-interface thread's hand-over stays short, and a lost mark of what is done with
        // only writes a value again. A worker's keeping commit also waits for the disk, once per
        // commit of its store, which follows. The log is copied back into the file by the worker
        // as it marks, never by a writer keeping its values (see Checkpoint).
        if (Run("PRAGMA locking_mode=EXCLUSIVE") && Run("PRAGMA journal_mode=WAL") &&
            Run("PRAGMA synchronous=NORMAL") && Run("PRAGMA wal_autocheckpoint=0") && Run("BEGIN EXCLUSIVE") &&
            Run("CREATE TABLE IF NOT EXISTS Kept(Id INTEGER PRIMARY KEY, Workspace INTEGER NOT NULL, Station TEXT "
                "NOT NULL, Sensor TEXT NOT NULL, Writes BLOB NOT NULL, WriteCount INTEGER NOT NULL)") &&
            Run("CREATE TABLE IF NOT EXISTS Marks(Id INTEGER PRIMARY KEY, Done BLOB NOT NULL)") &&
            Run("CREATE TABLE IF NOT EXISTS Unstored(Id INTEGER PRIMARY KEY, Folder TEXT NOT NULL)") &&
            Run("COMMIT")) {
            logPages = 0;
            sqlite3_wal_hook(
                db,
                [](void* pages, sqlite3*, const char*, int count) {
                    *static_cast<int*>(pages) = count;
                    return SQLITE_OK;
                },
                &logPages);
            // New ids follow every id of both files.
            TJournalStatement last(db, "SELECT COALESCE(MAX(Id + WriteCount - 1), 0) FROM Kept");
            if (last.Handle != nullptr && sqlite3_step(last.Handle) == SQLITE_ROW)
                RaiseTo(lastId, sqlite3_column_int64(last.Handle, 0));
            return TOpened::Yes;
        }
    }
    const int code = sqlite3_errcode(db);
    lastError = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    db = nullptr;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? TOpened::Damaged : TOpened::No;
}

bool TOracleMirrorJournal::TFile::Open()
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

bool TOracleMirrorJournal::TFile::ReadKept()
{
    {
        TJournalStatement check(db, "PRAGMA quick_check");
        if (check.Handle == nullptr || sqlite3_step(check.Handle) != SQLITE_ROW ||
            ColumnString(check.Handle, 0) != QLatin1String("ok"))
            return false;
    }
    if (!ReadRows()) {
        kept.clear();
        rows.clear();
        return false;
    }
    return true;
}

bool TOracleMirrorJournal::TFile::ReadRows()
{
    TJournalStatement select(db, "SELECT Kept.Id, Workspace, Station, Sensor, Writes, Marks.Done, WriteCount, Folder "
                                 "FROM Kept LEFT JOIN Marks ON Marks.Id = Kept.Id LEFT JOIN Unstored ON "
                                 "Unstored.Id = Kept.Id ORDER BY Kept.Id");
    if (select.Handle == nullptr)
        return false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Handle)) == SQLITE_ROW) {
        sqlite3_stmt* s = select.Handle;
        const long long first = sqlite3_column_int64(s, 0);
        const int bytes = sqlite3_column_bytes(s, 4);
        const auto* packed = static_cast<const char*>(sqlite3_column_blob(s, 4));
        const int markBytes = sqlite3_column_bytes(s, 5);
        const auto* marks = static_cast<const unsigned char*>(sqlite3_column_blob(s, 5));
        const auto isDone = [&](int i) { return i / 8 < markBytes && (marks[i / 8] >> (i % 8) & 1) != 0; };
        const long long count = sqlite3_column_int64(s, 6);
        std::vector<TMirrorValue> writes;
        if (count <= 0 || count > JournalRowWrites || !UnpackCompact(packed, packed + bytes, int(count), writes))
            return false;
        TRow row;
        row.Count = int(count);
        row.Done.assign(size_t(row.Count), false);
        TMirrorRun run{sqlite3_column_int(s, 1), ColumnString(s, 2), ColumnString(s, 3), lane, {}, ColumnString(s, 7)};
        for (int i = 0; i < row.Count; ++i) {
            if (isDone(i)) {
                row.Done[size_t(i)] = true;
                continue;
            }
            writes[size_t(i)].Id = first + i;
            run.Values.push_back(writes[size_t(i)]);
            ++row.Left;
        }
        if (!run.Values.empty())
            kept.push_back(std::move(run));
        rows[first] = std::move(row);
    }
    return step == SQLITE_DONE;
}

void TOracleMirrorJournal::TFile::SetAside()
{
    // Its writes are not taken up piecemeal: the part that can be read would be written without
    // the rest, which stays in the file set aside for whoever looks into it.
    sqlite3_close(db);
    db = nullptr;
    rows.clear();
    const QString aside = SetAsideName(path);
    const QString wal = path + QStringLiteral("-wal");
    if (aside.isEmpty() || !QFile::rename(path, aside) ||
        (QFileInfo::exists(wal) && !QFile::rename(wal, aside + QStringLiteral("-wal")))) {
        Fail(QStringLiteral("cannot be set aside"));
        return;
    }
    Notice(LangText2(DamagedText, QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
}

bool TOracleMirrorJournal::TFile::Run(const char* statement)
{
    return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TOracleMirrorJournal::TFile::Notice(const QString& message)
{
    LogProgramLine(message);
    std::lock_guard guard(noticesLock);
    notices << message;
}

void TOracleMirrorJournal::TFile::Fail(const QString& reason)
{
    Notice(LangText2(UnusableText, QDir::toNativeSeparators(path), reason));
    sqlite3_close(db);
    db = nullptr;
    failed = true;
}

TMirrorBatch TOracleMirrorJournal::TFile::TakeKept()
{
    std::lock_guard guard(lock);
    return std::exchange(kept, {});
}

TOracleMirrorJournal::TFile::TWriterTurn::TWriterTurn(TFile& file) : file(file)
{
    ++file.writersWaiting;
}

TOracleMirrorJournal::TFile::TWriterTurn::~TWriterTurn()
{
    {
        // Under the lock, so a marking thread that saw the count before cannot miss the notice.
        std::lock_guard guard(file.lock);
        --file.writersWaiting;
    }
    file.writerDone.notify_all();
}

bool TOracleMirrorJournal::TFile::Append(std::span<TMirrorRun> runs)
{
    const TWriterTurn turn(*this);
    std::lock_guard guard(lock);
    if (!Open())
        return false;
    Checkpoint(WriterLogPages);
    const bool synced = lane == TJournalLane::Shared;
    bool ok = (!synced || Run("PRAGMA synchronous=FULL")) && Run("BEGIN");
    {
        TJournalStatement insert(db, "INSERT INTO Kept(Id, Workspace, Station, Sensor, Writes, WriteCount) VALUES (?, ?, ?, ?, ?, ?)");
        TJournalStatement unstored(db, "INSERT INTO Unstored(Id, Folder) VALUES (?, ?)");
        ok = ok && insert.Handle != nullptr && unstored.Handle != nullptr;
        // A row per JournalRowWrites writes of a run at most.
        for (size_t r = 0; ok && r < runs.size(); ++r) {
            TMirrorRun& run = runs[r];
            run.Lane = lane;
            const std::span<TMirrorValue> values(run.Values);
            for (size_t first = 0; ok && first < values.size(); first += size_t(JournalRowWrites))
                ok = InsertRow(insert.Handle, unstored.Handle, run,
                               values.subspan(first, std::min(values.size() - first, size_t(JournalRowWrites))));
        }
    }
    if (ok && Run("COMMIT") && (!synced || Run("PRAGMA synchronous=NORMAL")))
        return true;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    Run("ROLLBACK");
    Fail(reason);
    return false;
}

void TOracleMirrorJournal::TFile::Checkpoint(int pages)
{
    // Nobody else reads the file, so the whole log is copied back and the next commit writes it
    // from its start again: the log stays below the bound plus a commit.
    if (logPages > pages && sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
                                SQLITE_OK)
        logPages = 0;
}

bool TOracleMirrorJournal::TFile::InsertRow(sqlite3_stmt* insert, sqlite3_stmt* unstored, const TMirrorRun& run,
                                            std::span<TMirrorValue> writes)
{
    const long long first = lastId.fetch_add(qint64(writes.size())) + 1;
    const QByteArray packed = PackCompact(writes);
    for (size_t i = 0; i < writes.size(); ++i)
        writes[i].Id = first + qint64(i);
    const QByteArray station = run.Station.toUtf8();
    const QByteArray sensor = run.Sensor.toUtf8();
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, first);
    sqlite3_bind_int(insert, 2, run.Workspace);
    sqlite3_bind_text(insert, 3, station.constData(), int(station.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, sensor.constData(), int(sensor.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 5, packed.constData(), int(packed.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 6, qint64(writes.size()));
    bool inserted = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_clear_bindings(insert); // the bound texts go with this call
    if (inserted && !run.StoreFolder.isEmpty()) {
        const QByteArray folder = run.StoreFolder.toUtf8();
        sqlite3_reset(unstored);
        sqlite3_bind_int64(unstored, 1, first);
        sqlite3_bind_text(unstored, 2, folder.constData(), int(folder.size()), SQLITE_STATIC);
        inserted = sqlite3_step(unstored) == SQLITE_DONE;
        sqlite3_clear_bindings(unstored);
    }
    if (!inserted)
        return false;
    TRow& row = rows[first];
    row.Count = row.Left = int(writes.size());
    row.Done.assign(writes.size(), false);
    return true;
}

void TOracleMirrorJournal::TFile::Stored(long long first, long long last)
{
    // Not synced: a mark lost with the machine leaves the writes to be checked against the store.
    const TWriterTurn turn(*this);
    std::lock_guard guard(lock);
    if (db == nullptr)
        return;
    TJournalStatement settle(db, "DELETE FROM Unstored WHERE Id BETWEEN ?1 AND ?2");
    bool ok = settle.Handle != nullptr && Run("BEGIN");
    if (ok) {
        sqlite3_bind_int64(settle.Handle, 1, first);
        sqlite3_bind_int64(settle.Handle, 2, last);
        ok = sqlite3_step(settle.Handle) == SQLITE_DONE;
    }
    if (ok && Run("COMMIT"))
        return;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    Run("ROLLBACK");
    Fail(reason);
}

void TOracleMirrorJournal::TFile::Remove(const std::vector<long long>& ids)
{
    std::unique_lock guard(lock);
    // Marks wait while a writer waits to keep its writes (the lock would let this thread take it
    // again and again).
    writerDone.wait(guard, [this] { return writersWaiting == 0; });
    if (db == nullptr)
        return;
    std::vector<long long> changed; // rows, by their first id
    for (long long id : ids) {
        auto row = rows.upper_bound(id);
        if (row == rows.begin() || id >= std::prev(row)->first + std::prev(row)->second.Count)
            continue; // gone already
        --row;
        const size_t index = size_t(id - row->first);
        if (row->second.Done[index])
            continue;
        row->second.Done[index] = true;
        --row->second.Left;
        if (changed.empty() || changed.back() != row->first)
            changed.push_back(row->first);
    }
    bool ok = Run("BEGIN");
    {
        // A row part done with gets its marks in a small row of their own (rewriting the row of
        // the writes would write all of them again); a row done with goes with its marks.
        TJournalStatement remove(db, "DELETE FROM Kept WHERE Id = ?1");
        TJournalStatement unmark(db, "DELETE FROM Marks WHERE Id = ?1");
        TJournalStatement settle(db, "DELETE FROM Unstored WHERE Id = ?1");
        TJournalStatement mark(db, "INSERT OR REPLACE INTO Marks(Id, Done) VALUES (?1, ?2)");
        ok = ok && remove.Handle != nullptr && unmark.Handle != nullptr && settle.Handle != nullptr &&
             mark.Handle != nullptr;
        const auto step = [](sqlite3_stmt* statement) {
            const bool done = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            return done;
        };
        for (size_t i = 0; ok && i < changed.size(); ++i) {
            const auto row = rows.find(changed[i]);
            if (row->second.Left == 0) {
                sqlite3_bind_int64(remove.Handle, 1, row->first);
                sqlite3_bind_int64(unmark.Handle, 1, row->first);
                sqlite3_bind_int64(settle.Handle, 1, row->first);
                ok = step(remove.Handle) && step(unmark.Handle) && step(settle.Handle);
                rows.erase(row);
                continue;
            }
            QByteArray done(qsizetype((row->second.Count + 7) / 8), '\0');
            for (int bit = 0; bit < row->second.Count; ++bit)
                if (row->second.Done[size_t(bit)])
                    done[bit / 8] = char(done[bit / 8] | (1 << (bit % 8)));
            sqlite3_bind_int64(mark.Handle, 1, row->first);
            sqlite3_bind_blob(mark.Handle, 2, done.constData(), int(done.size()), SQLITE_STATIC);
            ok = step(mark.Handle);
        }
    }
    if (ok && Run("COMMIT")) {
        Checkpoint(WorkerLogPages);
        return;
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    Run("ROLLBACK");
    Fail(reason);
}

long long TOracleMirrorJournal::TFile::Count()
{
    std::lock_guard guard(lock);
    long long count = 0;
    if (db == nullptr)
        return count;
    for (const auto& [first, row] : rows)
        count += row.Left;
    return count;
}

void TOracleMirrorJournal::TFile::Close()
{
    std::lock_guard guard(lock);
    sqlite3_close(db);
    db = nullptr;
}
