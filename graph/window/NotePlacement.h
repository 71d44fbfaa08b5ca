#pragma once

// Graph notes are small panels anchored in logical units; on the screen they must stay inside
// the paint box, whether dragged or placed again after a resize.

#include <QPoint>
#include <QSize>

// The panel's top-left corner moved back inside the client area.
QPoint ClampNotePanel(QPoint topLeft, QSize panel, QSize client);

// The note editor is as high as the lines it holds, one line at least, and follows the caret
// when it stands below the last line (caretLine counts from 0).
int NoteMemoClientHeight(int caretLine, int lineCount);
