#pragma once

#include "core/base/MessageService.h"
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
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
// Runs the test program vantor_second_user (a second user of a table file in a process of its
// own) with arguments and returns its exit code: 0 done, 3 refused as held by another user;
// -1 when it did not end normally within 20 s.
int RunSecondUser(const QStringList& arguments);
// With VANTOR_SHOW_WINDOWS set, shows window a moment (VANTOR_SHOW_SECONDS, else 2.5 s) for a
// look at it (a picture with the screen-shot tool); otherwise does nothing.
void ShowForALook(QWidget& window);
// When the next modal message box opens, presses Enter in it as a user would; defaultButton
// receives the box's default standard button (a QMessageBox::StandardButton), 0 without a box.
void PressEnterInNextMessageBox(int& defaultButton);
// Asks condition again every millisecond until it holds or timeoutMs have passed; returns its
// last answer. Tests wait for what they expect with this instead of sleeping a fixed time, so a
// busy machine only makes them slower.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// The same for what the event loop of this thread delivers (sockets, processes, queued calls): runs
// the event loop while it waits.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// The formats of dates, times and numbers while it lives, so that their texts do not depend on
// the machine's locale.
class TFormatScope {
public:
    explicit TFormatScope(const TFormatSettings& settings);
    ~TFormatScope();
    TFormatScope(const TFormatScope&) = delete;
    TFormatScope& operator=(const TFormatScope&) = delete;

private:
    TFormatSettings previous;
};
// German formats (dd.MM.yyyy, ".", ":", ",").
class TGermanFormats : public TFormatScope {
public:
    TGermanFormats();
};
// US English formats (M/d/yyyy, "/", ":", ".", a 12-hour clock).
class TEnglishFormats : public TFormatScope {
public:
    TEnglishFormats();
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
