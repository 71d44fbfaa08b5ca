#pragma once

// The script editor's side of debugging that needs no window: when a statement pauses a debugged
// run, and how a value typed into the watch list becomes a script value.

#include "script/engine/base/Variant.h"

#include <QString>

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
