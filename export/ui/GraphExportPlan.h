#pragma once

// The rules behind the graph window's export items, apart from their dialogs: the lock-time
// check, the default target of each format and the export description the writers get.

#include "export/engine/ExportInfo.h"
#include "graph/window/GraphExportService.h"

struct TSsParameter;

// The sensor is watched by a redundant partner and its lock time lies before end.
bool ExportReachesLockTime(const TSsParameter& p, double end);

// The save dialog's default extension and name for an export type code; an empty extension
// keeps the dialog's previous one.
struct TGraphExportTarget {
    QString Extension;
    QString FileName;
};
TGraphExportTarget GraphExportDefaultTarget(int code, const QString& station);

// The HZB file name: the station name's first two characters, the end's two-digit year, the
// period code (J00 over 300 days, Q0n over 70, else Mnn) and "0." with the extension.
QString HzbExportFileName(const QString& stationName, double start, double end, const QString& extension);

// The OA name of a station: names over eight characters become their first five and the three
// before the last; the file is the name's first four characters, start's year and ".DST".
QString OaExportName(const QString& stationName);
QString OaExportFileName(const QString& stationName, double start);

// The Oracle load-text target: folder, the station number's characters 3 to 10 and the end as
// YYYYMMDDHHNN, with a number appended while that name is taken; empty when no name up to the
// last number tried is free.
QString FreeOracleTextPath(const QString& folder, const QString& station, double end);

// The description of an export of the window's active curve into path.
TExportInfo GraphExportInfo(int code, const TGraphExportContext& c, const QString& path, bool replace);
