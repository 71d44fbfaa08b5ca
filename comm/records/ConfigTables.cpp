/*
 * Builds the fixed-width texts and the unopened table objects of the configurations; each function
 * stands alone, without state of its own.
 */
#include "comm/records/ConfigTables.h"

#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

QString BlankPackedField()
{
    return QString(PackedFieldWidth, QLatin1Char(' '));
}

QString PaddedPackedField(const QString& packed)
{
    // A text over the width comes back uncut.
    return packed.leftJustified(PackedFieldWidth, QLatin1Char(' '));
}

QString FlagText(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

QString NumberedName(const QString& prefix, int number, const QString& suffix)
{
    return prefix + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + suffix;
}

std::unique_ptr<TTable> ProgramDataTable(const QString& tableName, bool exclusive)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDataDir;
    table->TableName = tableName;
    table->Exclusive = exclusive;
    AssignTableSession(*table, DefaultSessionKind, 0);
    return table;
}

QString StationSensorKey(const QString& station, const QString& sensor)
{
    // Cutting as well as padding keeps the sensor at character 11: "7" and "a1" give "7", 9
    // blanks, then "A1" and 2 blanks.
    return (station.leftJustified(10, QLatin1Char(' '), true) + sensor.leftJustified(4, QLatin1Char(' '), true))
        .toUpper();
}
