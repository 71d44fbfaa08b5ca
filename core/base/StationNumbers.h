#pragma once

#include <QString>
#include <stdexcept>

// Station and sensor numbers that arrive from outside (dialogs, import files, commands, peers)
// become file and folder names only through these helpers, so a number can never name a path
// outside its workspace.

constexpr int StationNumberLength = 10;
constexpr int SensorNumberLength = 4;

// The region of every workspace that lists all its stations.
inline constexpr char AllStationsRegionNumber[] = "999999999999";
// Its name: text 615 ("» All Stations «"), or this one in a workspace without regions, whose tree
// shows no region level.
inline constexpr int AllStationsRegionText = 615;
inline constexpr char HiddenAllStationsRegionName[] = "__";

// A station or sensor number that cannot be used: empty, too long, or holding a path separator,
// a control character or "..".
class EInvalidNumber : public std::runtime_error {
public:
    explicit EInvalidNumber(const QString& message);
    QString Message() const { return QString::fromStdString(what()); }
};

// Empty when trimmed can be one file or folder name of at most maxLength characters, otherwise
// why not ("is empty", "contains \"..\"", ...): the one check behind every name from outside.
QString PathNameProblem(const QString& trimmed, int maxLength);

// The 10-character form of a station number: surrounding blanks removed, upper case, left-padded
// with "0". Raises EInvalidNumber for a number that cannot be used.
QString CheckedStationNumber(const QString& station);

// The 4-character form of a sensor number, normalised and checked like a station number.
QString CheckedSensorNumber(const QString& sensor);

// The same checks without raising: true with the normalised number in result.
bool TryStationNumber(const QString& station, QString& result);
bool TrySensorNumber(const QString& sensor, QString& result);

// The station's folder name inside its workspace: the 10-character number with "." inserted
// before its last two characters ("00000012.34"). Raises EInvalidNumber.
QString StationFolderName(const QString& station);

// Workspace folder + "/" + StationFolderName(station). Raises EInvalidNumber.
QString StationFolderPath(const QString& workspaceFolder, const QString& station);

// Workspace folder + the station number upper-cased, cut to 10 characters, left-padded with "0",
// "." before the 9th character, + "/". The number goes through the checking helper
// (EInvalidNumber for a number that cannot name a folder).
QString BuildStationDir(const QString& workspaceFolder, const QString& station);
