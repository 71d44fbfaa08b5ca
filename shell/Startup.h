#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAlarmList;
class THeartbeat;
class TStationTree;
struct TStoredWindowBounds;

// ---- Single instance: one running program per user session. A lock file in the runtime
// folder stands for the named mutex; a lock left by a crashed instance is stale (its process is
// gone) and is taken over, so a crash never blocks the next start.
class TSingleInstanceGuard {
public:
    // folder: where the lock lives; the user's runtime folder when empty.
    explicit TSingleInstanceGuard(const QString& folder = QString());
    // False when another running instance holds the lock.
    bool TryAcquire();

private:
    QString path;
    QLockFile lock;
};

QString RuntimeFolder();

// ---- Command line

// The program's own parameters: without the program name and without "--home DIR".
QStringList ProgramParameters(const QStringList& arguments);
// With exactly one parameter "NETDIR=folder" or "NETDIR:folder" (prefix in any case, apostrophes
// read as blanks): the network control folder, trimmed, at most 1000 characters. Anything else:
// none.
std::optional<QString> ParseNetDirParameter(const QStringList& parameters);

// ---- Sonde parameter list ("QVParams.txt"): "number=long name;short name;unit;min;max"

// One key line per parameter whose number is a positive integer: "SHORT NAME:UNIT=number".
QStringList BuildSondeParamKeyList(const QStringList& lines);
// Loads ProgramDir + "/QVParams.txt" (when present) into SondeParamList and SondeParamKeyList.
void LoadSondeParamLists();

// ---- Start and end

// The main block, after the program folder is set: program-wide switches, program data folder,
// the sub-folders Data, Monitoring, Images, Help and LogFiles, the serial ports and the sonde
// parameter lists.
void RunMainBlock();

// The main window's creation: program-wide state, the settings (bounds receives the stored
// window bounds), the user name and the installation id.
void RunCreateHandler(TStoredWindowBounds& bounds);

// The main window's show handler: command line, workspace list into the tree, alarm and message
// tables, the alarm list, plug-in folders, then the services of other subsystems in their order
// (each only when registered), and the heartbeat. False when the program must end (the workspace
// list cannot be opened; the reason was shown).
bool RunShowHandler(const QStringList& parameters, TStationTree* tree, TAlarmList& alarms, THeartbeat& heartbeat);

// The close query: false while jobs run (text 727 shown); with Close_Query the user is asked
// (confirm) and open graph windows are closed on yes.
bool MayCloseMainWindow(const std::function<bool()>& confirm);

// The main window's destruction: stops the heartbeat and the services, records the user as
// inactive in the loaded workspaces and frees the tree.
void RunDestroyHandler(TStationTree* tree, THeartbeat& heartbeat);
