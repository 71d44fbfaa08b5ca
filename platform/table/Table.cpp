// Tables of the database engine stand-in on SQLite: one file per table holding the rows, the
// field and index definitions and the next automatic number.
//
// The cursor keeps a batch of rows in the order of the active index and fetches the next batch by
// seeking past the last row's key, so no statement stays open between calls: an idle open table
// holds no lock, and other connections can write while it is browsed.

#include "platform/table/TableImpl.h"
#include "platform/Invariant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using namespace TableInternal;

namespace {

constexpr int kBusyWaitMs = 250;  // every statement, Open's as well, waits this long for another writer
// Batches start at 16 rows and grow as a walk goes on: LoadFirst reads 16, then MoveOn reads 16,
// 32, 64 and so on up to 2048. A seek that looks at one row therefore reads at most 16.
constexpr int kFirstFetch = 16;
constexpr int kMaxFetch = 2048;
// BuildBase compares the statement cache with this limit when a range, filter or order changes, so
// between two such changes the cache may grow past it.
constexpr int kMaxStatements = 256;
constexpr qint64 kRecheckMs = 50;  // rows read ahead show other processes' commits this late at most

using TKind = EDatabaseError::TKind;

// Case-insensitive comparison beyond ASCII for Locate and filters (indexes use NOCASE so that
// the files stay readable by any SQLite).
int UnicodeNoCase(void*, int n1, const void* p1, int n2, const void* p2)
{
    // Folds ASCII letters byte by byte and gives up on that at the first byte of 0x80 or above,
    // where whole strings are compared by Unicode rules instead. "Ab" and "aB" give 0; "Ab" and
    // "abc" agree over two bytes, so the lengths decide and 2 - 3 puts the shorter one first.
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i) {
        if (a[i] >= 0x80 || b[i] >= 0x80) {
            ascii = false;
            break;
        }
        const int ca = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] + 32 : a[i];
        const int cb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] + 32 : b[i];
        if (ca != cb)
            return ca - cb;
    }
    if (ascii)
        return n1 - n2;
    return QString::compare(QString::fromUtf8(reinterpret_cast<const char*>(p1), n1),
                            QString::fromUtf8(reinterpret_cast<const char*>(p2), n2), Qt::CaseInsensitive);
}

// A clock for the freshness checks: cheap enough to read on every move.
qint64 CoarseMs()
{
    // The clock is monotonic, so setting the system time neither stretches nor cuts short a wait.
    // Its value has meaning only as a difference between two readings.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for another connection's lock, trying again every tenth of a millisecond, up to
// kBusyWaitMs. SQLite's own handler sleeps up to 100 ms between tries, and so keeps missing the
// short moments between the commits of a writer posting in a loop.
int WaitForLock(void* since, int count)
{
    // SQLite calls this repeatedly for one wait with a rising count. Count 0 marks a new wait and
    // stores its start through the pointer, which Open aims at the table's own busySince, so two
    // tables never share a start time. Returning 0 gives up, and the statement then fails with
    // SQLITE_BUSY, which KindOf reports as Locked.
    auto* start = static_cast<qint64*>(since);
    const qint64 now = CoarseMs();
    if (count == 0)
        *start = now;
    if (now - *start >= kBusyWaitMs)
        return 0;
    const timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
    return 1;
}

// One commit counter per table file for every table object of this process that has it open.
std::shared_ptr<std::atomic<quint64>> FileChangeCounter(const QString& file)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<std::atomic<quint64>>> counters;
    static qsizetype pruneAt = 64;
    // The canonical path makes tables opened through a symbolic link and through the real name
    // share one counter. It is empty for a file that does not exist, and the path as given serves
    // as the key then.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString key = canonical.isEmpty() ? file : canonical;
    QMutexLocker lock(&mutex);
    // The map holds weak pointers, so a counter lives as long as some table holds it. The slot is
    // filled before the pruning below, which keeps the new entry from being taken for an expired
    // one; the reference must not be used after removeIf, which may move entries.
    std::weak_ptr<std::atomic<quint64>>& slot = counters[key];
    std::shared_ptr<std::atomic<quint64>> counter = slot.lock();
    if (!counter) {
        counter = std::make_shared<std::atomic<quint64>>(0);
        slot = counter;
    }
    if (counters.size() > pruneAt) {
        counters.removeIf([](const auto& entry) { return entry.value().expired(); });
        // The next pruning waits until the map has clearly outgrown what is in use: with 10 live
        // entries left it comes when the size passes 84. This keeps the cost of walking the whole
        // map small per call.
        pruneAt = 2 * counters.size() + 64;
    }
    return counter;
}

TKind KindOf(int rc)
{
    // This test must come first: the low byte of this code is SQLITE_READONLY, which the switch
    // below would report as AccessDenied.
    if (rc == SQLITE_READONLY_DBMOVED)  // the file was deleted or replaced while open
        return TKind::Missing;
    // Extended result codes carry the basic code in their low byte, so the mask brings the
    // variants together: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. The
    // constraint case looks at the full code again, because a unique or primary key conflict is a
    // key violation while a NOT NULL failure is not.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TKind::Locked;
    case SQLITE_CONSTRAINT:
        return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ? TKind::KeyViolation
                                                                                     : TKind::Other;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return TKind::AccessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TKind::Corrupt;
    default:
        return TKind::Other;
    }
}

QString ColumnType(TFieldType type)
{
    // The declared type sets SQLite's column affinity, which may convert a value on its way in.
    // CellAsStored compares against these names to tell whether a value reads back unchanged, so a
    // change here affects it too, and existing files keep the types they were created with.
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
        return QStringLiteral("TEXT");
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return QStringLiteral("REAL");
    case TFieldType::Blob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER");
    }
}

bool IsPrimary(const TIndexDef& def)
{
    // An index without a name counts as primary even when the option bit is missing. BuildSchema
    // adds the primary and unique bits to such an index before storing it.
    return (def.Options & ixPrimary) || def.Name.isEmpty();
}

QString TableFileName(const QString& tableName)
{
    return tableName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ? tableName
                                                                         : tableName + QLatin1String(".DB");
}

// Value order comparisons where NULL sorts before every value, as in SQLite.
enum class TCmp { Eq, Gt, Ge, Lt, Le };

QString Compare(const QString& expr, TCmp op, const QVariant& value, QVariantList& params)
{
    // SQL comparisons with NULL yield NULL, so a null value needs its own text for each operator
    // and adds no parameter. Since NULL sorts first, "at least NULL" is true for every row (1),
    // "below NULL" for none (0), and "below 5" must also let NULL rows in. The caller's parameter
    // list stays in step with the question marks because both are decided here.
    const bool null = !value.isValid();
    if (!null)
        params << value;
    switch (op) {
    case TCmp::Eq:
        return null ? expr + QLatin1String(" IS NULL") : expr + QLatin1String(" = ?");
    case TCmp::Gt:
        return null ? expr + QLatin1String(" IS NOT NULL") : expr + QLatin1String(" > ?");
    case TCmp::Ge:
        return null ? QStringLiteral("1") : expr + QLatin1String(" >= ?");
    case TCmp::Lt:
        return null ? QStringLiteral("0") : QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(expr);
    case TCmp::Le:
        return null ? expr + QLatin1String(" IS NULL") : QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(expr);
    }
    return {};
}

// An SQLite connection used only while a table file is created, replaced or deleted.
struct TFileConnection {
    sqlite3* db = nullptr;
    QString path;

