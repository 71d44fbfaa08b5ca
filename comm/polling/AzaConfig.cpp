/*
 * Stores a polling configuration in a numbered table whose first row holds the general settings
 * and run state, and whose further rows each hold one station and sensor. Settings that users
 * choose are mostly packed into fixed columns of one text, while the state that changes during
 * polling has table columns of its own. ReadAzaConfig and WriteAzaConfig move a whole
 * configuration; the two Save functions update only the state of one row in a table the caller has
 * open. Rows are found by position, so their order is part of the format: entry k of the list is
 * table row k + 2.
 */
#include "comm/polling/AzaConfig.h"

#include "comm/records/ConfigTables.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/CellColumns.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QLocale>
#include <algorithm>

namespace {

// The names are those of the columns in the stored tables, so changing one would make existing
// configurations unreadable. Status, LetzterAbruf, LimitTriggered and SFIELD2 are used by both
// kinds of row.
const QString kWsIndex = QStringLiteral("WS_INDEX");
const QString kAutostart = QStringLiteral("AUTOSTART");
const QString kDialCounter = QStringLiteral("WahlversucheCounter");
const QString kLastCall = QStringLiteral("LetzterAbruf");
const QString kNextStandard = QStringLiteral("NextZyklusNormal");
const QString kNextLimit = QStringLiteral("NextZyklusLimit");
const QString kNextFixed = QStringLiteral("NextFixZeitpunkt");
const QString kNextDateValue = QStringLiteral("NextTerminwertZP");
const QString kConnections = QStringLiteral("MsVerbindungen");
const QString kConnectionErrors = QStringLiteral("MsVerbFehler");
const QString kBlockRepeats = QStringLiteral("SsBlockWiederholg");
const QString kStatus = QStringLiteral("Status");
const QString kName = QStringLiteral("SFIELD1");
// In the first row this text has the layout of PackAzaParams, in the others that of PackAzaEntry.
const QString kPacked = QStringLiteral("SFIELD2");
const QString kIndex = QStringLiteral("SsIndexNr");
const QString kStationSensor = QStringLiteral("MsSsNr");
const QString kStoredOkUntil = QStringLiteral("SpeicherAbrufOkBis");
const QString kStoredValue = QStringLiteral("SpeicherwertValue");
const QString kStoredTime = QStringLiteral("SpeicherwertTime");
const QString kInstantValue = QStringLiteral("MomwertValue");
const QString kInstantTime = QStringLiteral("MomwertTime");
const QString kDateValue = QStringLiteral("TerminwertValue");
const QString kDateValueTime = QStringLiteral("TerminwertTime");
const QString kLimitTriggered = QStringLiteral("LimitTriggered");

// Writes state only and leaves name and packed settings alone, so saving progress cannot undo a
// cycle set through SetAzaReadingCycle. The caller must have put the row into edit or append mode
// and posts it afterwards.
void WriteHeaderState(TTable& t, const TAZAObj& c)
{
    t.FieldByName(kStatus).SetAsInteger(c.Status);
    t.FieldByName(kDialCounter).SetAsInteger(c.DialCounter);
    t.FieldByName(kLastCall).SetAsDateTime(c.LastCall);
    t.FieldByName(kNextStandard).SetAsDateTime(c.NextStandard);
    t.FieldByName(kNextLimit).SetAsDateTime(c.NextLimit);
    t.FieldByName(kNextFixed).SetAsDateTime(c.NextFixed);
    t.FieldByName(kNextDateValue).SetAsDateTime(c.NextDateValue);
    t.FieldByName(kLimitTriggered).SetAsInteger(c.LimitTriggered);
    t.FieldByName(kConnections).SetAsInteger(c.Connections);
    t.FieldByName(kConnectionErrors).SetAsInteger(c.ConnectionErrors);
    t.FieldByName(kBlockRepeats).SetAsInteger(c.BlockRepeats);
}

void WriteEntryState(TTable& t, const TAZAEntry& e)
{
    // The same column that holds the configuration's status in the first row holds the due bits of
    // an entry here.
    t.FieldByName(kStatus).SetAsInteger(e.DueBits);
    t.FieldByName(kLastCall).SetAsDateTime(e.LastCall);
    t.FieldByName(kStoredOkUntil).SetAsDateTime(e.StoredReadOkUntil);
    t.FieldByName(kStoredValue).SetAsFloat(e.StoredValue);
    t.FieldByName(kStoredTime).SetAsDateTime(e.StoredValueTime);
    t.FieldByName(kInstantValue).SetAsFloat(e.InstantValue);
    t.FieldByName(kInstantTime).SetAsDateTime(e.InstantValueTime);
    // DateValue_ is the value that was read; DateValue without the underscore is a flag in the
    // packed text.
    t.FieldByName(kDateValue).SetAsFloat(e.DateValue_);
    t.FieldByName(kDateValueTime).SetAsDateTime(e.DateValueTime);
    t.FieldByName(kLimitTriggered).SetAsInteger(e.LimitTriggered);
}

// Guards the access by position: after the table was rewritten, the same row may hold another
// entry. ReadAzaConfig cuts the stored key into 10 and 4 characters without trimming, so joining
// the two parts gives the key again; case is ignored.
bool RowBelongsTo(TTable& t, const TAZAEntry& e)
{
    return t.FieldByName(kIndex).AsInteger() == e.Index
        && t.FieldByName(kStationSensor).AsString().toUpper() == (e.StationNumber + e.SensorNumber).toUpper();
}

// Moves to the row'th row (1-based); false when the table is shorter.
bool MoveToRow(TTable& t, int row)
{
    // Row 1 needs no step and row 3 needs two; the end of the table stops the walk early.
    t.First();
    for (int i = 1; i < row && !t.Eof(); ++i)
        t.Next();
    return !t.Eof();
}

}  // namespace

