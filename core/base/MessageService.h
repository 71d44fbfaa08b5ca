#pragma once

#include <QString>
#include <functional>

// Every user-facing message of the logic libraries goes through this one sink. The program
// installs a sink that shows a box in the user-interface thread; tests install one that records,
// so no test and no worker thread ever waits on a modal box.
using TMessageSink = std::function<void(const QString& text)>;

// Shows a message to the user through the installed sink (a no-op without one).
void ShowMessage(const QString& text);

// Installs a sink and returns the one it replaces.
TMessageSink SetMessageSink(TMessageSink sink);

// Lines for the program's own log: failures that nobody sees in a window but must not vanish.
// The default sink writes to the Qt log (stderr); the program points it at its log file.
using TProgramLogSink = std::function<void(const QString& line)>;
void LogProgramLine(const QString& line);
TProgramLogSink SetProgramLogSink(TProgramLogSink sink);
