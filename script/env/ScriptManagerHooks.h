#pragma once

// What the script manager's existence switches on in the engine: error texts of programs with a
// script context end in " [station/sensor]" of the sensor the script opened last, and every call
// of a system function that changes the number of open sensor cursors gives a trace line.

#include <QDateTime>
#include <QString>

class TProgram;

// Receives trace lines in the thread of the call that made them.
using TScriptTraceSink = void (*)(const QString& line);

// On with the sink that takes the trace lines; a null sink switches both off.
void SetScriptManagerHooks(TScriptTraceSink sink);

// " [station/sensor]" of the program's script context; empty for a program without one.
QString ScriptErrorSuffix(const TProgram* program);

// now + ": " + program/function + ": Open DBs: " + before + " --> " + after + " Line: " + line.
QString ScriptTraceLine(const QDateTime& now, const QString& programName, const QString& function, int before,
                        int after, int line);
