#pragma once

// The readers of the import line formats. Each turns lines into time stamps, values and flags
// and adds them to the run's staging series; three of them also have a header reader that
// finds station and sensor when the caller did not give them.
//
//   0  free text columns (needs a definition)      1  UVF
//   2  tag lines ("<SMESSWERTX")                    7  fixed-column day blocks (DVWK)
//   11 blank-separated lines, level value           12 the same, temperature value

#include <QString>
#include <QStringList>

class TImportInfo;
struct TImportRun;

// Types that have a reader.
bool IsKnownImportType(int type);

// Header of a free-text file (its first line): "<STATION>..</STATION><SENSOR>..</SENSOR>" with
// optional "<SETTING>", "<DATEFORMAT>" and "<SEPARATOR>" that change the definition, or a data
// line whose fields 6 and 8 are station and sensor.
void ReadFreeTextHeader(const QString& line, TImportInfo* definition, QString& station, QString& sensor);
// Header of a UVF file: sensor name and station UVF number after the "*Z" line; the station's
// sensor of that name when the UVF number is known in the workspace.
void ReadUvfHeader(const QStringList& lines, const QString& workspaceFolder, QString& station, QString& sensor);
// Header of a tag-line file: the "<VON" and "<AN" lines.
void ReadTagLineHeader(const QStringList& lines, QString& station, QString& sensor);
// The station or sensor number of the UVF station number read from a UVF file.
QString UvfStationNumber(const QStringList& lines);

// Reads lines from index first on with the reader of type.
void ReadImportLines(int type, const QStringList& lines, int first, TImportRun& run);
