#pragma once

// Internals of the table stand-in shared by its units (not for use outside platform/table).

#include "platform/table/Table.h"

#include <QHash>
#include <atomic>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace TableInternal {

// Names of the SQLite objects inside a table file.
inline constexpr const char* kRowsTable = "records";
inline constexpr const char* kRowIdColumn = "\"$rid\"";
inline constexpr int kApplicationId = 0x56334442;  // "V3DB": marks a file as one of our tables
inline constexpr int kFormatVersion = 1;

// Field values in their stored form: invalid QVariant (null), qint64, double, QString or
// QByteArray. Empty strings and byte arrays are stored as null, as the engine did.
// A text stored into a String field longer than its width is cut, and the cut logged with the
// table's name.
QVariant NormalizeValue(const TFieldDef& def, const QVariant& value, bool forStore, const QString& table = {});

QString TypeName(TFieldType type);
bool TypeFromName(const QString& name, TFieldType& type);
bool IsTextType(TFieldType type);
bool IsNumericType(TFieldType type);
QString QuoteIdent(const QString& name);

[[noreturn]] void ThrowTable(const QString& message);
// A stored value that cannot be read as asked: a database error when the value does not fit its
// own field (damaged data), else the caller's misuse of the field.
[[noreturn]] void ThrowUnreadable(const TFieldDef& def, const QVariant& value, const char* what,
                                  const QString& table);
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);

// One value of a row read from the file; text and bytes live in the batch's arena.
struct TCell {
    enum TKind : quint8 { Null, Int, Float, Text, Blob };
    TKind kind = Null;
    union {
        qint64 i;
        double d;
        struct {
            quint32 off;
            quint32 len;
        } s;
    };
    TCell() : i(0) {}
};

// A run of consecutive rows in the order of the active index.
struct TRows {
    int columns = 0;
    std::vector<qint64> rowIds;
    std::vector<TCell> cells;
    std::string arena;

    int Count() const { return int(rowIds.size()); }
    void Clear()
    {
        rowIds.clear();
        cells.clear();
        arena.clear();
    }
    void AddFromStatement(sqlite3_stmt* stmt);  // column 0 the row id, then the fields
    void AddFromArguments(sqlite3_value** values);  // a function's arguments: the row id, then the fields
    QVariant Value(int row, int column) const;
    void Reverse();
};

// Stored-form values without QVariant's conversion machinery.
inline qint64 StoredInt(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong ? *static_cast<const qint64*>(v.constData()) : v.toLongLong();
}
// A REAL column gives -0.0 back as 0.0; the stored form is what reads back.
inline double StoredZero(double v)
{
    return v == 0 ? 0.0 : v;
}
inline double StoredFloat(const QVariant& v)
{
    return v.typeId() == QMetaType::Double ? *static_cast<const double*>(v.constData()) : v.toDouble();
}

// The open table connections by file, for TableEngineInfo: noted when a table's connection
// opens and when it closes.
void NoteConnectionOpened(const QString& file);
void NoteConnectionClosed(const QString& file);

}  // namespace TableInternal

// The state of one open table: its own SQLite connection, the schema read from the file, the
// active order, the conditions of range and filter, a batch of rows around the current row and
// the values of a row being edited.
struct TTable::TImpl {
    struct TKeyColumn {
        int field = -1;  // -1: the row id, the last tie-breaker of every order
        bool descending = false;
        bool noCase = false;
    };
    struct TCondition {
        QString sql;
        QVariantList params;
        bool IsEmpty() const { return sql.isEmpty(); }
        void And(const QString& part, const QVariantList& values = {})
        {
            sql = sql.isEmpty() ? part : sql + QStringLiteral(" AND ") + part;
            params += values;
        }
    };

    TTable* self = nullptr;
    sqlite3* db = nullptr;
    qint64 busySince = 0;  // when the statement waiting for another connection's lock began
    QString path;
    bool readOnly = false;
    bool exclusive = false;
    TTableState state = TTableState::Inactive;
    bool inTransaction = false;

    std::vector<TFieldDef> fieldDefs;
    std::vector<TIndexDef> indexDefs;
    std::vector<std::unique_ptr<TField>> fields;
    QHash<QString, int> fieldIndex;  // name as defined and in upper case -> field
    QString selectColumns;           // "$rid", then every field
    QString insertSql;
    // A row is the row it was while its row id and primary key are unchanged: SQLite may give the
    // id of a deleted last row to the next new row.
    QString identitySql;  // "$rid" = ? AND "key field" IS ? ...
    std::vector<int> primaryFields;
    sqlite3_stmt* insertStmt = nullptr;
    std::vector<QByteArray> postBytes;
    std::vector<size_t> updateFields;  // the fields the statement updateSql stores
    QString updateSql;
    bool hasAutoInc = false;
    std::vector<int> requiredFields;

    // Order
    QString indexName;
    QStringList pendingIndexFields;  // order set by field names before Open
    std::vector<TKeyColumn> key;
    QString orderForward, orderBackward;

    // Range and filter
    bool hasRange = false;
    QVariantList rangeStart, rangeEnd;
    bool hasFilter = false;
    std::vector<int> filterFields;
    QVariantList filterValues;
    int filterOptions = 0;
    TCondition base;

    // Cursor
    TableInternal::TRows rows, spare;
    int current = -1;  // row of `rows`; -1 when there is no current row
    bool eof = true, bof = true;
    int fetchSize = 16;
    // The row stored by the last Post is the current row until the cursor moves; it is kept as
    // posted instead of being read back.
    bool posted = false;
    qint64 postedRowId = 0;
    std::vector<QVariant> postedValues;

