#pragma once

// Script functions that build and use the script's own windows (CreateWindow, the Add functions
// of the controls, event handlers, properties, timers), with ShowFile, Execute, IncludeTextFile,
// GetMonthName, Beep and Stop.

#include <QString>
#include <functional>

void RegisterWindowFunctions();

// Whether the desktop has a program that opens the file: the default application of its type or
// of a type it is a kind of. Called outside the user-interface thread; tests replace it.
using TDesktopHandlerLookup = std::function<bool(const QString& fileName)>;
TDesktopHandlerLookup& DesktopHandlerLookup();
