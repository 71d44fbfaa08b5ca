/*
 * Looks a configuration row up by exact name first, then ignoring case.
 */
#include "core/db/ConfigNames.h"

#include "platform/table/Table.h"

bool LocateConfigName(TTable& table, const QString& name)
{
    const QStringList field{QStringLiteral("NAME")};
    return table.Locate(field, {name}) || table.Locate(field, {name}, loCaseInsensitive);
}
