/*
 * Lists, loads and saves named batch export configurations and answers the small questions a
 * dialog has about them. A configuration is a row in AUTOEXPO whose INDEX names a second table,
 * EXPO plus that index, with one record per sensor. Loading goes from the name to the row to the
 * sensor table; saving fills the sensor table first and then posts the row. The list also takes in
 * the named sections of the ini file, which the loader here does not read. The remaining functions
 * work on values alone and touch no table.
 */
#include "export/batch/AutoExportConfigs.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/db/ConfigNames.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "export/batch/ExpoIni.h"
#include "platform/table/Table.h"

#include <QFileInfo>
#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

namespace {

constexpr int TableNotAccessibleText = 485;
constexpr int PathMissingText = 482;
constexpr int InvalidPathText = 155;
constexpr int FileNameMissingText = 290;
constexpr int IndicesExhaustedText = 9592;
constexpr int ConfigIndexCount = 1000;

// List position -> export type code.
constexpr std::array<int, 12> ExportTypeList = {etFreeText, etUvf,    etGw1,    etLgd,        etRawRecords, etFbs,
                                                etZrxp,     etLabdus2, etSandre, etSandreBrgm, etHzb,        etLuwg};

// A missing table is created first, so a folder without configurations opens normally. On failure
// the result is null and error holds the text; on success error is left as it was.
std::unique_ptr<TTable> OpenAutoExpo(const QString& folder, int workspace, QString& error)
{
    if (!StoredFileExists(folder, QStringLiteral("AUTOEXPO.DB")))
        CreateAutoExportTable(folder);
    std::unique_ptr<TTable> table = OpenWorkspaceTable(folder, QStringLiteral("AUTOEXPO"), workspace, TOpenMode::Shared, false);
    if (!table)
        error = LangText1(TableNotAccessibleText, WithTrailingSlash(folder) + QStringLiteral("AUTOEXPO.DB"));
    return table;
}

// Trimmed because the value is compared with generated indices and appended to a table name.
QString Index(TTable& autoExpo)
{
    return autoExpo.FieldByName(QStringLiteral("INDEX")).AsString().trimmed();
}

// The first index no row has; empty when all are taken.
QString FirstFreeIndex(TTable& autoExpo)
{
    // Only rows count, not table files. If a save fails between the sensor table and the row, its
    // index therefore stays free for the next attempt.
    std::set<QString> used;
    for (autoExpo.First(); !autoExpo.Eof(); autoExpo.Next())
        used.insert(Index(autoExpo));
    for (int i = 0; i < ConfigIndexCount; ++i) {
        // Padded to three digits, 000 to 999, and gaps are filled: with 000, 001 and 003 in use
        // the result is 002.
        const QString index = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!used.count(index))
            return index;
    }
    return {};
}

// Rewrites EXPO<INDEX> in one transaction: the readers see the old or the new sensors.
void WriteSensorTable(const QString& folder, int workspace, const QString& index, bool create,
                      const std::vector<TExportInfo>& items)
{
    const QString tableName = QStringLiteral("EXPO") + index;
    // A new configuration asks for its table even if a file with that index exists; an existing
    // one does so only when its file is missing.
    if (create || !StoredFileExists(folder, tableName + QStringLiteral(".DB")))
        CreateAutoExportSetTable(folder, index);
    std::unique_ptr<TTable> table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::Exclusive, false);
    if (!table)
        throw std::runtime_error(LangText1(TableNotAccessibleText, WithTrailingSlash(folder) + tableName + ".DB").toStdString());
    ReplaceTableContent(*table, [&](TTable& t) {
        for (const TExportInfo& item : items) {
            QString error;
            if (!item.WriteToTable(t, false, error))
                throw std::runtime_error(error.toStdString());
        }
    });
}

} // namespace

// The number in an item has two meanings: the section number for ini entries, the day for table
// rows. RangeForItem tells them apart by size. If the table cannot be read the result is false,
// but the ini entries already collected stay in the list.
bool ListBatchConfigurations(const QString& workspaceFolder, int workspace, QList<TBatchConfigItem>& items,
                             QString& error)
{
    items.clear();
    error.clear();
    for (const TExpoIniSection& section : ReadExpoIni(workspaceFolder))
        if (!section.ConfigName.isEmpty())
            items.append({section.ConfigName, section.Number});
    try {
        std::unique_ptr<TTable> autoExpo = OpenAutoExpo(workspaceFolder, workspace, error);
        if (!autoExpo)
            return false;
        for (autoExpo->First(); !autoExpo->Eof(); autoExpo->Next())
            items.append({autoExpo->FieldByName(QStringLiteral("NAME")).AsString(),
                          int(std::trunc(autoExpo->FieldByName(QStringLiteral("DATETIME")).AsDateTime()))});
    } catch (const EDatabaseError& e) {
        error = e.Message();
        return false;
    }
    return true;
}

// A count of zero or less means 7 days. With today at 45000.6 and a count of 0 the range is 44993
// to 45000; a count of 3 starts it at 44997.
TBatchDialogRange DefaultBatchRange(double today, int lastNDays)
{
    const double day = std::floor(today);
    return {day - (lastNDays > 0 ? lastNDays : 7), day, true, true};
}

TBatchDialogRange RangeForItem(const TBatchConfigItem& item, const TBatchDialogRange& current,
                               const TBatchDialogRange& defaults)
{
    // Values up to ExpoIniSections are section numbers, not days, and bring back the defaults. A
    // larger value replaces only the start day and keeps the rest of the current range.
    if (item.Value <= ExpoIniSections)
        return defaults;
    TBatchDialogRange range = current;
    range.StartDay = item.Value;
    return range;
}

