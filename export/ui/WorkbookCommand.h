#pragma once

// The common end of every workbook command: the chosen name gets ".xlsx" when it has no such
// extension, the workbook is written with the hourglass shown, and then opens in the desktop's
// spreadsheet program; an error is shown instead and a missing program is reported (the file
// stays).

#include <QString>
#include <functional>

class QWidget;

// The save dialog for a workbook; empty when cancelled.
QString AskWorkbookFileName(QWidget* owner);
// Writes through write (which returns the error text) and opens the result. False on an error.
bool WriteAndOpenWorkbook(const QString& chosenPath, const std::function<QString(const QString& path)>& write);

// Opens a written workbook in the desktop's program for it; says so when there is none.
void OpenExportedWorkbook(const QString& path);
