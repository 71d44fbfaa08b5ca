#pragma once

// What a sonde window's login level and the sonde's software revision unlock. The level is a
// gate of the window (0..3); the revision gates are "above" comparisons on the revision as a
// single-precision number, so a sonde reporting 3.35 is not above 3.35.

#include <QString>
#include <QStringList>

// The level after connecting: 2 when the sonde has no passwords for levels 1 and 2, 1 when it has
// none for level 1, else 0. levelPasswords: levels 1..3.
int InitialLoginLevel(const QStringList& levelPasswords);
// Level 0 and a level without a password open without asking.
bool LevelOpensWithoutPassword(int level, const QStringList& levelPasswords);
// The master password opens every level; else the level's own password.
bool PasswordOpensLevel(int level, const QString& entered, const QStringList& levelPasswords, const QString& masterPassword);

// The identify reply's revision text as a number, "," read as "."; 0 when it is no number, which
// keeps every revision-dependent feature off.
float SondeRevisionNumber(const QString& revisionText);

struct TSondeVersionGates {
    explicit TSondeVersionGates(float revision);
    bool SensorSlots;           // at least 3.0
    bool SoftwareUpdate;        // above 3.14: driver group, main update, slot information
    bool TtyMode;               // above 3.16
    bool ResetButtons;          // above 3.21: "Reset Sonde", "Reset Driver"
    bool CalibrationReset;      // above 3.34: calibration "Reset", SDI order, battery controls
    bool DateFormatAndBattery;  // above 3.35: SDI-12 order and date format read, their groups
    bool ManufactureDate;       // above 3.36
};

// The enabled states of the window's controls at login level L.
struct TSondeLevelStates {
    TSondeLevelStates(int level, const TSondeVersionGates& gates);
    bool LevelButton[4];
    bool Passwords;        // L = 3
    bool Operate;          // L > 1: instrument ID, clock, communication, setup and calibration values
    bool MonitoringStart;  // L >= 2 (and not monitoring)
    bool Battery;          // L = 3 and above 3.34
    bool SoftwareUpdate;   // L = 3
    bool SondeReset;       // L = 3 and above 3.21
};
