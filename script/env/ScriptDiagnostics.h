#pragma once

// The lines of the diagnostics window: the process's memory use, the open sensor data of both
// kinds, the script programs and contexts alive, and the given component names.

#include <QStringList>

QStringList ScriptDiagnosticLines(const QStringList& componentNames);