QString AzaConfigTableName(int number)
{
    return NumberedName(QStringLiteral("KAZAC"), number);
}

QString AzaProtocolFileName(int number)
{
    return NumberedName(QStringLiteral("KAZAL"), number, QStringLiteral(".TXT"));
}

// Positions count from 1 and are followed by the width, so (20, 10) fills characters 20 to 29.
// UnpackAzaParams has to use the same numbers, and SetAzaReadingCycle and GetAzaReadingCycle
// repeat those at 20 and 30. Characters not named here stay blank.
QString PackAzaParams(const TAZAParamAllg& p)
{
    QString s = BlankPackedField();
    PutIntColumn(s, 1, 10, p.PathNumber);
    PutIntColumn(s, 11, 2, p.DialAttempts);
    PutIntColumn(s, 13, 2, p.DialPauseMinutes);
    PutTextColumn(s, 15, 1, FlagText(p.SyncStationClock));
    PutTextColumn(s, 16, 1, FlagText(p.DetailedProtocol));
    PutTextColumn(s, 17, 1, FlagText(p.HideRunWindow));
    PutTextColumn(s, 18, 1, FlagText(p.DstCorrection));
    PutIntColumn(s, 20, 10, p.StandardCycle);
    PutIntColumn(s, 30, 10, p.LimitCycle);
    PutIntColumn(s, 40, 10, p.StandardOffset);
    PutIntColumn(s, 50, 10, p.LimitOffset);
    // Time i starts at 60 + 10 * i: the first fills 60 to 69, the second 70 to 79. The next
    // setting starts at 150, so there is room for nine times at most.
    for (int i = 0; i < AzaFixedTimeCount; ++i)
        PutIntColumn(s, 60 + 10 * i, 10, p.FixedTimes[i]);
    PutIntColumn(s, 150, 2, p.DateValueKind);
    PutIntColumn(s, 155, 2, p.DateValueCount);
    PutIntColumn(s, 160, 10, p.DateValueTime);
    return s;
}

