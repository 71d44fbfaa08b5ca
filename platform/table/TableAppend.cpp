// Appending many rows of numbers: one prepared statement, bound with plain numbers, and none of
// the current row's bookkeeping of Append and Post.

#include "platform/table/TableImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace TableInternal;

namespace {

bool StoresDoubles(TFieldType type)
{
    return type == TFieldType::Float || type == TFieldType::Currency || type == TFieldType::DateTime;
}

// The range of an integer field, as the stored form checks it; false for other fields.
bool IntegerRange(TFieldType type, double& low, double& high)
{
    switch (type) {
    case TFieldType::Smallint:
        low = -32768;
        high = 32767;
        return true;
    case TFieldType::Word:
        low = 0;
        high = 65535;
        return true;
    case TFieldType::Integer:
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
        return true;
    default:
        return false;
    }
}

}  // namespace

struct TTableAppender::TImpl {
    TTable::TImpl& table;
    std::vector<int> fields;
    int keyColumn = -1;  // the column of the single-field primary key; -1 when not given
    sqlite3_stmt* insert = nullptr;

    TImpl(TTable::TImpl& table, std::vector<int> fields) : table(table), fields(std::move(fields)) {}
    ~TImpl() { sqlite3_finalize(insert); }

    // Binds the value in the stored form SetAsFloat and Post give it; plain numbers go straight,
    // anything else (a value out of range, not finite, a date) the way Post takes. Returns the
    // stored value when it is a plain number, for the key order.
    std::optional<double> Bind(int column, double value)
    {
        const TFieldDef& def = table.fieldDefs[size_t(fields[size_t(column)])];
        if (StoresDoubles(def.Type) && std::isfinite(value)) {
            const double stored = StoredZero(value);
            sqlite3_bind_double(insert, column + 1, stored);
            return stored;
        }
        double low = 0, high = 0;
        if (IntegerRange(def.Type, low, high) && std::isfinite(value)) {
            const double rounded = std::round(value);  // halves away from zero, as llround
            if (rounded >= low && rounded <= high) {
                sqlite3_bind_int64(insert, column + 1, qint64(rounded));
                return std::nullopt;
            }
        }
        BindValue(insert, column + 1, NormalizeValue(def, QVariant(value), true, table.self->TableName));
        return std::nullopt;
    }

    // SQLite gives each new row the highest row id yet: the rows stay in key order while every
    // key is a number above the keys before it (as TTable::TImpl::NoteAddedKey keeps it).
    void NoteKey(std::optional<double> key)
    {
        if (!table.rowIdsInKeyOrder)
            return;
        if (!key) {
            table.NoteAddedKey(QVariant());
            return;
        }
        if (!highestKnown) {
            const QVariant& highest = table.highestKey;
            if (highest.isValid() && highest.typeId() != QMetaType::Double) {
                table.rowIdsInKeyOrder = false;
                return;
            }
            highestKey = highest.isValid() ? StoredFloat(highest) : -std::numeric_limits<double>::infinity();
            highestKnown = true;
        }
        if (!(*key > highestKey)) {
            table.rowIdsInKeyOrder = false;
            return;
        }
        highestKey = *key;
        keyMoved = true;
    }

    // The table's highest key brought up to the rows added.
    void HandOverKey()
    {
        if (keyMoved && table.rowIdsInKeyOrder)
            table.highestKey = QVariant(highestKey);
        keyMoved = false;
    }

    double highestKey = 0;
    bool highestKnown = false;
    bool keyMoved = false;
};

TTableAppender::TTableAppender(TTable& table, const QStringList& fieldNames)
{
    TTable::TImpl& t = *table.impl;
    t.CheckBrowseMode();
    if (t.readOnly)
        ThrowTable(QStringLiteral("Table %1 is open read-only").arg(table.TableName));
    if (t.hasAutoInc)
        ThrowTable(QStringLiteral("Table %1 numbers its rows: add them by Append and Post").arg(table.TableName));
    std::vector<int> fields = t.NumericFieldNos(fieldNames);
    QStringList columns, marks;
    for (const int f : fields) {
        columns << QuoteIdent(t.fieldDefs[size_t(f)].Name);
        marks << QStringLiteral("?");
    }
    for (const int required : t.requiredFields) {
        if (std::find(fields.begin(), fields.end(), required) == fields.end())
            ThrowTable(QStringLiteral("Field '%1' must have a value").arg(t.fieldDefs[size_t(required)].Name));
    }
    impl = std::make_unique<TImpl>(t, fields);
    if (const auto key = std::find(fields.begin(), fields.end(), t.orderField); key != fields.end())
        impl->keyColumn = int(key - fields.begin());
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(kRowsTable), columns.join(QLatin1String(", ")),
                                    marks.join(QLatin1String(", ")))
                               .toUtf8();
    const int rc = sqlite3_prepare_v3(t.db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &impl->insert, nullptr);
    if (rc != SQLITE_OK)
        t.Fail(rc, QStringLiteral("Cannot store the row"));
}

TTableAppender::~TTableAppender()
{
    impl->HandOverKey();
}

void TTableAppender::Add(const double* values)
{
    TImpl& d = *impl;
    TTable::TImpl& t = d.table;
    t.CheckBrowseMode();
    bool own = false, savepoint = false;
    t.BeginWrite(own, savepoint, false);
    std::optional<double> key;
    try {
        for (int column = 0; column < int(d.fields.size()); ++column) {
            const std::optional<double> stored = d.Bind(column, values[column]);
            if (column == d.keyColumn)
                key = stored;
        }
        const int rc = sqlite3_step(d.insert);
        sqlite3_reset(d.insert);
        if (rc != SQLITE_DONE)
            t.Fail(rc, QStringLiteral("Cannot store the row"));
    } catch (...) {
        t.EndWrite(own, savepoint, false);
        throw;
    }
    t.EndWrite(own, savepoint, true);
    if (t.knownRowCount >= 0)
        ++t.knownRowCount;
    if (t.orderField >= 0)
        d.NoteKey(key);
    // Rows read ahead before it may miss the new row.
    t.staleBatch = true;
}
