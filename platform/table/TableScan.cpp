// The forward-only scan of numeric fields, in runs of rows. A table whose forward walk goes by row
// id (held exclusively, rows in key order) is read a row-id range at a time by an aggregate
// function that collects the rows inside SQLite's loop: handing each row back through a step
// costs more than reading it. Any other table is read through the cursor's own fetch, which seeks
// past the last row's key. No statement stays open between runs.

#include "platform/table/TableImpl.h"
#include "platform/table/TableScanSlice.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

using namespace TableInternal;

namespace {

constexpr int kRunRows = 4096;
constexpr const char* kCollectFunction = "v3_collect_rows";
constexpr const char* kCollectFloatsFunction = "v3_collect_floats";

// collect(row id, fields...): appends the row to the run the table's scan collects into. Row ids
// must ascend, so the run is in the order of the walk.
void CollectRow(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    TRows* rows = *static_cast<TRows**>(sqlite3_user_data(context));
    if (!rows || count != rows->columns + 1) {
        sqlite3_result_error(context, "row collection misused", -1);
        return;
    }
    if (rows->Count() > 0 && sqlite3_value_int64(arguments[0]) <= rows->rowIds.back()) {
        sqlite3_result_error(context, "rows came out of row-id order", -1);
        return;
    }
    rows->AddFromArguments(arguments);
}

// The numbers of a bulk read, row after row, filled by collect_floats(row id, fields...) as they
// would be read one by one; a value that is no number ends the collection at its row.
struct TFloatRun {
    double* values = nullptr;
    int width = 0;
    int capacity = 0;
    int rows = 0;
    qint64 lastRowId = 0;
    bool damaged = false;
    qint64 damagedRowId = 0;
};

void CollectFloats(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    TFloatRun* run = *static_cast<TFloatRun**>(sqlite3_user_data(context));
    const qint64 rowId = sqlite3_value_int64(arguments[0]);
    if (!run || count != run->width + 1 || run->rows == run->capacity) {
        sqlite3_result_error(context, "row collection misused", -1);
        return;
    }
    if (run->rows > 0 && rowId <= run->lastRowId) {
        sqlite3_result_error(context, "rows came out of row-id order", -1);
        return;
    }
    double* values = run->values + size_t(run->rows) * size_t(run->width);
    for (int c = 1; c <= run->width; ++c) {
        switch (sqlite3_value_type(arguments[c])) {
        case SQLITE_INTEGER:
            values[c - 1] = double(sqlite3_value_int64(arguments[c]));
            break;
        case SQLITE_FLOAT:
            values[c - 1] = sqlite3_value_double(arguments[c]);
            break;
        case SQLITE_NULL:
            values[c - 1] = 0.0;
            break;
        default:
            run->damaged = true;
            run->damagedRowId = rowId;
            sqlite3_result_error(context, "not a number", -1);
            return;
        }
    }
    run->lastRowId = rowId;
    ++run->rows;
}

void CollectDone(sqlite3_context* context)
{
    sqlite3_result_null(context);
}

// The first and last row id; false for an empty table. (A template, as only the table's friends
// may name its state.)
template <class TTableImpl>
bool RowIdBounds(TTableImpl& table, qint64& first, qint64& last)
{
    // Two subqueries: min and max together in one query would walk the whole table.
    sqlite3_stmt* bounds = table.Statement(QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)")
                                               .arg(QLatin1String(kRowIdColumn), QLatin1String(kRowsTable)));
    const int rc = sqlite3_step(bounds);
    const bool found = rc == SQLITE_ROW && sqlite3_column_type(bounds, 0) != SQLITE_NULL;
    if (found) {
        first = sqlite3_column_int64(bounds, 0);
        last = sqlite3_column_int64(bounds, 1);
    }
    sqlite3_reset(bounds);
    if (rc != SQLITE_ROW)
        table.Fail(rc, QStringLiteral("Cannot read table"));
    return found;
}

// SELECT function(row id, fields...) FROM the rows WHERE the row id lies within ?1..?2.
QByteArray CollectSql(const char* function, const QStringList& fieldNames)
{
    QStringList arguments{QLatin1String(kRowIdColumn)};
    for (const QString& name : fieldNames)
        arguments << QuoteIdent(name);
    return QStringLiteral("SELECT %1(%2) FROM %3 WHERE %4 >= ?1 AND %4 <= ?2")
        .arg(QLatin1String(function), arguments.join(QLatin1String(", ")), QLatin1String(kRowsTable),
             QLatin1String(kRowIdColumn))
        .toUtf8();
}

}  // namespace

