#pragma once

// The lines of the diagnostics window: the process's memory use, what the table layer holds open
// (its driver, open tables, sessions and databases), the open sensor data of both kinds, the
// script programs and contexts alive, and the given component names.

#include <QStringList>

QStringList ScriptDiagnosticLines(const QStringList& componentNames);
