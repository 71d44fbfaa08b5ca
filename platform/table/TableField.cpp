// Field values of the table stand-in: conversions between the caller's types and the stored
// form, the exception types and the case-insensitive file lookup.

#include "platform/table/TableImpl.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace TableInternal;

// Turns callers' values into the stored form of a field, and stored values back into the types
// callers ask for. Setters of TField pass a value to WriteStored when it already has the stored
// form and to WriteValue otherwise; NormalizeValue holds the rules of that form. The getters that
// need speed look first at the current cell of the batch and fall back on ReadValue. TRows keeps a
// batch as one flat run of cells, with texts and bytes in a shared arena. A value that cannot be
// converted ends in ETableError, or in EDatabaseError of kind Corrupt when the file holds the
// wrong kind of value.
EDatabaseError::EDatabaseError(TKind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind(kind)
{
}

ETableError::ETableError(const QString& message) : std::logic_error(message.toStdString()) {}

// The exact name is tried first, so the folder is listed only when the case differs. Among names
// that differ only in case, the first one listed wins; an empty result means no such file.
QString FindFileCaseInsensitive(const QString& folder, const QString& fileName)
{
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    const QString exact = dir + QLatin1Char('/') + fileName;
    if (QFileInfo(exact).isFile())
        return exact;
    // QDir leaves hidden files out unless asked, while the exact check above finds them; the
    // filters keep both lookups alike.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + entry;
    }
    return {};
}

namespace TableInternal {

void ThrowTable(const QString& message)
{
    throw ETableError(message);
}

namespace {

// The position of each name is the number of its TFieldType: TypeName and TypeFromName cast
// between the two, so the order here must follow the enum.
const char* const kTypeNames[] = {"String", "Smallint", "Integer", "Word",    "Float",   "Currency", "Date",
                                  "Time",   "DateTime", "Boolean", "Memo",    "Blob",    "AutoInc"};

// Dates are stored as days counted from this one: 1900-01-01 is 2, and a bare time of day lies on
// day 0.
const QDate kDayZero(1899, 12, 30);


bool IsFloatType(TFieldType type)
{
    return type == TFieldType::Float || type == TFieldType::Currency || type == TFieldType::Date ||
           type == TFieldType::Time || type == TFieldType::DateTime;
}

bool IsStringVariant(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

bool IsDateVariant(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate ||
           v.typeId() == QMetaType::QTime;
}

// The whole part is the day and the size of the fraction is the time, also before day zero.
// 1899-12-29 06:00 is therefore -1 - 0.25 = -1.25, not -0.75, and FormatDateTime reads it back
// that way. An invalid date or time counts as 0.
double FromQDateTime(const QDate& date, const QTime& time)
{
    double days = date.isValid() ? double(kDayZero.daysTo(date)) : 0.0;
    double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days < 0 ? days - fraction : days + fraction;
}

double VariantToDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return FromQDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return FromQDateTime(v.toDate(), QTime());
    case QMetaType::QTime:
        return FromQDateTime(QDate(), v.toTime());
    default:
        return v.toDouble();
    }
}

// An invalid QTime means that no format matched; midnight is a valid time, so the two cannot be
// mixed up.
QTime ParseTimeText(const QString& text)
{
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return {};
}

// Date and time are read apart: stored times carry no time zone, so a time the local clock
// skips when summer time starts is still a valid value.
bool ParseDateTimeText(const QString& text, double& result)
{
    // The first space parts date from time, or the first T if there is no space: "2024-03-31
    // 02:30" and "2024-03-31T02:30" give the same value.
    const QString s = text.trimmed();
    qsizetype split = s.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = s.indexOf(QLatin1Char('T'));
    const QString datePart = split < 0 ? s : s.left(split);
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(datePart, QLatin1String(format));
        if (!d.isValid())
            continue;
        QTime t;
        if (split >= 0) {
            t = ParseTimeText(s.mid(split + 1).trimmed());
            // A good date followed by an unreadable time refuses the whole text, rather than
            // storing the date and losing the rest.
            if (!t.isValid())
                return false;
        }
        result = FromQDateTime(d, t);
        return true;
    }
    // No date was found. Only a text without a separator may still be a bare time: "06:00" gives
    // 0.25.
    const QTime t = split < 0 ? ParseTimeText(s) : QTime();
    if (!t.isValid())
        return false;
    result = FromQDateTime(QDate(), t);
    return true;
}

