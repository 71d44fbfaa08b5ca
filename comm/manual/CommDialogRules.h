#pragma once

// What the communication window decides without its controls: the defaults a station type
// brings, the path a station record asks for, the port line of a path, the checks and the run
// record of Start, and the names in its file lines. Each rule is a plain function.

#include "comm/records/CommRecords.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

constexpr int KopraPcType = 1000;
constexpr int HandheldType = 1100;
constexpr int NoPathKind = -1;

// What choosing a station type changes.
struct TTypeDefaults {
    QString Serial;  // the serial settings for a window without a station; empty: kept
    int Protocol = 0;
    bool FilePanel = false;  // types 1000 and 1100 show files in place of sensors
    // The default path as two kinds for FindCommPathByKind; KindA NoPathKind: the path is kept.
    int KindA = NoPathKind;
    int KindB = NoPathKind;
};
TTypeDefaults StationTypeDefaults(int type);

// The path kinds a station's link type asks for when its record names no path; nullopt: the
// first predefined path.
std::optional<std::pair<int, int>> PathKindsOfLinkType(int linkType);
using TFindPathByKind = std::function<int(int kindA, int kindB)>;
// The path of a station record: its own PathIndex when set, else by its link type.
int StationPathNumber(const TKomParameter& p, const TFindPathByKind& find);

// The port line under the path list: "COM1 :  9600Bd,8N1 => 19200Bd,8N1  (kind name)"; the
// station part only for a shown station of a logger type.
QString PortConfigText(const TKomPortParameter& path, bool stationShown, int stationType, const QString& stationSerial);

enum class TStartMode { StoredData, Instantaneous, Configuration };

// What the window shows when Start is pressed.
struct TStartChoice {
    TStartMode Mode = TStartMode::StoredData;
    bool StationShown = false;
    QString DialNumber;
    bool SensorPanel = true;
    bool AllSensors = true;
    QStringList CheckedSensorLines;  // "nnnn / name"
    bool AllData = false;
    double DateFrom = 0;
    double DateTo = 0;
    int FileListState = -1;
    bool AllFiles = false;
    QStringList FileLines;  // every line of the file list
    QStringList CheckedFileLines;
};

// The outcome of Start's checks: an error text to show (nothing is changed then), the separate
// operating program of types 25 and 26, or a run.
struct TStartDecision {
    QString Error;
    bool OperatingProgram = false;
    bool HandheldTransfer = false;  // type 1100 with a loaded list: the marked files are fetched
};

// Checks the choice and fills the run record (run mode, selection, dates, the path kind switch);
// p holds the chosen type, protocol and path.
TStartDecision PrepareStart(const TStartChoice& choice, TKomParameter& p);

// The file name of a file line: the text between the first "/(" and the closing ")".
QString FileNameOfLine(const QString& line);
// The sorted file lines of a data-logging PC's list as the last run fetched it into the
// workspace folder; nothing when no readable list is there.
std::optional<QStringList> RemoteFileLines(const QString& workspaceFolder);

// The separate operating program of station types 25 and 26: its command line from the
// configuration file (section EXTPROGS) or the program of the data folder, split into program
// and arguments, followed by the station, the dial number and the port as arguments of their own.
struct TOperatingProgram {
    QString Program;  // empty: none configured
    QStringList Arguments;
};
TOperatingProgram OperatingProgramOf(int type, const QString& dataFolder, const QString& stationNumber,
                                     const QString& dialNumber, const TKomPortParameter& path);
// The information text shown when a type 25 or 26 logger has no operating program here.
QString OperatingProgramMissingText(int type);
