#pragma once

#include "core/base/MessageService.h"
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Records every message shown while it lives, instead of showing it.
class TMessageCapture {
public:
    TMessageCapture();
    ~TMessageCapture();
    QStringList Messages() const;
    void Clear();

private:
    struct TState;
    TState* state;
    TMessageSink previous;
};

// Path of a file under tests/data.
QString TestDataPath(const QString& relative);

// Path of a program the build made (vantor3, vantor3-example).
QString BuiltProgramPath(const QString& name);

// Child processes for tests of several processes at once: StartChildProcess forks a child that
// runs body and exits with its result; WaitChildProcess returns that exit code (-1 when the
// child did not exit normally). InChildProcess does both.
int StartChildProcess(const std::function<int()>& body);
int WaitChildProcess(int pid);
int InChildProcess(const std::function<int()>& body);
// Asks condition again every millisecond until it holds or timeoutMs have passed; returns its
// last answer. Tests wait for what they expect with this instead of sleeping a fixed time, so a
// busy machine only makes them slower.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// The same for what the event loop of this thread delivers (sockets, processes, queued calls): runs
// the event loop while it waits.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// German formats (dd.MM.yyyy, ".", ":", ",") while it lives, so texts of dates, times and numbers
// do not depend on the machine's locale.
class TGermanFormats {
public:
    TGermanFormats();
    ~TGermanFormats();

private:
    TFormatSettings previous;
};

// Points the program folder at folder while it lives, then back where it was.
class TProgramDirScope {
public:
    explicit TProgramDirScope(const QString& folder);
    ~TProgramDirScope();
    TProgramDirScope(const TProgramDirScope&) = delete;
    TProgramDirScope& operator=(const TProgramDirScope&) = delete;

private:
    QString previous;
};

// Lets the program's clock tell what source says while it lives.
class TClockScope {
public:
    explicit TClockScope(TNowSource source);
    ~TClockScope();
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;

private:
    TNowSource previous;
};
