/*
 * Loads and stores station and sensor records, each a row keyed by NR in MS_DATEI or SS_DATEI.
 * Reading first sets defaults, then overlays the plain fields and the packed cells; writing packs
 * the record back into the same columns. A sensor can also have a virtual definition, a redundant
 * row and limit texts, handled by separate routines. Those are read after the row, while on
 * writing the definition goes before the row and the other two after it.
 */
#include "core/stations/StationParams.h"

#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/stations/StationRows.h"
#include "platform/table/Table.h"

#include <QDir>

namespace {
QMap<QString, QString> ReadCells(TTable& table, const QStringList& names)
{
    QMap<QString, QString> cells;
    // A column the table lacks is left out of the map, and unpacking then treats it as blank.
    for (const QString& name : names)
        if (TField* field = table.FindField(name))
            cells[name] = field->AsString();
    return cells;
}

void WriteCells(TTable& table, const QMap<QString, QString>& cells)
{
    // Only columns in the map are touched, so a TYP cell left out by the packing keeps its stored
    // text.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        table.FieldByName(it.key()).SetAsString(it.value());
}

// Opens the table of folder and moves to the row whose NR equals number ignoring case; false when
// the table is missing. For writing, a missing row is appended and the row is put in edit state;
// for reading, false when there is no such row.
bool OpenAtRow(TTable& table, const QString& folder, const char* name, const QString& number, int workspace,
               bool forWrite)
{
    table.DatabaseName = folder;
    AssignFolderSession(table, workspace);
    table.TableName = QLatin1String(name);
    if (!table.Exists())
        return false;
    // The mode must be set before Open, since it decides how the table is opened.
    table.ReadOnly = !forWrite;
    table.Open();
    const bool found = table.Locate({QStringLiteral("NR")}, {number}, loCaseInsensitive);
    if (!forWrite)
        return found;
    if (found) {
        table.Edit();
    } else {
        table.Append();
        // Only a new row gets its NR here. A row found with different letter case keeps the
        // spelling it has.
        table.FieldByName("NR").SetAsString(number);
    }
    return true;
}

// Posts the edited row; a failure cancels the edit before the error goes on to the caller.
template <class Fill>
void PostRow(TTable& table, Fill fill)
{
    try {
        fill();
        table.Post();
    } catch (...) {
        // The error may come from fill or from Post, so the state is checked and Cancel runs only
        // while an edit or insert is still pending.
        if (table.State() == TTableState::Edit || table.State() == TTableState::Insert)
            table.Cancel();
        throw;
    }
}

QString SensorContext(const QString& stationFolder, const QString& sensor)
{
    return QStringLiteral("Sensor %1 in %2").arg(sensor, QDir::toNativeSeparators(stationFolder));
}
}  // namespace

// With a table given, its current row is read and number serves only for the defaults. Without
// one, the row is looked up by number, and on false p holds just the defaults.
bool ReadStationParams(TTable* table, const QString& workspaceFolder, const QString& number, int workspace,
                       TMsParameter& p)
{
    const QString nr = number.left(10).toUpper();
    InitStationParams(nr, p);
    TTable own;
    // own is declared outside the branch because t may point to it until the end of the function.
    TTable* t = table;
    if (!t) {
        if (!OpenAtRow(own, workspaceFolder, "MS_DATEI", nr, workspace, false))
            return false;
        t = &own;
    }
    p.Nr = t->FieldByName("NR").AsString().toUpper();
    p.Name = t->FieldByName("NAME").AsString();
    UnpackStationCells(ReadCells(*t, StationCellNames()), p);
    return true;
}

bool WriteStationParams(const QString& workspaceFolder, const QString& number, const TMsParameter& p, int workspace)
{
    // The row is chosen by number, cut to 10 characters and in upper case; p.Nr is not used.
    const QString nr = number.left(10).toUpper();
    TTable table;
    if (!OpenAtRow(table, workspaceFolder, "MS_DATEI", nr, workspace, true))
        return false;
    PostRow(table, [&] {
        table.FieldByName("NAME").SetAsString(p.Name);
        WriteCells(table, PackStationCells(p));
    });
    return true;
}

