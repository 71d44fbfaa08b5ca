#pragma once

// Job kinds and states, and the texts that name them.

#include <QString>

enum TJobKind : int {
    jkAlarm = 0,
    jkAutoRead = 1,
    jkScript = 2,
    jkExport = 3,
    jkGps = 4,
    jkBatch = 5,
    jkSynop = 6,
};

enum TJobState : int {
    jsWaiting = 0,
    jsReady = 1,
    jsRunning = 2,
    jsEditing = 3,
    jsDone = 4,
    jsSuspended = 5,
    jsNotExisting = 6,  // never stored: the answer for a job that is not loaded
};

// Stop reasons.
constexpr int StopNormal = 0;
constexpr int StopCancelled = 3;

// "Alarm", "Auto Read", ...; "???" for any other kind.
QString JobKindText(int kind);
// "ALARMJOB", "READJOB", ...; "???" for any other kind.
QString JobKindKeyword(int kind);
// The kind of a keyword, compared exactly; "GPSJOB" and every unknown text give the GPS kind.
int JobKindFromKeyword(const QString& keyword);
// "ALM", "AZA", ...; "???" for any other kind.
QString JobKindIdPrefix(int kind);
// The kind of an id prefix, -1 for none.
int JobKindFromIdPrefix(const QString& prefix);
// Language text of a state (710 + state).
QString JobStateText(int state);

// Dependant code of a job: kind * 1000 + configuration index.
inline int DependantCode(int kind, int index) { return kind * 1000 + index; }
