/*
 * Keeps the communication paths in a table keyed by INDEXNR, in which user paths and predefined
 * paths differ only by their number range. The operations go through OpenCommPathTable, which
 * reports its own errors, so callers just give up when it returns false. ReadRow, WriteRow and
 * PathFields share the column lists TextColumns and NumberColumns, so a column added there is
 * created, read and written alike. At start-up the service first creates a missing table and then
 * merges a waiting update, because the merge needs an existing table.
 */
#include "comm/paths/CommPaths.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QFile>

namespace {

const QString PathTableName = QStringLiteral("KMdmCfg");
const QString UpdateTableName = QStringLiteral("KMdmCfgUpd");
const QString Separator(80, QLatin1Char('-'));

// Alpha columns with their lengths; the integer and logical columns follow in the schema.
struct TTextColumn {
    const char* name;
    QString TKomPortParameter::*field;
    int size;
};
const TTextColumn TextColumns[] = {
    {"NAME", &TKomPortParameter::NAME, 100},
    {"MDMNAME", &TKomPortParameter::MDMNAME, 50},
    {"MDMINIT", &TKomPortParameter::MDMINIT, 100},
    {"MDMTEST", &TKomPortParameter::MDMTEST, 20},
    {"MDMCMDOK", &TKomPortParameter::MDMCMDOK, 20},
    {"MDMCMDERROR", &TKomPortParameter::MDMCMDERROR, 20},
    {"MDMENDE", &TKomPortParameter::MDMENDE, 20},
    {"MDMRING", &TKomPortParameter::MDMRING, 20},
    {"MDMANWAHL", &TKomPortParameter::MDMANWAHL, 20},
    {"MDMANWAHLPOST", &TKomPortParameter::MDMANWAHLPOST, 20},
    {"MDMVERBINDUNGOK", &TKomPortParameter::MDMVERBINDUNGOK, ConnectAnswersLength},
    {"MDMVERBINDUNGERROR", &TKomPortParameter::MDMVERBINDUNGERROR, ConnectAnswersLength},
};
struct TNumberColumn {
    const char* name;
    std::int32_t TKomPortParameter::*field;
};
// INDEXNR stands first and so becomes the first column of a new table, which is also its primary
// key.
const TNumberColumn NumberColumns[] = {
    {"INDEXNR", &TKomPortParameter::INDEXNR},     {"KOMTYP", &TKomPortParameter::KOMTYP},
    {"COMNR", &TKomPortParameter::COMNR},         {"BAUDRATE", &TKomPortParameter::BAUDRATE},
    {"DATENBITS", &TKomPortParameter::DATENBITS}, {"STOPBITS", &TKomPortParameter::STOPBITS},
    {"MDMTIMEOUT", &TKomPortParameter::MDMTIMEOUT},
};

std::vector<TFieldDef> PathFields()
{
    std::vector<TFieldDef> fields;
    for (const TNumberColumn& c : NumberColumns)
        fields.push_back({c.name, TFieldType::Integer, 0, false});
    for (const TTextColumn& c : TextColumns)
        fields.push_back({c.name, TFieldType::String, c.size, false});
    // These four are outside the column lists because they need a conversion, so a change here has
    // to be made in ReadRow and WriteRow as well.
    fields.push_back({"PARITY", TFieldType::String, 1, false});
    fields.push_back({"FLOWXONXOFF", TFieldType::Boolean, 0, false});
    fields.push_back({"FLOWRTSCTS", TFieldType::Boolean, 0, false});
    fields.push_back({"MDMVANTOR3", TFieldType::String, 200, false});
    return fields;
}

void AddressTable(TTable& table, const QString& name)
{
    table.DatabaseName = CommPathFolder();
    table.TableName = name;
    AssignTableSession(table, DefaultSessionKind, 0);
}

TKomPortParameter ReadRow(TTable& table)
{
    TKomPortParameter path;
    for (const TNumberColumn& c : NumberColumns)
        path.*c.field = table.FieldByName(c.name).AsInteger();
    for (const TTextColumn& c : TextColumns)
        path.*c.field = table.FieldByName(c.name).AsString();
    const QString parity = table.FieldByName("PARITY").AsString();
    // An empty column becomes the null character, which WriteRow turns back into an empty text.
    path.PARITY = parity.isEmpty() ? QChar() : parity[0];
    path.FLOWXONXOFF = table.FieldByName("FLOWXONXOFF").AsBoolean();
    path.FLOWRTSCTS = table.FieldByName("FLOWRTSCTS").AsBoolean();
    // Only the first 20 characters count; WriteRow fills the other 180 with blanks, so anything
    // stored there is gone after the next save. A path with a ring text cannot keep an empty
    // accept text, since the default below replaces it on reading.
    path.MDMACCEPT = table.FieldByName("MDMVANTOR3").AsString().left(CallAcceptLength);
    // Paths from before the call-accept setting answer a ringing modem with the usual command.
    if (path.MDMACCEPT.trimmed().isEmpty() && !path.MDMRING.trimmed().isEmpty())
        path.MDMACCEPT = QStringLiteral("ATS0=1");
    return path;
}

void WriteRow(TTable& table, const TKomPortParameter& path)
{
    for (const TNumberColumn& c : NumberColumns)
        table.FieldByName(c.name).SetAsInteger(path.*c.field);
    for (const TTextColumn& c : TextColumns)
        table.FieldByName(c.name).SetAsString(path.*c.field);
    table.FieldByName("PARITY").SetAsString(path.PARITY.isNull() ? QString() : QString(path.PARITY));
    table.FieldByName("FLOWXONXOFF").SetAsBoolean(path.FLOWXONXOFF);
    table.FieldByName("FLOWRTSCTS").SetAsBoolean(path.FLOWRTSCTS);
    table.FieldByName("MDMVANTOR3").SetAsString(path.MDMACCEPT.left(CallAcceptLength).leftJustified(200));
}

int RowNumber(TTable& table) { return table.FieldByName("INDEXNR").AsInteger(); }

// The lowest number from 1 that no row has; 10000 when 1-9999 are all taken.
int LowestFreeNumber(TTable& table)
{
    // Relies on the rows coming in ascending number order. With rows 1, 2 and 4, wanted grows to
    // 3, row 4 is greater and ends the walk, and 3 is returned. Numbers below 1 are passed over,
    // and predefined rows end the walk at the latest.
    int wanted = 1;
    for (table.First(); !table.Eof() && wanted <= LastUserPath; table.Next()) {
        const int number = RowNumber(table);
        if (number > wanted)
            break;
        if (number == wanted)
            ++wanted;
    }
    return qMin(wanted, LastUserPath + 1);
}

class TCommPathService : public ICommPathService {
public:
    void ApplyCommPathUpdate() override
    {
        // Must come first: without the table the merge would stop with an error message and leave
        // the update waiting.
        EnsureDeliveredCommPaths();
        ::ApplyCommPathUpdate();
    }
};

}  // namespace