    TFileConnection(const QString& file, int flags) : path(file)
    {
        // The flags decide whether a missing file is created: only CreateNewFile passes
        // SQLITE_OPEN_CREATE, so replacing or deleting cannot bring an empty file into being.
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                       flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            // SQLite usually hands out a handle even when opening fails, and the destructor does
            // not run for an object whose constructor throws, so the handle is closed here, after
            // its message was copied.
            sqlite3_close_v2(db);
            db = nullptr;
            throw EDatabaseError(KindOf(rc), QStringLiteral("%1: %2").arg(message, file));
        }
        sqlite3_extended_result_codes(db, 1);
        // No waiting: creating, replacing or deleting a table that someone else is using fails at
        // once as Locked.
        sqlite3_busy_timeout(db, 0);
    }
    // Closing rolls back a transaction that is still open, so an exception between BEGIN and
    // COMMIT leaves the old contents in place without further cleanup.
    ~TFileConnection() { sqlite3_close_v2(db); }
    TFileConnection(const TFileConnection&) = delete;
    TFileConnection& operator=(const TFileConnection&) = delete;

    [[noreturn]] void Fail(int rc) const
    {
        const TKind kind = KindOf(rc);
        if (kind == TKind::Locked)
            throw EDatabaseError(kind, QStringLiteral("Table is busy or locked by another user: %1").arg(path));
        throw EDatabaseError(kind, QStringLiteral("%1: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)), path));
    }
    void Exec(const QString& sql) const
    {
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
    }
    void Run(const QString& sql, const QVariantList& params) const
    {
        // Runs a statement for a single step, which is enough for the INSERTs of BuildSchema. The
        // statement is finalized before the error is thrown, so a failure leaves nothing open on
        // the connection; finalizing a null statement after a failed prepare does nothing.
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            for (int i = 0; i < params.size(); ++i)
                BindValue(stmt, i + 1, params[i]);
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE || rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            Fail(rc);
    }
};

// A write cut short (a crash) leaves a journal that only a writing connection may roll back;
// until then every read-only open would be refused. Reading once through such a connection
// restores the file; when that fails, the read-only open reports why.
void RollBackHotJournal(const QString& file)
{
    try {
        TFileConnection c(file, SQLITE_OPEN_READWRITE);
        c.Exec(QStringLiteral("PRAGMA schema_version"));
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

bool TableInternal::IsNumericType(TFieldType type)
{
    // Everything but text, memo and blob counts as numeric, dates, times and automatic numbers
    // included, because ColumnType stores them as REAL or INTEGER.
    return type != TFieldType::String && type != TFieldType::Memo && type != TFieldType::Blob;
}

void TableInternal::BindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // An invalid QVariant stands for NULL throughout this code. Text and bytes are bound with
    // SQLITE_TRANSIENT, so SQLite makes its own copy and the local buffers may go away before the
    // statement runs; BindForPost avoids that copy for posted rows.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // An empty byte array is bound as a blob of length 0, which keeps it apart from NULL:
        // sqlite3_bind_blob would bind NULL if it were given a null pointer.
        if (bytes.isEmpty())
            sqlite3_bind_zeroblob(stmt, index, 0);
        else
            sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// ---- connection and statements ----

void TTable::TImpl::Fail(int rc, const QString& what) const
{
    // Turns a result code into the exception kind callers branch on: EditWithRetry, for instance,
    // tries again on Locked. The message names the table's path so that a failure can be traced to
    // its file.
    const TKind kind = KindOf(rc);
    switch (kind) {
    case TKind::Locked:
        throw EDatabaseError(kind, QStringLiteral("Table is busy or locked by another user: %1").arg(path));
    case TKind::KeyViolation:
        throw EDatabaseError(kind, QStringLiteral("Key violation in table %1").arg(path));
    case TKind::Missing:
        throw EDatabaseError(kind, QStringLiteral("%1: the table has been deleted (%2)").arg(what, path));
    default:
        throw EDatabaseError(kind, QStringLiteral("%1: %2 (%3)")
                                       .arg(what, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                                            path));
    }
}

sqlite3_stmt* TTable::TImpl::Statement(const QString& sql)
{
    // Statements are cached by their full SQL text, so callers keep values out of the text and
    // bind them. The cache owns the result: a caller must reset it after use and must not finalize
    // it or keep it across BuildBase or CloseConnection, which may finalize the whole cache.
    auto it = statements.constFind(sql);
    if (it != statements.constEnd())
        return it.value();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc, QStringLiteral("Cannot read table"));
    statements.insert(sql, stmt);
    return stmt;
}

void TTable::TImpl::Exec(const QString& sql)
{
    StepDone(Statement(sql), QStringLiteral("Table operation failed"));
}

void TTable::TImpl::BindAll(sqlite3_stmt* stmt, const QVariantList& params, int first)
{
    // Parameter numbers in SQLite start at 1, and first is the number that params[0] gets.
    // UpdateEdited uses it to place the identity after the new values.
    for (int i = 0; i < params.size(); ++i)
        BindValue(stmt, first + i, params[i]);
}

int TTable::TImpl::StepDone(sqlite3_stmt* stmt, const QString& what)
{
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        Fail(rc, what);
    return rc;
}

void TTable::TImpl::CloseConnection()
{
    // The note is made only for a connection that was really opened, which pairs it with
    // NoteConnectionOpened in Open, also when Open fails halfway and ends up here.
    if (db)
        NoteConnectionClosed(path);
    for (sqlite3_stmt* stmt : std::as_const(statements))
        sqlite3_finalize(stmt);
    statements.clear();
    // The insert statement lives outside the cache and needs its own finalize. All statements go
    // before the close, because sqlite3_close_v2 keeps a connection alive, locks included, while a
    // statement on it remains.
    sqlite3_finalize(insertStmt);
    insertStmt = nullptr;
    sqlite3_close_v2(db);
    db = nullptr;
    collectFunction = false;
}

// ---- schema and order ----

int TTable::TImpl::FieldNo(const QString& name) const
{
    // Open enters each field under its own spelling and in upper case, so the usual exact spelling
    // is found without building a folded copy. The result is -1 for an unknown name.
    // ValidateSchema refuses names that differ only in case, so the two kinds of entry do not
    // collide.
    const auto it = fieldIndex.constFind(name);  // the spelling of the definition, without case folding
    return it != fieldIndex.constEnd() ? it.value() : fieldIndex.value(name.toUpper(), -1);
}

std::vector<int> TTable::TImpl::FieldNos(const QStringList& names) const
{
    std::vector<int> result;
    for (const QString& name : names) {
        const int f = FieldNo(name);
        if (f < 0)
            ThrowTable(QStringLiteral("Field '%1' not found in table %2").arg(name, self->TableName));
        result.push_back(f);
    }
    return result;
}

std::vector<int> TTable::TImpl::NumericFieldNos(const QStringList& names) const
{
    std::vector<int> result = FieldNos(names);
    for (const int f : result) {
        if (!IsNumericType(fieldDefs[size_t(f)].Type))
            ThrowTable(QStringLiteral("Field '%1' is not numeric").arg(fieldDefs[size_t(f)].Name));
    }
    return result;
}

const TIndexDef* TTable::TImpl::FindIndex(const QString& name, int* position) const
{
    for (size_t i = 0; i < indexDefs.size(); ++i) {
        const TIndexDef& def = indexDefs[i];
        // An empty name asks for the primary index, whatever that index is called; any other name
        // is compared without regard to case. The returned pointer points into indexDefs and ends
        // when Open loads the definitions again.
        if (name.isEmpty() ? IsPrimary(def) : def.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (position)
                *position = int(i);
            return &def;
        }
    }
    return nullptr;
}

QString TTable::TImpl::KeyExpr(const TKeyColumn& column) const
{
    // A negative field number stands for the row id. The NOCASE here has to match the collation
    // BuildSchema gave the index, or SQLite could not answer the order and the bounds from that
    // index and would sort the rows instead.
    if (column.field < 0)
        return QLatin1String(kRowIdColumn);
    const QString name = QuoteIdent(fieldDefs[size_t(column.field)].Name);
    return column.noCase ? name + QLatin1String(" COLLATE NOCASE") : name;
}

// Switches to another order (the row id is appended as the last key column) and finds the
// current row again in it; a range belongs to the old order and ends.
void TTable::TImpl::Reorder(std::vector<TKeyColumn> columns, const QString& name)
{
    columns.push_back({});
    const bool hadCurrent = HasCurrent();
    std::vector<QVariant> values;
    if (hadCurrent) {
        // The values are read while the batch and the old order still stand. They include the row
        // id as the last part, so that among rows with equal key values the seek below comes back
        // to the same row.
        for (const TKeyColumn& column : columns)
            values.push_back(column.field < 0 ? QVariant(CurrentRowId()) : CurrentValue(column.field));
    }
    indexName = name;
    UseOrder(columns);
    // The range is dropped before BuildBase, since its values were given for the columns of the
    // old key; a filter names its own fields and stays in force.
    hasRange = false;
    BuildBase();
    // The inclusive seek lands on the same row, or on the next one in the new order if that row is
    // gone or filtered out. If nothing follows either, the cursor goes to the first row.
    if (!hadCurrent || !SeekTo(values, true))
        LoadFirst(false);
}

void TTable::TImpl::UseOrder(const std::vector<TKeyColumn>& columns)
{
    key = columns;
    // Both directions are built together, with each column flipped for backward. Because the row
    // id is the last column, no two rows are equal in the order, and a backward walk is the exact
    // reverse of a forward one, without rows skipped or repeated among equal keys.
    QStringList forward, backward;
    for (const TKeyColumn& column : key) {
        const QString expr = KeyExpr(column);
        forward << expr + (column.descending ? QLatin1String(" DESC") : QLatin1String(" ASC"));
        backward << expr + (column.descending ? QLatin1String(" ASC") : QLatin1String(" DESC"));
    }
    orderForward = forward.join(QLatin1String(", "));
    orderBackward = backward.join(QLatin1String(", "));
}

// Every field equal to its value (or starting with it for partial keys), for filters and Locate.
TTable::TImpl::TCondition TTable::TImpl::MatchCondition(const std::vector<int>& fieldNos, const QVariantList& values,
                                                        int options) const
{
    TCondition condition;
    for (size_t i = 0; i < fieldNos.size(); ++i) {
        const int f = fieldNos[i];
        const QString column = QuoteIdent(fieldDefs[size_t(f)].Name);
        const QVariant& value = values[int(i)];
        const bool text = IsTextType(fieldDefs[size_t(f)].Type) && value.isValid();
        const QString collate =
            text && (options & loCaseInsensitive) ? QStringLiteral(" COLLATE UNOCASE") : QString();
        // "= NULL" would match nothing, so a null value asks for the empty field.
        if (!value.isValid())
            condition.And(column + QLatin1String(" IS NULL"));
        else if (text && (options & loPartialKey))
            condition.And(QStringLiteral("substr(%1, 1, ?) = ?%2").arg(column, collate),
                          {qint64(value.toString().toUcs4().size()), value});
        else
            condition.And(column + QLatin1String(" = ?") + collate, {value});
    }
    return condition;
}

void TTable::TImpl::BuildBase()
{
    // Builds the condition that the range and filter put on the cursor's queries. It must run
    // again after any change to the key, range or filter, and the batch must then be loaded anew,
    // since its rows were read under the old condition.
    base = TCondition();
    if (hasRange) {
        // Lexicographic bounds in index order; the first column also gets a plain bound so that
        // SQLite walks only the range of the index.
        for (int bound = 0; bound < 2; ++bound) {
            const QVariantList& values = bound == 0 ? rangeStart : rangeEnd;
            // An empty list leaves that side of the range open.
            if (values.isEmpty())
                continue;
            auto cmp = [&](int k, bool orEqual) {
                const bool lower = bound == 0;
                // Bounds are meant in index order, so a descending column turns them round: with a
                // range from 9 to 3 on a descending key, the start means column <= 9 and the end
                // means column >= 3.
                const bool greater = lower != key[size_t(k)].descending;
                return greater ? (orEqual ? TCmp::Ge : TCmp::Gt) : (orEqual ? TCmp::Le : TCmp::Lt);
            };
            QVariantList params;
            base.And(Compare(KeyExpr(key[0]), cmp(0, true), values[0], params), params);
            if (values.size() > 1) {
                QString sql;
                QVariantList nested;
                // The comparison is built from the last column inwards. For a start of (5, 7) on
                // columns A and B the first pass gives B >= 7, and the second wraps it into (A > 5
                // OR (A = 5 AND B >= 7)). Only the last column allows equality; an earlier column
                // that is equal hands the decision to the next.
                for (int k = int(values.size()) - 1; k >= 0; --k) {
                    const QString expr = KeyExpr(key[size_t(k)]);
                    QVariantList p;
                    if (k == values.size() - 1) {
                        sql = Compare(expr, cmp(k, true), values[k], p);
                        nested = p;
                    } else {
                        QString after = Compare(expr, cmp(k, false), values[k], p);
                        QVariantList pe;
                        const QString equal = Compare(expr, TCmp::Eq, values[k], pe);
                        sql = QStringLiteral("(%1 OR (%2 AND %3))").arg(after, equal, sql);
                        // The parameters must follow the text from left to right: the strict
                        // bound, the equality, then everything nested. For the start (5, 7) that
                        // is 5, 5, 7.
                        nested = p + pe + nested;
                    }
                }
                base.And(sql, nested);
            }
        }
    }
    if (hasFilter) {
        const TCondition filter = MatchCondition(filterFields, filterValues, filterOptions);
        base.And(filter.sql, filter.params);
    }
    // Conditions with different shapes make different statement texts, so the cache could grow
    // with each new filter. It is emptied here because no caller of BuildBase holds a cached
    // statement at this point.
    if (statements.size() > kMaxStatements) {
        for (sqlite3_stmt* stmt : std::as_const(statements))
            sqlite3_finalize(stmt);
        statements.clear();
    }
}

// ---- cursor ----

QVariant TTable::TImpl::CurrentValue(int field) const
{
    // After a post that could not be patched into the batch, the current row is the one in
    // postedValues, and the batch still shows the state before it.
    if (posted)
        return postedValues[size_t(field)];
    return HasCurrent() ? rows.Value(current, field) : QVariant();
}

std::vector<QVariant> TTable::TImpl::CurrentKey() const
{
    std::vector<QVariant> values;
    // The values follow the key columns and end with the row id, the form that Fetch takes as a
    // complete position.
    for (const TKeyColumn& column : key)
        values.push_back(column.field < 0 ? QVariant(CurrentRowId()) : CurrentValue(column.field));
    return values;
}

int TTable::TImpl::Query(TRows& into, const TCondition& condition, bool backward, int limit, bool withBase)
{
    TCondition where = withBase ? base : TCondition();
    if (!condition.IsEmpty())
        where.And(condition.sql, condition.params);
    // The position and limit are bound and not written into the text, so a walk through the table
    // runs the same few cached statements again and again. Rows are appended to into, which lets
    // Fetch gather one batch from several queries.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT ?")
                            .arg(selectColumns, QLatin1String(kRowsTable),
                                 where.IsEmpty() ? QStringLiteral("1") : where.sql,
                                 backward ? orderBackward : orderForward);
    sqlite3_stmt* stmt = Statement(sql);
    BindAll(stmt, where.params);
    sqlite3_bind_int(stmt, int(where.params.size()) + 1, limit);
    return ReadAll(stmt, into);
}

int TTable::TImpl::ReadAll(sqlite3_stmt* stmt, TRows& into)
{
    int added = 0, rc;
    // The loop reads to the end and resets the statement even after an error, so no read lock
    // outlasts the call. Rows added before an error stay in into; the cursor methods pass their
    // spare batch, which leaves the current one untouched.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        into.AddFromStatement(stmt);
        ++added;
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("Cannot read table"));
    return added;
}

// Rows from a position in the active order: with `from` empty from the start (or the end when
// backward); otherwise from the key prefix `from` on, including rows equal to it when inclusive.
// Each query is one equality prefix plus one bound on the next key column, which SQLite answers
// from the index.
int TTable::TImpl::Fetch(TRows& into, bool backward, const std::vector<QVariant>& from, bool inclusive, int limit)
{
    // A whole key ends with the row id, which alone then gives the place in the order.
    if (!backward && (from.empty() || from.size() == key.size()) && WalksByRowId())
        return FetchByRowId(into, from.empty() ? QVariant() : from.back(), inclusive, limit);
    into.Clear();
    into.columns = int(fieldDefs.size());
    std::vector<TCondition> parts;
    if (from.empty()) {
        parts.emplace_back();
    } else {
        auto equalPrefix = [&](size_t count) {
            TCondition c;
            for (size_t k = 0; k < count; ++k) {
                QVariantList p;
                c.And(Compare(KeyExpr(key[k]), TCmp::Eq, from[k], p), p);
            }
            return c;
        };
        // Rows equal to the given prefix come first in the order, so they form the first part.
        if (inclusive)
            parts.push_back(equalPrefix(from.size()));
        // The rows after a position are split by the first column that differs, from the last key
        // column to the first, so the nearest rows come first. From (A = 5, row id 12) forward,
        // the parts are "A = 5 and row id > 12", then "A > 5". Running them in this order gives
        // the rows in key order without a sort across parts.
        for (size_t j = from.size(); j-- > 0;) {
            const QString expr = KeyExpr(key[j]);
            // Forward on an ascending column and backward on a descending one both go towards
            // greater values; the other two combinations go towards smaller ones.
            const bool valueGreater = key[j].descending == backward;
            const QVariant& v = from[j];
            if (valueGreater) {
                TCondition c = equalPrefix(j);
                QVariantList p;
                c.And(Compare(expr, TCmp::Gt, v, p), p);
                parts.push_back(c);
            } else if (v.isValid()) {
                // NULL is the smallest value, so going down from a value visits the smaller values
                // first and the NULL rows last, as a part of their own. Going down from NULL there
                // is nothing left, and this column adds no part. The NULL part is left out for the
                // row id and for required fields.
                TCondition c = equalPrefix(j);
                c.And(expr + QLatin1String(" < ?"), {v});
                parts.push_back(c);
                if (key[j].field >= 0 && !fieldDefs[size_t(key[j].field)].Required) {
                    TCondition n = equalPrefix(j);
                    n.And(expr + QLatin1String(" IS NULL"));
                    parts.push_back(n);
                }
            }
        }
    }
    for (const TCondition& part : parts) {
        // Later parts hold rows further away, so they are not queried once the batch is full.
        if (into.Count() >= limit)
            break;
        Query(into, part, backward, limit - into.Count());
    }
    return into.Count();
}

bool TTable::TImpl::WalksByRowId() const
{
    // Reading by row id saves the detour through the index, and gives the same rows only under all
    // of these conditions: the connection is exclusive, there is no range or filter, and the order
    // is the one ascending numeric key whose values were seen to rise with the row ids. The key
    // then has two columns, that field and the row id.
    return rowIdsInKeyOrder && exclusive && base.IsEmpty() && key.size() == 2 && key[0].field == orderField &&
           !key[0].descending;
}

int TTable::TImpl::FetchByRowId(TRows& into, const QVariant& fromRowId, bool inclusive, int limit)
{
    into.Clear();
    into.columns = int(fieldDefs.size());
    const QString rowId = QLatin1String(kRowIdColumn);
    const QString where = fromRowId.isValid() ? rowId + (inclusive ? QLatin1String(" >= ?") : QLatin1String(" > ?"))
                                              : QStringLiteral("1");
    // The row id alone marks the place, so this takes one query where Fetch needs up to one part
    // per key column. An invalid row id means from the start, and then the limit is the first
    // parameter instead of the second.
    sqlite3_stmt* stmt = Statement(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT ?")
                                       .arg(selectColumns, QLatin1String(kRowsTable), where, rowId));
    int parameter = 1;
    if (fromRowId.isValid())
        sqlite3_bind_int64(stmt, parameter++, StoredInt(fromRowId));
    sqlite3_bind_int(stmt, parameter, limit);
    return ReadAll(stmt, into);
}

void TTable::TImpl::StartKeyOrder()
{
    // Both shortcuts start from knowledge that only an exclusive connection can keep, since nobody
    // else can add rows behind its back. A count of -1 means unknown. The rise of keys with row
    // ids is assumed for an empty table alone, because rows already present were not watched by
    // NoteAddedKey.
    highestKey = QVariant();
    rowIdsInKeyOrder = false;
    knownRowCount = -1;
    if (!exclusive)
        return;
    sqlite3_stmt* stmt = Statement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(kRowsTable)));
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("Cannot read table"));
    const bool empty = rc == SQLITE_DONE;
    rowIdsInKeyOrder = empty && orderField >= 0;
    if (empty)
        knownRowCount = 0;
}