// A comma is taken as the decimal sign only when the text has no dot: "1,5" is 1.5 and "1,234" is
// 1.234, not a thousand. "1.234,5" is refused, since nothing tells which sign is which.
bool ParseFloatText(const QString& text, double& result)
{
    bool ok = false;
    const QString s = text.trimmed();
    result = s.toDouble(&ok);
    if (!ok && s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('.')))
        result = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Qt takes "nan" and "inf"; a stored text in a number column never stands for either.
    return ok && std::isfinite(result);
}

// The return value says whether the text was understood, and result carries the answer; on false,
// result is left as it was.
bool ParseBooleanText(const QString& text, bool& result)
{
    const QString s = text.trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes") ||
        s == QLatin1String("y") || s == QLatin1String("1")) {
        result = true;
        return true;
    }
    if (s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("no") ||
        s == QLatin1String("n") || s == QLatin1String("0")) {
        result = false;
        return true;
    }
    return false;
}

[[noreturn]] void ThrowConversion(const TFieldDef& def, const QVariant& value, const char* what)
{
    ThrowTable(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                   .arg(value.toString(), QLatin1String(what), def.Name));
}

// Whether a value read from the file is of the kind its field stores; anything else was written
// by a damaged file or another program.
bool StoredKindFits(TFieldType type, const QVariant& v)
{
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
        return v.typeId() == QMetaType::QString;
    case TFieldType::Blob:
        return v.typeId() == QMetaType::QByteArray;
    // For all number-like fields, dates and booleans included, either number kind fits: a float in
    // an integer column is not taken as damage.
    default:
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    }
}

// Both ends are allowed: a Smallint takes 32767 and refuses 32768. Integer and AutoInc share the
// 32-bit range, although the value arrives and is stored as 64 bits.
void RangeCheck(const TFieldDef& def, qint64 v)
{
    qint64 low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
    if (def.Type == TFieldType::Smallint) {
        low = -32768;
        high = 32767;
    } else if (def.Type == TFieldType::Word) {
        low = 0;
        high = 65535;
    }
    if (v < low || v > high)
        ThrowTable(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                       .arg(v)
                       .arg(def.Name)
                       .arg(low)
                       .arg(high));
}

// Guards logSink, which one thread may replace while another is logging.
QMutex logMutex;
std::function<void(const QString&)> logSink;

void LogTableLine(const QString& line)
{
    // The sink is copied under the lock and called after its release. QMutex is not recursive by
    // default, so a sink that logs a line itself or sets another sink would otherwise block for
    // good.
    std::function<void(const QString&)> sink;
    {
        const QMutexLocker lock(&logMutex);
        sink = logSink;
    }
    if (sink)
        sink(line);
    else
        qWarning().noquote() << line;
}

