#pragma once

// Graph notes are small panels anchored in logical units; on the screen they must stay inside
// the paint box, whether dragged or placed again after a resize.

#include <QPoint>
#include <QSize>

// The panel's top-left corner moved back inside the client area.
QPoint ClampNotePanel(QPoint topLeft, QSize panel, QSize client);
