/*
 * Stores alarm-acceptance configurations as numbered tables and reads them back. The first row is
 * the header and each later row is one entry, so row order carries meaning. Entry outputs and the
 * station key travel as fixed-column texts, and the pack and unpack functions must agree on every
 * column. Existence of the table is what marks a number as used, and the name and number searches
 * rest on that.
 */
#include "comm/alarms/AlmConfig.h"

#include "comm/records/ConfigTables.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/CellColumns.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QDir>

namespace {

const QString kLastAlarm = QStringLiteral("LetzterAlarm");
const QString kConnections = QStringLiteral("MsVerbindungen");
const QString kAutostart = QStringLiteral("AUTOSTART");
const QString kStatus = QStringLiteral("Status");
const QString kName = QStringLiteral("SFIELD1");
const QString kPacked = QStringLiteral("SFIELD2");
const QString kIndex = QStringLiteral("SsIndexNr");
const QString kKey = QStringLiteral("WsMsSsNr");

}  // namespace

QString AlmConfigTableName(int number)
{
    return NumberedName(QStringLiteral("KALMC"), number);
}

QString AlmProtocolFileName(int number)
{
    return NumberedName(QStringLiteral("KALML"), number, QStringLiteral(".TXT"));
}

// Columns 1 to 3 hold the flags, 4 the printer, 10 to 19 the message address and 28 to 30 the
// trigger groups. Groups A and C are stored as 5, and all five as 31. Moving a column makes rows
// already stored unreadable to UnpackAlmEntry.
QString PackAlmEntry(const TAlmEntry& e)
{
    QString s = BlankPackedField();
    PutTextColumn(s, 1, 1, FlagText(e.VisualAcoustic));
    PutTextColumn(s, 2, 1, FlagText(e.ProtocolFile));
    PutTextColumn(s, 3, 1, FlagText(e.ProtocolPrinter));
    PutIntColumn(s, 4, 1, e.PrinterNumber);
    PutIntColumn(s, 10, 10, e.MessageAddress);
    PutIntColumn(s, 28, 3, e.TriggerGroups);
    return s;
}

// Sets only the packed fields; index, workspace, station and sensor come from other columns. The
// fallbacks 1, 0 and 0 match the defaults of TAlmEntry.
void UnpackAlmEntry(const QString& packed, TAlmEntry& e)
{
    const QString s = PaddedPackedField(packed);
    e.VisualAcoustic = GetFlagColumn(s, 1);
    e.ProtocolFile = GetFlagColumn(s, 2);
    e.ProtocolPrinter = GetFlagColumn(s, 3);
    e.PrinterNumber = GetIntColumn(s, 4, 1, 1);
    e.MessageAddress = GetIntColumn(s, 10, 10, 0);
    e.TriggerGroups = GetIntColumn(s, 28, 3, 0);
}

QString AlmEntryKey(const TAlmEntry& e)
{
    // The truncating flag holds the workspace at exactly two characters: "A" becomes " A" and
    // "ABC" becomes "AB". ReadAlarmConfig cuts the key at fixed places, so a different width would
    // shift station and sensor.
    return e.Workspace.trimmed().rightJustified(2, QLatin1Char(' '), true).toUpper() +
           StationSensorKey(e.StationNumber, e.SensorNumber);
}

// The widths follow the packed texts: 250 for SFIELD2 and 16 for the key, which is 2 + 10 + 4.
void CreateAlarmConfigTable(const QString& folder, const QString& tableName)
{
    TTable t;
    t.DatabaseName = folder;
    t.TableName = tableName;
    using F = TFieldType;
    t.FieldDefs = {{kLastAlarm, F::DateTime},
                   {kConnections, F::Integer},
                   {kAutostart, F::Boolean},
                   {kStatus, F::Smallint},
                   {kName, F::String, 80},
                   {kPacked, F::String, 250},
                   {QStringLiteral("SFIELD3"), F::String, 250},
                   {kIndex, F::Smallint},
                   {kKey, F::String, 16},
                   {QStringLiteral("ReserveDT"), F::DateTime},
                   {QStringLiteral("ReserveFloat"), F::Float},
                   {QStringLiteral("ReserveInt"), F::Integer}};
    t.CreateTable(true);
}

