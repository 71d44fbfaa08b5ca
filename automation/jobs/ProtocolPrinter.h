#pragma once

// The three protocol printers: the polling and alarm protocols and the alarm list collect text
// for printer n in ProtocolLogs; the scheduler prints what has gathered every other tick.

#include <QString>
#include <QStringList>
#include <functional>

// Takes each printer's pending text (under ProtocolLogLock), writes it unchanged into
// "Prt<n>.txt" of the program data folder and hands that file to the printer named by the
// option "PrinterPath<n>". An empty buffer writes nothing.
void PrintProtocolBuffers();

// How a file reaches a printer: a destination that is a path (a device or a file) gets the text
// copied to it; any other name is a print queue, given to "lp -d" with an argument list. Tests
// replace the runner; it answers whether the print was handed on.
using TPrintRunner = std::function<bool(const QString& program, const QStringList& arguments)>;
TPrintRunner SetPrintRunner(TPrintRunner runner);
