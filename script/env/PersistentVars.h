#pragma once

// The file of a script context's persistent variables: one line per variable, in table order,
// ending CR LF, of the form NAME=<letter><value> ("s" text, "f" float, "b" Boolean as -1 or 0,
// "d" date-time as yyyymmddhhnnss, "i" integer) or the bare name for a value of another kind.

#include "script/env/ScriptVariableTable.h"

#include <QString>

// The file a scope names: "" or "APPLICATION" the program folder, "SHARED" the shared message
// folder, "WORKSPACE" the workspace folder (each with "PersistentVars.txt"); any other text is a
// file name, taken from currentFolder when relative. Empty when the scope's folder is not set.
QString PersistentVarsPath(const QString& scope, const QString& workspacePath, const QString& currentFolder);

// Writes the table to path, replacing the file only once it is complete. Empty on success, else
// the run-time error text; a text value with a line break is refused before anything is written,
// since the file could not hold it.
QString SavePersistentVars(const TScriptVariableTable& variables, const QString& path);

// Empties the table, then reads path into it. Empty on success, else the run-time error text;
// the variables read before a line that failed stay.
QString LoadPersistentVars(TScriptVariableTable& variables, const QString& path);
