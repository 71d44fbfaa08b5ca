#pragma once

// A log file downloaded from a sonde, imported into a station of the workspace through the
// multi-column import. Each transfer writes the log into a folder of its own, removed afterwards,
// so sonde windows on several ports never share a file.

#include "intake/import/MultiColumnImport.h"

// The import's protocol ("+..." and "-..." lines); a log that cannot be written gives a "-" line.
// The station goes through the checking helper (EInvalidNumber); database errors propagate.
TMultiColumnOutcome ImportDownloadedLog(int workspace, const QString& station, const QStringList& logLines,
                                        const QMap<QString, int>& sondeParameterKeys, const TSondeParameterLookup& sondeParameters);