// Callers keep texts within their columns; a text that still reaches the table too long is cut
// to the width and never silently: the log names the table, the field and both lengths (not the
// text, which may be a password).
QString CutToSize(const QString& s, const TFieldDef& def, const QString& table)
{
    // Width and length are counted in UTF-16 units, as QString counts them; a size of 0 or less
    // means no limit.
    const int size = def.Size;
    if (size <= 0 || s.size() <= size)
        return s;
    int n = size;
    // A character outside the basic plane takes two units. If the cut would fall between them, the
    // whole character goes: at width 10, with a pair in units 10 and 11, nine units remain.
    if (s.at(n - 1).isHighSurrogate())
        --n;
    LogTableLine(QStringLiteral("Table %1: a text of %2 characters was cut to the %3 of field %4")
                     .arg(table, QString::number(s.size()), QString::number(n), def.Name));
    return s.left(n);
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3". The text may thus
// differ from the stored double in its last bits.
QString FormatFloat(double v)
{
    return QString::number(v, 'g', 15);
}

QString FormatDateTime(TFieldType type, double v)
{
    const double days = std::trunc(v);
    const QDate date = kDayZero.addDays(qint64(days));
    // The fraction is taken without its sign, matching FromQDateTime: -1.25 is day -1 and 0.25 of
    // a day, so 1899-12-29 06:00.
    const qint64 ms = qint64(std::llround(std::fabs(v - days) * 86400000.0));
    // A fraction just under 1 can round up to 86400000 ms, which is no valid QTime. The cap shows
    // 23:59:59.999 of the same day instead of an empty time.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(std::min<qint64>(ms, 86399999)));
    const QString timeText = time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (type == TFieldType::Date)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (type == TFieldType::Time)
        return timeText;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + timeText;
}

}  // namespace

// Does not return; the getters count on that. A stored value of the wrong kind, such as text in an
// Integer field, is reported as damage. One of the right kind that does not convert, such as "abc"
// in a String field read as a number, is the caller's conversion error.
void ThrowUnreadable(const TFieldDef& def, const QVariant& value, const char* what, const QString& table)
{
    if (!StoredKindFits(def.Type, value))
        throw EDatabaseError(
            EDatabaseError::TKind::Corrupt,
            QStringLiteral("Field '%1' holds '%2', which is not a valid %3 value: %4 is damaged")
                .arg(def.Name, value.toString(), QLatin1String(what), table));
    ThrowConversion(def, value, what);
}

QString TypeName(TFieldType type)
{
    return QLatin1String(kTypeNames[int(type)]);
}

// The match is exact, case included; for an unknown name type stays unchanged.
bool TypeFromName(const QString& name, TFieldType& type)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i) {
        if (name == QLatin1String(kTypeNames[i])) {
            type = TFieldType(i);
            return true;
        }
    }
    return false;
}

bool IsTextType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::Memo;
}

// A quote inside the name is doubled, as SQL asks, so it cannot end the identifier early: a"b
// becomes "a""b".
QString QuoteIdent(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// An invalid QVariant stands for null, both going in and coming out. With forStore the value must
// also fit its column: long texts are cut and integers are checked against their range. Without it
// the value is only converted. The table name serves the log line of a cut.
QVariant NormalizeValue(const TFieldDef& def, const QVariant& value, bool forStore, const QString& table)
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool isString = IsStringVariant(value);
    switch (def.Type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        QString s;
        if (value.typeId() == QMetaType::Bool)
            s = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            s = FormatFloat(value.toDouble());
        else
            s = value.toString();
        if (forStore && def.Type == TFieldType::String)
            s = CutToSize(s, def, table);
        // Empty text becomes null, so the two cannot be told apart once stored; blobs below follow
        // the same rule.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc: {
        qint64 v = 0;
        bool ok = true;
        if (isString) {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return {};
            // Text must be a whole number: "2.5" is refused here, whereas the double 2.5 is
            // rounded below to 3.
            v = s.toLongLong(&ok);
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // The limit lies just under 2^63, about 9.223e18, so llround cannot overflow; NaN and
            // infinities are kept from it too.
            ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
            v = ok ? std::llround(d) : 0;
        } else {
            v = value.toLongLong(&ok);
        }
        if (!ok)
            ThrowConversion(def, value, "integer");
        if (forStore)
            RangeCheck(def, v);
        return QVariant(v);
    }
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        double v = 0;
        bool ok = true;
        if (isString) {
            const QString s = value.toString();
            if (s.trimmed().isEmpty())
                return {};
            // Date fields try the text as a date or time first and then as a plain day number:
            // "45000.5" is no date text but reads as noon on 2023-03-15.
            if (IsFloatType(def.Type) && def.Type != TFieldType::Float && def.Type != TFieldType::Currency)
                ok = ParseDateTimeText(s, v) || ParseFloatText(s, v);
            else
                ok = ParseFloatText(s, v);
        } else if (IsDateVariant(value)) {
            v = VariantToDateTime(value);
        } else {
            v = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(v))
            ThrowConversion(def, value, def.Type == TFieldType::Float || def.Type == TFieldType::Currency
                                            ? "floating point"
                                            : "date and time");
        // A Date keeps only its day and a Time only its time of day: -1.25 is stored as -1 in the
        // one and 0.25 in the other.
        if (def.Type == TFieldType::Date)
            v = std::trunc(v);
        else if (def.Type == TFieldType::Time)
            v = std::fabs(v - std::trunc(v));
        return QVariant(StoredZero(v));
    }
    case TFieldType::Boolean: {
        bool b = false;
        if (isString) {
            if (value.toString().trimmed().isEmpty())
                return {};
            if (!ParseBooleanText(value.toString(), b))
                ThrowConversion(def, value, "boolean");
        } else {
            b = value.toBool();
        }
        return QVariant(qint64(b ? 1 : 0));
    }
    case TFieldType::Blob: {
        const QByteArray bytes =
            value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    }
    return {};
}

