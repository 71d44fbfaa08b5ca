#include "automation/web/WebMultigraphPicture.h"

#include "automation/web/WebTreePages.h"
#include "core/base/ProgramOptionsLock.h"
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
#include "graph/window/CurveAxes.h"
#include "graph/window/MultiGraphConfig.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <utility>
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

TSensorGraphRequest ActiveCurveRequest(const TWebMultigraph& graph, const TCurveSettings& settings)
{
    TSensorGraphRequest request;
    request.Station = settings.StationNr;
    request.Sensor = settings.SensorNr;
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

// A curve beside the active one, as the graph window draws it: over the period moved by its time
// shift against the active curve, on its own value range (the sensor's configured one when none
// is stored). Returns the range drawn.
std::pair<float, float> PaintFurtherCurve(TGraphCanvas& canvas, const TWebMultigraph& graph, TCurveSeries& curve,
                                          double shift)
{
    TSeriesPlot plot;
    plot.Start = graph.Start + shift;
    plot.End = graph.End + shift;
    plot.GraphType = curve.Settings.GraphType;
    plot.ValueType = curve.Settings.ValueType;
    plot.SourceType = curve.Settings.SourceType;
    plot.Color = curve.Settings.Color;
    const bool stored = curve.Settings.YMin != curve.Settings.YMax;
    float min = stored ? float(curve.Settings.YMin) : 1;
    float max = stored ? float(curve.Settings.YMax) : 1;
    PaintSensorGraph(canvas, *curve.Cursor, curve.Params, min, max, plot);
    return {min, max};
}

}  // namespace

struct TOpenMultigraph {
    TWebMultigraph Graph;
    TMultiGraphRow Row;
    std::vector<TCurveSeries> Curves; // the first curve's series first
    // The graph window's axis options when the configuration was opened.
    bool AllAxes = true;
    bool DynamicAxes = false;
};

std::shared_ptr<TOpenMultigraph> OpenMultigraph(const TWebMultigraph& graph)
{
    const QString folder = WorkspaceFolder(graph.Workspace);
    auto opened = std::make_shared<TOpenMultigraph>();
    opened->Graph = graph;
    opened->AllAxes = CurrentProgramOptions().Multi_All_Axes;
    opened->DynamicAxes = CurrentProgramOptions().Multi_Dynamic_Axes;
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
    // As the graph window opens the configuration: without all its curves the first is active,
    // and the right axis belongs to a curve that is there.
    const bool complete = curves.size() == size_t(row.Curves.size());
    const size_t active = complete ? size_t(std::clamp(row.Active, 1, int(curves.size())) - 1) : 0;
    const size_t rightAxis = complete ? size_t(std::clamp(row.RightAxis, 1, int(curves.size())) - 1) : 0;
    QImage image(graph.Width, graph.Height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        // As the graph window lays out its page: room for one axis per curve when it shows them.
        const bool allAxes = opened.AllAxes && curves.size() > 1;
        SetGraphMappingForAxes(graph.Width, graph.Height, int(curves.size()), canvas, false, allAxes, opened.DynamicAxes);
        // The period and the range asked for are the active curve's; it is drawn last, on top.
        TCurveSeries& shown = curves[active];
        std::vector<TCurveAxis> axes(curves.size());
        for (size_t i = 0; i < curves.size(); ++i) {
            if (i == active)
                continue;
            const std::pair<float, float> range =
                PaintFurtherCurve(canvas, graph, curves[i], curves[i].Settings.TimeOffset - shown.Settings.TimeOffset);
            axes[i] = CurveAxisOf(curves[i].Params, range.first, range.second, curves[i].Settings.Color);
        }
        float min = float(graph.YMin);
        float max = float(graph.YMax);
        TSensorGraphRequest request = ActiveCurveRequest(graph, shown.Settings);
        request.ValueAxis = false;
        PaintSensorGraphPage(canvas, *shown.Cursor, shown.Params, request, min, max);
        axes[active] = CurveAxisOf(shown.Params, min, max, shown.Settings.Color);
        TCurveAxesLayout layout;
        layout.Active = int(active);
        layout.RightAxis = int(rightAxis);
        layout.AllAxes = allAxes;
        layout.FontHeight = PictureFontHeight(graph.Width, graph.Height, canvas.Options().GraphicsFontHeight);
        PaintCurveAxes(canvas, axes, layout);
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
