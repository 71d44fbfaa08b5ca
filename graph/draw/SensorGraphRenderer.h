#pragma once

// One stored sensor's graph over a time range as a picture, without any window: the graph page
// with headline, value axis, series and time axis, saved as a BMP, PNG or GIF file or returned as
// GIF data. The script function Graphfile and the web server's graph pictures use it, often in
// worker threads: it touches no shared mutable state, never the current folder, and shows no
// message; failures come back in the result (and the program log).

#include <QByteArray>
#include <QColor>
#include <QString>

class QImage;

class TGraphCanvas;
class TSensorData;
struct TScriptGraphOptions;
struct TSsParameter;

struct TSensorGraphRequest {
    QString Station; // as stored (10 and 4 characters)
    QString Sensor;
    int Width = 640;
    int Height = 480;
    double Start = 0;
    double End = 1;
    // Both 0: automatic range; both 1: the sensor's configured range; else as given.
    float Min = 0;
    float Max = 0;
    // Empty: the picture comes back as GIF data. Otherwise the extension chooses the format: BMP,
    // PNG, anything else GIF (under the name given).
    QString FileName;
    int GraphType = -1; // -1: the sensor's configured graph type
    int ValueType = 0;
    int SourceType = 0;
    bool TimeGrid = false;
    bool ValueGrid = false;
    bool Fill = false;
    QColor Color = Qt::black;
    int PenWidth = 1;
    bool ValueAxis = true; // false: the caller draws the value axes (a multigraph's)
    const TScriptGraphOptions* Script = nullptr;
};

struct TSensorGraphResult {
    bool Ok = false;
    QByteArray Gif; // without a file name
    float Min = 0;  // the range drawn
    float Max = 0;
    QString Error; // when not Ok
};

// The sensor of a workspace by number (WorkspacePaths) or by folder.
TSensorGraphResult RenderSensorGraph(int workspace, const TSensorGraphRequest& request);
TSensorGraphResult RenderSensorGraphToImage(const QString& workspaceFolder,
                                            const TSensorGraphRequest& request);

// Writes the picture in the format its extension names: BMP, PNG (8-bit RGB, no alpha for an
// opaque picture), anything else GIF. The file is replaced whole or left as it was; raises
// std::runtime_error (EGifWriteError for GIF) on a failure.
void SaveGraphPicture(const QImage& image, const QString& fileName);

// The font height of a picture: the graph font height scaled by the picture's aspect.
int PictureFontHeight(int width, int height, int graphFontHeight);

// Draws the graph page of an open series on a canvas whose graph mapping is set; min and max as
// in the request, on return the range drawn.
void PaintSensorGraphPage(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                          const TSensorGraphRequest& request, float& min, float& max);