// ---- rows of a batch ----

namespace {

// Text and bytes go into the batch's arena.
TCell BytesCell(bool text, const void* data, int len, std::string& arena)
{
    // The cell records an offset, not a pointer, because a later append may move the arena's
    // buffer. The offset has to be taken before the append, while the arena's size still marks
    // where this value begins.
    TCell cell;
    cell.kind = text ? TCell::Text : TCell::Blob;
    cell.s.off = quint32(arena.size());
    cell.s.len = quint32(len);
    arena.append(static_cast<const char*>(data), size_t(len));
    return cell;
}

}  // namespace

// The statement must give the row id in column 0 and the fields from column 1 on, in field order.
void TRows::AddFromStatement(sqlite3_stmt* stmt)
{
    rowIds.push_back(sqlite3_column_int64(stmt, 0));
    for (int c = 1; c <= columns; ++c) {
        TCell cell;
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            cell.kind = TCell::Int;
            cell.i = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            cell.kind = TCell::Float;
            cell.d = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
            cell = BytesCell(true, sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c), arena);
            break;
        case SQLITE_BLOB:
            cell = BytesCell(false, sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c), arena);
            break;
        default:
            break;
        }
        // A null pushes a cell as well. Each row must have exactly as many cells as there are
        // columns, or Value and Reverse would reach into the wrong row.
        cells.push_back(cell);
    }
}

// The same layout as AddFromStatement, taken from the arguments of an SQL function: values[0] is
// the row id, and one argument per column must follow.
void TRows::AddFromArguments(sqlite3_value** values)
{
    rowIds.push_back(sqlite3_value_int64(values[0]));
    for (int c = 1; c <= columns; ++c) {
        TCell cell;
        switch (sqlite3_value_type(values[c])) {
        case SQLITE_INTEGER:
            cell.kind = TCell::Int;
            cell.i = sqlite3_value_int64(values[c]);
            break;
        case SQLITE_FLOAT:
            cell.kind = TCell::Float;
            cell.d = sqlite3_value_double(values[c]);
            break;
        case SQLITE_TEXT:
            cell = BytesCell(true, sqlite3_value_text(values[c]), sqlite3_value_bytes(values[c]), arena);
            break;
        case SQLITE_BLOB:
            cell = BytesCell(false, sqlite3_value_blob(values[c]), sqlite3_value_bytes(values[c]), arena);
            break;
        default:
            break;
        }
        cells.push_back(cell);
    }
}

// Cells lie row after row: with 3 columns, row 2 column 1 is cell 2 * 3 + 1 = 7. Texts and bytes
// are copied out of the arena, so the result outlives the batch. Neither index is checked.
QVariant TRows::Value(int row, int column) const
{
    const TCell& cell = cells[size_t(row) * size_t(columns) + size_t(column)];
    switch (cell.kind) {
    case TCell::Int:
        return QVariant(cell.i);
    case TCell::Float:
        return QVariant(cell.d);
    case TCell::Text:
        return QVariant(QString::fromUtf8(arena.data() + cell.s.off, qsizetype(cell.s.len)));
    case TCell::Blob:
        return QVariant(QByteArray(arena.data() + cell.s.off, qsizetype(cell.s.len)));
    case TCell::Null:
        break;
    }
    return {};
}

