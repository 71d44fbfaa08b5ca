#pragma once

// Reads a workbook back through an independent reader (python3 with openpyxl): the first
// worksheet's rows as lines, cells joined by " | ". A number shows as value{format}, a date cell as
// its ISO date-time, a text as itself, an empty cell as nothing.

#include <QString>
#include <QStringList>

// An interpreter that has openpyxl, empty when none does.
QString SheetReaderPython();
// The rows, or one line "<error: ...>" when the file cannot be read.
QStringList ReadSheetRows(const QString& path);
// The output lines of a script given the loaded first worksheet as `sheet` (same error line).
QStringList InspectSheet(const QString& path, const QString& script);
