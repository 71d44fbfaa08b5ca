#pragma once

// Stand-in for the desktop database engine's tables: each table is one SQLite file <TABLE>.DB
// in its folder (found case-insensitively) holding that one table and its schema. The cursor
// model is the engine's: an active index orders the rows; navigation, ranges, filters, locate
// and find-key work in that order; a row is changed in append/edit state and stored by Post.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Failures of the engine itself: the table is missing, locked or busy, access is denied, a key
// is violated, the file is damaged, the edited row was changed by another user since Edit read
// it. Opening a table retries only on this type.
class EDatabaseError : public std::runtime_error {
public:
    enum class TKind { Missing, Locked, AccessDenied, KeyViolation, Corrupt, RecordChanged, Other };
    EDatabaseError(TKind kind, const QString& message);
    TKind Kind() const { return kind; }
    QString Message() const { return QString::fromStdString(what()); }

private:
    TKind kind;
};

// Wrong use of a table: an unknown field or index, posting while not editing, a value of the
// wrong type for its field. These are faults of the caller and are never retried.
class ETableError : public std::logic_error {
public:
    explicit ETableError(const QString& message);
};

enum class TFieldType {
    String,    // alpha of Size characters
    Smallint,  // 16-bit signed
    Integer,   // 32-bit signed
    Word,      // 16-bit unsigned
    Float,     // double
    Currency,  // double, money
    Date,      // TDateTime, whole days
    Time,      // TDateTime, fraction only
    DateTime,  // TDateTime (timestamp)
    Boolean,
    Memo,      // long text
    Blob,      // bytes
    AutoInc    // 32-bit, assigned on append
};

// Where the table layer's log lines go (a text cut to its field's width); the Qt log until set.
void SetTableLogSink(std::function<void(const QString&)> sink);

struct TFieldDef {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;  // characters, for String
    bool Required = false;
};

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };

struct TIndexDef {
    QString Name;        // empty for the primary index
    QStringList Fields;  // in key order
    int Options = 0;     // TIndexOption bits
};

// One field of the current row. Reads give the type's zero for a null value (AsString "").
class TField {
public:
    const TFieldDef& Def() const { return def; }
    QString FieldName() const { return def.Name; }
    bool IsNull() const;
    void Clear();

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const;  // TDateTime
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    QVariant Value() const;

    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsDateTime(double value);
    void SetAsBoolean(bool value);
    void SetAsBytes(const QByteArray& value);
    void SetValue(const QVariant& value);

private:
    friend class TTable;
    TField(class TTable* owner, TFieldDef def, int index);
    TTable* owner;
    TFieldDef def;
    int index;
};

enum class TTableState { Inactive, Browse, Edit, Insert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

class TTable {
public:
    TTable();
    ~TTable();
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    // Addressing, set before Open.
    QString DatabaseName;  // folder
    QString TableName;     // file name without ".DB"
    QString SessionName;   // empty for the default session
    bool Exclusive = false;
    bool ReadOnly = false;

    // Schema for CreateTable; filled from the file by Open.
    std::vector<TFieldDef> FieldDefs;
    std::vector<TIndexDef> IndexDefs;

    // Full path of the table file that Open would use (the existing file, matched
    // case-insensitively, or <DatabaseName>/<TableName>.DB).
    QString FilePath() const;
    bool Exists() const;

    // Creates the table from FieldDefs and IndexDefs. An existing table is replaced only when
    // replaceExisting is set; otherwise EDatabaseError(Other) is raised and nothing changes.
    void CreateTable(bool replaceExisting = false);
    void DeleteTable();

    void Open();  // raises EDatabaseError (Missing, Locked, ...) on failure
    void Close();
    bool Active() const;
    TTableState State() const;

    // Index: empty name is the primary index. Changing it keeps the current row.
    void SetIndexName(const QString& name);
    QString IndexName() const;
    void SetIndexFieldNames(const QStringList& fields);  // order by fields without a named index

    // Navigation in the order of the active index, within range and filter.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;  // rows within range and filter

    // Finds the row whose active-index key equals the values (a prefix of the key's fields).
    bool FindKey(const QVariantList& keyValues);
    // Moves to the first row whose key is >= the values.
    void FindNearest(const QVariantList& keyValues);
    // Finds the first row (in index order) whose fields equal the values.
    bool Locate(const QStringList& fields, const QVariantList& values, int options = 0);

