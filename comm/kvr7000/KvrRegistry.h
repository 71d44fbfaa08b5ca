#pragma once

// The driver's bookkeeping of its stations: the table "KVR/Param.db" in the program folder
// holds one row per station (link settings, read kind, the logger's parameter file and the
// station XML file). A logger is registered as three stations, one per read kind, that share
// one parameter file.

#include "KvrFunctions.h"
#include "KvrTransfer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Read kinds of a station.
enum TKvrReadKind { KvrCollectionFile = 1, KvrSlidingFile = 2, KvrMassMemory = 3 };

struct TKvrParamRow {
    QString Name;
    TKvrLinkSettings Link;
    int ReadKind = 0;
    QString ParameterFile;
    QString XmlFile;
};

// "KVR" in the program folder.
QString KvrFolder();

// The row of a station; nothing when the table, the row or one of its numbers is missing.
std::optional<TKvrParamRow> LoadParamRow(int workspace, const QString& station);
// Writes the link settings and the station's current name into its row; false when there is
// no row or the write fails.
bool SaveParamRow(int workspace, const QString& station, const TKvrLinkSettings& link);

// The station's name in its workspace's station table; empty when unknown.
QString LookupStationName(int workspace, const QString& station);
// The station numbers used in a workspace, without leading zeros.
QList<int> UsedStationNumbers(int workspace);
// The lowest number from 1 upwards that is not used.
int NextFreeNumber(const QList<int>& used);

// The path itself when no file has it, otherwise "name [n].ext" for the lowest free n (the
// brackets go before the first "." of the file name).
QString UniqueFileName(const QString& path);
// Whether the file's text begins with "empty" (a parameter file not read from the logger yet).
bool IsEmptyPlaceholder(const QString& path);

// Registers a logger as three stations (collection file, sliding file, mass memory) with their
// rows and placeholder files; returns name and station number of each. On any failure nothing
// stays behind and the list is empty.
QStringList RegisterStation(const TKvrAddress& address, int workspace, const TKvrLinkSettings& link);
