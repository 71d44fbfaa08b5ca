/*
 * Renders one stored series as a complete picture and encodes it to a file or to GIF bytes.
 * RenderSensorGraph resolves a workspace number to its folder and hands over to
 * RenderSensorGraphToImage, which reads the sensor, opens a cursor, paints on a white image and
 * encodes it last. PaintSensorGraphPage paints the page itself; its min and max travel by
 * reference and must be settled before the value axis and the series are drawn with them. Bad
 * sizes, missing sensors and encoding errors become a logged result through Failure.
 */
#include "graph/draw/SensorGraphRenderer.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/picture/GifWriter.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/ScriptGraphOptions.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <exception>
#include <memory>

namespace {

constexpr int PictureTickLength = 133;

QString Headline(const TSsParameter& sensor, const TScriptGraphOptions* script)
{
    // With a script the sensor's print header is not consulted: a script without a headline, or
    // with an empty one, gets the sensor name.
    const QString headline = script ? script->Headline.value_or(QString()) : sensor.PrintHeader.trimmed();
    return headline.isEmpty() ? sensor.Name : headline;
}

TSensorGraphResult Failure(const QString& error)
{
    LogProgramLine(QStringLiteral("Graph picture: %1").arg(error));
    TSensorGraphResult result;
    result.Error = error;
    return result;
}

} // namespace

