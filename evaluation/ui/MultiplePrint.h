#pragma once

// The main window's multiple print: the open graph and correlation windows, two to four of them,
// on one sheet in one print job. Registered at start-up as the shell's MultiplePrint window.

#include <QList>

class QPrinter;
class QWidget;

// The visible graph and correlation windows, in the order the application lists its windows.
QList<QWidget*> PrintableWindows();
// Prints the windows on one sheet; false, printing nothing, for fewer than two or more than four.
// The printer's orientation is put back afterwards.
bool PrintWindowsOnSheet(const QList<QWidget*>& windows, QPrinter& printer);

void RegisterMultiplePrint(bool registering);