QString CommPathFolder() { return ProgramDataDir.isEmpty() ? ProgramDir() : ProgramDataDir; }

bool OpenCommPathTable(TTable& table)
{
    AddressTable(table, PathTableName);
    // Checked before opening so that a missing file gets its own text instead of the general one
    // for a failed opening.
    if (!table.Exists()) {
        ShowError(LangText(5081));
        return false;
    }
    try {
        // A false result and a raised table error both go on to the same message below.
        if (OpenTableEx(table, false))
            return true;
    } catch (const ETableError&) {
    }
    table.Close();
    ShowError(LangText(5080));
    return false;
}

void ApplyCommPathUpdate()
{
    TTable update;
    AddressTable(update, UpdateTableName);
    // The usual case at a start: no update file, nothing to do and nothing to report.
    if (!update.Exists())
        return;
    try {
        update.Open();
    } catch (const EDatabaseError& e) {
        LogProgramLine(QStringLiteral("Communication-path update kept for the next start: %1").arg(e.Message()));
        return;
    }
    TTable table;
    if (!OpenCommPathTable(table))
        return;
    try {
        table.StartTransaction();
        // Limits the table to numbers from 10001 up, so the loop that deletes until the table is
        // empty cannot reach a user path.
        table.SetRange({FirstPredefinedPath}, {INT_MAX});
        while (!table.IsEmpty())
            table.Delete();
        // The lookups below must see the user rows again, otherwise an update row with a user
        // number would be appended beside the existing one.
        table.CancelRange();
        for (update.First(); !update.Eof(); update.Next()) {
            // All predefined rows are gone by now, so a hit means a user number in the update or a
            // number that occurs twice in it; the later row then overwrites the earlier one.
            if (table.FindKey({RowNumber(update)}))
                table.Edit();
            else
                table.Append();
            // Columns are matched by name, not by position. A column known only to the update is
            // skipped, and one missing from it keeps its old value in an edited row.
            for (int i = 0; i < update.FieldCount(); ++i)
                if (TField* field = table.FindField(update.Fields(i).FieldName()))
                    field->SetValue(update.Fields(i).Value());
            table.Post();
        }
        table.Commit();
    } catch (const std::exception& e) {
        table.Rollback();
        LogProgramLine(QStringLiteral("Communication-path update failed and is kept for the next start: %1").arg(e.what()));
        return;
    }
    // Reached only after the commit, so the update file is never deleted before its rows are
    // stored; both tables are closed before the file goes.
    table.Close();
    update.Close();
    update.DeleteTable();
}

