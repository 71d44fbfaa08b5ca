#pragma once

// The running programs as the script manager shows them: rows copied from the engine's list
// while it is locked, and the actions on one program found again by its serial, so a program
// that ended meanwhile is never touched.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct TRunningProgramRow {
    std::uint64_t Serial = 0;
    // The calling program's serial, 0 when it has none in the list.
    std::uint64_t ParentSerial = 0;
    QString Name;
    QString Folder;
    QString Kind;
    QString State;
    QDateTime Start;
};

// "Plugin" and "ExecScript" runs name their plug-in kind or their caller in brackets.
QString RunKindText(const QString& kind, const QString& kindInfo, const QString& callerName);

std::vector<TRunningProgramRow> RunningProgramRows();
// Whether one program is paused; none when it is gone.
std::optional<bool> RunningProgramPaused(std::uint64_t serial);
// Stops the program and closes the windows it built. False when the program is gone.
bool StopRunningProgram(std::uint64_t serial);
bool SetRunningProgramPaused(std::uint64_t serial, bool paused);
// The message texts of a program whose messages hold errors: empty when they hold none, none
// when the program is gone.
std::optional<QStringList> RunningProgramErrors(std::uint64_t serial);
