#pragma once

// The print dialog of every print window: it opens with the program's printer set-up
// (PrintSetup) and keeps the orientation chosen in it for every later print.

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Gives the printer the set-up's orientation.
void ApplyPrintSetup(QPrinter& printer);
// The print dialog over owner; on OK the printer's orientation becomes the set-up's. True on OK.
bool RunPrintDialog(QPrinter& printer, QWidget* owner, const QString& objectName = QStringLiteral("PrintDialog"));
// Runs print, which paints on the printer. A print into a file is made in memory and written
// whole (TPdfFileJob); a failed write is shown and leaves the old file as it was. False then.
bool PrintShowingFailure(QPrinter& printer, const std::function<void()>& print);
