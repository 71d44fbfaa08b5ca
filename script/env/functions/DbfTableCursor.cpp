/*
 * Lets scripts use a dBase III file as a table with browse, edit and append states. The cursor
 * moves over a list of the live records' numbers, so its position is an index into that list, not
 * into the file. Values a script sets wait in a map by field index, where Value finds them first,
 * until Post writes them. Moves, Locate, Edit and Append begin with CheckBrowseMode, which posts
 * what is waiting.
 */
#include "script/env/functions/DbfTableCursor.h"

#include <QFileInfo>
#include <cmath>

namespace {

// Eleven characters hold the longest 32-bit number, -2147483648 with its sign.
constexpr int IntegerLength = 11;
constexpr int FloatLength = 20;
// The length counts the decimal point too, so 20 - 1 - 6 leaves 13 places for the sign and the
// whole digits.
constexpr int FloatDecimals = 6;

// Several script types share one dBase type, so definitions read back by FieldDefOf can differ:
// Word returns as Integer, Currency as Float and DateTime as Date.
TDbfField DbfFieldOf(const TFieldDef& def)
{
    switch (def.Type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
        return {def.Name, TDbfFieldType::Numeric, IntegerLength, 0};
    case TFieldType::Float:
    case TFieldType::Currency:
        return {def.Name, TDbfFieldType::Numeric, FloatLength, FloatDecimals};
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return {def.Name, TDbfFieldType::Date, 8, 0};
    case TFieldType::Boolean:
        return {def.Name, TDbfFieldType::Logical, 1, 0};
    default:
        return {def.Name, TDbfFieldType::Character, def.Size, 0};
    }
}

TFieldDef FieldDefOf(const TDbfField& field)
{
    switch (field.Type) {
    case TDbfFieldType::Numeric:
        // The decimals alone tell the two number kinds apart, which is why integers are created
        // with 0 of them.
        return {field.Name, field.Decimals == 0 ? TFieldType::Integer : TFieldType::Float, 0, false};
    case TDbfFieldType::Date:
        return {field.Name, TFieldType::Date, 0, false};
    case TDbfFieldType::Logical:
        return {field.Name, TFieldType::Boolean, 0, false};
    case TDbfFieldType::Character:
        break;
    }
    return {field.Name, TFieldType::String, field.Length, false};
}

// A script value in the form the dBase writer takes for the field.
QVariant StoredForm(const TDbfField& field, const TVariant& value)
{
    // An invalid QVariant is also what Post appends for a field that was not set.
    if (value.IsUnassigned()) {
        return {};
    }
    switch (field.Type) {
    case TDbfFieldType::Numeric:
    case TDbfFieldType::Date:
        return value.ToFloat();
    case TDbfFieldType::Logical:
        return value.ToBool();
    case TDbfFieldType::Character:
        break;
    }
    return value.ToString();
}

} // namespace

TDbfTableCursor::TDbfTableCursor(const QString& path) : file(std::in_place, path)
{
    // First takes bof and eof from the record list, so the list must be read before it.
    ReadRecords();
    First();
}

void TDbfTableCursor::Create(const QString& path, const std::vector<TFieldDef>& defs)
{
    if (QFileInfo::exists(path)) {
        throw EDbfError(QStringLiteral("Table %1 already exists").arg(path));
    }
    std::vector<TDbfField> fields;
    for (const TFieldDef& def : defs) {
        fields.push_back(DbfFieldOf(def));
    }
    TDbfFile::Create(path, fields);
}

std::vector<TFieldDef> TDbfTableCursor::FieldDefs() const
{
    std::vector<TFieldDef> defs;
    if (file) {
        for (const TDbfField& field : file->Fields()) {
            defs.push_back(FieldDefOf(field));
        }
    }
    return defs;
}

TDbfFile& TDbfTableCursor::Open()
{
    if (!file) {
        throw EDbfError(QStringLiteral("The table is not open"));
    }
    return *file;
}

// Has to run again whenever the file gains a record, because the cursor reaches the file only
// through this list.
void TDbfTableCursor::ReadRecords()
{
    records.clear();
    for (int r = 0; r < file->RecordCount(); ++r) {
        if (!file->IsDeleted(r)) {
            records.push_back(r);
        }
    }
}

void TDbfTableCursor::Close()
{
    file.reset();
    records.clear();
    changes.clear();
    state = TState::Browse;
    // With both ends reported, a script loop that runs until Eof stops on a closed table.
    bof = eof = true;
}

void TDbfTableCursor::CheckBrowseMode()
{
    Open();
    if (state == TState::Browse) {
        return;
    }
    // An Edit or Append in which no value was set is simply left, so no empty record is added.
    if (changes.empty()) {
        state = TState::Browse;
    } else {
        Post();
    }
}

void TDbfTableCursor::First()
{
    CheckBrowseMode();
    position = 0;
    bof = true;
    eof = records.empty();
}

void TDbfTableCursor::Last()
{
    CheckBrowseMode();
    // An empty table would give -1 here; position stays at 0 and eof and bof tell that there is no
    // record.
    position = std::max(int(records.size()) - 1, 0);
    eof = true;
    bof = records.empty();
}

void TDbfTableCursor::Next()
{
    CheckBrowseMode();
    if (position + 1 < int(records.size())) {
        ++position;
        bof = eof = false;
    } else {
        // The position stays on the last record: with three records, the third Next after First
        // leaves it at 2 and only sets eof.
        eof = true;
    }
}