struct TTableScan::TImpl {
    TTable::TImpl& table;
    std::vector<int> fields;
    // The current run and its current row; cells[row * rows.columns + cellOf[column]] holds
    // fields[column].
    TRows rows;
    int row = -1;
    std::vector<int> cellOf;
    bool started = false;
    bool atEnd = false;
    std::exception_ptr failure;  // raised by the ReadFloats after the one it ended
    // Runs by row id: the statement, the next run's first row id and the last row id.
    sqlite3_stmt* collect = nullptr;
    sqlite3_stmt* collectFloats = nullptr;
    qint64 nextRowId = 0;
    qint64 lastRowId = -1;

    TImpl(TTable::TImpl& table, std::vector<int> fields) : table(table), fields(std::move(fields)) {}

    ~TImpl()
    {
        sqlite3_finalize(collect);
        sqlite3_finalize(collectFloats);
    }

    void PrepareCollect()
    {
        if (!table.collectFunction) {
            int rc = sqlite3_create_function_v2(table.db, kCollectFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                &table.collecting, nullptr, CollectRow, CollectDone, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_create_function_v2(table.db, kCollectFloatsFunction, -1,
                                                SQLITE_UTF8 | SQLITE_DIRECTONLY, &table.collectingFloats, nullptr,
                                                CollectFloats, CollectDone, nullptr);
            if (rc != SQLITE_OK)
                table.Fail(rc, QStringLiteral("Cannot read table"));
            table.collectFunction = true;
        }
        RowIdBounds(table, nextRowId, lastRowId);
        QStringList fieldNames;
        for (const int f : fields)
            fieldNames << table.fieldDefs[size_t(f)].Name;
        for (const auto& [function, statement] : {std::pair{kCollectFunction, &collect},
                                                  std::pair{kCollectFloatsFunction, &collectFloats}}) {
            const QByteArray sql = CollectSql(function, fieldNames);
            const int prepared = sqlite3_prepare_v2(table.db, sql.constData(), int(sql.size()), statement, nullptr);
            if (prepared != SQLITE_OK)
                table.Fail(prepared, QStringLiteral("Cannot read table"));
        }
        rows.columns = int(fields.size());
        for (int c = 0; c < int(fields.size()); ++c)
            cellOf.push_back(c);
    }

    bool NextCollectedRun()
    {
        rows.Clear();
        row = 0;
        while (nextRowId <= lastRowId) {
            table.collecting = &rows;
            const int rc = StepRowIds(collect, kRunRows);
            table.collecting = nullptr;
            if (rc != SQLITE_ROW)
                table.Fail(rc, QStringLiteral("Cannot read table"));
            if (rows.Count() > 0)
                return true;
            SkipToRowId();
        }
        return false;
    }

    // Rows from the next row id on, up to capacity of them, straight into values; stops before a
    // value that is no number (sets damaged) and at the end.
    int CollectFloatsRun(double* values, int capacity, bool& damaged)
    {
        TFloatRun run;
        run.values = values;
        run.width = int(fields.size());
        run.capacity = capacity;
        while (!run.damaged && run.rows < capacity && nextRowId <= lastRowId) {
            const int before = run.rows;
            table.collectingFloats = &run;
            const int rc = StepRowIds(collectFloats, capacity - run.rows);
            table.collectingFloats = nullptr;
            if (run.damaged)
                nextRowId = run.damagedRowId;  // read again row by row, which reports it
            else if (rc != SQLITE_ROW)
                table.Fail(rc, QStringLiteral("Cannot read table"));
            else if (run.rows == before)
                SkipToRowId();
        }
        damaged = run.damaged;
        return run.rows;
    }

    // One step of a collecting statement over the next `count` row ids; moves past them.
    int StepRowIds(sqlite3_stmt* statement, qint64 count)
    {
        const qint64 end = lastRowId - nextRowId < count ? lastRowId : nextRowId + count - 1;
        sqlite3_bind_int64(statement, 1, nextRowId);
        sqlite3_bind_int64(statement, 2, end);
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        nextRowId = end == lastRowId ? lastRowId + 1 : end + 1;
        return rc;
    }

    // Past a stretch without rows (deleted ones), on at the next row id there is.
    void SkipToRowId()
    {
        sqlite3_stmt* next = table.Statement(QStringLiteral("SELECT min(%1) FROM %2 WHERE %1 >= ?")
                                                 .arg(QLatin1String(kRowIdColumn), QLatin1String(kRowsTable)));
        sqlite3_bind_int64(next, 1, nextRowId);
        const int rc = sqlite3_step(next);
        const bool found = rc == SQLITE_ROW && sqlite3_column_type(next, 0) != SQLITE_NULL;
        const qint64 rowId = found ? sqlite3_column_int64(next, 0) : 0;
        sqlite3_reset(next);
        if (rc != SQLITE_ROW)
            table.Fail(rc, QStringLiteral("Cannot read table"));
        if (found)
            nextRowId = rowId;
        else
            lastRowId = nextRowId - 1;  // nothing left; ends the walk without overflowing
    }

    // The next run starts past the whole key of the run's last row, the row id included.
    bool NextFetchedRun()
    {
        std::vector<QVariant> from;
        if (rows.Count() > 0) {
            const int last = rows.Count() - 1;
            for (const TTable::TImpl::TKeyColumn& column : table.key)
                from.push_back(column.field < 0 ? QVariant(rows.rowIds[size_t(last)])
                                                : rows.Value(last, column.field));
        }
        row = 0;
        return table.Fetch(rows, false, from, false, kRunRows) > 0;
    }

    const TCell& Cell(int column) const
    {
        if (!started || atEnd || row < 0 || row >= rows.Count())
            ThrowTable(QStringLiteral("No current row in the scan of %1").arg(table.path));
        return rows.cells[size_t(row) * size_t(rows.columns) + size_t(cellOf[size_t(column)])];
    }

    double FloatOf(const TCell& cell, int column) const
    {
        switch (cell.kind) {
        case TCell::Float:
            return cell.d;
        case TCell::Int:
            return double(cell.i);
        case TCell::Null:
            return 0.0;
        default:
            FailUnreadable(column, "floating point");
        }
    }

    [[noreturn]] void FailUnreadable(int column, const char* what) const
    {
        ThrowUnreadable(table.fieldDefs[size_t(fields[size_t(column)])], rows.Value(row, cellOf[size_t(column)]),
                        what, table.path);
    }
};

TTableScan::TTableScan(TTable& table, const QStringList& fieldNames)
{
    TTable::TImpl& t = *table.impl;
    t.CheckActive();
    impl = std::make_unique<TImpl>(t, t.NumericFieldNos(fieldNames));
    if (t.WalksByRowId())
        impl->PrepareCollect();
    else
        impl->cellOf = impl->fields;
}

TTableScan::~TTableScan() = default;

bool TTableScan::Next()
{
    TImpl& d = *impl;
    if (d.atEnd)
        return false;
    bool more = d.started && ++d.row < d.rows.Count();
    if (!more)
        more = d.collect ? d.NextCollectedRun() : d.NextFetchedRun();
    d.started = true;
    d.atEnd = !more;
    return more;
}

double TTableScan::Float(int column) const
{
    return impl->FloatOf(impl->Cell(column), column);
}

int TTableScan::ReadFloats(double* values, int capacity)
{
    TImpl& d = *impl;
    if (d.failure)
        std::rethrow_exception(std::exchange(d.failure, nullptr));
    const int width = int(d.fields.size());
    int read = 0;
    try {
        while (read < capacity) {
            // Past the current run, a table walked by row id is collected straight into values.
            const bool runDone = !d.started || d.row + 1 >= d.rows.Count();
            if (d.collect && runDone && !d.atEnd) {
                bool damaged = false;
                const int got = d.CollectFloatsRun(values + size_t(read) * size_t(width), capacity - read, damaged);
                d.started = true;
                d.rows.Clear();
                d.row = -1;
                read += got;
                if (got > 0)
                    continue;
                if (!damaged) {
                    d.atEnd = true;
                    break;
                }
            }
            // A whole stretch of the current run at a time, straight from its cells.
            if (!Next())
                break;
            const int take = std::min(capacity - read, d.rows.Count() - d.row);
            for (int r = 0; r < take; ++r, ++d.row, ++read) {
                const TCell* cells = &d.rows.cells[size_t(d.row) * size_t(d.rows.columns)];
                for (int column = 0; column < width; ++column)
                    values[size_t(read) * size_t(width) + size_t(column)] =
                        d.FloatOf(cells[d.cellOf[size_t(column)]], column);
            }
            --d.row;  // the last row read stays current
        }
    } catch (...) {
        if (read == 0)
            throw;
        d.failure = std::current_exception();
    }
    return read;
}

qint64 TTableScan::Integer(int column) const
{
    const TCell& cell = impl->Cell(column);
    switch (cell.kind) {
    case TCell::Int:
        return cell.i;
    case TCell::Null:
        return 0;
    case TCell::Float:
        if (std::fabs(cell.d) < 9.2e18)
            return std::llround(cell.d);
        [[fallthrough]];
    default:
        impl->FailUnreadable(column, "integer");
    }
}

// ---- Slices

struct TTableScanSlice::TImpl {
    QString path;
    std::vector<TFieldDef> fields;
    qint64 firstRowId = 0;
    qint64 lastRowId = -1;
    // Counts this slice among the table's live slices, while the table refuses to write.
    std::shared_ptr<std::atomic<int>> tableSlices;
    sqlite3* db = nullptr;
    sqlite3_stmt* collect = nullptr;
    TFloatRun* collecting = nullptr;  // the run collect_floats fills