// SQLite gives a new row the highest row id yet, so the order holds while each new key is above
// every earlier one; anything else (a null key, a key of another kind) ends it for good.
void TTable::TImpl::NoteAddedKey(const QVariant& keyValue)
{
    if (!rowIdsInKeyOrder)
        return;
    const int type = keyValue.typeId();
    const bool numeric = type == QMetaType::LongLong || type == QMetaType::Double;
    // The new key must have the same kind as the highest so far, so integers are compared as
    // integers and lose no digits in a conversion. For keys 10, 20, 15 the first two are accepted
    // and the third ends the row id order. If the commit of an accepted row then fails, highestKey
    // is merely too high, which can end the order early but not keep it wrongly.
    bool above = numeric && (!highestKey.isValid() || highestKey.typeId() == type);
    if (above && highestKey.isValid())
        above = type == QMetaType::LongLong ? StoredInt(keyValue) > StoredInt(highestKey)
                                            : StoredFloat(keyValue) > StoredFloat(highestKey);
    rowIdsInKeyOrder = above;
    if (above)
        highestKey = keyValue;
}

void TTable::TImpl::LoadFirst(bool backward)
{
    fetchSize = kFirstFetch;
    // The change counter is read before the rows. A commit that comes in between then makes the
    // batch look stale and costs one more fetch; read afterwards, the counter would hide that
    // commit. MoveOn, SeekTo and LoadOne keep the same order.
    const quint64 changes = Changes();
    const int count = Fetch(spare, backward, {}, true, fetchSize);
    Fresh(changes);
    posted = false;
    if (count > 0) {
        std::swap(rows, spare);
        // A backward fetch returns the nearest row first, while a batch is kept in forward order.
        // For the last 16 rows of 40, rows 40 to 25 arrive, are turned round to 25 to 40, and the
        // current index is 15.
        if (backward)
            rows.Reverse();
        current = backward ? rows.Count() - 1 : 0;
        bof = !backward;
        eof = backward;
    } else {
        rows.Clear();
        current = -1;
        // With no rows the cursor stands at both ends at once, so a loop in either direction stops
        // before its first step.
        bof = eof = true;
    }
}

bool TTable::TImpl::MoveOn(bool backward)
{
    if (!HasCurrent())
        return false;
    // A step inside the batch needs no query as long as the batch is fresh. A posted row or a
    // stale batch goes on to the fetch below, which continues from the key of the current row;
    // that works even when the row itself was deleted meanwhile, because only its values are
    // compared.
    if (!posted && (backward ? current > 0 : current + 1 < rows.Count()) && !BatchStale()) {
        current += backward ? -1 : 1;
        return true;
    }
    const quint64 changes = Changes();
    const int count = Fetch(spare, backward, CurrentKey(), false, fetchSize);
    // At the end of the table the current row and the batch stay as they are; Next and Prior turn
    // the false into Eof or Bof.
    if (count == 0)
        return false;
    fetchSize = std::min(fetchSize * 2, kMaxFetch);
    std::swap(rows, spare);
    Fresh(changes);
    if (backward)
        rows.Reverse();
    current = backward ? count - 1 : 0;
    posted = false;
    return true;
}

bool TTable::TImpl::SeekTo(const std::vector<QVariant>& from, bool inclusive)
{
    // Moves to the first row at or after a position in the active order, or strictly after it when
    // not inclusive. Without such a row nothing but the fetch size changes, and the caller chooses
    // where to go: FindNearest and Delete take the last row, Invalidate the first.
    fetchSize = kFirstFetch;
    const quint64 changes = Changes();
    if (Fetch(spare, false, from, inclusive, fetchSize) == 0)
        return false;
    std::swap(rows, spare);
    Fresh(changes);
    current = 0;
    posted = false;
    bof = eof = false;
    return true;
}

// Makes the first row meeting the condition the current row; false (and no move) when none.
bool TTable::TImpl::LoadOne(const TCondition& condition, bool withBase)
{
    spare.Clear();
    spare.columns = int(fieldDefs.size());
    const quint64 changes = Changes();
    // The query follows the active order, so of several matching rows the first in that order
    // wins, wherever the cursor stood. The batch then holds this one row, and the next move
    // fetches around it from its key.
    if (Query(spare, condition, false, 1, withBase) == 0)
        return false;
    std::swap(rows, spare);
    Fresh(changes);
    current = 0;
    posted = false;
    fetchSize = kFirstFetch;
    bof = eof = false;
    return true;
}

// After a rollback the batch may hold rows that are gone: find the current row again.
void TTable::TImpl::Invalidate()
{
    if (HasCurrent() && SeekTo(CurrentKey(), true))
        return;
    LoadFirst(false);
}

// The current row's id and primary key, which a statement on that row must still find.
QVariantList TTable::TImpl::Identity() const
{
    // The row id comes first, as identitySql expects, and Post reads it back from position 0. The
    // primary key values are added because a row id can be given again after a delete: a new row
    // with the same id but another key is then not taken for the old one.
    QVariantList identity{QVariant(CurrentRowId())};
    for (const int f : primaryFields)
        identity << CurrentValue(f);
    return identity;
}

// Makes the row as it is stored now the only row of the batch; false (and no change) when it
// is gone.
bool TTable::TImpl::ReloadCurrent(const QVariantList& identity)
{
    const bool wasBof = bof, wasEof = eof;
    // The range and filter are left out here: a row that another user changed so that it no longer
    // passes the filter still exists and must be found. LoadOne clears both end flags, and as the
    // cursor has not moved they are put back.
    if (!LoadOne({identitySql, identity}, false))
        return false;
    bof = wasBof;
    eof = wasEof;
    return true;
}

// Whether the current batch row holds what the file holds: in a file this connection holds
// exclusively only its own writes change rows, and those mark the batch stale or patch it.
bool TTable::TImpl::BatchRowIsStored()
{
    return exclusive && !posted && current >= 0 && current < rows.Count() && !BatchStale();
}

