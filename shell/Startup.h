#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <exception>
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

// What the command line asks for. Options: "--home FOLDER", "-h"/"--help", "--version"; any other
// argument beginning with "-" is an error, as is "--home" without a folder. Help and version win
// over errors. Other arguments are the program's own parameters (NETDIR=...).
struct TCommandLine {
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    QString Error;  // what is wrong, for Error
};
TCommandLine ParseCommandLine(const QStringList& arguments);
// The usage lines printed for --help and after a command-line error.
QString CommandLineUsage();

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

// ---- Program folder

// Makes the program folder ready: created when missing (with its parents). Problem is empty when
// the folder can be used, else the reason why not, for the user (language texts).
struct TProgramFolderState {
    bool Created = false;
    QString Problem;
};
TProgramFolderState PrepareProgramFolder(const QString& folder);

// ---- Start and end

// An exception that reached the event loop or the start: logged and shown to the user.
void ReportUncaughtError(const std::exception_ptr& error);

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
// (confirm); then every other window of the program is asked (askOtherWindows, false when one
// refuses, and no window has closed); only then are the graph windows closed (with Close_Query)
// and the other windows (closeOtherWindows, false when one still refuses). No job starts from
// the question on; when the result is false, jobs start again.
bool MayCloseMainWindow(const std::function<bool()>& confirm, const std::function<bool()>& askOtherWindows = {},
                        const std::function<bool()>& closeOtherWindows = {});

// The main window's destruction: stops the heartbeat and the services, records the user as
// inactive in the loaded workspaces and frees the tree.
void RunDestroyHandler(TStationTree* tree, THeartbeat& heartbeat);