    // Range over the active index, bounds inclusive, prefixes of the key allowed.
    void SetRange(const QVariantList& startValues, const QVariantList& endValues);
    void CancelRange();

    // Filter: an SQL-free condition list, every entry "field = value" combined with AND.
    // Values are bound, never spliced.
    void SetFilter(const QStringList& fields, const QVariantList& values, int options = 0);
    void CancelFilter();

    // Editing: Append or Edit, set fields, then Post (atomic) or Cancel. Post after Edit stores
    // the fields given a value, only while each still holds what Edit read; otherwise it raises
    // EDatabaseError(RecordChanged) and stays in edit state (Cancel, Edit and change again).
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();        // deletes the current row and moves to the next
    void EmptyTable();

    // One transaction over several posts and deletes of this table.
    void StartTransaction();
    void Commit();
    void Rollback();

    int FieldCount() const;
    TField& Fields(int index);
    TField& FieldByName(const QString& name);  // case-insensitive; ETableError when unknown
    TField* FindField(const QString& name);

private:
    friend class TField;
    friend class TTableScan;
    friend class TTableScanSlice;
    friend class TTableAppender;
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};

// A forward-only read of numeric fields over the rows in the order of the active index, within
// range and filter, for walks over many rows: values go from the file into plain numbers, with no
// current row, field objects or QVariant, and the table's cursor stays where it was. A table held
// exclusively is read by one statement; any other in runs of rows, so another user's write waits
// for one run at most. Nothing may change the table while a scan reads it.
class TTableScan {
public:
    // fields: numeric fields of the open table; ETableError for an unknown or a text field.
    TTableScan(TTable& table, const QStringList& fields);
    ~TTableScan();
    TTableScan(const TTableScan&) = delete;
    TTableScan& operator=(const TTableScan&) = delete;

    // Moves to the next row (the first on the first call); false at the end.
    bool Next();
    // The current row's value of fields[column], read as TField::AsFloat and AsLargeInt read it;
    // a text or bytes value raises EDatabaseError(Corrupt).
    double Float(int column) const;
    qint64 Integer(int column) const;
    // Moves on by up to `capacity` rows and puts each row's fields, read as Float reads them, into
    // values (fields.size() a row, row after row); returns the rows read, 0 at the end. Float and
    // Integer need Next after it. A row that cannot be read ends the call before it: the rows
    // before it are returned, and the next call raises the failure.
    int ReadFloats(double* values, int capacity);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};

// Appends rows of numeric fields through one prepared statement of plain numbers, for loading
// many rows: each row is stored as Append, SetAsFloat of each field and Post store it (the same
// stored values, errors and transaction), without field objects, QVariant or a current row. The
// table's cursor stays where it was and reads the new rows when it moves. A table that numbers
// its rows (AutoInc) or a required field left out raise ETableError.
class TTableAppender {
public:
    // fields: numeric fields of the open table; ETableError for an unknown or a text field.
    TTableAppender(TTable& table, const QStringList& fields);
    ~TTableAppender();
    TTableAppender(const TTableAppender&) = delete;
    TTableAppender& operator=(const TTableAppender&) = delete;

    // Stores one row: values holds fields.size() numbers, in the order of fields.
    void Add(const double* values);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};

// A read-modify-write of the current row (a counter, the next number): Edit, change, Post; while
// another user changed the row in between, the row is read again and the change repeated, at
// most `attempts` times; while the table is busy with another writer, for up to ten seconds.
// Any other failure cancels the edit and goes on to the caller.
void EditWithRetry(TTable& table, const std::function<void(TTable&)>& change, int attempts = 50);

// Named sessions: a session keeps its network control folder and private folder; tables name
// the session they belong to. Connections are per table object, so threads never share one.
class TSession {
public:
    explicit TSession(const QString& name);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    QString SessionName;
    QString NetFileDir;
    QString PrivateDir;
};

// What the table layer holds at this moment, for the diagnostics: its one driver, the open tables
// (each a client with a connection of its own), the sessions, and the databases (folders) that
// open tables lie in.
struct TTableEngineInfo {
    int Drivers = 1;
    int Clients = 0;
    int Sessions = 0;
    int Databases = 0;
};
TTableEngineInfo TableEngineInfo();

// Finds an existing file in folder whose name matches case-insensitively; empty when none.
QString FindFileCaseInsensitive(const QString& folder, const QString& fileName);