    ~TImpl()
    {
        sqlite3_finalize(collect);
        sqlite3_close_v2(db);
        if (tableSlices)
            --*tableSlices;
    }

    [[noreturn]] void Fail(int rc) const
    {
        throw EDatabaseError(EDatabaseError::TKind::Other,
                             QStringLiteral("Cannot read table: %1 (%2)")
                                 .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), path));
    }

    // Read-only and without locks: the holder's lock keeps writers away, and the file stays as
    // it is while the slices read. Its close leaves the holder's lock in place: SQLite keeps the
    // descriptor open while the process holds a lock on the file. No memory mapping and a small
    // page cache: a slice passes each page once, and memory a new connection touches first costs
    // more than reading the page.
    void Connect()
    {
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA cache_size = -128", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, kCollectFloatsFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                            &collecting, nullptr, CollectFloats, CollectDone, nullptr);
        QStringList names;
        for (const TFieldDef& def : fields)
            names << def.Name;
        const QByteArray sql = CollectSql(kCollectFloatsFunction, names);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &collect, nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
    }

    // Reads the rows from row id `from` on, up to a run's worth, into values.
    void ReadRows(qint64 from, double* values, int& count)
    {
        if (!db)
            Connect();
        TFloatRun run;
        run.values = values;
        run.width = int(fields.size());
        run.capacity = RunRowIds;
        const qint64 end = std::min(lastRowId, from + RunRowIds - 1);
        sqlite3_bind_int64(collect, 1, from);
        sqlite3_bind_int64(collect, 2, end);
        collecting = &run;
        const int rc = sqlite3_step(collect);
        collecting = nullptr;
        sqlite3_reset(collect);
        count = run.rows;
        if (run.damaged)
            FailDamaged(run.damagedRowId);
        if (rc != SQLITE_ROW)
            Fail(rc);
    }

    // The row that collect_floats refused, read again to report the value that is no number.
    [[noreturn]] void FailDamaged(qint64 rowId)
    {
        QStringList names;
        for (const TFieldDef& def : fields)
            names << QuoteIdent(def.Name);
        const QByteArray sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                   .arg(QLatin1String(kRowIdColumn), names.join(QLatin1String(", ")),
                                        QLatin1String(kRowsTable))
                                   .toUtf8();
        sqlite3_stmt* row = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &row, nullptr);
        TRows values;
        values.columns = int(fields.size());
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(row, 1, rowId);
            rc = sqlite3_step(row);
            if (rc == SQLITE_ROW)
                values.AddFromStatement(row);
        }
        sqlite3_finalize(row);
        if (rc != SQLITE_ROW)
            Fail(rc);
        for (int c = 0; c < values.columns; ++c) {
            const QVariant value = values.Value(0, c);
            if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
                ThrowUnreadable(fields[size_t(c)], value, "floating point", path);
        }
        Fail(SQLITE_CORRUPT);
    }
};