namespace {

// The cell a bound value reads back as, where that is certain: a value of its column's own kind.
// False for anything SQLite's column affinity might convert.
bool CellAsStored(TFieldType type, const QVariant& value, const QByteArray& bound, std::string& arena, TCell& cell)
{
    // The value must match the storage class of its column. An integer written to a REAL column,
    // for example, reads back as a floating-point number, so it is refused here, and
    // PatchCurrentRow then leaves the batch alone.
    const QString column = ColumnType(type);
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        cell.kind = TCell::Null;
        return true;
    case QMetaType::LongLong:
        if (column != QLatin1String("INTEGER"))
            return false;
        cell.kind = TCell::Int;
        cell.i = StoredInt(value);
        return true;
    case QMetaType::Double: {
        const double d = StoredFloat(value);
        // NaN is refused because SQLite stores it as NULL, so the cell would not read back as
        // written.
        if (column != QLatin1String("REAL") || !std::isfinite(d))
            return false;
        cell.kind = TCell::Float;
        cell.d = d;
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const bool text = value.typeId() == QMetaType::QString;
        if (column != QLatin1String(text ? "TEXT" : "BLOB"))
            return false;
        cell.kind = text ? TCell::Text : TCell::Blob;
        // Cells point into the shared arena by offset, so appending does not disturb the cells
        // already there. If a later field of the same row is refused, the bytes added here stay
        // unused until the batch is cleared.
        cell.s.off = quint32(arena.size());
        cell.s.len = quint32(bound.size());
        arena.append(bound.constData(), size_t(bound.size()));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

// Writes the fields an update stored into the batch row it came from, so that the batch stays
// usable and the next move needs no fetch. Only while the row keeps its place in the order (no
// key column changed) and no filter might drop it; false (nothing patched) otherwise.
bool TTable::TImpl::PatchCurrentRow(qint64 rowId)
{
    // The row id comparison guards against a batch that no longer stands on the edited row. A
    // filter may test a changed field and so rules out patching, while a range needs no test
    // because it covers key columns only, and those are compared next.
    if (posted || hasFilter || current < 0 || current >= rows.Count() || rows.rowIds[size_t(current)] != rowId)
        return false;
    for (const TKeyColumn& column : key) {
        if (column.field >= 0 && editValues[size_t(column.field)] != editOriginal[size_t(column.field)])
            return false;
    }
    // All cells are worked out before one is written, so a field that cannot be patched leaves the
    // batch row whole instead of half old and half new.
    std::vector<std::pair<size_t, TCell>> patched;
    for (size_t i = 0; i < fieldDefs.size(); ++i) {
        if (!editChanged[i])
            continue;
        TCell cell;
        if (!CellAsStored(fieldDefs[i].Type, editValues[i], postBytes[i], rows.arena, cell))
            return false;
        patched.emplace_back(i, cell);
    }
    for (const auto& [field, cell] : patched)
        rows.cells[size_t(current) * size_t(rows.columns) + field] = cell;
    return true;
}

void TTable::TImpl::FailRowGone() const
{
    throw EDatabaseError(TKind::Other,
                         QStringLiteral("The row has been deleted by another user: %1").arg(path));
}

bool TTable::TImpl::RowStillThere(const QVariantList& identity)
{
    // Tells a deleted row from a changed one after an update matched nothing. It uses the same
    // identity condition as the update but without the old field values.
    sqlite3_stmt* stmt =
        Statement(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QLatin1String(kRowsTable), identitySql));
    BindAll(stmt, identity);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("Cannot read table"));
    return rc == SQLITE_ROW;
}

void TTable::TImpl::Fresh(quint64 changes)
{
    // Callers pass the counter value they read before their query, not the present one. The known
    // data version is not renewed here, so a commit by another process that the fetch already saw
    // can cause one needless fetch later, but none is missed.
    seenChanges = changes;
    staleBatch = false;
    checkedAt = CoarseMs();
}

// Whether rows read ahead may miss a commit made since: one through this process shows at once,
// one of another process within kRecheckMs. Nobody else commits while this connection holds the
// write lock.
bool TTable::TImpl::BatchStale()
{
    // The cheap tests come first, since this runs on each step inside a batch. Once staleBatch is
    // set it stays set until Fresh marks a new batch.
    if (staleBatch || Changes() != seenChanges)
        return true;
    if (inTransaction || exclusive)
        return false;
    const qint64 now = CoarseMs();
    // With kRecheckMs at 50 and the last check at 1000, moves up to 1049 trust the batch and a
    // move at 1050 asks SQLite. The time is stored before the answer is known, so a busy file is
    // not asked on each move either.
    if (now - checkedAt < kRecheckMs)
        return false;
    checkedAt = now;
    const int version = DataVersion();
    if (version == dataVersion)
        return false;
    dataVersion = version;
    staleBatch = true;
    return true;
}

void TTable::TImpl::Committed()
{
    // This must follow the successful COMMIT. Counting earlier would let another table of this
    // process fetch the old rows and mark them fresh under the new count.
    fileChanges->fetch_add(1, std::memory_order_acq_rel);
}

// SQLite's count of commits by other connections; the last known count while the file is busy
// (the check is only a hint, it must not fail a move).
int TTable::TImpl::DataVersion()
{
    sqlite3_stmt* stmt = Statement(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(stmt);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : dataVersion;
    sqlite3_reset(stmt);
    return version;
}

// ---- editing ----

QVariant TTable::TImpl::ReadValue(int field) const
{
    if (state == TTableState::Edit || state == TTableState::Insert)
        return editValues[size_t(field)];
    return CurrentValue(field);
}

void TTable::TImpl::WriteValue(int field, const QVariant& value)
{
    if (state != TTableState::Edit && state != TTableState::Insert)
        ThrowTable(QStringLiteral("Table %1 is not in edit or insert mode").arg(self->TableName));
    // WriteValue converts the value to the form the field's type is stored in, while WriteStored
    // takes it as given and so expects it in that form already. Both mark the field as changed
    // even if the value is the same, and UpdateEdited then writes and checks it.
    editValues[size_t(field)] = NormalizeValue(fieldDefs[size_t(field)], value, true, self->TableName);
    editChanged[size_t(field)] = true;
    modified = true;
}

void TTable::TImpl::WriteStored(int field, QVariant stored)
{
    if (state != TTableState::Edit && state != TTableState::Insert)
        ThrowTable(QStringLiteral("Table %1 is not in edit or insert mode").arg(self->TableName));
    editValues[size_t(field)] = std::move(stored);
    editChanged[size_t(field)] = true;
    modified = true;
}

void TTable::TImpl::CheckActive() const
{
    if (state == TTableState::Inactive)
        ThrowTable(QStringLiteral("Table %1 is not open").arg(self->TableName));
}

// Navigation stores a pending change first, as the engine's data sets did.
void TTable::TImpl::CheckBrowseMode()
{
    CheckActive();
    if (state == TTableState::Edit || state == TTableState::Insert) {
        // A post that fails throws from here, so the navigation does not take place and the edit
        // stays open with its values. An edit in which no field was written is dropped without
        // touching the file.
        if (modified)
            self->Post();
        else
            self->Cancel();
    }
}

void TTable::TImpl::BeginWrite(bool& ownTransaction, bool& savepoint, bool needsSavepoint)
{
    ownTransaction = savepoint = false;
    // A running slice read blocks writing before a transaction is begun, so there is nothing to
    // undo on this path.
    if (*slices > 0)
        ThrowTable(QStringLiteral("Table %1 is being read in slices and cannot be written").arg(path));
    if (!inTransaction) {
        // BEGIN IMMEDIATE takes the write lock at once. A busy file is thus reported before
        // anything was changed, not in the middle of the write.
        Exec(QStringLiteral("BEGIN IMMEDIATE"));
        ownTransaction = true;
    } else if (needsSavepoint) {
        // Inside the caller's transaction a failed write must not undo earlier ones, so a write of
        // several statements gets a savepoint to go back to. A single statement needs none,
        // because SQLite undoes a failed statement by itself.
        Exec(QStringLiteral("SAVEPOINT post"));
        savepoint = true;
    }
}

void TTable::TImpl::EndWrite(bool ownTransaction, bool savepoint, bool success)
{
    if (success) {
        if (savepoint)
            Exec(QStringLiteral("RELEASE post"));
        if (ownTransaction) {
            // COMMIT is stepped here and not through Exec, because a failed commit leaves the
            // transaction open: it has to be rolled back before the exception leaves, or the write
            // lock would stay. The autocommit test skips the rollback when SQLite has already done
            // it.
            sqlite3_stmt* commit = Statement(QStringLiteral("COMMIT"));
            const int rc = sqlite3_step(commit);
            sqlite3_reset(commit);
            if (rc != SQLITE_DONE) {
                if (!sqlite3_get_autocommit(db))
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                Fail(rc, QStringLiteral("Cannot store the change"));
            }
            Committed();
        }
        return;
    }
    // On this path an exception is already on its way, so the results are not checked and nothing
    // is thrown that would replace the first error. ROLLBACK TO keeps the savepoint itself, hence
    // the RELEASE after it.
    if (savepoint)
        sqlite3_exec(db, "ROLLBACK TO post; RELEASE post", nullptr, nullptr, nullptr);
    if (ownTransaction && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Gives every empty automatic-number field of a new row the next number and keeps the counter
// above every number stored.
qint64 TTable::TImpl::NextAutoInc(const std::vector<QVariant>& values)
{
    // Must run inside the write transaction that stores the row; otherwise two writers could read
    // the same counter and hand out the same number. A missing counter row counts as 0.
    sqlite3_stmt* read = Statement(QStringLiteral("SELECT value FROM tableinfo WHERE key = 'autoinc'"));
    qint64 last = 0;
    int rc = sqlite3_step(read);
    if (rc == SQLITE_ROW)
        last = sqlite3_column_int64(read, 0);
    sqlite3_reset(read);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("Cannot read the automatic number"));
    qint64 highest = last;
    for (size_t i = 0; i < values.size(); ++i) {
        // A number the caller supplied raises the counter too. With the counter at 10, an empty
        // field makes it 11, while a supplied 50 makes it 50 and the next row gets 51. Several
        // empty automatic fields of one row share one number, since Post fills all of them with
        // the returned value.
        if (fieldDefs[i].Type == TFieldType::AutoInc)
            highest = std::max(highest, values[i].isValid() ? values[i].toLongLong() : last + 1);
    }
    sqlite3_stmt* write = Statement(QStringLiteral("UPDATE tableinfo SET value = ? WHERE key = 'autoinc'"));
    sqlite3_bind_int64(write, 1, highest);
    StepDone(write, QStringLiteral("Cannot store the automatic number"));
    return last + 1;
}

// Binds a field of the row being posted; text and bytes are converted once and bound without a
// copy, kept until the next post.
void TTable::TImpl::BindForPost(sqlite3_stmt* stmt, int column, size_t field)
{
    const QVariant& v = editValues[field];
    switch (v.typeId()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, column, StoredInt(v));
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, column, StoredFloat(v));
        break;
    case QMetaType::QString:
        // With SQLITE_STATIC, SQLite reads the buffer in place, so postBytes[field] must not
        // change until the statement has run. PatchCurrentRow uses the same bytes afterwards to
        // fill the batch row.
        postBytes[field] = v.toString().toUtf8();
        sqlite3_bind_text(stmt, column, postBytes[field].constData(), int(postBytes[field].size()),
                          SQLITE_STATIC);
        break;
    case QMetaType::QByteArray:
        postBytes[field] = v.toByteArray();
        sqlite3_bind_blob(stmt, column, postBytes[field].constData(), int(postBytes[field].size()),
                          SQLITE_STATIC);
        break;
    // An invalid value, and any kind other than the four above, is stored as NULL; WriteValue and
    // WriteStored are expected to have left only stored forms here.
    default:
        sqlite3_bind_null(stmt, column);
        break;
    }
}

// Stores the new row; returns its row id.
qint64 TTable::TImpl::InsertEdited()
{
    // The insert always names all fields, so one statement, prepared at the first insert, serves
    // until the connection closes. The row id is not among its columns, so SQLite assigns it.
    if (!insertStmt) {
        const int rc = sqlite3_prepare_v3(db, insertSql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT,
                                          &insertStmt, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc, QStringLiteral("Cannot store the row"));
    }
    postBytes.resize(fieldDefs.size());
    for (size_t i = 0; i < fieldDefs.size(); ++i)
        BindForPost(insertStmt, int(i) + 1, i);
    const int rc = sqlite3_step(insertStmt);
    sqlite3_reset(insertStmt);
    if (rc != SQLITE_DONE)
        Fail(rc, QStringLiteral("Cannot store the row"));
    return sqlite3_last_insert_rowid(db);
}

// Stores the fields this edit changed, and only while each of them still holds what Edit read:
// two users editing one row never overwrite each other unseen. A change to another field of the
// row by someone else meanwhile is kept; a change to one of these fails the post and keeps the
// edit, so the caller can read the row again and repeat its change.
void TTable::TImpl::UpdateEdited()
{
    std::vector<size_t> changed;
    for (size_t i = 0; i < fieldDefs.size(); ++i) {
        if (editChanged[i])
            changed.push_back(i);
    }
    if (changed.empty()) {
        // A post without a changed field writes nothing, but it still reports a row that was
        // deleted since Edit.
        if (!RowStillThere(editIdentity))
            FailRowGone();
        return;
    }
    // Edits in a loop change the same fields row after row: their statement is built once.
    if (changed != updateFields) {
        QStringList assignments;
        TCondition unchanged{identitySql, {}};
        for (const size_t i : changed) {
            const QString column = QuoteIdent(fieldDefs[i].Name);
            assignments << column + QLatin1String(" = ?");
            // IS compares NULL as an ordinary value, so a field that was empty when Edit read it
            // matches as long as it is still empty; with = it would never match.
            unchanged.And(column + QLatin1String(" IS ?"));
        }
        updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                        .arg(QLatin1String(kRowsTable), assignments.join(QLatin1String(", ")), unchanged.sql);
        updateFields = changed;
    }
    sqlite3_stmt* stmt = Statement(updateSql);
    postBytes.resize(fieldDefs.size());
    int column = 1;
    // The bind order must follow the text: new values, identity, old values. With two changed
    // fields and a primary key of one field, parameters 1 and 2 are the new values, 3 and 4 the
    // row id and the key, and 5 and 6 the old values.
    for (const size_t i : changed)
        BindForPost(stmt, column++, i);
    BindAll(stmt, editIdentity, column);
    column += int(editIdentity.size());
    for (const size_t i : changed)
        BindValue(stmt, column++, editOriginal[i]);
    StepDone(stmt, QStringLiteral("Cannot store the row"));
    // No row updated means that either the row is gone or one of the changed fields holds
    // something else now. The second look at the row, within the same write transaction, tells
    // which error to raise.
    if (sqlite3_changes(db) > 0)
        return;
    if (!RowStillThere(editIdentity))
        FailRowGone();
    throw EDatabaseError(TKind::RecordChanged,
                         QStringLiteral("Record changed by another user: %1").arg(path));
}

// ---- table files ----

namespace {

void ValidateSchema(const std::vector<TFieldDef>& fields, const std::vector<TIndexDef>& indexes)
{
    if (fields.empty())
        ThrowTable(QStringLiteral("A table needs at least one field"));
    QSet<QString> names;
    // Names are compared in upper case because field lookup ignores case. Refusing control
    // characters also protects the stored index definitions, where BuildSchema joins field names
    // with a line break.
    for (const TFieldDef& f : fields) {
        const QString upper = f.Name.toUpper();
        bool control = false;
        for (QChar c : f.Name)
            control = control || c.unicode() < 32;
        if (f.Name.trimmed().isEmpty() || control || f.Name.startsWith(QLatin1Char('$')) ||
            f.Name.size() > 128)
            ThrowTable(QStringLiteral("Invalid field name '%1'").arg(f.Name));
        if (names.contains(upper))
            ThrowTable(QStringLiteral("Duplicate field name '%1'").arg(f.Name));
        if (f.Size < 0)
            ThrowTable(QStringLiteral("Invalid size of field '%1'").arg(f.Name));
        names.insert(upper);
    }
    QSet<QString> indexNames;
    int primaries = 0;
    for (const TIndexDef& ix : indexes) {
        // A primary index is counted and not checked for a duplicate name, since its name may be
        // empty. Its name is still recorded, so a later secondary index cannot take it.
        if (IsPrimary(ix))
            ++primaries;
        else if (indexNames.contains(ix.Name.toUpper()))
            ThrowTable(QStringLiteral("Duplicate index name '%1'").arg(ix.Name));
        indexNames.insert(ix.Name.toUpper());
        if (ix.Fields.isEmpty())
            ThrowTable(QStringLiteral("Index '%1' has no fields").arg(ix.Name));
        for (const QString& field : ix.Fields) {
            if (!names.contains(field.toUpper()))
                ThrowTable(QStringLiteral("Field '%1' of index '%2' not found").arg(field, ix.Name));
        }
    }
    if (primaries > 1)
        ThrowTable(QStringLiteral("A table has at most one primary index"));
}

// Writes rows table, definitions and indexes into an empty database; the caller holds a
// transaction.
void BuildSchema(const TFileConnection& c, const std::vector<TFieldDef>& fields,
                 const std::vector<TIndexDef>& indexes)
{
    QStringList columns{QLatin1String(kRowIdColumn) + QLatin1String(" INTEGER PRIMARY KEY")};
    for (const TFieldDef& f : fields)
        columns << QuoteIdent(f.Name) + QLatin1Char(' ') + ColumnType(f.Type) +
                       (f.Required && f.Type != TFieldType::AutoInc ? QLatin1String(" NOT NULL") : QLatin1String(""));
    c.Exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    c.Exec(QStringLiteral("PRAGMA user_version = %1").arg(kFormatVersion));
    c.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(kRowsTable), columns.join(QLatin1String(", "))));
    c.Exec(QStringLiteral("CREATE TABLE fielddefs (pos INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
                          "size INTEGER NOT NULL, required INTEGER NOT NULL)"));
    c.Exec(QStringLiteral("CREATE TABLE indexdefs (pos INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                          "fields TEXT NOT NULL, options INTEGER NOT NULL)"));
    c.Exec(QStringLiteral("CREATE TABLE tableinfo (key TEXT PRIMARY KEY, value)"));
    c.Exec(QStringLiteral("INSERT INTO tableinfo VALUES ('autoinc', 0)"));
    for (size_t i = 0; i < fields.size(); ++i) {
        const TFieldDef& f = fields[i];
        c.Run(QStringLiteral("INSERT INTO fielddefs VALUES (?, ?, ?, ?, ?)"),
              {qint64(i), f.Name, TypeName(f.Type), qint64(f.Size), qint64(f.Required ? 1 : 0)});
    }
    auto fieldOf = [&](const QString& name) -> const TFieldDef& {
        // Both callers come after ValidateSchema, which has refused indexes on unknown fields, so
        // the first field at the end is only a fallback.
        for (const TFieldDef& f : fields) {
            if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        return fields.front();
    };
    for (size_t i = 0; i < indexes.size(); ++i) {
        const TIndexDef& ix = indexes[i];
        int options = ix.Options;
        // The stored options carry the primary and unique bits even if the caller left them out,
        // so the index read back by Open is recognised without relying on its empty name.
        if (IsPrimary(ix))
            options |= ixPrimary | ixUnique;
        c.Run(QStringLiteral("INSERT INTO indexdefs VALUES (?, ?, ?, ?)"),
              {qint64(i), ix.Name, ix.Fields.join(QLatin1Char('\n')), qint64(options)});
        QStringList keyColumns;
        for (const QString& name : ix.Fields) {
            const TFieldDef& f = fieldOf(name);
            keyColumns << QuoteIdent(f.Name) +
                              ((options & ixCaseInsensitive) && IsTextType(f.Type) ? QLatin1String(" COLLATE NOCASE")
                                                                                  : QLatin1String("")) +
                              ((options & ixDescending) ? QLatin1String(" DESC") : QLatin1String(""));
        }
        // Indexes are named by position, ix$0, ix$1 and so on, so the user's index name may hold
        // anything and lives only in indexdefs. The column names go in with the last arg call, so
        // a % sign in a field name is not taken for a placeholder.
        c.Exec(QStringLiteral("CREATE %1INDEX \"ix$%2\" ON %3 (%4)")
                   .arg((options & ixUnique) ? QStringLiteral("UNIQUE ") : QString())
                   .arg(i)
                   .arg(QLatin1String(kRowsTable), keyColumns.join(QLatin1String(", "))));
    }
}

[[noreturn]] void ThrowExists(const QString& file)
{
    throw EDatabaseError(TKind::Other, QStringLiteral("Table %1 already exists").arg(file));
}

// Moves a finished table file into place unless a file of that name appeared meanwhile (another
// creator was quicker): false then, and that table stays as it is.
bool MoveIntoPlace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // A file system without that kind of rename: a hard link refuses an existing name as well.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            // After link both names refer to the same finished file, so removing the temporary one
            // leaves the table under its real name.
            return true;
        }
        if (errno == EEXIST)
            return false;
        // Neither (some network shares): the check and the rename are apart.
        if (QFileInfo::exists(to))
            return false;
        if (std::rename(source.constData(), target.constData()) == 0)
            return true;
    }
    throw EDatabaseError(TKind::AccessDenied, QStringLiteral("Cannot create table %1").arg(to));
}

