/*
 * Collects points while their column stays the same and emits up to four when it changes.
 */
#include "graph/draw/ColumnReducer.h"

void TColumnReducer::Add(QPoint p, int c)
{
    if (open && c == column) {
        if (p.y() < low.y())
            low = p;
        if (p.y() > high.y())
            high = p;
        last = p;
        return;
    }
    CloseColumn();
    first = low = high = last = p;
    column = c;
    open = true;
}

void TColumnReducer::CloseColumn()
{
    if (!open)
        return;
    // Heights 5, 2, 9, 4 end lower than they began and leave as 5, 9, 2, 4.
    const bool rising = first.y() <= last.y();
    for (const QPoint& p : {first, rising ? low : high, rising ? high : low, last})
        if (out.empty() || out.back() != p)
            out.push_back(p);
    open = false;
}

void TColumnReducer::TakeInto(std::vector<QPoint>& points)
{
    CloseColumn();
    // Swapping hands the caller's old buffer back for reuse.
    points.swap(out);
    out.clear();
}
