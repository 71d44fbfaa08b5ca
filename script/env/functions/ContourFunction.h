#pragma once

// The script function Contour: a stored contour configuration of the script's workspace, its
// sample values read, gridded and traced onto the open picture into a rectangle of the logical
// page. No window is involved, so pictures for web pages get contour maps too.

#include <QRect>
#include <QString>

class TProgramInfo;
class TScriptDrawing;

struct TScriptContourRequest {
    // Empty: 18 random sample points with the levels 2 to 4 in turns of red, blue and green.
    QString Config;
    QRect Area;
    double Time = -1;     // above 0 the instant read instead of the configuration's
    bool Contours = true; // the level lines, with the configuration's labels and legend
    bool Arrows = false;  // the downhill arrows of the inner grid nodes
    bool Grid = false;    // the grid's grey shading under the lines
};

// Draws the request onto the open picture; an error text when nothing could be drawn (unknown
// configuration, no sample value, only equal values). Nothing and no error without a canvas.
QString DrawContourMap(TScriptDrawing& drawing, const QString& workspacePath, int workspace,
                       const TScriptContourRequest& request);

// The script function: config, x, y, dx, dy[, datetime, contours, arrows, grid].
void ScriptContour(TProgramInfo& info);