bool TTableScanSlice::Possible(TTable& table)
{
    const TTable::TImpl& t = *table.impl;
    return t.db && t.WalksByRowId() && sqlite3_get_autocommit(t.db) != 0;
}

TTableScanSlice::TTableScanSlice(TTable& table, const QStringList& fieldNames) : impl(std::make_unique<TImpl>())
{
    TTable::TImpl& t = *table.impl;
    t.CheckActive();
    if (!Possible(table))
        ThrowTable(QStringLiteral("Table %1 cannot be read in slices").arg(t.path));
    for (const int f : t.NumericFieldNos(fieldNames))
        impl->fields.push_back(t.fieldDefs[size_t(f)]);
    impl->path = t.path;
    RowIdBounds(t, impl->firstRowId, impl->lastRowId);
    impl->tableSlices = t.slices;
    ++*impl->tableSlices;
}

TTableScanSlice::~TTableScanSlice() = default;

bool TTableScanSlice::ReadRunAt(qint64 run, double* values, int& count)
{
    TImpl& d = *impl;
    count = 0;
    if (run < 0 || d.lastRowId < d.firstRowId || run > (d.lastRowId - d.firstRowId) / RunRowIds)
        return false;
    d.ReadRows(d.firstRowId + run * RunRowIds, values, count);
    return true;
}