void UnpackAzaParams(const QString& packed, TAZAParamAllg& p)
{
    // Padded first, so that a short or empty text can still be read at every position below.
    const QString s = PaddedPackedField(packed);
    p.PathNumber = GetIntColumn(s, 1, 10, 1);
    p.DialAttempts = GetIntColumn(s, 11, 2, 3);
    p.DialPauseMinutes = GetIntColumn(s, 13, 2, 3);
    p.SyncStationClock = GetFlagColumn(s, 15);
    p.DetailedProtocol = GetFlagColumn(s, 16);
    p.HideRunWindow = GetFlagColumn(s, 17);
    p.DstCorrection = GetFlagColumn(s, 18);
    // The cycles are in seconds: one day for the standard cycle and one hour for the limit cycle
    // when the text holds none.
    p.StandardCycle = GetIntColumn(s, 20, 10, 86400);
    p.LimitCycle = GetIntColumn(s, 30, 10, 3600);
    p.StandardOffset = GetIntColumn(s, 40, 10, 0);
    p.LimitOffset = GetIntColumn(s, 50, 10, 0);
    for (int i = 0; i < AzaFixedTimeCount; ++i)
        p.FixedTimes[i] = GetIntColumn(s, 60 + 10 * i, 10, AzaTimeNotSet);
    p.DateValueKind = GetIntColumn(s, 150, 2, 0);
    p.DateValueCount = GetIntColumn(s, 155, 2, 1);
    p.DateValueTime = GetIntColumn(s, 160, 10, 360);
}

// Holds only what the user chose for the entry; its measured values and times go through
// WriteEntryState. UnpackAzaEntry has to use the same positions.
QString PackAzaEntry(const TAZAEntry& e)
{
    QString s = BlankPackedField();
    PutTextColumn(s, 1, 1, FlagText(e.StandardCycle));
    PutTextColumn(s, 2, 1, FlagText(e.LimitCycle));
    PutTextColumn(s, 3, 1, FlagText(e.FixedTimes));
    PutTextColumn(s, 4, 1, FlagText(e.DateValue));
    PutTextColumn(s, 5, 1, FlagText(e.ProtocolFile));
    PutTextColumn(s, 6, 1, FlagText(e.ProtocolPrinter));
    // One character wide, so only numbers from 0 to 9 fit; the same holds for the limit kind at
    // 15.
    PutIntColumn(s, 7, 1, e.PrinterNumber);
    PutTextColumn(s, 10, 1, FlagText(e.ReadStoredData));
    PutTextColumn(s, 11, 1, FlagText(e.ReadLastStoredValue));
    PutTextColumn(s, 12, 1, FlagText(e.ReadInstantaneousValue));
    PutIntColumn(s, 15, 1, e.LimitKind);
    PutTextColumn(s, 16, 1, FlagText(e.LimitAlarm));
    // Written with "." whatever the locale, so a table moves between machines unchanged.
    PutFloatColumn(s, 17, PackedFloatWidth, e.LimitThreshold);
    return s;
}

// Fills the settings only; index, key and state of the entry come from other columns and are left
// as they are.
void UnpackAzaEntry(const QString& packed, TAZAEntry& e)
{
    const QString s = PaddedPackedField(packed);
    e.StandardCycle = GetFlagColumn(s, 1);
    e.LimitCycle = GetFlagColumn(s, 2);
    e.FixedTimes = GetFlagColumn(s, 3);
    e.DateValue = GetFlagColumn(s, 4);
    e.ProtocolFile = GetFlagColumn(s, 5);
    e.ProtocolPrinter = GetFlagColumn(s, 6);
    e.PrinterNumber = GetIntColumn(s, 7, 1, 1);
    e.ReadStoredData = GetFlagColumn(s, 10);
    e.ReadLastStoredValue = GetFlagColumn(s, 11);
    e.ReadInstantaneousValue = GetFlagColumn(s, 12);
    e.LimitKind = GetIntColumn(s, 15, 1, 0);
    e.LimitAlarm = GetFlagColumn(s, 16);
    // Read with "." or ",": tables written under a comma locale stay readable.
    e.LimitThreshold = float(GetFloatColumnTolerant(s, 17, PackedFloatWidth, 0));
}

