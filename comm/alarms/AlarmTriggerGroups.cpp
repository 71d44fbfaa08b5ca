/*
 * Keeps the assignment of polling configurations to alarm trigger groups in one table and answers
 * which of them an alarm's group bits select. The table stores groups as 1 to 5, while the lists
 * and the editing functions count from 0, so each crossing adds or subtracts 1. Editing opens the
 * table exclusively and reading opens it shared. The functions hold no state of their own; the
 * caller owns the lists. MarkAzaLimitTriggered works on a polling configuration's own table
 * instead.
 */
#include "comm/alarms/AlarmTriggerGroups.h"

#include "comm/polling/AzaConfig.h"
#include "comm/polling/AzaSchedule.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

namespace {

const QString kGroup = QStringLiteral("AZAGruppe");
const QString kName = QStringLiteral("AZAName");

// Only sets the table up and leaves it closed, so that callers can test Exists before opening or
// creating it.
std::unique_ptr<TTable> GroupTable(bool exclusive)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDataDir;
    table->TableName = TriggerGroupTableName();
    table->Exclusive = exclusive;
    AssignTableSession(*table, DefaultSessionKind, 0);
    return table;
}

std::unique_ptr<TTable> OpenGroupTable(bool exclusive)
{
    std::unique_ptr<TTable> t = GroupTable(exclusive);
    if (!t->Exists()) {
        using F = TFieldType;
        t->FieldDefs = {{kGroup, F::Smallint}, {kName, F::String, 80}, {QStringLiteral("VANTOR"), F::String, 100}};
        t->CreateTable(false);
    }
    t->Open();
    return t;
}

}  // namespace

QString TriggerGroupTableName()
{
    return QStringLiteral("KAlmAZAC");
}

bool TriggerGroupTableExists()
{
    return GroupTable(false)->Exists();
}

TTriggerGroups LoadTriggerGroups()
{
    TTriggerGroups groups;
    std::unique_ptr<TTable> t = OpenGroupTable(false);
    for (t->First(); !t->Eof(); t->Next()) {
        const int group = t->FieldByName(kGroup).AsInteger();
        // Guards the array index: group 3 goes to index 2, group C. A skipped row is also missing
        // from the lists, so the next SaveTriggerGroups removes it from the table.
        if (group >= 1 && group <= TriggerGroupCount)
            groups[group - 1] << t->FieldByName(kName).AsString();
    }
    return groups;
}

void SaveTriggerGroups(const TTriggerGroups& groups)
{
    std::unique_ptr<TTable> t = OpenGroupTable(true);
    ReplaceTableContent(*t, [&groups](TTable& table) {
        for (int g = 0; g < TriggerGroupCount; ++g)
            for (const QString& name : groups[g]) {
                table.Append();
                table.FieldByName(kGroup).SetAsInteger(g + 1);
                table.FieldByName(kName).SetAsString(name);
                table.Post();
            }
    });
}

// Saves all five lists, not just the new name, so groups must be freshly loaded or rows added
// elsewhere since are overwritten.
bool AddToTriggerGroup(TTriggerGroups& groups, int group, const QString& name)
{
    if (group < 0 || group >= TriggerGroupCount || name.isEmpty() || groups[group].contains(name))
        return false;
    groups[group] << name;
    SaveTriggerGroups(groups);
    return true;
}

// Deletes at most one row, the first match. The lists are reloaded even when nothing matched,
// which discards unsaved changes in groups.
void RemoveFromTriggerGroup(TTriggerGroups& groups, int group, const QString& name)
{
    std::unique_ptr<TTable> t = OpenGroupTable(true);
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldByName(kGroup).AsInteger() == group + 1 &&
            t->FieldByName(kName).AsString().compare(name, Qt::CaseInsensitive) == 0) {
            t->Delete();
            break;
        }
    // The exclusive table is closed first because LoadTriggerGroups opens the same table again.
    t->Close();
    groups = LoadTriggerGroups();
}

QStringList TriggeredPollingConfigs(int groupBits)
{
    QStringList names;
    // Testing for the table here keeps a mere query from creating it, as OpenGroupTable would.
    if (groupBits == 0 || !TriggerGroupTableExists())
        return names;
    std::unique_ptr<TTable> t = GroupTable(false);
    t->Open();
    for (t->First(); !t->Eof(); t->Next()) {
        const int group = t->FieldByName(kGroup).AsInteger();
        // Bits 5 select groups 1 and 3, A and C. A name in both is returned twice.
        if (group >= 1 && group <= TriggerGroupCount && (groupBits & (1 << (group - 1))))
            names << t->FieldByName(kName).AsString();
    }
    return names;
}

// The flag is set only if there is a header row, but the next cycle time is computed either way.
// That time is only returned, not stored here.
TDateTime MarkAzaLimitTriggered(int number, TDateTime now)
{
    TTable t;
    t.DatabaseName = ProgramDataDir;
    t.TableName = AzaConfigTableName(number);
    AssignTableSession(t, DefaultSessionKind, 0);
    t.Open();
    t.First();
    if (!t.Eof()) {
        t.Edit();
        t.FieldByName(QStringLiteral("LimitTriggered")).SetAsInteger(1);
        t.Post();
    }
    // Closed before ReadAzaConfig goes to the same configuration's table.
    t.Close();
    TAZAObj config;
    ReadAzaConfig(config, number);
    return NextCycleTime(config.Params.LimitCycle, config.Params.LimitOffset, now);
}
