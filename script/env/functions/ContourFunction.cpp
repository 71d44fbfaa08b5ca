#include "script/env/functions/ContourFunction.h"

#include "script/env/functions/FunctionHelpers.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "evaluation/contour/ContourConfig.h"
#include "evaluation/contour/ContourDrawing.h"
#include "evaluation/contour/SamplePoints.h"
#include "graph/draw/GraphCanvas.h"
#include "script/env/ScriptDrawing.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>

namespace {

constexpr int SameValuesText = 291;
constexpr int NoSamplePointText = 9790;
constexpr int ConfigNotFoundText = 9792;
constexpr int MinGridSize = 50;
constexpr int MaxGridSize = 1000;
constexpr int TestPointCount = 18;

// What the map is made of: the grid's shape, the sample points and the levels with their run
// switches.
struct TContourMap {
    TContourConfig Config;
    TSampleSet Samples;
    TContourLevels Levels;
};

// The instant to the whole second, as the date and time pickers hold it.
double WholeSeconds(double time)
{
    const double day = std::floor(time);
    return day + double(std::lround((time - day) * 86400)) / 86400;
}

// The instant the values are read for: the call's, else the configuration's day (with its time
// of day for instant values).
double SampleInstant(const TContourConfig& config, double time)
{
    if (time > 0) {
        return WholeSeconds(time);
    }
    return config.ValueType == 0 ? WholeSeconds(config.DateTime) : std::floor(config.DateTime);
}

// The stored configuration with its sensors' values; an error text when it is not stored.
QString LoadStoredMap(const QString& workspacePath, int workspace, const QString& name, double time,
                      TContourMap& map)
{
    if (LoadContourConfig(workspacePath, workspace, name, map.Config) != TContourConfigResult::Done) {
        return LangText1(ConfigNotFoundText, name);
    }
    const TContourConfig& config = map.Config;
    map.Levels = LevelsOfRows(config.Levels, LevelFormat(config.Before, config.After));
    TSampleCallbacks callbacks;
    callbacks.StationCoordinates = MainTreeStationCoordinates(workspace);
    map.Samples = CollectSamplePoints(
        config.Sensors, ContourSampleSettings(config, workspacePath, workspace, SampleInstant(config, time)), callbacks);
    return {};
}

// The grid computes in singles; the configuration keeps the coordinates as typed.
TCoordinateRange GridRange(const TContourConfig& config)
{
    return {float(config.XMin), float(config.XMax), float(config.YMin), float(config.YMax)};
}

// Random sample values 2, 3 and 4 over the default range, contoured from 2 to 4 in coloured turns.
void MakeTestMap(TContourMap& map)
{
    map.Config.Multicolour = true;
    map.Samples = MakeTestPoints(TestPointCount, GridRange(map.Config), unsigned(std::time(nullptr)));
    map.Levels.AddRange(2, 4, 0.2f, LevelFormat(map.Config.Before, map.Config.After));
    static const std::uint32_t TurnColours[] = {0x0000FF, 0xFF0000, 0x008000};
    for (int i = 0; i < int(map.Levels.Items().size()); ++i) {
        map.Levels.SetColor(i, TurnColours[i % 3]);
    }
}

// The level lines on the canvas, with the legend of a multicoloured map beside the area.
void DrawLevels(TGraphCanvas& canvas, TContourGrid& grid, const TContourMap& map, const QRect& area,
                int labelHeight)
{
    TContourRunOptions options;
    options.Label = map.Config.Label;
    options.Multicolour = map.Config.Multicolour;
    RunContours(grid, map.Levels, options, {ScriptAreaTarget(canvas, grid.Size(), area, labelHeight)}, nullptr);
}

} // namespace

QString DrawContourMap(TScriptDrawing& drawing, const QString& workspacePath, int workspace,
                       const TScriptContourRequest& request)
{
    if (!drawing.HasCanvas()) {
        return {};
    }
    TContourMap map;
    if (request.Config.isEmpty()) {
        MakeTestMap(map);
    } else if (QString error = LoadStoredMap(workspacePath, workspace, request.Config, request.Time, map);
               !error.isEmpty()) {
        return error;
    }
    if (map.Samples.Points.empty()) {
        return LangText(NoSamplePointText);
    }
    if (map.Samples.Range.Range() == 0) {
        return LangText(SameValuesText);
    }

    const TContourConfig& config = map.Config;
    TContourGrid grid(std::clamp(config.GridSize, MinGridSize, MaxGridSize), GridRange(config));
    for (int r = 1; r <= grid.Size(); ++r) {
        grid.SetRow(r, InverseDistanceRow(grid.Shape(), r, map.Samples.Points, config.Exponent));
    }
    const QColor penColour = drawing.Painter().pen().color();
    const QColor fontColour = drawing.FontColor;
    const int labelHeight = drawing.DefaultTextHeight();
    QString error;
    OnGraphCanvas(drawing, [&](TGraphCanvas& canvas) {
        canvas.SetSolidPen(penColour);
        canvas.SetFontColor(fontColour);
        const TGridPlacement placement = TGridPlacement::ScriptArea(grid.Size(), request.Area);
        if (request.Grid) {
            for (int r = 1; r <= grid.Size(); ++r) {
                PaintGridRow(canvas, placement, grid, r, map.Samples.Range);
            }
            canvas.SetSolidPen(penColour);
        }
        try {
            if (request.Contours) {
                DrawLevels(canvas, grid, map, request.Area, labelHeight);
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (request.Arrows) {
            canvas.SetSolidPen(penColour);
            DrawGradientArrows(grid, canvas, placement);
        }
    });
    return error;
}

void ScriptContour(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    if (info.ArgCount() < 5) {
        return;
    }
    TScriptContourRequest request;
    request.Config = ArgText(info, "config").trimmed();
    request.Area = QRect(ArgInt(info, "x"), ArgInt(info, "y"), ArgInt(info, "dx"), ArgInt(info, "dy"));
    request.Time = HasArg(info, 5) ? ArgFloat(info, "datetime") : -1;
    request.Contours = !HasArg(info, 6) || ArgBool(info, "contours");
    request.Arrows = HasArg(info, 7) && ArgBool(info, "arrows");
    request.Grid = HasArg(info, 8) && ArgBool(info, "grid");
    const QString error = DrawContourMap(DrawingOf(info), context.WorkspacePath, context.WorkspaceNumber, request);
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}