// The table is opened before c is changed, so if opening fails the previous configuration stays as
// it was. A table without rows leaves default parameters, the number, the protocol file and no
// entries. Station and sensor names are not stored and stay empty; RunTexts and TriggerBits are
// not touched.
void ReadAlarmConfig(TAlmObj& c, int number)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AlmConfigTableName(number), false);
    t->Open();
    t->First();
    c.Params = TAlmParamAllg{};
    c.Params.Number = number;
    c.Params.ProtocolFile = QDir(ProgramDataDir).filePath(AlmProtocolFileName(number));
    c.Entries.clear();
    if (t->Eof())
        return;
    c.Params.Name = t->FieldByName(kName).AsString();
    c.Params.AutoStart = t->FieldByName(kAutostart).AsBoolean();
    // Padding to 10 makes the path column complete even for a short or empty field, which then
    // gives the default path 1.
    c.Params.PathNumber =
        GetIntColumn(t->FieldByName(kPacked).AsString().leftJustified(10, QLatin1Char(' ')), 1, 10, AlmDefaultPathNumber);
    for (t->Next(); !t->Eof(); t->Next()) {
        TAlmEntry e;
        e.Index = t->FieldByName(kIndex).AsInteger();
        // The padding restores a full 16 characters if trailing blanks are missing, so the three
        // cuts below are full width.
        const QString key = t->FieldByName(kKey).AsString().toUpper().leftJustified(16, QLatin1Char(' '));
        e.Workspace = key.left(2);
        e.StationNumber = key.mid(2, 10);
        e.SensorNumber = key.mid(12, 4);
        UnpackAlmEntry(t->FieldByName(kPacked).AsString(), e);
        c.Entries.push_back(e);
    }
}

// Saving also resets the run data in the rows: status and connections go to 0 and the last alarm
// to -1.
void WriteAlarmConfig(const TAlmObj& c, int number)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AlmConfigTableName(number), true);
    if (!t->Exists())
        CreateAlarmConfigTable(t->DatabaseName, t->TableName);
    t->Open();
    // A job that reads the configuration meanwhile sees the old or the new one, never half.
    ReplaceTableContent(*t, [&c](TTable& table) {
        // The header has to be appended first, because readers take the first row as the header
        // and the rest as entries.
        table.Append();
        table.FieldByName(kName).SetAsString(c.Params.Name);
        table.FieldByName(kAutostart).SetAsBoolean(c.Params.AutoStart);
        table.FieldByName(kStatus).SetAsInteger(0);
        table.FieldByName(kLastAlarm).SetAsDateTime(-1);
        QString header(10, QLatin1Char(' '));
        PutIntColumn(header, 1, 10, c.Params.PathNumber);
        table.FieldByName(kPacked).SetAsString(header);
        table.Post();
        for (const TAlmEntry& e : c.Entries) {
            table.Append();
            table.FieldByName(kConnections).SetAsInteger(0);
            table.FieldByName(kIndex).SetAsInteger(e.Index);
            table.FieldByName(kKey).SetAsString(AlmEntryKey(e));
            table.FieldByName(kPacked).SetAsString(PackAlmEntry(e));
            table.Post();
        }
    });
}

bool AlmConfigExists(int number)
{
    return ProgramDataTable(AlmConfigTableName(number), false)->Exists();
}

// A missing table and one without a header row both give an empty name.
QString AlmConfigName(int number)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AlmConfigTableName(number), false);
    if (!t->Exists())
        return {};
    t->Open();
    t->First();
    return t->Eof() ? QString() : t->FieldByName(kName).AsString();
}

// Blanks around the wanted name are ignored, but the stored name is compared as it is. An except
// of -1 leaves no number out. Each existing table is opened in turn until one matches, and the
// lowest matching number wins.
int FindAlmConfigByName(const QString& name, int except)
{
    for (int n = 0; n < AlmConfigCount; ++n)
        if (n != except && AlmConfigExists(n) && AlmConfigName(n).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return n;
    return -1;
}

// A number left by a deleted table is used again, while a table without rows still counts as used.
// The number isn't reserved; it stays free until its table is created.
int FirstFreeAlmConfigNumber()
{
    for (int n = 0; n < AlmConfigCount; ++n)
        if (!AlmConfigExists(n))
            return n;
    return -1;
}
