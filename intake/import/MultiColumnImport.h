#pragma once

// Imports a file whose columns hold several sensors of one station: the station and every mapped
// sensor the workspace lacks are created, then the import engine runs once per mapped column over
// the lines read once. Each column's outcome goes into the protocol and its state.

#include "intake/import/ImportInfo.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A sonde parameter of the parameter list, for the sensors made for its columns.
struct TSondeParameter {
    QString LongName;
    QString ShortName;
    QString Unit;
    double Min = 0;
    double Max = 0;
};
using TSondeParameterLookup = std::function<std::optional<TSondeParameter>(int number)>;

// "number=long name;short name;unit;min;max" lines as a lookup by number.
TSondeParameterLookup SondeParameterList(const QStringList& lines);

struct TMultiColumnImport {
    int Workspace = 0;
    QString Station; // as typed or chosen; checked and padded before use
    QString FileName;
    QStringList Lines; // the file's lines after its header lines
    int FirstLineNumber = 1; // the file's number of the first of Lines, for the protocol's lines
    TImportInfo* Definition = nullptr; // its Mapping names the columns
    double ValuesStart = 0; // files without time stamps
    double ValuesStep = 0;
    TSondeParameterLookup SondeParameters;
    std::function<void(int column, int percent)> Progress;
};

struct TMultiColumnOutcome {
    QString Station;     // the 10-character station the values went to; empty when unusable
    QStringList Protocol; // "+..." and "-..." lines
    QMap<int, bool> ColumnFailed;
};

// Raises nothing for a failed column; a station number that cannot be used gives a protocol line
// and no import.
TMultiColumnOutcome ImportMultiColumnFile(const TMultiColumnImport& run);

// The sonde windows' road for a downloaded log: the text is saved as "Monitoring/TmpLogFile.txt"
// in the program data folder, its layout recognised and its columns mapped by their headings, and
// every mapped column imported into the station. A log that cannot be saved gives a "-" line.
TMultiColumnOutcome ImportSondeLog(int workspace, const QString& station, const QString& programDataFolder,
                                   const QStringList& logLines, const QMap<QString, int>& sondeParameterKeys,
                                   const TSondeParameterLookup& sondeParameters);
