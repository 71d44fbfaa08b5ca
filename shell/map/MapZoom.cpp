/*
 * Stores extents oldest first; when the array is full, Push rotates the oldest to the end and
 * overwrites it there.
 */
#include "shell/map/MapZoom.h"

#include <algorithm>

void TMapZoom::Push(const TMapExtent& extent)
{
    if (count == Depth)
        std::rotate(extents.begin(), extents.begin() + 1, extents.end());
    else
        ++count;
    extents[static_cast<size_t>(count - 1)] = extent;
}

bool TMapZoom::Pop(TMapExtent& extent)
{
    if (count == 0)
        return false;
    extent = extents[static_cast<size_t>(--count)];
    return true;
}