// Failure is reported by the result alone, as the error texts are dropped. If a later sensor
// cannot be read, items still holds those read before it, so use the list only after true.
bool LoadAutoExportConfiguration(const QString& workspaceFolder, int workspace, const QString& name,
                                 std::vector<TExportInfo>& items)
{
    items.clear();
    try {
        QString error;
        std::unique_ptr<TTable> autoExpo = OpenAutoExpo(workspaceFolder, workspace, error);
        if (!autoExpo || !LocateConfigName(*autoExpo, name))
            return false;
        const QString index = Index(*autoExpo);
        // The index becomes part of a table name below, so an unsuitable one ends the load here.
        if (!IsPlainTableName(index))
            return false;
        std::unique_ptr<TTable> sensors = OpenWorkspaceTable(workspaceFolder, QStringLiteral("EXPO") + index, workspace,
                                                             TOpenMode::ReadOnly, false);
        if (!sensors)
            return false;
        for (sensors->First(); !sensors->Eof(); sensors->Next()) {
            TExportInfo item;
            if (!item.ReadFromTable(*sensors, error))
                return false;
            item.WorkspacePath = workspaceFolder;
            items.push_back(std::move(item));
        }
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool SaveAutoExportConfiguration(const QString& workspaceFolder, int workspace, const QString& loadedName,
                                 const QString& newName, const std::vector<TExportInfo>& items, QString& error)
{
    error.clear();
    try {
        std::unique_ptr<TTable> autoExpo = OpenAutoExpo(workspaceFolder, workspace, error);
        if (!autoExpo)
            return false;
        // An empty or unknown loaded name leads to a new row. A known one keeps its index and
        // sensor table even when newName differs, so saving under another name renames the
        // configuration.
        const bool exists =
            !loadedName.isEmpty() && LocateConfigName(*autoExpo, loadedName);
        const QString index = exists ? Index(*autoExpo) : FirstFreeIndex(*autoExpo);
        if (index.isEmpty()) {
            error = LangText(IndicesExhaustedText);
            return false;
        }
        if (!IsPlainTableName(index)) {
            error = LangText1(TableNotAccessibleText, WithTrailingSlash(workspaceFolder) + "EXPO" + index + ".DB");
            return false;
        }
        // The sensors first: a row never names a table that is not written yet.
        WriteSensorTable(workspaceFolder, workspace, index, !exists, items);
        if (exists) {
            LocateConfigName(*autoExpo, loadedName);
            autoExpo->Edit();
        } else {
            autoExpo->Append();
            autoExpo->FieldByName(QStringLiteral("INDEX")).SetAsString(index);
        }
        autoExpo->FieldByName(QStringLiteral("NAME")).SetAsString(newName.left(80));
        autoExpo->Post();
        return true;
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = QString::fromUtf8(e.what());
        return false;
    }
}

// Gives the position of the first item lacking an absolute path or a file name, with the matching
// text number, or -1 with textId 0. Blanks count as empty. For an empty list textId is not
// touched.
int FirstIncompleteItem(const std::vector<TExportInfo>& items, int& textId)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const TExportInfo& item = items[i];
        textId = item.ExportPath.trimmed().isEmpty() ? PathMissingText
                 : QFileInfo(item.ExportPath).isRelative() ? InvalidPathText
                 : item.FileName.trimmed().isEmpty()       ? FileNameMissingText
                                                           : 0;
        if (textId)
            return int(i);
    }
    return -1;
}

// Positions outside the list give free text, so the -1 that PositionOfExportType returns for an
// unknown code also ends up there.
int ExportTypeOfPosition(int position)
{
    return position >= 0 && position < int(ExportTypeList.size()) ? ExportTypeList[size_t(position)] : etFreeText;
}

int PositionOfExportType(int exportType)
{
    for (size_t i = 0; i < ExportTypeList.size(); ++i)
        if (ExportTypeList[i] == exportType)
            return int(i);
    return -1;
}

int ExportTypePositions()
{
    return int(ExportTypeList.size());
}

// Steps through one cycle: single values, then daily values from mean to sum, the next value type
// from mean to sum, and after the sum of yearly values back to single values. The increments rely
// on the order and adjacency of the enum values.
void NextValueType(int& valueType, int& sourceType)
{
    if (valueType == evSingleValues) {
        valueType = evDailyValues;
        sourceType = esMean;
        return;
    }
    if (++sourceType > esSum) {
        sourceType = esMean;
        if (++valueType > evYearlyValues)
            valueType = evSingleValues;
    }
}

int ValueTypeTextId(int valueType, int sourceType)
{
    // Value types lie three text numbers apart and the source type selects within them: value type
    // 2 with source type 1 gives 14 + 6 + 1 = 21. Single values ignore the source type.
    return valueType == evSingleValues ? 7 : 14 + 3 * valueType + sourceType;
}

void CopySharedExportSettings(const TExportInfo& from, TExportInfo& to)
{
    // Everything is copied and the exceptions are put back from this copy, so it must be taken
    // before the assignment. A field added to TExportInfo is shared unless it is also restored
    // below.
    const TExportInfo keep = to;
    to = from;
    // The sensor's own identity and mark stay; so do the two switches not shared.
    to.ExportedUntil = keep.ExportedUntil;
    to.RegionNumber = keep.RegionNumber;
    to.RegionName = keep.RegionName;
    to.StationNumber = keep.StationNumber;
    to.StationName = keep.StationName;
    to.SensorNumber = keep.SensorNumber;
    to.SensorName = keep.SensorName;
    to.WorkspacePath = keep.WorkspacePath;
    to.FirstIsPrecipitation = keep.FirstIsPrecipitation;
    to.MidnightAs24 = keep.MidnightAs24;
    to.ZrxpUnedited = keep.ZrxpUnedited;
}
