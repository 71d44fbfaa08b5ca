/*
 * Keeps a note panel inside the client area and sizes its editor.
 */
#include "graph/window/NotePlacement.h"

#include <algorithm>

QPoint ClampNotePanel(QPoint topLeft, QSize panel, QSize client)
{
    // A panel wider than the client gets limit 0, so std::clamp's bounds stay in order.
    const int maxLeft = std::max(0, client.width() - panel.width());
    const int maxTop = std::max(0, client.height() - panel.height());
    return {std::clamp(topLeft.x(), 0, maxLeft), std::clamp(topLeft.y(), 0, maxTop)};
}

int NoteMemoClientHeight(int caretLine, int lineCount)
{
    constexpr int LineHeight = 18;
    return LineHeight * std::max({1, caretLine + 1, lineCount});
}