QList<TCommPathListEntry> ListCommPaths()
{
    QList<TCommPathListEntry> list;
    TTable table;
    if (!OpenCommPathTable(table))
        return list;
    for (table.First(); !table.Eof(); table.Next()) {
        const int number = RowNumber(table);
        // No separator is placed at the top of the list, and none at all when the row with that
        // exact number is missing. Rows 1, 2, 10001 and 10100 give six entries, with separators at
        // list rows 2 and 4.
        if ((number == FirstPredefinedPath || number == SecondPredefinedGroup) && !list.isEmpty())
            list.append({Separator, PathSeparatorMark});
        list.append({table.FieldByName("NAME").AsString(), number});
    }
    return list;
}

int CommPathListRow(const QList<TCommPathListEntry>& list, int number, int fallback)
{
    // The whole list is searched for the number before the fallback is tried, so the fallback
    // cannot win by standing higher up. The mark is excluded because a configuration holding that
    // value would otherwise select a separator line.
    for (int wanted : {number, fallback})
        for (int row = 0; row < list.size(); ++row)
            if (list[row].Number == wanted && wanted != PathSeparatorMark)
                return row;
    for (int row = 0; row < list.size(); ++row)
        if (list[row].Number != PathSeparatorMark)
            return row;
    return -1;
}

int CommPathOfListRow(const QList<TCommPathListEntry>& list, int row)
{
    if (row < 0 || row >= list.size())
        return -1;
    // ListCommPaths puts a path right after each separator; the bound check covers a list that
    // ends with one.
    if (list[row].Number == PathSeparatorMark)
        return row + 1 < list.size() ? list[row + 1].Number : -1;
    return list[row].Number;
}

TKomPortParameter ReadCommPath(int number)
{
    TTable table;
    // The key is looked up only in an opened table. A failed opening and an unknown number both
    // give the empty record, the first after an error message.
    if (!OpenCommPathTable(table) || !table.FindKey({number}))
        return {};
    return ReadRow(table);
}

int DeleteCommPath(int number, const std::function<bool(const TQuestion&)>& confirm)
{
    TTable table;
    // Returning the number itself means "nothing deleted" and keeps the caller's selection where
    // it was.
    if (!OpenCommPathTable(table) || !table.FindKey({number}))
        return number;
    if (number >= LastUserPath + 1) {
        ShowError(LangText(5082));
        return number;
    }
    // Asked only once the path is known to exist and to be deletable, so nobody confirms a
    // deletion that is then refused.
    if (!confirm({.Text = LangText(5083),
                  .Caption = QStringLiteral("Kommunikationsweg"),
                  .Icon = TQuestionIcon::Warning,
                  .NoByDefault = true}))
        return number;
    // The table then stands on the row that followed, or at its end. With rows 3 and 7 alone,
    // deleting 3 gives 7 and deleting 7 steps back to 3; deleting the only row gives -1.
    table.Delete();
    if (table.IsEmpty())
        return -1;
    if (table.Eof())
        table.Last();
    return RowNumber(table);
}

int FindCommPathByKind(int kindA, int kindB)
{
    TTable table;
    if (!OpenCommPathTable(table))
        return -1;
    // Candidates in order of preference; rows come in number order, so the first match is the lowest.
    int best[5] = {-1, -1, -1, -1, -1};
    // One pass fills all five candidates, and the choice between them is made afterwards, because
    // a better match may come later in the table than a weaker one.
    for (table.First(); !table.Eof(); table.Next()) {
        const int number = RowNumber(table);
        const int kind = table.FieldByName("KOMTYP").AsInteger();
        const bool user = number <= LastUserPath;
        // With kind a = 1 and b = 2, a user row 3 of kind 2 and a predefined row 10002 of kind 1,
        // slot 1 gets 3 and slot 2 gets 10002. The result is 3: a user path of the second kind
        // comes before a predefined one of the first. A negative kind b switches its two slots
        // off.
        const bool matches[5] = {user && kind == kindA, user && kindB >= 0 && kind == kindB, kind == kindA,
                                 kindB >= 0 && kind == kindB, true};
        for (int i = 0; i < 5; ++i)
            if (matches[i] && best[i] < 0)
                best[i] = number;
    }
    for (int number : best)
        if (number >= 0)
            return number;
    return -1;
}