bool ReadSensorParams(TTable* table, const QString& stationFolder, const QString& number, int workspace,
                      TSsParameter& p)
{
    const QString nr = number.left(4).toUpper();
    InitSensorParams(nr, p);
    TTable own;
    TTable* t = table;
    if (!t) {
        if (!OpenAtRow(own, stationFolder, "SS_DATEI", nr, workspace, false))
            return false;
        t = &own;
    }
    p.Nr = t->FieldByName("NR").AsString().left(4).toUpper();
    p.Name = t->FieldByName("NAME").AsString();
    p.DataFrom = t->FieldByName("DATEN_VON").AsDateTime();
    p.DataTo = t->FieldByName("DATEN_BIS").AsDateTime();
    p.DataNew = t->FieldByName("DATEN_NEU").AsDateTime();
    p.VirtualType = t->FieldByName("TYP_VIRTUELL").AsInteger();
    // Must be read before the cells are unpacked, because the usage decides which TYP cells count:
    // TYP1 and TYP2 for 1, TYP1 to TYP4 for 2 and 3.
    p.UsageType = t->FieldByName("TYP_EINSATZ").AsInteger();
    const QString context = SensorContext(stationFolder, p.Nr);
    UnpackSensorCells(ReadCells(*t, SensorCellNames()), p, context);

    // The definition may be null, in which case no definition table is read.
    p.VirtualDef = CreateVirtualDefinition(p.VirtualType);
    if (p.VirtualDef) {
        // A row whose number cannot name a table keeps the default definition, so that it does
        // not make the station's other sensors unreadable.
        QString checkedNumber;
        if (TrySensorNumber(p.Nr, checkedNumber))
            ReadVirtualDefinition(stationFolder, p.Nr, *p.VirtualDef);
        else
            LogProgramLine(QStringLiteral("%1: the number cannot name a definition table; the default is used.")
                               .arg(context));
    }
    if (p.RedundantMode > 0)
        ReadRedundantSensorRow(stationFolder, p);
    if (p.LimitCount > 0)
        ReadLimitTexts(stationFolder, p);
    return true;
}

bool WriteSensorParams(const QString& stationFolder, const QString& number, const TSsParameter& p, int workspace)
{
    const QString nr = number.left(4).toUpper();
    TTable table;
    table.DatabaseName = stationFolder;
    table.TableName = QStringLiteral("SS_DATEI");
    // Checked before anything is written, so a folder without SS_DATEI gets no definition table
    // either.
    if (!table.Exists())
        return false;

    if (p.VirtualType >= vtFormula && p.VirtualType <= vtTimeCorrection) {
        // The definition must exist and be of the kind stored in the row. Otherwise the old table
        // stays and a line is logged, but the row is still written with the new kind.
        if (p.VirtualDef && p.VirtualDef->VirtualType() == p.VirtualType)
            WriteVirtualDefinition(stationFolder, nr, *p.VirtualDef);
        else
            LogProgramLine(QStringLiteral("%1: virtual kind %2 without a matching definition; its table is kept.")
                               .arg(SensorContext(stationFolder, nr))
                               .arg(p.VirtualType));
    }

    OpenAtRow(table, stationFolder, "SS_DATEI", nr, workspace, true);
    PostRow(table, [&] {
        table.FieldByName("NAME").SetAsString(p.Name);
        WriteCells(table, PackSensorCells(p));
        table.FieldByName("DATEN_VON").SetAsDateTime(p.DataFrom);
        table.FieldByName("DATEN_BIS").SetAsDateTime(p.DataTo);
        table.FieldByName("DATEN_NEU").SetAsDateTime(p.DataNew);
        table.FieldByName("TYP_VIRTUELL").SetAsInteger(p.VirtualType);
        table.FieldByName("TYP_EINSATZ").SetAsInteger(p.UsageType);
    });
    // Reached only once the row is posted; an error in PostRow leaves the redundant row and limit
    // texts as they were.
    if (p.RedundantMode > 0)
        WriteRedundantSensorRow(stationFolder, p, false, false, false);
    if (p.LimitCount > 0)
        WriteLimitTexts(stationFolder, p);
    return true;
}

