/*
 * Reads the station and sensor symbol types from two tables of the program data folder into
 * program-wide tables and builds the check-list entries from them. ReadTypConfig fills both
 * through ReadSymbolTypeTable, and until it has run their Count is 0, so TypeListEntries gives an
 * empty list. The default type's name is looked up at that moment, so the language texts and
 * ProgramDataDir must be ready before the call.
 */
#include "shell/admin/TypeConfig.h"

#include "core/db/DatabaseSessions.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "platform/table/Table.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"

TSymbolTypeTable StationTypes;
TSymbolTypeTable SensorTypes;

namespace {

constexpr int UnspecificText = 318;

}  // namespace

const TSymbolType& TSymbolTypeTable::Type(int number) const
{
    // The result is a reference, so a number such as 0 or 256 needs an object that outlives the
    // call.
    static const TSymbolType none;
    return number >= 1 && number <= MaxSymbolTypes ? Types[static_cast<size_t>(number)] : none;
}

TSymbolTypeTable ReadSymbolTypeTable(const QString& folder, const QString& tableName,
                                     const TSymbolType& defaultType)
{
    TSymbolTypeTable result;
    TTable table;
    table.DatabaseName = folder;
    table.TableName = tableName;
    table.ReadOnly = true;
    // A missing file gives one usable type with Count 1, while a file that fails to open leaves
    // Count at 0.
    if (!table.Exists()) {
        result.Types[1] = defaultType;
        result.Count = 1;
        return result;
    }
    AssignTableSession(table, DefaultSessionKind, 0);
    if (!OpenTable(table))
        return result;
    for (table.First(); !table.Eof(); table.Next()) {
        const int number = table.FieldByName(QStringLiteral("TYP_NR")).AsInteger();
        if (number < 1 || number > MaxSymbolTypes) {
            LogProgramLine(QStringLiteral("%1: type number %2 outside 1..%3 skipped")
                               .arg(tableName)
                               .arg(number)
                               .arg(MaxSymbolTypes));
            continue;
        }
        TSymbolType& type = result.Types[static_cast<size_t>(number)];
        type.Name = table.FieldByName(QStringLiteral("TEXT")).AsString();
        const QString symbol = table.FieldByName(QStringLiteral("CHAR")).AsString();
        type.Symbol = symbol.isEmpty() ? QChar() : symbol.at(0);
        type.Color = table.FieldByName(QStringLiteral("COLOR")).AsInteger();
        // Count follows the highest number, not the row count: rows 1, 2 and 7 give 7, and types 3
        // to 6 stay empty.
        result.Count = std::max(result.Count, number);
    }
    return result;
}

void ReadTypConfig()
{
    const QString unspecific = LangText(UnspecificText);
    StationTypes = ReadSymbolTypeTable(ProgramDataDir, QStringLiteral("MS_TYP"), {unspecific, QChar('c'), 255});
    SensorTypes = ReadSymbolTypeTable(ProgramDataDir, QStringLiteral("SENS_TYP"), {unspecific, QChar('a'), 0});
}

QList<TTypeListEntry> TypeListEntries(const TSymbolTypeTable& table, std::optional<bool> showFirst)
{
    QList<TTypeListEntry> entries;
    // Gaps get an entry too, with an empty name, so entry n - 1 belongs to type n.
    for (int n = 1; n <= table.Count; ++n)
        entries.append({table.Type(n).Name, true});
    if (!entries.isEmpty()) {
        entries[0].Text = FirstTypeListName();
        entries[0].Checked = showFirst.value_or(true);
    }
    return entries;
}

QString FirstTypeListName()
{
    return LangText(UnspecificText);
}

std::optional<bool> ReadShowFirstType(const QString& valueName)
{
    TRegistry registry(TRegRoot::CurrentUser);
    // No value is kept apart from false, because TypeListEntries takes it as checked.
    if (!registry.OpenKey(SettingsRootKey + QStringLiteral("\\Map"), true))
        return std::nullopt;
    return registry.ReadBool(valueName);
}