// One set of columns serves both kinds of row, and each kind leaves the columns it does not use
// empty. No index is defined, in keeping with the access by row position.
void CreateAzaConfigTable(const QString& folder, const QString& tableName)
{
    TTable t;
    t.DatabaseName = folder;
    t.TableName = tableName;
    using F = TFieldType;
    // The key column has 14 characters: 10 for the station and 4 for the sensor. The packed text
    // must stay within 250; the last general setting ends at 169.
    t.FieldDefs = {{kWsIndex, F::Smallint},      {kAutostart, F::Boolean},
                   {kDialCounter, F::Smallint},  {kLastCall, F::DateTime},
                   {kNextStandard, F::DateTime}, {kNextLimit, F::DateTime},
                   {kNextFixed, F::DateTime},    {kNextDateValue, F::DateTime},
                   {kConnections, F::Integer},   {kConnectionErrors, F::Integer},
                   {kBlockRepeats, F::Integer},  {kStatus, F::Smallint},
                   {kName, F::String, 80},       {kPacked, F::String, 250},
                   {QStringLiteral("SFIELD3"), F::String, 250},
                   {kIndex, F::Smallint},        {kStationSensor, F::String, 14},
                   {kStoredOkUntil, F::DateTime}, {kStoredValue, F::Float},
                   {kStoredTime, F::DateTime},   {kInstantValue, F::Float},
                   {kInstantTime, F::DateTime},  {kDateValue, F::Float},
                   {kDateValueTime, F::DateTime}, {kLimitTriggered, F::Smallint},
                   {QStringLiteral("ReserveDT"), F::DateTime}, {QStringLiteral("ReserveFloat"), F::Float},
                   {QStringLiteral("ReserveInt"), F::Integer}};
    t.CreateTable(true);
}

void ReadAzaConfig(TAZAObj& c, int number)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AzaConfigTableName(number), false);
    t->Open();
    t->First();
    c.Params.Number = number;
    // The protocol file is worked out from the number on each reading and is not stored, so a
    // configuration written under another number gets that number's file.
    c.Params.ProtocolFile = QDir(ProgramDataDir).filePath(AzaProtocolFileName(number));
    // Cleared before the check for an empty table, so old entries do not survive; the name, the
    // other settings and the state then keep the values the caller had.
    c.Entries.clear();
    if (t->Eof())
        return;
    c.Status = t->FieldByName(kStatus).AsInteger();
    c.DialCounter = t->FieldByName(kDialCounter).AsInteger();
    c.LastCall = t->FieldByName(kLastCall).AsDateTime();
    c.NextStandard = t->FieldByName(kNextStandard).AsDateTime();
    c.NextLimit = t->FieldByName(kNextLimit).AsDateTime();
    c.NextFixed = t->FieldByName(kNextFixed).AsDateTime();
    c.NextDateValue = t->FieldByName(kNextDateValue).AsDateTime();
    c.LimitTriggered = t->FieldByName(kLimitTriggered).AsInteger();
    c.Connections = t->FieldByName(kConnections).AsInteger();
    c.ConnectionErrors = t->FieldByName(kConnectionErrors).AsInteger();
    c.BlockRepeats = t->FieldByName(kBlockRepeats).AsInteger();
    c.Params.Name = t->FieldByName(kName).AsString();
    c.Params.Workspace = t->FieldByName(kWsIndex).AsInteger();
    c.Params.AutoStart = t->FieldByName(kAutostart).AsBoolean();
    UnpackAzaParams(t->FieldByName(kPacked).AsString(), c.Params);
    // Starts with a step forward, because the first row was the header.
    for (t->Next(); !t->Eof(); t->Next()) {
        TAZAEntry e;
        e.Index = t->FieldByName(kIndex).AsInteger();
        e.DueBits = t->FieldByName(kStatus).AsInteger();
        e.LastCall = t->FieldByName(kLastCall).AsDateTime();
        e.StoredReadOkUntil = t->FieldByName(kStoredOkUntil).AsDateTime();
        // The column holds a double and the record a float, so the value is narrowed on reading.
        e.StoredValue = float(t->FieldByName(kStoredValue).AsFloat());
        e.StoredValueTime = t->FieldByName(kStoredTime).AsDateTime();
        e.InstantValue = float(t->FieldByName(kInstantValue).AsFloat());
        e.InstantValueTime = t->FieldByName(kInstantTime).AsDateTime();
        e.DateValue_ = float(t->FieldByName(kDateValue).AsFloat());
        e.DateValueTime = t->FieldByName(kDateValueTime).AsDateTime();
        e.LimitTriggered = t->FieldByName(kLimitTriggered).AsInteger();
        const QString id = t->FieldByName(kStationSensor).AsString().toUpper();
        // With the key "00000000120003" the station is "0000000012" and the sensor "0003".
        // Trailing blanks of a shorter station number are kept, which RowBelongsTo relies on.
        e.StationNumber = id.left(10);
        e.SensorNumber = id.mid(10, 4);
        UnpackAzaEntry(t->FieldByName(kPacked).AsString(), e);
        c.Entries.push_back(e);
    }
}

