#pragma once

// Script functions that build and use the script's own windows (CreateWindow, the Add functions
// of the controls, event handlers, properties, timers), with ShowFile, Execute, IncludeTextFile,
// GetMonthName, Beep and Stop.

void RegisterWindowFunctions();
