#pragma once

// Reading the layout of a text file whose columns hold several sensors of one station (sonde
// logs, spreadsheets): the fields of a line, the grid of its first lines, the layout of the known
// sonde log shapes and the mapping of columns to sonde parameters by their headings and units.

#include <QMap>
#include <QString>
#include <QStringList>

class TImportInfo;

// The fields of a line split at separator, each trimmed; a field without a following separator
// takes the rest.
QStringList SplitHeadingFields(const QString& line, const QString& separator);

// The cells of a data line for the grid: with the blank separator the line is trimmed and every
// run of blanks counts once; a separator at the very end opens no further cell.
QStringList GridCells(const QString& line, const QString& separator);

// The cells of the first lines after the header lines (at most 51), as the grid shows them.
QList<QStringList> GridRows(const QStringList& lines, const TImportInfo& definition);
// The widest of those rows.
int GridColumnCount(const QList<QStringList>& rows);

// A new window's definition: sonde flags, no date or time column, no header lines, with time,
// ";" separated.
TImportInfo NewMultiColumnDefinition();

// Sets separator, flags, date and time columns' presence, date order and header lines for the
// sonde log shapes ("Device :" semicolon logs, comma or semicolon logs with a heading row, blank
// separated logs with "Log File Name"); a plain file leaves the definition as it is.
void DetectMultiColumnLayout(const QStringList& lines, TImportInfo& definition);

// Maps columns from the heading row and the units row below it: "DATE"/"DATUM" the date column,
// "TIME" or a name holding "ZEIT" the time column, a name and unit found in the sonde parameter
// keys ("SHORT NAME:UNIT" -> parameter number) the column (2k - 3 with attribute columns) to that
// parameter's number as the sensor. At most maxColumns headings are read; mappings not found stay.
void AutoMapColumns(const QStringList& lines, TImportInfo& definition, int maxColumns,
                    const QMap<QString, int>& sondeParameterKeys);

// "SHORT NAME:UNIT=number" lines as the lookup AutoMapColumns takes.
QMap<QString, int> SondeParameterKeys(const QStringList& keyLines);

// The time stamps a file's lines carry, as the window's four check boxes offer them.
enum class TTimestampLayout { DateAndTime, DateOnly, TimeOnly, ValuesOnly };

TTimestampLayout TimestampLayoutOf(const TImportInfo& definition);
// Sets the layout: with the date only, usedTime becomes every value's time; with the time only,
// usedDate every value's date.
void SetTimestampLayout(TImportInfo& definition, TTimestampLayout layout, double usedDate, double usedTime);