    // Freshness of the rows read ahead: a commit through any table object of this process counts
    // up the file's counter; commits of other processes show in SQLite's data_version, which is
    // asked now and then while moving within the batch.
    std::shared_ptr<std::atomic<quint64>> fileChanges;
    quint64 seenChanges = 0;
    bool staleBatch = false;
    int dataVersion = 0;
    qint64 checkedAt = 0;

    // Rows stored in key order: while nobody else writes (an exclusive connection) and every row
    // this connection added had a key above every key before it, the row ids ascend with a
    // numeric single-field primary key, and a forward walk in that order reads the rows table
    // straight instead of looking each row up through the index (the editor's buffer, a year of
    // values appended in time order).
    int orderField = -1;          // the numeric field of a single-field primary index; -1 without
    bool rowIdsInKeyOrder = false;
    QVariant highestKey;          // the highest key added since the rows were known to be in order
    void StartKeyOrder();         // at open and after emptying: in order and counted only while empty
    // The rows in the file while nobody else can change it (an exclusive connection), kept up
    // by this connection's inserts and deletes; -1 when not known (a rollback may bring rows back).
    qint64 knownRowCount = -1;
    void NoteAddedKey(const QVariant& keyValue);
    bool WalksByRowId() const;
    // The slices of this table alive (TTableScanSlice): they read the file through connections
    // without locks, so the table writes nothing while there are any.
    std::shared_ptr<std::atomic<int>> slices = std::make_shared<std::atomic<int>>(0);
    int FetchByRowId(TableInternal::TRows& into, const QVariant& fromRowId, bool inclusive, int limit);

    // Editing
    std::vector<QVariant> editValues;
    QVariantList editIdentity;           // the edited row's id and key as stored when Edit began
    std::vector<QVariant> editOriginal;  // every field of the edited row as stored when Edit began
    std::vector<bool> editChanged;       // fields given a value since Edit or Append
    bool modified = false;

    QHash<QString, sqlite3_stmt*> statements;
    // The row collection of TTableScan: registered on the connection, and the run it fills.
    bool collectFunction = false;
    TableInternal::TRows* collecting = nullptr;
    void* collectingFloats = nullptr;  // the numbers a bulk read of the scan fills

    // Connection and statements
    [[noreturn]] void Fail(int rc, const QString& what) const;
    sqlite3_stmt* Statement(const QString& sql);
    void Exec(const QString& sql);
    void BindAll(sqlite3_stmt* stmt, const QVariantList& params, int first = 1);
    int StepDone(sqlite3_stmt* stmt, const QString& what);  // steps a statement without rows
    void CloseConnection();

    // Schema
    int FieldNo(const QString& name) const;  // -1 when unknown
    const TIndexDef* FindIndex(const QString& name, int* position = nullptr) const;
    std::vector<int> FieldNos(const QStringList& names) const;  // ETableError for an unknown name
    // FieldNos of fields that hold numbers; ETableError also for a text or bytes field.
    std::vector<int> NumericFieldNos(const QStringList& names) const;
    void Reorder(std::vector<TKeyColumn> columns, const QString& name);
    void UseOrder(const std::vector<TKeyColumn>& columns);
    QString KeyExpr(const TKeyColumn& column) const;
    void BuildBase();
    TCondition MatchCondition(const std::vector<int>& fieldNos, const QVariantList& values, int options) const;

    // Cursor
    bool HasCurrent() const { return posted || (current >= 0 && current < rows.Count()); }
    qint64 CurrentRowId() const { return posted ? postedRowId : rows.rowIds[size_t(current)]; }
    QVariant CurrentValue(int field) const;
    std::vector<QVariant> CurrentKey() const;
    int Fetch(TableInternal::TRows& into, bool backward, const std::vector<QVariant>& from, bool inclusive, int limit);
    int Query(TableInternal::TRows& into, const TCondition& condition, bool backward, int limit,
              bool withBase = true);
    int ReadAll(sqlite3_stmt* stmt, TableInternal::TRows& into);  // the statement's rows, appended
    void LoadFirst(bool backward);
    bool MoveOn(bool backward);
    bool SeekTo(const std::vector<QVariant>& from, bool inclusive);
    bool LoadOne(const TCondition& condition, bool withBase = true);
    void Invalidate();
    QVariantList Identity() const;
    bool ReloadCurrent(const QVariantList& identity);
    bool BatchRowIsStored();
    bool PatchCurrentRow(qint64 rowId);
    [[noreturn]] void FailRowGone() const;
    bool RowStillThere(const QVariantList& identity);
    quint64 Changes() const { return fileChanges->load(std::memory_order_acquire); }
    void Fresh(quint64 changes);
    bool BatchStale();
    void Committed();
    int DataVersion();

    // Editing
    QVariant ReadValue(int field) const;
    void WriteValue(int field, const QVariant& value);
    void WriteStored(int field, QVariant stored);  // a value already in stored form
    // The current row's value as read from the file, or null while editing or without a row:
    // the fast path of the field readers.
    const TableInternal::TCell* CurrentCell(int field) const
    {
        if (state != TTableState::Browse || posted || current < 0 || current >= rows.Count())
            return nullptr;
        return &rows.cells[size_t(current) * size_t(rows.columns) + size_t(field)];
    }
    void CheckBrowseMode();
    void CheckActive() const;
    void BeginWrite(bool& ownTransaction, bool& savepoint, bool needsSavepoint);
    void EndWrite(bool ownTransaction, bool savepoint, bool success);
    qint64 NextAutoInc(const std::vector<QVariant>& values);
    void BindForPost(sqlite3_stmt* stmt, int column, size_t field);
    qint64 InsertEdited();
    void UpdateEdited();
};