// Row ids and cells must turn round together. The arena stays as it is, since the cells carry
// their offsets with them.
void TRows::Reverse()
{
    std::reverse(rowIds.begin(), rowIds.end());
    const size_t n = rowIds.size(), w = size_t(columns);
    // Swaps whole rows from both ends inward. With 3 rows of 2 columns, cells 0-1 change places
    // with cells 4-5 and the middle row stays; with no rows the loop does not run.
    for (size_t a = 0, b = n ? n - 1 : 0; a < b; ++a, --b)
        std::swap_ranges(cells.begin() + long(a * w), cells.begin() + long((a + 1) * w), cells.begin() + long(b * w));
}

}  // namespace TableInternal

// ---- TField ----

TField::TField(TTable* owner, TFieldDef def, int index) : owner(owner), def(std::move(def)), index(index) {}

bool TField::IsNull() const
{
    if (const TCell* cell = owner->impl->CurrentCell(index))
        return cell->kind == TCell::Null;
    return !owner->impl->ReadValue(index).isValid();
}

void TField::Clear()
{
    owner->impl->WriteValue(index, QVariant());
}

QString TField::AsString() const
{
    // Text in the current batch is decoded straight from the arena, without a QVariant in between.
    // Any other kind of cell in a text field takes the longer way below.
    if (const TCell* cell = owner->impl->CurrentCell(index); cell && IsTextType(def.Type)) {
        if (cell->kind == TCell::Null)
            return {};
        if (cell->kind == TCell::Text)
            return QString::fromUtf8(owner->impl->rows.arena.data() + cell->s.off, qsizetype(cell->s.len));
    }
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QString)  // text fields, and text that a damaged file holds elsewhere
        return v.toString();
    switch (def.Type) {
    case TFieldType::String:
    case TFieldType::Memo:
        return v.toString();
    case TFieldType::Boolean:
        return v.toLongLong() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Float:
    case TFieldType::Currency:
        return FormatFloat(v.toDouble());
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return FormatDateTime(def.Type, v.toDouble());
    case TFieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return QString::number(v.toLongLong());
    }
}

// Null reads as 0, so only IsNull tells it from a stored zero. Floats are rounded with halves away
// from zero, and text is parsed; bytes cannot be read as a number and throw.
qint64 TField::AsLargeInt() const
{
    if (const TCell* cell = owner->impl->CurrentCell(index)) {
        if (cell->kind == TCell::Int)
            return cell->i;
        if (cell->kind == TCell::Null)
            return 0;
    }
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Written as a negated "less than" so that NaN, for which every comparison is false, is
        // refused as well.
        if (!(std::fabs(d) < 9.2e18))
            ThrowConversion(def, v, "integer");
        return std::llround(d);
    }
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        ThrowUnreadable(def, v, "integer", owner->impl->path);
    return n;
}

int TField::AsInteger() const
{
    return int(AsLargeInt());
}

// Number and null cells are answered from the batch; text and bytes go on to ReadValue. Text is
// parsed by ParseFloatText, so "1,5" gives 1.5 here too.
double TField::AsFloat() const
{
    if (const TCell* cell = owner->impl->CurrentCell(index)) {
        if (cell->kind == TCell::Float)
            return cell->d;
        if (cell->kind == TCell::Int)
            return double(cell->i);
        if (cell->kind == TCell::Null)
            return 0.0;
    }
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return 0.0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    double d = 0;
    if (v.typeId() != QMetaType::QString || !ParseFloatText(v.toString(), d))
        ThrowUnreadable(def, v, "floating point", owner->impl->path);
    return d;
}

