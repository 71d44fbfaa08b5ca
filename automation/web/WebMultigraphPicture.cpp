#include "automation/web/WebMultigraphPicture.h"

#include "automation/web/WebTreePages.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/picture/GifWriter.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/GraphDrawOptions.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/window/MultiGraphConfig.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

namespace {

struct TCurveSeries {
    TSsParameter Params;
    std::unique_ptr<TBinSensorData> Cursor;
    TCurveSettings Settings;
};

// The curve's series when the workspace lists its sensor; no cursor otherwise.
TCurveSeries OpenCurve(int workspace, const TMultiGraphCurve& curve)
{
    TCurveSeries series;
    const QString station = curve.Station.trimmed();
    QString sensor = curve.Sensor.trimmed();
    if (!IsListedSensor(workspace, station, sensor))
        return series;
    QString folder = BuildStationDir(WorkspaceFolder(workspace), station);
    QString stationNumber = station;
    try {
        if (!ReadSensorParams(nullptr, folder, sensor, workspace, series.Params))
            return series;
        series.Cursor = TBinSensorData::CreateFromParams(folder, stationNumber, sensor, series.Params, workspace);
    } catch (const std::exception&) {
        series.Cursor.reset();
    }
    series.Settings = CurveSettingsFromRow(curve, series.Params.UsageType == 1);
    return series;
}

TSensorGraphRequest FirstCurveRequest(const TWebMultigraph& graph, const TMultiGraphCurve& curve,
                                      const TCurveSettings& settings)
{
    TSensorGraphRequest request;
    request.Station = curve.Station;
    request.Sensor = curve.Sensor;
    request.Width = graph.Width;
    request.Height = graph.Height;
    request.Start = graph.Start;
    request.End = graph.End;
    request.Min = float(graph.YMin);
    request.Max = float(graph.YMax);
    request.GraphType = settings.GraphType;
    request.ValueType = settings.ValueType;
    request.SourceType = settings.SourceType;
    request.Color = settings.Color;
    return request;
}

}  // namespace

struct TOpenMultigraph {
    TWebMultigraph Graph;
    TMultiGraphRow Row;
    std::vector<TCurveSeries> Curves; // the first curve's series first
};

std::shared_ptr<TOpenMultigraph> OpenMultigraph(const TWebMultigraph& graph)
{
    const QString folder = WorkspaceFolder(graph.Workspace);
    auto opened = std::make_shared<TOpenMultigraph>();
    opened->Graph = graph;
    TMultiGraphRow& row = opened->Row;
    if (folder.isEmpty() || !ReadMultiGraphRow(folder, graph.Workspace, graph.Name, row) || row.Curves.isEmpty())
        return nullptr;
    for (const TMultiGraphCurve& curve : row.Curves) {
        TCurveSeries series = OpenCurve(graph.Workspace, curve);
        if (series.Cursor)
            opened->Curves.push_back(std::move(series));
        else if (opened->Curves.empty())
            return nullptr; // without its first curve the configuration does not open
    }
    return opened;
}

std::optional<QByteArray> DrawMultigraphGif(TOpenMultigraph& opened)
{
    const TWebMultigraph& graph = opened.Graph;
    const TMultiGraphRow& row = opened.Row;
    std::vector<TCurveSeries>& curves = opened.Curves;
    QImage image(graph.Width, graph.Height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        SetGraphMapping(graph.Width, graph.Height, canvas, false);
        const TCurveSeries& first = curves.front();
        float min = float(graph.YMin);
        float max = float(graph.YMax);
        PaintSensorGraphPage(canvas, *first.Cursor, first.Params,
                             FirstCurveRequest(graph, row.Curves.front(), first.Settings), min, max);
        for (size_t i = 1; i < curves.size(); ++i) {
            TSeriesPlot plot;
            plot.Start = graph.Start;
            plot.End = graph.End;
            plot.GraphType = curves[i].Settings.GraphType;
            plot.ValueType = curves[i].Settings.ValueType;
            plot.SourceType = curves[i].Settings.SourceType;
            plot.Color = curves[i].Settings.Color;
            float curveMin = min;
            float curveMax = max;
            PaintSensorGraph(canvas, *curves[i].Cursor, curves[i].Params, curveMin, curveMax, plot);
        }
    }
    QByteArray gif;
    QBuffer buffer(&gif);
    buffer.open(QIODevice::WriteOnly);
    try {
        SaveGraphicAsGifStream(image, buffer);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return gif;
}
