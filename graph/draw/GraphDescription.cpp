/*
 * Finds a slot by its 1-based number; the static fallback keeps the returned reference valid after
 * the call.
 */
#include "graph/draw/GraphDescription.h"

const TGraphSlotDescription& TGraphDescription::Slot(int number) const
{
    static const TGraphSlotDescription none;
    return number >= 1 && number <= int(Slots.size()) ? Slots[size_t(number - 1)] : none;
}