void TDbfTableCursor::Prior()
{
    CheckBrowseMode();
    if (position > 0 && !records.empty()) {
        --position;
        bof = eof = false;
    } else {
        bof = true;
    }
}

int TDbfTableCursor::FieldIndexOf(const QString& field) const
{
    const int index = file ? file->FieldIndex(field) : -1;
    if (index < 0) {
        throw EDbfError(QStringLiteral("Field '%1' not found").arg(field));
    }
    return index;
}

TVariant TDbfTableCursor::Stored(int record, int field) const
{
    const QString text = file->Text(record, field);
    // A field with empty text is unassigned rather than 0 or an empty string, and Matches relies
    // on that.
    if (text.isEmpty()) {
        return {};
    }
    const TDbfField& def = file->Fields()[size_t(field)];
    switch (def.Type) {
    case TDbfFieldType::Numeric:
        return def.Decimals == 0 ? TVariant(std::int32_t(text.toInt())) : TVariant(TDbfFile::NumberOf(text));
    case TDbfFieldType::Date:
        return TVariant::FromDate(file->Date(record, def.Name));
    case TDbfFieldType::Logical:
        return QStringLiteral("TtYy").contains(text.at(0));
    case TDbfFieldType::Character:
        break;
    }
    return text;
}

// An unknown field reads as unassigned, whereas SetValue raises an error for it. While appending,
// fields not yet set are unassigned too, not those of the record the cursor stood on.
TVariant TDbfTableCursor::Value(const QString& field)
{
    const int index = file ? file->FieldIndex(field) : -1;
    if (index < 0) {
        return {};
    }
    if (const auto change = changes.find(index); change != changes.end()) {
        return change->second;
    }
    if (state == TState::Append || records.empty()) {
        return {};
    }
    return Stored(records[size_t(position)], index);
}

void TDbfTableCursor::SetValue(const QString& field, const TVariant& value)
{
    Open();
    if (state == TState::Browse) {
        throw EDbfError(QStringLiteral("The table is not in edit or append state"));
    }
    const int index = FieldIndexOf(field);
    const TDbfField& def = file->Fields()[size_t(index)];
    // a value the field cannot take fails here
    CheckFieldFits(FieldDefOf(def), StoredForm(def, value).toString());
    // The script's own value is kept and converted again by Post, so until then Value returns it
    // as it was given.
    changes[index] = value;
}

void TDbfTableCursor::Edit()
{
    CheckBrowseMode();
    if (records.empty()) {
        throw EDbfError(QStringLiteral("The table has no record to edit"));
    }
    state = TState::Edit;
}

void TDbfTableCursor::Append()
{
    CheckBrowseMode();
    state = TState::Append;
}

void TDbfTableCursor::Post()
{
    TDbfFile& table = Open();
    // State and changes are taken out before anything is written, so a write that fails leaves the
    // cursor in Browse with the changes dropped, and the next move does not try them again.
    const TState posted = std::exchange(state, TState::Browse);
    const std::map<int, TVariant> values = std::exchange(changes, {});
    if (posted == TState::Browse) {
        throw EDbfError(QStringLiteral("The table is not in edit or append state"));
    }
    if (posted == TState::Edit) {
        for (const auto& [field, value] : values) {
            const TDbfField& def = table.Fields()[size_t(field)];
            table.SetValue(records[size_t(position)], def.Name, StoredForm(def, value));
        }
        return;
    }
    QVariantList row;
    for (int field = 0; field < int(table.Fields().size()); ++field) {
        const auto value = values.find(field);
        row.append(value != values.end() ? StoredForm(table.Fields()[size_t(field)], value->second) : QVariant());
    }
    table.Append(row);
    // The new record is the last of the file, so after rereading it is also the last of the live
    // ones.
    ReadRecords();
    position = int(records.size()) - 1;
    bof = eof = false;
}

bool TDbfTableCursor::Matches(int record, int field, const TVariant& value, int options) const
{
    const TVariant stored = Stored(record, field);
    // Two unassigned values match each other; an unassigned one matches nothing else.
    if (stored.IsUnassigned() || value.IsUnassigned()) {
        return stored.IsUnassigned() && value.IsUnassigned();
    }
    switch (file->Fields()[size_t(field)].Type) {
    case TDbfFieldType::Numeric:
        return stored.ToFloat() == value.ToFloat();
    case TDbfFieldType::Date:
        // Only whole days are compared: a search for 45000.75 finds the date 45000.
        return std::floor(stored.ToFloat()) == std::floor(value.ToFloat());
    case TDbfFieldType::Logical:
        return stored.ToBool() == value.ToBool();
    case TDbfFieldType::Character:
        break;
    }
    const Qt::CaseSensitivity cs = options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString text = stored.ToString();
    const QString key = value.ToString();
    return options & loPartialKey ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
}

// The search starts at the first record, not at the cursor. When nothing matches, the position
// stays, though waiting changes have been posted.
bool TDbfTableCursor::Locate(const QStringList& fields, const TVariant& value, int options)
{
    CheckBrowseMode();
    if (fields.size() != 1) {
        throw EDbfError(QStringLiteral("A dBase table is located by one field"));
    }
    const int field = FieldIndexOf(fields.front());
    for (int i = 0; i < int(records.size()); ++i) {
        if (Matches(records[size_t(i)], field, value, options)) {
            position = i;
            bof = eof = false;
            return true;
        }
    }
    return false;
}
