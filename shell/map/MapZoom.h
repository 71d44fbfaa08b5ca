#pragma once

// The zoom history of the main window's map: the last three extents the rubber band left.

#include "core/map/MapLayers.h"

#include <array>

class TMapZoom {
public:
    static constexpr int Depth = 3;

    // Remembers the extent; a fourth one drops the oldest.
    void Push(const TMapExtent& extent);
    // The newest extent, which leaves the history; false when it is empty.
    bool Pop(TMapExtent& extent);
    bool HasHistory() const { return count > 0; }
    void Clear() { count = 0; }

private:
    std::array<TMapExtent, Depth> extents{};
    int count = 0;
};