// Text is tried as a date before it is tried as a number. Everything else that is not a float cell
// goes to AsFloat, where null becomes 0.0, which is day zero.
double TField::AsDateTime() const
{
    if (const TCell* cell = owner->impl->CurrentCell(index); cell && cell->kind == TCell::Float)
        return cell->d;
    const QVariant v = owner->impl->ReadValue(index);
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!ParseDateTimeText(v.toString(), d) && !ParseFloatText(v.toString(), d))
            ThrowUnreadable(def, v, "date and time", owner->impl->path);
        return d;
    }
    return AsFloat();
}

bool TField::AsBoolean() const
{
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return false;
    bool b = false;
    if (v.typeId() == QMetaType::QString && ParseBooleanText(v.toString(), b))
        return b;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        ThrowUnreadable(def, v, "boolean", owner->impl->path);
    return v.toDouble() != 0.0;
}

QByteArray TField::AsBytes() const
{
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    ThrowTable(QStringLiteral("Field '%1' cannot be read as bytes").arg(def.Name));
}

// Integer fields give an int and booleans a bool, though both are stored as 64-bit integers. Dates
// and times come out as their day number, not as a QDateTime.
QVariant TField::Value() const
{
    const QVariant v = owner->impl->ReadValue(index);
    if (!v.isValid())
        return {};
    switch (def.Type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
        return QVariant(int(v.toLongLong()));
    case TFieldType::Boolean:
        return QVariant(v.toLongLong() != 0);
    default:
        return v;
    }
}

// Does for text what NormalizeValue does when storing: a String is cut to its width, a Memo is
// not, and empty becomes null. The two must stay in step, because WriteStored is handed the
// finished form.
void TField::SetAsString(const QString& value)
{
    if (IsTextType(def.Type)) {
        const QString s = def.Type == TFieldType::String ? CutToSize(value, def, owner->TableName) : value;
        owner->impl->WriteStored(index, s.isEmpty() ? QVariant() : QVariant(s));
    } else {
        owner->impl->WriteValue(index, QVariant(value));
    }
}

void TField::SetAsInteger(int value)
{
    // An int cannot leave the 32-bit range of these two types, so it is already in stored form;
    // the narrower Smallint and Word take the general way.
    if (def.Type == TFieldType::Integer || def.Type == TFieldType::AutoInc)
        owner->impl->WriteStored(index, QVariant(qint64(value)));
    else
        owner->impl->WriteValue(index, QVariant(qint64(value)));
}

void TField::SetAsLargeInt(qint64 value)
{
    owner->impl->WriteValue(index, QVariant(value));
}

void TField::SetAsFloat(double value)
{
    // Date and Time are left out because NormalizeValue drops part of their value, and non-finite
    // numbers because it refuses them. TTableAppender picks the same three types for its direct
    // binding.
    if ((def.Type == TFieldType::Float || def.Type == TFieldType::Currency || def.Type == TFieldType::DateTime) &&
        std::isfinite(value))
        owner->impl->WriteStored(index, QVariant(StoredZero(value)));
    else
        owner->impl->WriteValue(index, QVariant(value));
}

void TField::SetAsDateTime(double value)
{
    // A text field gets the date spelled out, "1899-12-30 06:00:00" for 0.25, instead of the
    // digits of the day number.
    if (IsTextType(def.Type))
        owner->impl->WriteValue(index, QVariant(FormatDateTime(TFieldType::DateTime, value)));
    else
        SetAsFloat(value);
}

void TField::SetAsBoolean(bool value)
{
    owner->impl->WriteValue(index, QVariant(value));
}

void TField::SetAsBytes(const QByteArray& value)
{
    owner->impl->WriteValue(index, QVariant(value));
}

void TField::SetValue(const QVariant& value)
{
    owner->impl->WriteValue(index, value);
}

// An empty function sends the lines to qWarning again. A line being logged at this moment may
// still reach the former sink, which LogTableLine has already copied.
void SetTableLogSink(std::function<void(const QString&)> sink)
{
    const QMutexLocker lock(&logMutex);
    logSink = std::move(sink);
}
