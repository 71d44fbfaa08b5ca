#pragma once

// The script editor's side of debugging that needs no window: when a statement pauses a debugged
// run, how a value typed into the watch list becomes a script value, and the variables the paused
// statement sees.

#include "script/engine/base/Variant.h"

#include <QString>

class TProgram;
class TProgramRun;

// What the user asked the next statements to do.
struct TDebugStepRequests {
    bool SingleStep = false; // pause at the next statement
    int RunToLine = 0;       // pause at the first statement on this line or later; 0 for none

    // Whether the statement on line pauses (breakpoint: the line holds one). A request that
    // pauses is used up.
    bool Pauses(int line, bool breakpoint);
};

// The watch list's value text as a value of the kind the variable had when last read: Integer a
// whole number, Float a real number, Date a date and time, String as typed, any other kind the
// number 0. False, leaving value alone, when the text does not convert or the kind is Unassigned
// (a row not read yet).
bool ConvertWatchValue(const QString& text, TVarKind kind, TVariant& value);

// The variables of one slot that a paused run sees at its statement: the locals and parameters of
// the routine the statement belongs to (scope; the main program when null) and of the routines
// around it, then the script's own. Read only while the run is paused in this thread.
class TScopeVariables {
public:
    TScopeVariables(TProgramRun& run, TProgram* scope) : run(run), scope(scope) {}
    bool Exists(const QString& name) const { return Slot(name) != nullptr; }
    // Unassigned for a name that is no such variable.
    TVariant Read(const QString& name) const;
    // False, writing nothing, for a name that is no such variable.
    bool Write(const QString& name, const TVariant& value);

private:
    TVariant* Slot(const QString& name) const;

    TProgramRun& run;
    TProgram* scope;
};
