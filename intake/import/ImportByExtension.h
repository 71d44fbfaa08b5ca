#pragma once

// Imports one data file of any kind that reaches the system without a user choosing a format
// (watched folders, the command interface, the multiple-file import, the Telmara blocks): the
// file's extension chooses the road.
//
//   .TXT   the import engine, free text, with the given definition
//   none   a logger raw file: ScanRawFileHeader, then the raw-data transfer
//   .MIS   blocks, each "<STATION>..</STATION><SENSOR>..</SENSOR>" and its data lines
//   .XML   Telmara values, or (where allowed) a station configuration
//
// With MoveFiles (a watched folder) imported files go to "Done" (with MoveToDone) and are
// deleted, failed ones go to "Error"; a file whose sensor is being edited (code 4) stays for the
// next pass.

#include "core/base/ServiceRegistry.h"
#include "intake/import/ImportProblems.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class TImportInfo;

// Station configurations from XML files belong to the script environment, which registers this.
class IStationXmlService {
public:
    virtual ~IStationXmlService() = default;
    // Adds or changes stations of the workspace from the text; the result begins with "-" on failure.
    virtual QString AddStationFromXml(int workspace, const QString& text) = 0;
};

struct TExtensionImportRequest {
    QString WorkspacePath; // with trailing "/"
    int Workspace = 0;
    QString FileName;
    bool MoveToDone = false;
    QString StationSensor; // in and out
    TImportInfo* Definition = nullptr;
    QStringList* Processed = nullptr;  // receives "STATION/SENSOR" of every imported .TXT and .MIS block
    std::optional<QStringList> Lines; // .MIS: imported in place of the file's
    bool MoveFiles = false;
    // Without MoveFiles: a file that fails goes to "Error" all the same, one that imports stays
    // (the desktop command's files). A .MIS file goes only when none of its blocks imported.
    bool MoveFailedFiles = false;
    // Sensors whose temporary table was found in use: station + sensor -> "yyyymmddhhnnss" since.
    QMap<QString, QString>* OpenTempTables = nullptr;
};

struct TExtensionImportResult {
    QString Text; // "+..." or "-..." (empty from an XML file whose values were all imported)
    int ErrorCode = 0;
    int BlocksImported = 0; // .MIS
    int BlocksFailed = 0;
    int BlocksRetried = 0;
    TImportProblems Problems{}; // the lines not read as they stand (of every block); reported to the alarm list
};

TExtensionImportResult ImportFileByExtension(TExtensionImportRequest& request);

// What the header of a logger raw text tells.
struct TRawFileHeader {
    QString Station;
    QString Sensor;
    double FirstDay = 300000;
    double LastDay = 0;
    bool IsEventLog = false;
};
// Scans the raw text (or, when it is empty, the whole file); false for a file that is not a raw
// data or event-log file, cannot be read or holds an unreadable kind or date item.
bool ScanRawFileHeader(const QString& fileName, const QByteArray& text, TRawFileHeader& header);

// Transfers a logger raw file whose header was scanned into the request's workspace: into the
// target StationSensor when it names one (15 characters), else into the header's station and
// sensor, which then become the target. Days not stored are not kept.
TExtensionImportResult ImportRawDataFile(TExtensionImportRequest& request, const TRawFileHeader& header);

// A block of a .MIS list and the file's number of its first line (1 for the file's first).
struct TMisBlock {
    int FirstLineNumber = 1;
    QStringList Lines;
};
// The blocks of a .MIS list: line 0 opens the first, every later line beginning with "<" the next.
QList<TMisBlock> SplitMisBlocks(const QStringList& lines);

// The folder of the workspace's per-station value tables ("PATH" of its ODBC.txt); empty when none.
QString StationTableFolder(const QString& workspacePath);
