/*
 * Maps the table-backed job kinds to their tables in the program data folder and opens them.
 * OpenJobTable turns the kind into a name and leaves the opening to OpenProgramDataTable; the
 * caller owns the table it gets and must test it for null. LocateJobRow and FindFreeJobIndex then
 * work on the JOBINDEX column.
 */
#include "automation/jobs/JobTables.h"

#include "automation/jobs/JobTypes.h"
#include "core/db/DatabaseSessions.h"
#include "shell/ShellState.h"
#include "platform/table/Table.h"

#include <bitset>

QString JobTableName(int kind)
{
    switch (kind) {
    case jkScript: return QStringLiteral("SCR_JOBS");
    case jkExport: return QStringLiteral("EXP_JOBS");
    case jkBatch: return QStringLiteral("BAT_JOBS");
    default: return {};
    }
}

bool ProgramDataTableExists(const QString& name)
{
    TTable table;
    table.DatabaseName = ProgramDataDir;
    table.TableName = name;
    return table.Exists();
}

std::unique_ptr<TTable> OpenProgramDataTable(const QString& name)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDataDir;
    table->TableName = name;
    AssignTableSession(*table, DefaultSessionKind, 0);
    if (!table->Exists() || !OpenTable(table, true))
        return nullptr;
    return table;
}

std::unique_ptr<TTable> OpenJobTable(int kind)
{
    const QString name = JobTableName(kind);
    return name.isEmpty() ? nullptr : OpenProgramDataTable(name);
}

bool LocateJobRow(TTable& table, int index)
{
    return table.Locate({QStringLiteral("JOBINDEX")}, {index});
}

int FindFreeJobIndex(int kind)
{
    constexpr int NoIndex = 10000;
    std::unique_ptr<TTable> table = OpenJobTable(kind);
    if (!table)
        return NoIndex;
    // One pass marks the used numbers, so the rows may come in any order: rows 0, 1 and 3 give 2.
    std::bitset<1000> used;
    for (table->First(); !table->Eof(); table->Next()) {
        const int index = table->FieldByName(QStringLiteral("JOBINDEX")).AsInteger();
        // bitset::set throws for a position outside its size, so other numbers are passed over.
        if (index >= 0 && index < 1000)
            used.set(index);
    }
    for (int index = 0; index < 1000; ++index)
        if (!used.test(index))
            return index;
    return NoIndex;
}