void SaveGraphPicture(const QImage& image, const QString& fileName)
{
    // Three letters decide, in either case: "plot.png" and "plot.PNGX" both give PNG, while
    // "plot.jpeg" becomes JPE and is written as GIF.
    const QString format = QFileInfo(fileName).suffix().left(3).toUpper();
    if (format != QLatin1String("BMP") && format != QLatin1String("PNG")) {
        SaveGraphicAsGif(image, fileName);
        return;
    }
    if (const QString error = SaveImageFileSaying(image, fileName, format.toLatin1().constData()); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

int PictureFontHeight(int width, int height, int graphFontHeight)
{
    // At 640 x 480 and g = 200 this is (200 * 0.5333 + 200) / 2 = 153.3, cut to 153; a picture 2.5
    // times as wide as high keeps g. The height must not be 0.
    const double g = graphFontHeight;
    return int(std::trunc((g * (double(width) / height * 0.4) + g) / 2));
}

void PaintSensorGraphPage(TGraphCanvas& canvas, TSensorData& cursor, const TSsParameter& sensor,
                          const TSensorGraphRequest& request, float& min, float& max)
{
    const int f0 = PictureFontHeight(request.Width, request.Height, canvas.Options().GraphicsFontHeight);
    // Comes before the automatic test below, so a sensor whose configured limits are both 0 still
    // gets an automatic range.
    if (min == 1 && max == 1)
        ConfiguredAxisRange(sensor, request.ValueType, request.SourceType, min, max);
    DrawRotatedText(canvas, 3000, 7600, 0, int(std::nearbyint(1.5 * f0)), Headline(sensor, request.Script),
                    taCentre);

    TSeriesPlot plot;
    plot.Start = request.Start;
    plot.End = request.End;
    plot.GraphType = request.GraphType == -1 ? sensor.GraphType : request.GraphType;
    plot.ValueType = request.ValueType;
    plot.SourceType = request.SourceType;
    plot.Fill = request.Fill;
    plot.Color = request.Color;
    plot.PenWidth = request.PenWidth;
    // PaintSensorGraph writes the range back even with Draw off. A series without values gets its
    // notice text in this pass and the range 0 to 1, so the drawing pass neither searches nor
    // writes the notice again.
    if (min == 0 && max == 0) {
        // The range alone, with the script's axis options.
        plot.Draw = false;
        plot.Script = request.Script;
        PaintSensorGraph(canvas, cursor, sensor, min, max, plot);
    }

    if (request.ValueAxis) {
        const TScriptGraphOptions* script = request.Script;
        // The axis reads this holder by reference through its lambda, so it must live until
        // PaintValueAxis returns.
        const TAxisRangeHolder holder{min, max, 0, 6000};
        TValueAxis axis;
        axis.Unit = script && script->AxisUnit ? *script->AxisUnit
                    : sensor.OutputCalc        ? sensor.OutputUnit
                                               : sensor.Unit;
        axis.Title = script && script->AxisLabel ? *script->AxisLabel : sensor.YAxisText;
        axis.Min = min;
        axis.Max = max;
        axis.Grid = request.ValueGrid;
        axis.ValueToCoordinate = [&holder](double v) { return holder.ValueToY(v); };
        axis.Format = QStringLiteral("0.00");
        axis.FontHeight = f0;
        axis.TickLength = PictureTickLength;
        PaintValueAxis(nullptr, canvas, axis);
    }

    plot.Draw = true;
    plot.Script = nullptr;
    PaintSensorGraph(canvas, cursor, sensor, min, max, plot);

    TTimeAxis time;
    time.Grid = request.TimeGrid;
    time.Start = request.Start;
    time.End = request.End;
    time.FontHeight = f0;
    time.TickLength = PictureTickLength;
    PaintTimeAxis(canvas, time);
}

TSensorGraphResult RenderSensorGraphToImage(const QString& workspaceFolder,
                                            const TSensorGraphRequest& request)
{
    // Checked first because PictureFontHeight divides by the height.
    if (request.Width <= 0 || request.Height <= 0)
        return Failure(QStringLiteral("picture size %1 x %2").arg(request.Width).arg(request.Height));
    TSsParameter sensor;
    std::unique_ptr<TBinSensorData> cursor;
    try {
        const int workspace = GetWorkspaceOfPath(workspaceFolder);
        QString stationFolder = BuildStationDir(workspaceFolder, request.Station);
        QString station = request.Station;
        QString sensorNr = request.Sensor;
        if (!ReadSensorParams(nullptr, stationFolder, sensorNr, workspace, sensor))
            return Failure(QStringLiteral("sensor %1/%2 not found").arg(request.Station, request.Sensor));
        cursor = TBinSensorData::CreateFromParams(stationFolder, station, sensorNr, sensor, workspace);
    } catch (const std::exception& e) {
        return Failure(QStringLiteral("sensor %1/%2: %3")
                           .arg(request.Station, request.Sensor, QString::fromLocal8Bit(e.what())));
    }

    // A failed allocation leaves a null image, which no painter can draw on; a new one has
    // undefined pixels until it is filled.
    QImage image(request.Width, request.Height, QImage::Format_RGB32);
    if (image.isNull())
        return Failure(
            QStringLiteral("no memory for a picture of %1 x %2").arg(request.Width).arg(request.Height));
    image.fill(Qt::white);
    TSensorGraphResult result;
    result.Min = request.Min;
    result.Max = request.Max;
    {
        // The inner block ends the painting before the image is encoded: the canvas is destroyed
        // first, then the painter it refers to.
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        SetGraphMapping(request.Width, request.Height, canvas, false);
        PaintSensorGraphPage(canvas, *cursor, sensor, request, result.Min, result.Max);
    }

    try {
        if (request.FileName.isEmpty()) {
            QBuffer buffer(&result.Gif);
            buffer.open(QIODevice::WriteOnly);
            SaveGraphicAsGifStream(image, buffer);
        } else {
            SaveGraphPicture(image, request.FileName);
        }
    } catch (const std::exception& e) {
        // Failure builds a fresh result, so a range already found or GIF bytes already written are
        // dropped.
        return Failure(QString::fromLocal8Bit(e.what()));
    }
    result.Ok = true;
    return result;
}

TSensorGraphResult RenderSensorGraph(int workspace, const TSensorGraphRequest& request)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        return Failure(QStringLiteral("workspace %1 has no folder").arg(workspace));
    return RenderSensorGraphToImage(folder, request);
}
