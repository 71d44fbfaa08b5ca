#pragma once

// The stored automatic-export configurations of a workspace as the batch export dialog and the
// configuration editor use them: the dialog's list (EXPO.INI sections first, then the AUTOEXPO
// rows), loading a configuration's sensors and saving them under a name, which keeps the index
// of a configuration loaded before and gives a new one the first free index.

#include "export/engine/ExportInfo.h"

#include <QList>
#include <QString>
#include <vector>

// An item of the batch dialog: Value 1..10 is an EXPO.INI section, anything else an AUTOEXPO row
// (its last dialog export's day number, 0 when none), addressed by its Text.
struct TBatchConfigItem {
    QString Text;
    int Value = 0;
    bool IsExpoIniSection() const { return Value >= 1 && Value <= 10; }
};

// The dialog's list; AUTOEXPO is created when missing. False (with text 485 in error) when it
// cannot be opened: the list then holds the EXPO.INI items only.
bool ListBatchConfigurations(const QString& workspaceFolder, int workspace, QList<TBatchConfigItem>& items,
                             QString& error);

// The start and end dates the dialog shows for an item (days at 00:00) and the state of its
// two check boxes; defaults: today minus Last_N_Days (7 when not above 0), today, both checked.
struct TBatchDialogRange {
    double StartDay = 0;
    double EndDay = 0;
    bool FromLastExported = true;
    bool ToDatabaseEnd = true;
};
TBatchDialogRange DefaultBatchRange(double today, int lastNDays);
// Selecting item: an AUTOEXPO item exported before up to a chosen end starts at that day, the
// boxes as they were; any other item gets the defaults.
TBatchDialogRange RangeForItem(const TBatchConfigItem& item, const TBatchDialogRange& current,
                               const TBatchDialogRange& defaults);

// The sensors of the configuration named name (any case); false when it is missing or a table does
// not open.
bool LoadAutoExportConfiguration(const QString& workspaceFolder, int workspace, const QString& name,
                                 std::vector<TExportInfo>& items);

// Saves the items as the configuration newName: the row of loadedName keeps its index and takes
// the new name; otherwise a new row takes the first free index "000".."999". EXPO<INDEX> is
// rewritten as a whole with the marks cleared. False with the reason in error.
bool SaveAutoExportConfiguration(const QString& workspaceFolder, int workspace, const QString& loadedName,
                                 const QString& newName, const std::vector<TExportInfo>& items, QString& error);

// The first item without a folder, with a folder that names no place, or without a file name, and
// the text id of its fault (482, 155, 290); -1 when every item is complete.
int FirstIncompleteItem(const std::vector<TExportInfo>& items, int& textId);

// The editor's export type list: position -> type code, and back (-1 for a code not listed).
int ExportTypeOfPosition(int position);
int PositionOfExportType(int exportType);
int ExportTypePositions();

// One click on the value type: single values -> daily mean, then through the aggregates of the
// day, month and year, then back to single values. The text id of a value type and aggregate.
void NextValueType(int& valueType, int& sourceType);
int ValueTypeTextId(int valueType, int sourceType);

// "Use settings for all sensors": what one item's settings give to another (not the midnight
// switch and not the ZRXP original-data switch).
void CopySharedExportSettings(const TExportInfo& from, TExportInfo& to);
