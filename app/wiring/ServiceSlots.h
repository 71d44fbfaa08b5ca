#pragma once

// Every service slot (TService<>) of the program, each marked required or optional. A required
// slot has its implementation in the program and must be filled once the main window exists; an
// optional one belongs to a part that is not built yet, and its callers go without it.

#include <QStringList>
#include <vector>

enum class TSlotNeed { Required, Optional };

struct TServiceSlot {
    const char* Name;
    TSlotNeed Need;
    bool (*Filled)();
};

const std::vector<TServiceSlot>& ServiceSlots();

// The names of the required slots that are empty now.
QStringList EmptyRequiredSlots();

// One program-log line per required slot left empty (after the main window was created).
void LogEmptyRequiredSlots();