// A new table file is built under a temporary name and moved into place, so that nobody ever
// opens a half-built table and a table made meanwhile by someone else is never replaced.
void CreateNewFile(const QString& file, const std::vector<TFieldDef>& fields, const std::vector<TIndexDef>& indexes)
{
    // The temporary file lies in the folder of the table, because a rename or hard link works only
    // within one file system. The random 16 hex digits keep two creators at the same moment apart.
    const QString temp =
        file + QStringLiteral(".tmp%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    try {
        {
            // The inner block closes the connection before the file is moved, so the table gets
            // its final name with everything written and no lock or journal left.
            TFileConnection c(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            c.Exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            c.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
            BuildSchema(c, fields, indexes);
            c.Exec(QStringLiteral("COMMIT"));
        }
        if (!MoveIntoPlace(temp, file))
            ThrowExists(file);
    } catch (...) {
        // This also runs when another creator was first: ThrowExists is raised inside the try, so
        // the finished but unwanted file is removed too.
        QFile::remove(temp);
        QFile::remove(temp + QLatin1String("-journal"));
        throw;
    }
}

}  // namespace

// ---- TTable ----

TTable::TTable() : impl(std::make_unique<TImpl>())
{
    impl->self = this;
}

TTable::~TTable()
{
    // Close drops a pending edit and rolls back an open transaction, so destroying a table does
    // not store anything by itself.
    Close();
}