void WriteAzaConfig(const TAZAObj& c, int number)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AzaConfigTableName(number), true);
    // The first save under a number creates the table, so callers need not prepare it.
    if (!t->Exists())
        CreateAzaConfigTable(t->DatabaseName, t->TableName);
    t->Open();
    // A job reading the table meanwhile sees either the old or the new configuration.
    ReplaceTableContent(*t, [&c](TTable& table) {
        // The header has to be the first row appended, since ReadAzaConfig takes row 1 for it
        // without a check.
        table.Append();
        table.FieldByName(kWsIndex).SetAsInteger(c.Params.Workspace);
        table.FieldByName(kAutostart).SetAsBoolean(c.Params.AutoStart);
        table.FieldByName(kName).SetAsString(c.Params.Name);
        table.FieldByName(kPacked).SetAsString(PackAzaParams(c.Params));
        WriteHeaderState(table, c);
        table.Post();
        // Entries follow in list order; SaveAzaEntryRow later finds them again by that position.
        for (const TAZAEntry& e : c.Entries) {
            table.Append();
            table.FieldByName(kIndex).SetAsInteger(e.Index);
            table.FieldByName(kStationSensor).SetAsString(StationSensorKey(e.StationNumber, e.SensorNumber));
            table.FieldByName(kPacked).SetAsString(PackAzaEntry(e));
            WriteEntryState(table, e);
            table.Post();
        }
    });
}

// Expects an open table and moves its current row; an empty table is left as it is, without an
// error.
void SaveAzaHeaderRow(TTable& table, const TAZAObj& config)
{
    table.First();
    if (table.Eof())
        return;
    table.Edit();
    WriteHeaderState(table, config);
    table.Post();
}

bool SaveAzaEntryRow(TTable& table, const TAZAObj& config, int k)
{
    // k counts from 0 and rows count from 1 with the header in front, so entry 0 is row 2. An
    // index outside the list or beyond the table's end gives false.
    if (k < 0 || k >= int(config.Entries.size()) || !MoveToRow(table, k + 2))
        return false;
    const TAZAEntry& e = config.Entries[k];
    // A row that now holds another entry is not touched, so values are never stored under the
    // wrong sensor; false tells the caller that nothing was written.
    if (!RowBelongsTo(table, e))
        return false;
    table.Edit();
    WriteEntryState(table, e);
    table.Post();
    return true;
}

