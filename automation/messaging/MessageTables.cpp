/*
 * Sets up a table object with its folder, name and session before opening it; the caller owns the
 * result, and a failed open gives null instead.
 */
#include "automation/messaging/MessageTables.h"

#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"

std::unique_ptr<TTable> OpenMessageTable(const QString& folder, const QString& name, bool showMessages,
                                         bool exclusive)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = name;
    table->Exclusive = exclusive;
    AssignTableSession(*table, SharedSessionKind, 0);
    if (!OpenTableEx(table, true, showMessages))
        return nullptr;
    return table;
}