TCommPathSaveResult SaveCommPath(TKomPortParameter& path)
{
    TTable table;
    if (!OpenCommPathTable(table))
        return TCommPathSaveResult::NoTable;
    // The caller's record is changed too, so it shows the name that was really stored.
    path.NAME = path.NAME.trimmed();
    if (path.NAME.isEmpty())
        path.NAME = QStringLiteral("XXX");
    const bool found = table.Locate({"NAME"}, {path.NAME}, loCaseInsensitive);
    // A predefined path can be saved only under a name no row has, and then becomes a new user
    // path.
    if (found && path.INDEXNR > LastUserPath) {
        ShowError(QStringList{LangText(5084), LangText(5085), LangText(5086)}.join('\n'));
        return TCommPathSaveResult::PredefinedKeptName;
    }
    if (found && RowNumber(table) != path.INDEXNR) {
        ShowError(QStringList{LangText(5087), LangText(5088), LangText(5089)}.join('\n'));
        return TCommPathSaveResult::NameTaken;
    }
    // After the two refusals a found row can only be the path's own, so it is edited in place. An
    // unknown name adds a row and leaves the old one: user path 3 saved under a new name stays as
    // row 3, and the record moves on to the new number.
    if (found) {
        table.Edit();
    } else {
        path.INDEXNR = LowestFreeNumber(table);
        table.Append();
    }
    WriteRow(table, path);
    table.Post();
    return TCommPathSaveResult::Saved;
}

QList<TKomPortParameter> DeliveredCommPaths()
{
    QList<TKomPortParameter> paths;
    const QStringList& kinds = CommPathKindNames();
    for (int kind = 0; kind < kinds.size(); ++kind) {
        TKomPortParameter p;
        // Number and KOMTYP both follow the position in CommPathKindNames: kind 0 is path 10001,
        // kind 4 is path 10005. Reordering that list would change what the stored numbers mean.
        p.INDEXNR = FirstPredefinedPath + kind;
        p.NAME = kinds[kind] + QStringLiteral(" (COM1)");
        p.KOMTYP = kind;
        p.COMNR = 1;
        p.BAUDRATE = 9600;
        p.DATENBITS = 8;
        p.PARITY = QLatin1Char('N');
        p.STOPBITS = 1;
        p.MDMTIMEOUT = 60;
        // Only kinds 1 to 4 get modem texts; the others keep the defaults of an empty record.
        if (kind >= 1 && kind <= 4) {
            p.MDMNAME = QStringLiteral("Hayes");
            // In the standard AT command set E0 turns the echo off and V1 asks for answers in
            // words, which the answer texts below, such as OK and CONNECT, depend on.
            p.MDMINIT = QStringLiteral("AT&FE0V1");
            p.MDMTEST = QStringLiteral("AT");
            p.MDMCMDOK = QStringLiteral("OK");
            p.MDMCMDERROR = QStringLiteral("ERROR");
            p.MDMENDE = QStringLiteral("~~~+++~~~ATH");
            p.MDMRING = QStringLiteral("RING");
            // Auto-answer: the alarm acceptance readies the line with it before any call rings,
            // when the answer-now command would end in "NO CARRIER".
            p.MDMACCEPT = QStringLiteral("ATS0=1");
            p.MDMANWAHL = QStringLiteral("ATD");
            p.MDMVERBINDUNGOK = QStringLiteral("CONNECT");
            // One answer per line; the 36 characters stay well below ConnectAnswersLength.
            p.MDMVERBINDUNGERROR = QStringLiteral("NO CARRIER\r\nBUSY\r\nNO DIALTONE\r\nERROR");
        }
        paths << p;
    }
    return paths;
}

bool EnsureDeliveredCommPaths()
{
    TTable table;
    AddressTable(table, PathTableName);
    // An existing table is left alone whatever it holds, so users' changes and deletions survive
    // each start.
    if (table.Exists())
        return true;
    try {
        table.FieldDefs = PathFields();
        // FindKey and the walks in number order depend on this key, and it keeps a number from
        // being used twice.
        table.IndexDefs = {{QString(), {"INDEXNR"}, ixPrimary | ixUnique}};
        table.CreateTable();
        table.Open();
        table.StartTransaction();
        for (const TKomPortParameter& path : DeliveredCommPaths()) {
            table.Append();
            WriteRow(table, path);
            table.Post();
        }
        table.Commit();
        return true;
    } catch (const std::exception& e) {
        LogProgramLine(QStringLiteral("The communication paths could not be created: %1").arg(e.what()));
        return false;
    }
}

void RegisterCommPathService()
{
    // Static, because the address handed to Register has to stay valid after this function
    // returns.
    static TCommPathService service;
    TService<ICommPathService>::Register(&service);
}