QString TTable::FilePath() const
{
    QString folder = DatabaseName;
    QString name = TableFileName(TableName);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString sub = name.left(slash);
        // A folder within the table name is taken relative to DatabaseName unless it is absolute:
        // "/data" with "sub/Items" gives the folder "/data/sub" and the name "Items.DB". The file
        // is then searched without regard to case, and if none is found the composed path is
        // returned, which is where CreateTable puts a new one.
        folder = folder.isEmpty() || QDir::isAbsolutePath(sub) ? sub : folder + QLatin1Char('/') + sub;
        name = name.mid(slash + 1);
    }
    const QString found = FindFileCaseInsensitive(folder, name);
    if (!found.isEmpty())
        return found;
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

bool TTable::Exists() const
{
    return QFileInfo(FilePath()).isFile();
}

void TTable::CreateTable(bool replaceExisting)
{
    if (Active())
        ThrowTable(QStringLiteral("Cannot create table %1 while it is open").arg(TableName));
    ValidateSchema(FieldDefs, IndexDefs);
    const QString file = FilePath();
    if (!QFileInfo::exists(file)) {
        if (!QFileInfo(QFileInfo(file).path()).isDir())
            throw EDatabaseError(TKind::Missing, QStringLiteral("Folder of table %1 does not exist").arg(file));
        CreateNewFile(file, FieldDefs, IndexDefs);
        return;
    }
    if (!replaceExisting)
        ThrowExists(file);
    // Replace in place under an exclusive lock, so that a table in use by someone else is
    // refused instead of being swapped away under them.
    bool notADatabase = false;
    {
        TFileConnection c(file, SQLITE_OPEN_READWRITE);
        try {
            // Taking the exclusive lock first makes a table that someone has open for reading or
            // writing fail as Locked. Dropping and building then happen in one transaction, so an
            // error on the way leaves the old table intact.
            c.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
            QStringList tables;
            sqlite3_stmt* stmt = nullptr;
            int rc = sqlite3_prepare_v2(
                c.db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1, &stmt,
                nullptr);
            while (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
            if (rc != SQLITE_OK)
                c.Fail(rc);
            for (const QString& table : tables)
                c.Exec(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(table)));
            BuildSchema(c, FieldDefs, IndexDefs);
            c.Exec(QStringLiteral("COMMIT"));
        } catch (const EDatabaseError& e) {
            if (e.Kind() != TKind::Corrupt)
                throw;
            // Only noted here, because the file cannot be replaced as a whole until the connection
            // to it is closed at the end of the block.
            notADatabase = true;
        }
    }
    if (notADatabase) {
        // A damaged file is replaced as a whole.
        if (!QFile::remove(file))
            throw EDatabaseError(TKind::AccessDenied, QStringLiteral("Cannot replace table %1").arg(file));
        CreateNewFile(file, FieldDefs, IndexDefs);
    }
}

void TTable::DeleteTable()
{
    if (Active())
        ThrowTable(QStringLiteral("Cannot delete table %1 while it is open").arg(TableName));
    const QString file = FilePath();
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(TKind::Missing, QStringLiteral("Table %1 does not exist").arg(file));
    TFileConnection c(file, SQLITE_OPEN_READWRITE);
    try {
        // The lock proves that nobody is using the table at this moment, and it is held until
        // after the file is removed. A damaged file cannot be locked this way but may still be
        // deleted.
        c.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const EDatabaseError& e) {
        if (e.Kind() != TKind::Corrupt)
            throw;
    }
    if (!QFile::remove(file))
        throw EDatabaseError(TKind::AccessDenied, QStringLiteral("Cannot delete table %1").arg(file));
    // SQLite would take a leftover journal as belonging to a later table of the same name and try
    // to roll it back into that file.
    QFile::remove(file + QLatin1String("-journal"));
}

void TTable::Open()
{
    if (Active())
        return;
    TImpl& d = *impl;
    const QString file = FilePath();
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(TKind::Missing, QStringLiteral("Table %1 does not exist").arg(file));
    if (ReadOnly && QFileInfo::exists(file + QLatin1String("-journal")))
        RollBackHotJournal(file);
    d.path = file;
    d.readOnly = ReadOnly;
    d.exclusive = Exclusive;
    // Without SQLITE_OPEN_CREATE a file that disappears after the check above makes the open fail,
    // instead of being created empty.
    const int flags = (ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                      SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &d.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(d.db ? sqlite3_errmsg(d.db) : sqlite3_errstr(rc));
        sqlite3_close_v2(d.db);
        d.db = nullptr;
        throw EDatabaseError(KindOf(rc), QStringLiteral("%1: %2").arg(message, file));
    }
    // From here on the connection counts as open, and any failure must go through the catch below,
    // which closes it and so balances this note.
    NoteConnectionOpened(file);
    try {
        sqlite3_extended_result_codes(d.db, 1);
        sqlite3_busy_handler(d.db, WaitForLock, &d.busySince);
        sqlite3_create_collation_v2(d.db, "UNOCASE", SQLITE_UTF8, nullptr, UnicodeNoCase, nullptr);
        if (Exclusive) {
            // The connection keeps its lock until it closes: nobody else reads or writes.
            d.Exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            d.Exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
            if (ReadOnly) {
                d.Exec(QStringLiteral("BEGIN"));
                d.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            } else {
                d.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
            }
            // In exclusive locking mode SQLite keeps the locks it gets instead of giving them back
            // at the end of a transaction. This short transaction therefore takes the lock now, so
            // that a conflict with another user shows in Open and not at some later read.
            d.Exec(QStringLiteral("COMMIT"));
        }
        // The definitions are read in one transaction, so a table being replaced in place by
        // CreateTable is seen either wholly old or wholly new, not with the fields of one and the
        // indexes of the other.
        d.Exec(QStringLiteral("BEGIN"));
        sqlite3_stmt* stmt = d.Statement(QStringLiteral("PRAGMA application_id"));
        rc = sqlite3_step(stmt);
        const int applicationId = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
        sqlite3_reset(stmt);
        if (rc != SQLITE_ROW)
            d.Fail(rc, QStringLiteral("Cannot open table"));
        if (applicationId != kApplicationId)
            throw EDatabaseError(TKind::Corrupt, QStringLiteral("%1 is not a table file").arg(file));
        d.fieldDefs.clear();
        d.indexDefs.clear();
        stmt = d.Statement(QStringLiteral("SELECT name, type, size, required FROM fielddefs ORDER BY pos"));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TFieldDef def;
            def.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            if (!TypeFromName(type, def.Type)) {
                sqlite3_reset(stmt);
                throw EDatabaseError(TKind::Corrupt, QStringLiteral("Unknown field type %1 in %2").arg(type, file));
            }
            def.Size = sqlite3_column_int(stmt, 2);
            def.Required = sqlite3_column_int(stmt, 3) != 0;
            d.fieldDefs.push_back(def);
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            d.Fail(rc, QStringLiteral("Cannot open table"));
        stmt = d.Statement(QStringLiteral("SELECT name, fields, options FROM indexdefs ORDER BY pos"));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TIndexDef def;
            def.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            def.Fields = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)))
                             .split(QLatin1Char('\n'));
            def.Options = sqlite3_column_int(stmt, 2);
            d.indexDefs.push_back(def);
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            d.Fail(rc, QStringLiteral("Cannot open table"));
        d.Exec(QStringLiteral("COMMIT"));

        d.fields.clear();
        d.fieldIndex.clear();
        d.requiredFields.clear();
        d.hasAutoInc = false;
        QStringList columns{QLatin1String(kRowIdColumn)};
        for (size_t i = 0; i < d.fieldDefs.size(); ++i) {
            // The field objects are made anew at each Open, so a TField pointer or reference
            // obtained before must be fetched again.
            d.fields.emplace_back(new TField(this, d.fieldDefs[i], int(i)));
            d.fieldIndex.insert(d.fieldDefs[i].Name.toUpper(), int(i));
            d.fieldIndex.insert(d.fieldDefs[i].Name, int(i));
            if (d.fieldDefs[i].Required)
                d.requiredFields.push_back(int(i));
            d.hasAutoInc = d.hasAutoInc || d.fieldDefs[i].Type == TFieldType::AutoInc;
            columns << QuoteIdent(d.fieldDefs[i].Name);
        }
        d.selectColumns = columns.join(QLatin1String(", "));
        QStringList marks;
        // Column 0 is the row id, which reading needs but inserting leaves to SQLite, hence the
        // start at 1 here and the mid(1) below.
        for (int i = 1; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        d.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(QLatin1String(kRowsTable), columns.mid(1).join(QLatin1String(", ")),
                               marks.join(QLatin1String(", ")));
        // The remembered update text contains identitySql, which may differ after this Open, so it
        // must be built again.
        d.updateFields.clear();
        d.primaryFields.clear();
        d.identitySql = QLatin1String(kRowIdColumn) + QLatin1String(" = ?");
        if (const TIndexDef* primary = d.FindIndex(QString())) {
            for (const QString& field : primary->Fields) {
                const int f = d.FieldNo(field);
                if (f < 0)
                    throw EDatabaseError(TKind::Corrupt,
                                         QStringLiteral("Index field %1 not found in %2").arg(field, file));
                d.primaryFields.push_back(f);
                // IS instead of = lets a row whose primary key holds NULL be found again.
                d.identitySql +=
                    QLatin1String(" AND ") + QuoteIdent(d.fieldDefs[size_t(f)].Name) + QLatin1String(" IS ?");
            }
        }
        // Row id order can stand in for the index only with a primary key of a single numeric
        // field; -1 switches that shortcut off for this table.
        d.orderField = d.primaryFields.size() == 1 && IsNumericType(d.fieldDefs[size_t(d.primaryFields[0])].Type)
                           ? d.primaryFields[0]
                           : -1;
        d.StartKeyOrder();
        d.fileChanges = FileChangeCounter(file);
        d.dataVersion = d.DataVersion();
        d.Fresh(d.Changes());
        FieldDefs = d.fieldDefs;
        IndexDefs = d.indexDefs;
        d.rows.Clear();
        d.current = -1;
        d.posted = false;
        d.hasRange = d.hasFilter = false;
        // The state must be Browse before the order is set below, because SetIndexName and
        // SetIndexFieldNames merely remember their argument while the table is inactive.
        d.state = TTableState::Browse;
        const QString pendingIndex = d.indexName;
        d.indexName.clear();
        // An order chosen while the table was closed takes effect here. At most one of the two is
        // pending, because choosing one while closed clears the other. Either call also loads the
        // first rows, and an unknown index makes the whole Open fail.
        if (d.pendingIndexFields.isEmpty())
            SetIndexName(pendingIndex);
        else
            SetIndexFieldNames(d.pendingIndexFields);
    } catch (...) {
        if (d.db && !sqlite3_get_autocommit(d.db))
            sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
        d.state = TTableState::Inactive;
        d.CloseConnection();
        throw;
    }
}

void TTable::Close()
{
    TImpl& d = *impl;
    if (d.state == TTableState::Inactive)
        return;
    // Changes of a transaction that was not committed are undone, and an edit in progress is
    // discarded without a post. The chosen index is kept, so the next Open starts in the same
    // order.
    if (d.db && !sqlite3_get_autocommit(d.db))
        sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    d.inTransaction = false;
    d.CloseConnection();
    d.state = TTableState::Inactive;
    d.rows.Clear();
    d.spare.Clear();
    d.current = -1;
    d.posted = false;
    d.eof = d.bof = true;
    d.editValues.clear();
    d.hasRange = d.hasFilter = false;
    d.base = TImpl::TCondition();
}

