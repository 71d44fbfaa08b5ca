/*
 * Puts two kinds of table behind the one cursor that scripts move and change: TStandInCursor for
 * the desktop tables and TDbfTableCursor for files ending in ".DBF". Open chooses between them by
 * the extension, and TScriptTable always holds a cursor, a closed one when nothing is open. Values
 * are converted on the way in and out, with dates as day numbers. When a written row belongs to a
 * sensor, station or virtual definition table, Post passes the change on in the user-interface
 * thread, using the sensor record remembered at Edit.
 */
#include "script/env/functions/ScriptTable.h"

#include "core/base/ColumnFit.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "script/env/ScriptWindows.h"
#include "script/env/functions/DbfTableCursor.h"
#include "shell/admin/SensorDefinitionChanges.h"

#include <QFileInfo>
#include <optional>

namespace {

// Field types not listed here reach the script as an empty value.
TVariant ScriptValueOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toInt();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    default:
        return {};
    }
}

// A script value as a field takes it: a date as its day number, which date fields hold.
QVariant FieldValueOf(const TVariant& value)
{
    return value.Kind() == TVarKind::Date ? QVariant(value.ToFloat()) : QtPropertyValue(value);
}

// Fields of these types must be handed out as dates; through ScriptValueOf the script would not
// get a value of the date kind.
bool IsDateField(const TField& field)
{
    const TFieldType type = field.Def().Type;
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

// A table of the platform's stand-in.
class TStandInCursor : public IScriptTableCursor {
public:
    TTable Table;

    // A table file: its folder is the database, its name without the ".DB" of the stand-in's
    // files the table.
    void Address(const QString& fileName)
    {
        // "data/SS_DATEI.DB" gives the database "data" and the table "SS_DATEI", while
        // "data/list.txt" keeps the whole name "list.txt". The Post checks compare with names that
        // have no extension.
        const QFileInfo file(fileName);
        Table.DatabaseName = file.path();
        Table.TableName = file.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0 ? file.completeBaseName()
                                                                                                : file.fileName();
    }

    bool Active() const override { return Table.Active(); }
    void Close() override { Table.Close(); }
    void First() override { Table.First(); }
    void Last() override { Table.Last(); }
    void Next() override { Table.Next(); }
    void Prior() override { Table.Prior(); }
    bool Eof() const override { return Table.Eof(); }
    bool Bof() const override { return Table.Bof(); }
    TVariant Value(const QString& field) override
    {
        // A closed table, an unknown field and an empty field all give an empty value instead of
        // an error.
        TField* found = Table.Active() ? Table.FindField(field) : nullptr;
        if (found == nullptr || found->IsNull()) {
            return {};
        }
        return IsDateField(*found) ? TVariant::FromDate(found->AsDateTime()) : ScriptValueOf(found->Value());
    }
    void SetValue(const QString& field, const TVariant& value) override
    {
        TField& target = Table.FieldByName(field);
        const QVariant stored = FieldValueOf(value);
        // The check stands before the assignment, so a text that is too long leaves the field with
        // its former content.
        CheckFieldFits(target.Def(), stored.toString());
        target.SetValue(stored);
    }
    // The sensor record is read when editing begins, before SetValue can change the row or its
    // number.
    void Edit() override
    {
        Table.Edit();
        RememberSensorRow();
    }
    void Append() override
    {
        Table.Append();
        // A new row has no earlier state. Clearing keeps the record of an earlier Edit from being
        // taken for it in Post.
        sensorBefore.reset();
    }
    // A sensor or station row takes along what the dialogs keep in step with it.
    void Post() override
    {
        // The row is written first, so the station tree only follows changes that were really
        // stored. If writing raises, the remembered sensor record is still there for another Post.
        Table.Post();
        const bool sensors = IsTable("SS_DATEI");
        if (sensors || IsTable("MS_DATEI")) {
            const QString number = Table.FieldByName(QStringLiteral("NR")).AsString();
            InUserInterfaceThread([&] {
                if (sensors)
                    FollowWrittenSensorRow(MainStationTree(), Table.DatabaseName, number, sensorBefore);
                else
                    FollowWrittenStationRow(MainStationTree(), Table.DatabaseName, number);
            });
        } else if (IsVirtualDefinitionTable()) {
            // mid(4) drops "SCV" and the kind digit and leaves the sensor number: "SCV20015" gives
            // "0015".
            InUserInterfaceThread(
                [&] { FollowWrittenVirtualDefinition(MainStationTree(), Table.DatabaseName, Table.TableName.mid(4)); });
        }
        sensorBefore.reset();
    }
    bool Locate(const QStringList& fields, const TVariant& value, int options) override
    {
        // The value is converted as in SetValue, so a date is searched for as the day number that
        // date fields hold.
        return Table.Locate(fields, {FieldValueOf(value)}, options);
    }

private:
    std::optional<TSsParameter> sensorBefore;  // the sensor row being edited, as it stood

    bool IsTable(const char* name) const { return Table.TableName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
    // SCV followed by the kind digit 1 to 4 and the sensor number.
    bool IsVirtualDefinitionTable() const
    {
        const QString& name = Table.TableName;
        // The length is tested first, which makes the access to the fourth character valid.
        return name.size() == 8 && name.startsWith(QLatin1String("SCV"), Qt::CaseInsensitive) && name[3] >= u'1' &&
               name[3] <= u'4';
    }
    void RememberSensorRow()
    {
        // Cleared first, so another table or a record that cannot be read leaves no remembered
        // sensor.
        sensorBefore.reset();
        TSsParameter p;
        if (IsTable("SS_DATEI") && ReadSensorParams(&Table, Table.DatabaseName, Table.FieldByName(QStringLiteral("NR")).AsString(),
                                                GetWorkspaceOfStationDir(Table.DatabaseName), p))
            sensorBefore = std::move(p);
    }
};

bool IsDbfFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Fields of other types and String fields without a size are not limited here.
void CheckFieldFits(const TFieldDef& def, const QString& text)
{
    if (def.Type == TFieldType::String && def.Size > 0)
        RequireColumnFit(def.Name, text, def.Size);
}

// Starting with a closed cursor means the pointer is never null, which Cursor() relies on when it
// dereferences it.
TScriptTable::TScriptTable() : cursor(std::make_unique<TStandInCursor>()) {}

TScriptTable::~TScriptTable() = default;

bool TScriptTable::Open(const QString& fileName)
{
    // The former table is closed before anything can fail, so a failed Open leaves a closed table
    // and not the old one.
    Close();
    try {
        if (IsDbfFile(fileName)) {
            // The new cursor is built in a local and moved in as the last step. If opening raises,
            // the closed cursor from Close stays in place and the result is false.
            auto dbf = std::make_unique<TDbfTableCursor>(fileName);
            FieldDefs = dbf->FieldDefs();
            IndexDefs.clear();
            cursor = std::move(dbf);
        } else {
            auto standIn = std::make_unique<TStandInCursor>();
            standIn->Address(fileName);
            standIn->Table.Open();
            FieldDefs = standIn->Table.FieldDefs;
            IndexDefs = standIn->Table.IndexDefs;
            cursor = std::move(standIn);
        }
    } catch (const std::exception&) {
        // every failure is a table that is not open
    }
    return cursor->Active();
}

void TScriptTable::Close()
{
    try {
        cursor->Close();
    } catch (const std::exception&) {
        // closing never fails a script
    }
    // Replaced even when closing raised, so afterwards the table is closed in any case. The
    // definitions are left alone, so a script can open a table, close it and create another of the
    // same layout.
    cursor = std::make_unique<TStandInCursor>();
}

void TScriptTable::CreateTable(const QString& fileName, const QString& tableType)
{
    if (tableType.trimmed().toUpper() == QLatin1String("DBASE")) {
        // dBase III has no index files here: the index definitions do not apply.
        TDbfTableCursor::Create(QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".DBF") : fileName,
                                FieldDefs);
        return;
    }
    // A cursor of its own makes the file, so the table that is open stays open at its record.
    // Unlike in Open, failures go on to the caller.
    TStandInCursor standIn;
    standIn.Address(fileName);
    standIn.Table.FieldDefs = FieldDefs;
    standIn.Table.IndexDefs = IndexDefs;
    standIn.Table.CreateTable();
}
