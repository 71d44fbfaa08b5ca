#pragma once

// The stored script run configurations of a workspace: SCR_CFG names them (NAME, INDEX, MODUS);
// SCLST<index> lists their scripts with the output file of each, SELST<index> their sensors
// ("station/sensor"), both in table order.

#include <QList>
#include <QString>
#include <QStringList>

// How the scripts of a configuration meet its sensors (MODUS).
enum TScriptConfigMode {
    scmAllSensorsOnce = 1,
    scmEverySensor = 2,
    scmCorrespondingSensor = 3,
    scmEveryWorkspaceSensor = 4,
    scmEveryWorkspaceStation = 5,
    scmWithoutParameters = 6,
};

// How often every script of a configuration is executed under mode: once per listed sensor
// (mode 2), per visible sensor or station of the workspace (modes 4 and 5), once otherwise; an
// unknown mode runs nothing.
int ScriptRunsPerScript(int mode, int listedSensors, int workspaceSensors, int workspaceStations);

struct TScriptConfigScript {
    QString File;        // SC_FILE, the full path
    QString OutputPath;  // OUT_PATH, with placeholders
    QString OutputName;  // OUTFNAME, with placeholders; empty: no output file
    QString FtpPath;     // FTP_PATH, kept as stored
    bool Replace = false;
    bool operator==(const TScriptConfigScript&) const = default;
};

struct TScriptConfiguration {
    QString Index;  // "000" to "999"
    QString Name;
    int Mode = 0;
    QList<TScriptConfigScript> Scripts;
    QStringList Sensors;  // "station/sensor"
};

// The three-digit form of a configuration index.
QString ScriptConfigIndexText(int index);

// Creates SCR_CFG in the workspace folder when it is missing; false when it cannot.
bool EnsureScriptConfigTable(const QString& folder);

enum class TScriptConfigRead { Read, Missing, Failed };

// Reads configuration index of the workspace. Missing: SCR_CFG has no row of that index.
// Failed: a table could not be opened; its name is in failedTable (the usual message shown
// when showMessages).
TScriptConfigRead ReadScriptConfiguration(int workspace, int index, TScriptConfiguration& config, bool showMessages,
                                          QString& failedTable);

// How many scripts one configuration holds.
constexpr int MaxConfigScripts = 100;

// Stores config (the configuration window's OK): a config without Index is new and gets the first
// free index, its row and its two tables; an existing one has its row changed. The script and
// sensor tables are rewritten only when they changed. False with the message in error when
// nothing or not all could be stored: too many scripts, every index in use, a table that cannot
// be opened.
bool SaveScriptConfiguration(int workspace, TScriptConfiguration& config, bool scriptsChanged, bool sensorsChanged,
                             QString& error);

// One execution target of the workspace-wide modes.
struct TScriptConfigTarget {
    QString Station;
    QString Sensor;  // empty for a station
};

// The visible sensors (QUICKCFG3, HIDE 0) or stations (MS_DATEI, hide digit 0) of the
// workspace, in table order; false when the table could not be opened.
bool ReadWorkspaceSensorTargets(int workspace, QList<TScriptConfigTarget>& targets, bool showMessages);
bool ReadWorkspaceStationTargets(int workspace, QList<TScriptConfigTarget>& targets, bool showMessages);