bool TTable::Active() const
{
    return impl->state != TTableState::Inactive;
}

TTableState TTable::State() const
{
    return impl->state;
}

void TTable::SetIndexName(const QString& name)
{
    TImpl& d = *impl;
    if (!Active()) {
        d.indexName = name;
        d.pendingIndexFields.clear();
        return;
    }
    const TIndexDef* def = d.FindIndex(name);
    // An empty name is accepted even without a primary index; the key then consists of the row id
    // alone, and FindKey, FindNearest and SetRange refuse to work.
    if (!def && !name.isEmpty())
        ThrowTable(QStringLiteral("Index '%1' not found in table %2").arg(name, TableName));
    // A pending edit is posted only after the name was found to be valid, so a wrong name neither
    // stores nor moves anything.
    d.CheckBrowseMode();
    std::vector<TImpl::TKeyColumn> columns;
    if (def) {
        for (const QString& field : def->Fields) {
            const int f = d.FieldNo(field);
            if (f < 0)
                throw EDatabaseError(TKind::Corrupt, QStringLiteral("Index field %1 not found in %2").arg(field, d.path));
            columns.push_back({f, (def->Options & ixDescending) != 0,
                               (def->Options & ixCaseInsensitive) && IsTextType(d.fieldDefs[size_t(f)].Type)});
        }
    }
    d.pendingIndexFields.clear();
    d.Reorder(columns, def && !IsPrimary(*def) ? def->Name : QString());
}

QString TTable::IndexName() const
{
    return impl->indexName;
}

void TTable::SetIndexFieldNames(const QStringList& fields)
{
    TImpl& d = *impl;
    if (!Active()) {
        d.indexName.clear();
        d.pendingIndexFields = fields;
        return;
    }
    if (fields.isEmpty()) {
        SetIndexName(QString());
        return;
    }
    // Uses an existing index with the same fields in the same order. Its options are not compared,
    // so the rows then follow that index, even if it is descending or ignores case.
    for (const TIndexDef& def : d.indexDefs) {
        if (def.Fields.size() != fields.size())
            continue;
        bool same = true;
        for (int i = 0; i < fields.size(); ++i)
            same = same && def.Fields[i].compare(fields[i], Qt::CaseInsensitive) == 0;
        if (same) {
            SetIndexName(IsPrimary(def) ? QString() : def.Name);
            d.pendingIndexFields = fields;  // kept for the next Open
            return;
        }
    }
    d.CheckBrowseMode();
    std::vector<TImpl::TKeyColumn> columns;
    // Without a matching index the rows are still ordered by these fields, ascending and
    // case-sensitive, but SQLite has to sort them for each fetch. IndexName is empty in that case.
    for (const int f : d.FieldNos(fields))
        columns.push_back({f, false, false});
    d.Reorder(columns, QString());
    d.pendingIndexFields = fields;
}

void TTable::First()
{
    impl->CheckBrowseMode();
    impl->LoadFirst(false);
}

void TTable::Last()
{
    impl->CheckBrowseMode();
    impl->LoadFirst(true);
}

void TTable::Next()
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    // Eof is set by the step that finds no further row, not by reaching the last one. With three
    // rows, two calls of Next stand on the third with Eof false, and the third call stays there
    // and sets it. Prior and Bof mirror this.
    if (d.MoveOn(false))
        d.bof = d.eof = false;
    else
        d.eof = true;
}

void TTable::Prior()
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    if (d.MoveOn(true))
        d.bof = d.eof = false;
    else
        d.bof = true;
}

bool TTable::Eof() const
{
    return impl->eof;
}

bool TTable::Bof() const
{
    return impl->bof;
}

bool TTable::IsEmpty() const
{
    TImpl& d = *impl;
    if (!Active())
        return true;
    // A row being inserted counts as content, even though it is not stored yet.
    if (d.state == TTableState::Insert)
        return false;
    // A current row in a batch that is still fresh proves the table holds rows without a query;
    // series cursors ask this on every step.
    if (d.HasCurrent() && !d.posted && !d.BatchStale())
        return false;
    TRows probe;
    probe.columns = int(d.fieldDefs.size());
    return d.Query(probe, {}, false, 1) == 0;
}

int TTable::RecordCount() const
{
    TImpl& d = *impl;
    d.CheckActive();
    // The remembered count serves only while no range or filter is set. Post and Delete keep it up
    // to date, and Rollback makes it unknown again.
    if (d.base.IsEmpty() && d.knownRowCount >= 0)
        return int(d.knownRowCount);
    const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                            .arg(QLatin1String(kRowsTable), d.base.IsEmpty() ? QStringLiteral("1") : d.base.sql);
    sqlite3_stmt* stmt = d.Statement(sql);
    d.BindAll(stmt, d.base.params);
    const int rc = sqlite3_step(stmt);
    const int count = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        d.Fail(rc, QStringLiteral("Cannot count rows"));
    // Only an exclusive connection may remember the count, since otherwise another user could
    // change it unnoticed.
    if (d.base.IsEmpty() && d.exclusive)
        d.knownRowCount = count;
    return count;
}

namespace {

QVariantList NormalizeKey(const std::vector<TFieldDef>& defs, const std::vector<int>& fieldNos,
                          const QVariantList& values)
{
    QVariantList result;
    // Values are matched to fields by position. There may be fewer values than fields, as in a
    // range on the first key columns, but not more, which the callers check.
    for (int i = 0; i < values.size(); ++i)
        result << NormalizeValue(defs[size_t(fieldNos[size_t(i)])], values[i], false);
    return result;
}

}  // namespace

bool TTable::FindKey(const QVariantList& keyValues)
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    // The last key column is the row id that Reorder appended, so it is not counted as a field the
    // caller can search by. Zero fields means the table stands in plain row id order.
    const int keyFields = int(d.key.size()) - 1;
    if (keyFields == 0)
        ThrowTable(QStringLiteral("Table %1 has no active index").arg(TableName));
    if (keyValues.isEmpty() || keyValues.size() > keyFields)
        ThrowTable(QStringLiteral("FindKey on %1 needs 1 to %2 values").arg(TableName).arg(keyFields));
    TImpl::TCondition condition;
    // Fewer values than key fields search by the leading columns, and the first row with that
    // prefix becomes current. When nothing matches, the cursor stays where it was.
    for (int k = 0; k < keyValues.size(); ++k) {
        const TImpl::TKeyColumn& column = d.key[size_t(k)];
        QVariantList p;
        condition.And(Compare(d.KeyExpr(column), TCmp::Eq,
                              NormalizeValue(d.fieldDefs[size_t(column.field)], keyValues[k], false), p),
                      p);
    }
    return d.LoadOne(condition);
}

void TTable::FindNearest(const QVariantList& keyValues)
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    const int keyFields = int(d.key.size()) - 1;
    if (keyFields == 0)
        ThrowTable(QStringLiteral("Table %1 has no active index").arg(TableName));
    if (keyValues.size() > keyFields)
        ThrowTable(QStringLiteral("FindNearest on %1 takes at most %2 values").arg(TableName).arg(keyFields));
    std::vector<QVariant> from;
    for (int k = 0; k < keyValues.size(); ++k)
        from.push_back(NormalizeValue(d.fieldDefs[size_t(d.key[size_t(k)].field)], keyValues[k], false));
    // Without values the position is empty and the first row is found. If every row lies before
    // the wanted key, the cursor goes to the last row and sets Eof, so a loop that runs until Eof
    // ends at once.
    if (!d.SeekTo(from, true)) {
        d.LoadFirst(true);
        d.eof = true;
    }
}

bool TTable::Locate(const QStringList& fields, const QVariantList& values, int options)
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    if (fields.isEmpty() || fields.size() != values.size())
        ThrowTable(QStringLiteral("Locate on %1 needs one value per field").arg(TableName));
    const std::vector<int> fieldNos = d.FieldNos(fields);
    // The fields need not belong to the active index. The search covers the rows from the start of
    // the active order, not from the current row onwards.
    const TImpl::TCondition condition = d.MatchCondition(fieldNos, NormalizeKey(d.fieldDefs, fieldNos, values), options);
    return d.LoadOne(condition);
}

void TTable::SetRange(const QVariantList& startValues, const QVariantList& endValues)
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    const int keyFields = int(d.key.size()) - 1;
    if (keyFields == 0)
        ThrowTable(QStringLiteral("Table %1 has no active index").arg(TableName));
    if (startValues.size() > keyFields || endValues.size() > keyFields)
        ThrowTable(QStringLiteral("A range of %1 takes at most %2 values").arg(TableName).arg(keyFields));
    std::vector<int> fieldNos;
    for (int k = 0; k < keyFields; ++k)
        fieldNos.push_back(d.key[size_t(k)].field);
    // Both ends are included, and a shorter list bounds only the leading columns: on a key (A, B),
    // start (5) and end (8) take in the rows with A from 5 to 8, whatever B is.
    d.rangeStart = NormalizeKey(d.fieldDefs, fieldNos, startValues);
    d.rangeEnd = NormalizeKey(d.fieldDefs, fieldNos, endValues);
    d.hasRange = true;
    d.BuildBase();
    d.LoadFirst(false);
}

void TTable::CancelRange()
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    d.hasRange = false;
    d.BuildBase();
    d.LoadFirst(false);
}

void TTable::SetFilter(const QStringList& fields, const QVariantList& values, int options)
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    if (fields.size() != values.size())
        ThrowTable(QStringLiteral("A filter of %1 needs one value per field").arg(TableName));
    const std::vector<int> fieldNos = d.FieldNos(fields);
    d.filterValues = NormalizeKey(d.fieldDefs, fieldNos, values);
    d.filterFields = fieldNos;
    d.filterOptions = options;
    // An empty field list is allowed and switches the filter off, the same as CancelFilter.
    d.hasFilter = !fieldNos.empty();
    d.BuildBase();
    d.LoadFirst(false);
}

void TTable::CancelFilter()
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    d.hasFilter = false;
    d.BuildBase();
    d.LoadFirst(false);
}

void TTable::Append()
{
    TImpl& d = *impl;
    d.CheckBrowseMode();
    if (d.readOnly)
        ThrowTable(QStringLiteral("Table %1 is open read-only").arg(TableName));
    // The new row starts with every field empty and none marked as changed. The cursor keeps its
    // place, so Cancel returns to the row that was current before.
    d.editValues.assign(d.fieldDefs.size(), QVariant());
    d.editChanged.assign(d.fieldDefs.size(), false);
    d.state = TTableState::Insert;
    d.modified = false;
}

void TTable::Edit()
{
    TImpl& d = *impl;
    d.CheckActive();
    if (d.state == TTableState::Edit || d.state == TTableState::Insert)
        return;
    if (d.readOnly)
        ThrowTable(QStringLiteral("Table %1 is open read-only").arg(TableName));
    if (!d.HasCurrent()) {
        Append();
        return;
    }
    // The row is read again: rows read ahead may be older than another user's change to it.
    QVariantList identity = d.Identity();
    // The extra read is skipped only when the batch row is known to equal the stored one. When the
    // row is gone, the error comes here and not at the post, and the table stays in browse state.
    if (!d.BatchRowIsStored() && !d.ReloadCurrent(identity))
        d.FailRowGone();
    d.editIdentity = std::move(identity);
    // These are the values UpdateEdited compares against, so they must come from the row as just
    // read. editValues starts as a copy, and unchanged fields are neither written nor compared.
    d.editOriginal.resize(d.fieldDefs.size());
    for (size_t i = 0; i < d.fieldDefs.size(); ++i)
        d.editOriginal[i] = d.CurrentValue(int(i));
    d.editValues = d.editOriginal;
    d.editChanged.assign(d.fieldDefs.size(), false);
    d.state = TTableState::Edit;
    d.modified = false;
}

