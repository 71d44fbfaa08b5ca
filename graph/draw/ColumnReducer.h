#pragma once

// Keeps a polyline short without changing how it looks: of each run of consecutive points that
// fall into one pixel column only the first, the extremes and the last stay, in an order that
// runs from the first over the far extreme to the last. A year of minute values on a picture
// 1600 pixels wide becomes a few thousand points.

#include <QPoint>
#include <vector>

class TColumnReducer {
public:
    // Adds a point that lies in the given pixel column.
    void Add(QPoint p, int column);
    bool Empty() const { return !open && out.empty(); }
    // The reduced points; the reducer is empty again afterwards and keeps its room.
    void TakeInto(std::vector<QPoint>& points);

private:
    void CloseColumn();

    std::vector<QPoint> out;
    bool open = false;
    int column = 0;
    QPoint first, low, high, last;
};