void SetAzaReadingCycle(int number, int standardSeconds, int limitSeconds)
{
    // A value of 0 or less means "leave this cycle as it is"; with both so, the table is not even
    // opened.
    if (standardSeconds <= 0 && limitSeconds <= 0)
        return;
    std::unique_ptr<TTable> t = ProgramDataTable(AzaConfigTableName(number), true);
    t->Open();
    t->First();
    if (t->Eof())
        return;
    // Works on the stored text itself instead of unpacking and packing it, so the other settings
    // are carried over character by character. The padding makes sure that positions 20 to 39
    // exist.
    QString packed = PaddedPackedField(t->FieldByName(kPacked).AsString());
    if (standardSeconds > 0)
        PutIntColumn(packed, 20, 10, standardSeconds);
    if (limitSeconds > 0)
        PutIntColumn(packed, 30, 10, limitSeconds);
    t->Edit();
    t->FieldByName(kPacked).SetAsString(packed);
    t->Post();
}

bool GetAzaReadingCycle(int number, int& standardSeconds, int& limitSeconds, int& limitTriggered)
{
    std::unique_ptr<TTable> t = ProgramDataTable(AzaConfigTableName(number), true);
    t->Open();
    t->First();
    if (t->Eof())
        return false;
    const QString packed = PaddedPackedField(t->FieldByName(kPacked).AsString());
    // Here a cycle that is not set comes back as -1, while UnpackAzaParams puts in its defaults,
    // so the two can differ for the same table. On an empty table the three results stay
    // unchanged.
    standardSeconds = GetIntColumn(packed, 20, 10, -1);
    limitSeconds = GetIntColumn(packed, 30, 10, -1);
    limitTriggered = t->FieldByName(kLimitTriggered).AsInteger();
    return true;
}

std::vector<TAzaCycleItem> AzaCycleList()
{
    std::vector<TAzaCycleItem> items = {
        {QStringLiteral("10 s"), 10},      {QStringLiteral("15 s"), 15},      {QStringLiteral("20 s"), 20},
        {QStringLiteral("30 s"), 30},      {QStringLiteral("1 min"), 60},     {QStringLiteral("2 min"), 120},
        {QStringLiteral("3 min"), 180},    {QStringLiteral("4 min"), 240},    {QStringLiteral("5 min"), 300},
        {QStringLiteral("6 min"), 360},    {QStringLiteral("10 min"), 600},   {QStringLiteral("12 min"), 720},
        {QStringLiteral("15 min"), 900},   {QStringLiteral("20 min"), 1200},  {QStringLiteral("30 min"), 1800},
        {QStringLiteral("1 h"), 3600},     {QStringLiteral("2 h"), 7200},     {QStringLiteral("3 h"), 10800},
        {QStringLiteral("4 h"), 14400},    {QStringLiteral("6 h"), 21600},    {QStringLiteral("8 h"), 28800},
        {QStringLiteral("12 h"), 43200},   {QStringLiteral("1 d"), 86400},    {QStringLiteral("2 d"), 172800},
        {QStringLiteral("3 d"), 259200},   {QStringLiteral("5 d"), 432000},   {QStringLiteral("10 d"), 864000}};
    // The day names follow the user's locale, so an item should be recognised by its number, not
    // by its text.
    const QLocale locale;
    // Weekly cycles carry their weekday in the number: 604800 seconds plus 1 for Sunday up to 7
    // for Saturday, so Monday is 604802. Such a value is a code and not an exact length in
    // seconds, and a plain 604800 is not in the list.
    for (int d = 1; d <= 7; ++d) {
        // d counts from Sunday; Qt counts from Monday with Sunday as 7.
        const int qtDay = d == 1 ? 7 : d - 1;
        items.push_back({QStringLiteral("7 d (%1)").arg(locale.dayName(qtDay, QLocale::ShortFormat)), 604800 + d});
    }
    return items;
}