void TTable::Post()
{
    TImpl& d = *impl;
    d.CheckActive();
    if (d.state != TTableState::Edit && d.state != TTableState::Insert)
        ThrowTable(QStringLiteral("Table %1 is not in edit or insert mode").arg(TableName));
    const bool insert = d.state == TTableState::Insert;
    // An update without the edited row's identity would match no row, or the wrong one.
    CheckInvariant<ETableError>(insert || !d.editIdentity.isEmpty(), "a row in edit state has its identity");
    CheckInvariant<ETableError>(d.editValues.size() == d.fieldDefs.size(), "an edited row has a value per field");
    const size_t count = d.fieldDefs.size();
    const bool hasAutoInc = d.hasAutoInc;
    // Required fields are checked before BeginWrite, so a missing value is reported without taking
    // the write lock, and the edit stays open. An empty automatic number is allowed in a new row,
    // because it is filled in below.
    for (const int i : d.requiredFields) {
        const TFieldDef& def = d.fieldDefs[size_t(i)];
        if (!d.editValues[size_t(i)].isValid() && !(insert && def.Type == TFieldType::AutoInc))
            throw EDatabaseError(TKind::Other, QStringLiteral("Field '%1' must have a value").arg(def.Name));
    }

    std::vector<QVariant>& values = d.editValues;
    std::vector<size_t> numbered;  // automatic numbers given by this post, taken back if it fails
    bool own = false, savepoint = false;
    // Only an insert with an automatic number runs two statements, the counter and the row. If the
    // row fails, the counter must go back with it, which is what the savepoint is for inside the
    // caller's transaction.
    d.BeginWrite(own, savepoint, insert && hasAutoInc);
    qint64 rowId = insert ? 0 : d.editIdentity.value(0).toLongLong();
    try {
        if (insert && hasAutoInc) {
            const qint64 next = d.NextAutoInc(values);
            for (size_t i = 0; i < count; ++i) {
                if (d.fieldDefs[i].Type == TFieldType::AutoInc && !values[i].isValid()) {
                    values[i] = QVariant(next);
                    numbered.push_back(i);
                }
            }
        }
        if (insert) {
            rowId = d.InsertEdited();
            if (d.orderField >= 0)
                d.NoteAddedKey(values[size_t(d.orderField)]);
        } else {
            d.UpdateEdited();
            // An update that moves the key breaks the rise of keys with row ids, so reads have to
            // go by the index from now on.
            if (d.orderField >= 0 && values[size_t(d.orderField)] != d.editOriginal[size_t(d.orderField)])
                d.rowIdsInKeyOrder = false;
        }
    } catch (...) {
        // The counter is rolled back as well, so another user may be given this number next.
        // Emptying the field makes a repeated post ask for a new one.
        for (size_t i : numbered)
            values[i] = QVariant();
        d.EndWrite(own, savepoint, false);
        throw;
    }
    // A try of its own: when the final EndWrite fails to commit, it has rolled back its own
    // transaction already, so only the given numbers are taken back. The state is still Edit or
    // Insert here, and the caller can post again or cancel.
    try {
        d.EndWrite(own, savepoint, true);
    } catch (...) {
        for (size_t i : numbered)
            values[i] = QVariant();
        throw;
    }
    if (insert && d.knownRowCount >= 0)
        ++d.knownRowCount;
    d.bof = d.eof = false;
    d.state = TTableState::Browse;
    d.modified = false;
    // When the batch row can be patched, the batch stays as it is and the cursor has not moved.
    if (!insert && d.PatchCurrentRow(rowId))
        return;
    // Otherwise the stored values become the current row on their own, outside the batch, and the
    // next move fetches from their key. This also puts a new row, or one with a changed key, at
    // its right place in the order.
    std::swap(d.postedValues, d.editValues);
    d.postedRowId = rowId;
    d.posted = true;
    d.fetchSize = kFirstFetch;
}

void TTable::Cancel()
{
    TImpl& d = *impl;
    if (d.state == TTableState::Edit || d.state == TTableState::Insert) {
        d.state = TTableState::Browse;
        d.editValues.clear();
        d.modified = false;
    }
}

void TTable::Delete()
{
    TImpl& d = *impl;
    d.CheckActive();
    if (d.state == TTableState::Insert) {
        // Deleting during an insert just drops the new row, since it was never stored.
        Cancel();
        return;
    }
    Cancel();
    if (d.readOnly)
        ThrowTable(QStringLiteral("Table %1 is open read-only").arg(TableName));
    if (!d.HasCurrent())
        ThrowTable(QStringLiteral("Cannot delete from the empty table %1").arg(TableName));
    // The key is copied before the delete, because it is the position from which the next row is
    // sought.
    const std::vector<QVariant> key = d.CurrentKey();
    bool own = false, savepoint = false;
    d.BeginWrite(own, savepoint, false);
    try {
        // A row already deleted by another user stays deleted; a new row that got its id is kept.
        sqlite3_stmt* stmt = d.Statement(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(kRowsTable), d.identitySql));
        d.BindAll(stmt, d.Identity());
        d.StepDone(stmt, QStringLiteral("Cannot delete the row"));
    } catch (...) {
        d.EndWrite(own, savepoint, false);
        throw;
    }
    // Either 1, or 0 when another user had removed the row already, so the known count changes
    // only by what this delete really took away.
    const int deleted = sqlite3_changes(d.db);
    d.EndWrite(own, savepoint, true);
    if (d.knownRowCount >= 0)
        d.knownRowCount -= deleted;
    // The row after the deleted one becomes current: of rows 1, 2, 3, deleting 2 leads to 3.
    // Deleting 3 finds nothing behind it, so the cursor goes back to row 2 and Eof is set, which
    // ends a loop that deletes until Eof.
    if (!d.SeekTo(key, false)) {
        d.LoadFirst(true);
        d.eof = true;
    }
}

void TTable::EmptyTable()
{
    TImpl& d = *impl;
    const bool wasActive = Active();
    // A closed table is opened for this call and closed again on both the normal and the failing
    // path, so the caller finds it in the state it was in.
    if (!wasActive)
        Open();
    try {
        Cancel();
        if (d.readOnly)
            ThrowTable(QStringLiteral("Table %1 is open read-only").arg(TableName));
        bool own = false, savepoint = false;
        d.BeginWrite(own, savepoint, false);
        try {
            // Only the rows go; the counter in tableinfo is untouched, so automatic numbers
            // continue where they left off.
            d.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kRowsTable)));
        } catch (...) {
            d.EndWrite(own, savepoint, false);
            throw;
        }
        d.EndWrite(own, savepoint, true);
        // Within a transaction a rollback may bring the old rows back: the order is known to hold
        // again only once the emptying is committed.
        if (!d.inTransaction)
            d.StartKeyOrder();
        else if (d.exclusive)
            d.knownRowCount = 0;
        d.LoadFirst(false);
    } catch (...) {
        if (!wasActive)
            Close();
        throw;
    }
    if (!wasActive)
        Close();
}

void TTable::StartTransaction()
{
    TImpl& d = *impl;
    // A pending edit is posted before the transaction begins, in a transaction of its own, so a
    // later Rollback does not undo it.
    d.CheckBrowseMode();
    if (d.inTransaction)
        ThrowTable(QStringLiteral("Table %1 is already in a transaction").arg(TableName));
    if (d.readOnly)
        ThrowTable(QStringLiteral("Table %1 is open read-only").arg(TableName));
    // The write lock is taken now and held until Commit or Rollback, so other writers wait or fail
    // as Locked for the whole time, and posts in between need no lock of their own.
    d.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    d.inTransaction = true;
}

void TTable::Commit()
{
    TImpl& d = *impl;
    d.CheckActive();
    if (!d.inTransaction)
        ThrowTable(QStringLiteral("Table %1 is not in a transaction").arg(TableName));
    // A busy commit keeps the transaction, so that the caller may commit again or roll back.
    d.Exec(QStringLiteral("COMMIT"));
    d.inTransaction = false;
    d.Committed();
}

void TTable::Rollback()
{
    TImpl& d = *impl;
    d.CheckActive();
    if (!d.inTransaction)
        ThrowTable(QStringLiteral("Table %1 is not in a transaction").arg(TableName));
    Cancel();
    // After some errors, such as a full disk, SQLite rolls back by itself; a second ROLLBACK would
    // then be an error, so the autocommit state is asked first.
    if (!sqlite3_get_autocommit(d.db))
        sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    d.inTransaction = false;
    // The rows the rollback brought back may lie anywhere in the key order.
    d.rowIdsInKeyOrder = false;
    d.knownRowCount = -1;
    // The batch may show rows that the rollback took away, so the cursor is placed again by the
    // key of the current row, or by the next one after it.
    d.Invalidate();
}

int TTable::FieldCount() const
{
    return int(impl->fields.size());
}

TField& TTable::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        ThrowTable(QStringLiteral("Field index %1 out of range in table %2").arg(index).arg(TableName));
    return *impl->fields[size_t(index)];
}

TField& TTable::FieldByName(const QString& name)
{
    TField* field = FindField(name);
    if (!field)
        ThrowTable(QStringLiteral("Field '%1' not found in table %2").arg(name, TableName));
    return *field;
}

TField* TTable::FindField(const QString& name)
{
    // Returns null for an unknown name, where FieldByName throws. The table owns the field object,
    // and the next successful read of the definitions in Open replaces it.
    const int f = impl->FieldNo(name);
    return f < 0 ? nullptr : impl->fields[size_t(f)].get();
}

void EditWithRetry(TTable& table, const std::function<void(TTable&)>& change, int attempts)
{
    // Under heavy load another writer can hold the file past one statement's wait; that is as
    // passing as a changed row, so it is retried too, for a bounded time, after a short pause of
    // varying length that keeps the writers from meeting again in step.
    constexpr qint64 busyLimitMs = 10000;
    // The time limit covers the whole call, not one attempt, and applies to a busy file only.
    const qint64 start = CoarseMs();
    for (int attempt = 1;; ++attempt) {
        try {
            table.Edit();
            // The change runs again on each attempt, on a row that Edit has just read. It should
            // therefore work out its values from the row it is given, and anything it does outside
            // the table may happen more than once.
            change(table);
            table.Post();
            return;
        } catch (const EDatabaseError& e) {
            // The failed post left the table in edit state, where Edit would return at once with
            // the old values. Cancel makes the next attempt read the row again.
            table.Cancel();
            // With 3 attempts, a changed row on the first and second is tried again and on the
            // third is passed on to the caller. Attempts that ended on a busy file count as well.
            const bool changed = e.Kind() == EDatabaseError::TKind::RecordChanged && attempt < attempts;
            const bool busy = e.Kind() == EDatabaseError::TKind::Locked && CoarseMs() - start < busyLimitMs;
            if (!changed && !busy)
                throw;
            if (busy) {
                // The pause lies between 1000 and 4999 microseconds. A changed row is retried
                // without one, since the other user's write is already finished.
                const timespec pause{0, long(QRandomGenerator::global()->bounded(1000, 5000)) * 1000};
                nanosleep(&pause, nullptr);
            }
        }
    }
}
