/*
 * Provides the script functions that draw: opening and closing a picture or page, pens, brushes,
 * fonts, shapes, axes, sensor graphs and sum diagrams. Each handler reads its arguments by name
 * and index from the program info and works on the drawing of the script's context, which later
 * calls share. BeginGraphic chooses the target, the drawing calls follow, and EndGraphic delivers
 * the result. Range, times and value limits left in the context by one call are the defaults of
 * the next, so the order of calls in a script matters. The table at the end binds names and
 * parameters to the handlers.
 */
#include "script/env/functions/DrawingFunctions.h"

#include "script/env/functions/FunctionHelpers.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/functions/ContourFunction.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "core/base/StationNumbers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/ScriptGraphOptions.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>
#include <QThread>

namespace {

// The painter of the open picture, or null when the script has no canvas.
QPainter* CanvasOf(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    return drawing.HasCanvas() ? &drawing.Painter() : nullptr;
}

// Expects upper-case text. The reserved words are matched as prefixes, so a target such as
// PREVIEW2 still means the preview. An empty target is no picture either and goes the way of the
// pages.
bool IsPictureTarget(const QString& upper)
{
    return !upper.isEmpty() && !upper.startsWith(QLatin1String("PRINT")) &&
           !upper.startsWith(QLatin1String("PREVIEW")) && !upper.startsWith(QLatin1String("ANIMATION"));
}

// Starts a picture the size of the current script window's image control named dest, drawn from
// the page origin unless one is given; false when the window has no such image.
bool BeginOnImageControl(TProgramInfo& info, const QString& dest)
{
    // The size is fetched inside OnWindows and carried out in this variable; an empty target, a
    // missing window and an unknown image all leave it without a value.
    std::optional<QSize> size;
    OnWindows(info, [&](TScriptContext& context) {
        IScriptWindow* window = context.Windows.Current();
        size = window != nullptr && !dest.isEmpty() ? window->ImageSize(dest) : std::nullopt;
    });
    if (!size) {
        return false;
    }
    TScriptDrawing& drawing = DrawingOf(info);
    // BeginGraphic leaves a picture's origin as it was when the call gives none; for an image
    // control it is set to 0 here.
    if (!HasArg(info, 3)) {
        drawing.OriginX = 0;
    }
    if (!HasArg(info, 4)) {
        drawing.OriginY = 0;
    }
    // At least one pixel each way, so a control laid out with no width or height still gets a
    // picture.
    const QString error = drawing.BeginPicture(dest, std::max(size->width(), 1), std::max(size->height(), 1));
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
        // True although the picture failed: the target was an image control, and BeginGraphic must
        // not go on to try the same name as a file.
        return true;
    }
    // Set only once the picture is open, because EndOnImageControl takes a name here as the sign
    // that a picture waits for that control.
    ContextOf(info).Windows.DrawingControl = dest;
    return true;
}

// Shows the picture drawn for an image control there; false when the picture has another target.
bool EndOnImageControl(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    // Taking the name out also clears it, so a second EndGraphic does not show the picture again.
    const QString control = std::exchange(context.Windows.DrawingControl, QString());
    if (control.isEmpty()) {
        return false;
    }
    const std::unique_ptr<QImage> picture = context.Drawing.TakePicture();
    OnWindows(info, [&](TScriptContext&) {
        // The window is looked up again at this point since it may have closed while the script
        // was drawing; the picture is then dropped.
        if (IScriptWindow* window = context.Windows.Current(); window != nullptr && picture != nullptr) {
            window->ShowImage(control, *picture);
        }
    });
    info.SetResult(QString());
    return true;
}

// Ends the open page; a printed page whose file could not be written is a run-time error. False
// when no page was open.
bool EndPage(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    const bool ended = EndScriptPage(context);
    // Asked for even when no page was open, so that an error left by the device is still reported
    // to the script.
    if (const QString error = context.Drawing.TakeDeviceError(); !error.isEmpty()) {
        AddRuntimeError(info, error);
    }
    return ended;
}

// Pages go to the preview, the printer or the graph window the plug-in runs for, which only runs
// in the user-interface thread have; without any of them the page has no canvas.
void BeginGraphicPage(TProgramInfo& info, const std::optional<QSize>& size)
{
    TScriptContext& context = ContextOf(info);
    TScriptPageOutput& output = context.PageOutput;
    // The graph window is the target left over when neither the printer nor the preview has been
    // chosen.
    const bool onGraphWindow = !output.PrintDirect && !output.PreviewEnabled;
    // Tested before the thread check, so a script without any page target goes on quietly instead
    // of logging a line.
    if (onGraphWindow && !output.GraphSurface) {
        return;
    }
    if (RunIsUnattended(info) || !IsUserInterfaceThread()) {
        LogProgramLine(QStringLiteral("Script page not drawn: the preview and the printer need the user interface"));
        return;
    }
    if (onGraphWindow) {
        // The page takes the size of the graph surface; a size given in the call has no effect
        // here.
        context.Drawing.BeginRecording(output.GraphSurface.Size());
        output.PageOpen = true;
        return;
    }
    if (output.PrintDirect) {
        // Without a device no page is opened and no error raised; the drawing calls that follow
        // find no canvas and do nothing.
        if (TScriptPrintJob job = ScriptFileDialogs().PrintJob(); job.Device != nullptr) {
            if (context.Drawing.BeginDevice(*job.Device, true, std::move(job.End))) {
                output.PageOpen = true;
            } else {
                AddRuntimeError(info, QStringLiteral("BeginGraphic: the printer failed"));
            }
        }
        return;
    }
    // The preview is created with the first page and used again for later ones, so the size given
    // by the first call is the one it receives.
    if (context.Windows.Preview == nullptr) {
        IScriptPreviewService* service = ScriptPreviewService::Get();
        if (service == nullptr) {
            LogProgramLine(QStringLiteral("Script preview not opened: the program has no windows"));
            return;
        }
        context.Windows.Preview = service->CreatePreview(context.shared_from_this(), info.Run(), size);
    }
    context.Drawing.BeginDevice(context.Windows.Preview->PagePicture(), false);
    output.PageOpen = true;
}

// The size a BeginGraphic call gives, when it gives one.
std::optional<QSize> GivenSize(const TProgramInfo& info)
{
    if (!HasArg(info, 5)) {
        return std::nullopt;
    }
    // A width given alone is paired with the standard height of 480.
    return QSize(ArgInt(info, "width"), HasArg(info, 6) ? ArgInt(info, "height") : 480);
}

// Closes whatever is still open, takes over the page settings and then opens the target: first an
// image control of that name, then the preview, printer, animation or picture file. The closing
// has to come first because the lines below change the logical page on which the earlier picture
// was drawn.
void BeginGraphic(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    const QString dest = ArgText(info, "dest").trimmed();
    const QString upper = dest.toUpper();
    const bool picture = IsPictureTarget(upper);
    EndPage(info);
    // The earlier picture was not ended by the script, so an error in finishing it is not reported
    // against this call.
    QString ignored;
    drawing.EndPicture(ignored);
    // Without this, a name left from an earlier image control would make the next EndGraphic send
    // this picture there.
    context.Windows.DrawingControl.clear();
    drawing.BorderSpace = context.Curves.BorderSpace;
    if (HasArg(info, 1)) {
        drawing.LogicalWidth = ArgInt(info, "xRes");
    }
    if (HasArg(info, 2)) {
        drawing.LogicalHeight = ArgInt(info, "yRes");
    }
    // Pages start at the origin; a picture keeps the context's origin unless one is given.
    if (HasArg(info, 3) || !picture) {
        drawing.OriginX = HasArg(info, 3) ? ArgInt(info, "xOrg") : 0;
    }
    if (HasArg(info, 4) || !picture) {
        drawing.OriginY = HasArg(info, 4) ? ArgInt(info, "yOrg") : 0;
    }
    if (BeginOnImageControl(info, dest)) {
        return;
    }
    // The optional size and the pixel size are kept apart: pages are told when none was given,
    // while pictures and animation frames fall back to 640 by 480.
    const std::optional<QSize> size = GivenSize(info);
    const QSize pixels = size.value_or(QSize(640, 480));
    QString error;
    if (upper.startsWith(QLatin1String("PREVIEW"))) {
        TScriptPageOutput& output = context.PageOutput;
        // The first of the two page targets wins. Once direct printing is on, a PREVIEW call
        // leaves the flags alone and its page is printed as well.
        if (!output.PrintDirect) {
            // A run that did not start in one-page mode drew every page: the preview runs it again.
            output.RecountPages = output.RecountPages || !context.Pages.PreviewMode;
            output.PreviewEnabled = true;
            context.Pages.PreviewMode = true;
        }
    } else if (upper.startsWith(QLatin1String("PRINT"))) {
        // The counterpart of the rule above: with the preview already enabled, a PRINT call adds
        // its page to the preview instead of printing it.
        context.PageOutput.PrintDirect = !context.PageOutput.PreviewEnabled;
    } else if (upper.startsWith(QLatin1String("ANIMATION"))) {
        error = drawing.BeginAnimationFrame(pixels.width(), pixels.height());
    } else if (picture) {
        error = drawing.BeginPicture(dest, pixels.width(), pixels.height());
    }
    // An empty target arrives here too and continues on the printer or preview chosen earlier, or
    // else on the graph window.
    if (!picture && !upper.startsWith(QLatin1String("ANIMATION"))) {
        BeginGraphicPage(info, size);
    }
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}

void EndGraphic(TProgramInfo& info)
{
    // The image control is tried first; only when the picture was not meant for one is an open
    // page ended. In both cases the script gets an empty text, as the bytes are returned for
    // pictures alone.
    if (EndOnImageControl(info) || EndPage(info)) {
        info.SetResult(QString());
        return;
    }
    QString error;
    const QByteArray bytes = DrawingOf(info).EndPicture(error);
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
    }
    // Script texts carry bytes one character each, in the 8-bit code page that the file and link
    // functions write back, so SaveStringToFile or WriteComPort give the picture's own bytes.
    info.SetResult(QString(QStringDecoder("windows-1252").decode(bytes)));
}

void SaveAnimation(TProgramInfo& info)
{
    if (!HasArg(info, 0)) {
        return;
    }
    if (const QString error = DrawingOf(info).SaveAnimation(ArgText(info, "filename")); !error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}

void SetCoordinates(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    int* fields[] = {&drawing.LogicalWidth, &drawing.LogicalHeight, &drawing.OriginX, &drawing.OriginY};
    const char* names[] = {"xRes", "yRes", "xOrg", "yOrg"};
    // The two arrays run in parallel with the parameters, and the loop stops at the first argument
    // left out, so a call can give the leading values and keep the rest.
    for (int i = 0; i < 4 && HasArg(info, i); ++i) {
        *fields[i] = ArgInt(info, names[i]);
    }
    // The painter keeps its old mapping until this call, so changing the four fields alone would
    // not move what is drawn next.
    drawing.ApplyMapping();
}

void SetRange(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptRange& range = context.Drawing.Range;
    const int x = HasArg(info, 0) ? ArgInt(info, "x") : range.X1;
    const int y = HasArg(info, 1) ? ArgInt(info, "y") : range.Y1;
    // Without dx the right edge stays where it was, not the width: with X2 at 8000 and a new x of
    // 1000, dx becomes 7000. The same goes for dy and the far edge.
    const int dx = HasArg(info, 2) ? ArgInt(info, "dx") : range.X2 - x;
    const int dy = HasArg(info, 3) ? ArgInt(info, "dy") : range.Y2 - y;
    range.Set(x, y, dx, dy, context.Curves.IncludeLegend);
    double* values[] = {&context.YMin, &context.YMax, &context.StartTime, &context.EndTime};
    const char* names[] = {"yMin", "yMax", "start", "end"};
    for (int i = 0; i < 4; ++i) {
        // Unlike in SetCoordinates, each of these arguments is tested for itself, and those not
        // given leave the context's value as it is.
        if (HasArg(info, 4 + i)) {
            *values[i] = ArgFloat(info, names[i]);
        }
    }
}

void Clip(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    // A rectangle needs all four numbers; with fewer, the call passes no rectangle and so ends the
    // clipping.
    if (HasArg(info, 3)) {
        drawing.Clip(QRect(ArgInt(info, "x"), ArgInt(info, "y"), ArgInt(info, "dx"), ArgInt(info, "dy")));
    } else {
        drawing.Clip(std::nullopt);
    }
}

void DeviceToVirtual(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    // Both arguments are read before either variable is written, so the conversion sees the device
    // point as a whole.
    const QPoint logical = drawing.Mapping().ToLogical(QPoint(ArgInt(info, "x"), ArgInt(info, "y")));
    info.WriteVar(QStringLiteral("x"), logical.x());
    info.WriteVar(QStringLiteral("y"), logical.y());
}

// The time and value at the current sensor's cursor, when the call gives none.
bool CursorValue(TScriptContext& context, double& time, double& value)
{
    if (!context.CurrentSensorData) {
        return false;
    }
    time = context.CurrentSensorData->CurTime;
    value = context.CurrentSensorData->CurValue;
    return true;
}

// The time comes from the argument, else from the current sensor's cursor, else from the start of
// the context's range. The cursor's value is fetched along with it and not used.
void TimeToX(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    double time = 0;
    double value = 0;
    if (HasArg(info, 0)) {
        time = ArgFloat(info, "time");
    } else if (!CursorValue(context, time, value)) {
        time = context.StartTime;
    }
    info.SetResult(context.Drawing.TimeToX(time, context.StartTime, context.EndTime));
}

void ValueToY(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    double time = 0;
    double value = context.YMin;
    if (HasArg(info, 0)) {
        value = ArgFloat(info, "val");
    } else {
        // The result can be ignored: without a sensor, value keeps the lower limit it was set to
        // above.
        CursorValue(context, time, value);
    }
    info.SetResult(DrawingOf(info).ValueToY(value, float(context.YMin), float(context.YMax)));
}

void Text(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    // The position counts only when x and y are both given; with x alone the text goes to the pen
    // position.
    const QPoint at = HasArg(info, 2) ? QPoint(ArgInt(info, "x"), ArgInt(info, "y")) : drawing.PenPosition();
    const int align = HasArg(info, 3) ? TextAlignByName(ArgText(info, "align")) : 0;
    const int height = HasArg(info, 4) ? ArgInt(info, "height") : drawing.DefaultTextHeight();
    const int angle = HasArg(info, 5) ? ArgInt(info, "angle") : 0;
    drawing.Text(at.x(), at.y(), align, ArgText(info, "text"), height, angle);
}

void Move(TProgramInfo& info)
{
    // Exactly two arguments are required; with any other number the pen stays where it is.
    if (info.ArgCount() == 2) {
        DrawingOf(info).MoveTo(ArgInt(info, "x1"), ArgInt(info, "y1"));
    }
}

void Line(TProgramInfo& info)
{
    QPainter* canvas = CanvasOf(info);
    // Two arguments draw from the pen position, four give both ends. Three would be half a point,
    // so nothing is drawn.
    if (!canvas || info.ArgCount() == 3 || info.ArgCount() < 2) {
        return;
    }
    TScriptDrawing& drawing = DrawingOf(info);
    const QBrush brush = canvas->brush();
    // The line is drawn without a brush, and the script's own brush is put back afterwards so that
    // later shapes are still filled as set.
    canvas->setBrush(Qt::NoBrush);
    const QPoint end(ArgInt(info, "x1"), ArgInt(info, "y1"));
    if (info.ArgCount() == 2) {
        drawing.LineTo(end.x(), end.y());
    } else {
        drawing.Line(end.x(), end.y(), ArgInt(info, "x2"), ArgInt(info, "y2"));
    }
    canvas->setBrush(brush);
}

void Arrow(TProgramInfo& info)
{
    if (info.ArgCount() >= 4) {
        DrawingOf(info).Arrow(ArgInt(info, "x1"), ArgInt(info, "y1"), ArgInt(info, "dx"), ArgInt(info, "dy"),
                              HasArg(info, 4) && ArgBool(info, "fill"));
    }
}

// The rectangle x1, y1, dx, dy of a shape call, when all four are given.
std::optional<QRect> ShapeRect(const TProgramInfo& info)
{
    if (info.ArgCount() < 4) {
        return std::nullopt;
    }
    return QRect(ArgInt(info, "x1"), ArgInt(info, "y1"), ArgInt(info, "dx"), ArgInt(info, "dy"));
}

void Rectangle(TProgramInfo& info)
{
    if (const auto rect = ShapeRect(info)) {
        DrawingOf(info).Rectangle(rect->x(), rect->y(), rect->width(), rect->height());
    }
}

void Ellipse(TProgramInfo& info)
{
    if (const auto rect = ShapeRect(info)) {
        DrawingOf(info).Ellipse(rect->x(), rect->y(), rect->width(), rect->height());
    }
}

void ClearArea(TProgramInfo& info)
{
    const int count = info.ArgCount();
    // One to three arguments do not make a rectangle and clear nothing, whereas none at all clears
    // everything.
    if (count >= 1 && count <= 3) {
        return;
    }
    // Without arguments a square from -15000 to 15000 each way is filled. ShapeRect can be
    // dereferenced unchecked here because at least four arguments are certain at this point.
    const QRect area = count == 0 ? QRect(-15000, -15000, 30000, 30000) : *ShapeRect(info);
    const QColor color = count >= 5 ? ArgColor(info, "color") : QColor(Qt::white);
    DrawingOf(info).FillArea(area, color);
}

// Changes the pen of the canvas, when there is one.
template <typename Change>
void ChangePen(TProgramInfo& info, Change change)
{
    if (QPainter* canvas = CanvasOf(info)) {
        // The painter hands out its pen read-only, so a copy is changed and set back; the pen's
        // other properties survive that way.
        QPen pen = canvas->pen();
        change(pen);
        canvas->setPen(pen);
    }
}

// The counterpart of ChangePen for the brush, with the same copy, change and set back. Without a
// canvas the change is not run at all.
template <typename Change>
void ChangeBrush(TProgramInfo& info, Change change)
{
    if (QPainter* canvas = CanvasOf(info)) {
        QBrush brush = canvas->brush();
        change(brush);
        canvas->setBrush(brush);
    }
}

void PenColor(TProgramInfo& info)
{
    const QColor color = ArgColor(info, "color");
    ChangePen(info, [&](QPen& pen) { pen.setColor(color); });
}

void PenStyle(TProgramInfo& info)
{
    const Qt::PenStyle style = PenStyleByName(ArgText(info, "style"));
    ChangePen(info, [&](QPen& pen) { pen.setStyle(style); });
}

void PenWidth(TProgramInfo& info)
{
    // Negative widths are raised to 0, which Qt draws as a line one pixel wide whatever the
    // mapping.
    const int width = std::max(0, ArgInt(info, "width"));
    ChangePen(info, [&](QPen& pen) { pen.setWidth(width); });
}

void PenMode(TProgramInfo& info)
{
    if (QPainter* canvas = CanvasOf(info)) {
        canvas->setCompositionMode(PenModeByName(ArgText(info, "mode")));
    }
}

void BrushColor(TProgramInfo& info)
{
    const QColor color = ArgColor(info, "color");
    // The style is left alone, so a brush with the style NoBrush still fills nothing after its
    // colour is set.
    ChangeBrush(info, [&](QBrush& brush) { brush.setColor(color); });
}

void BrushStyle(TProgramInfo& info)
{
    const Qt::BrushStyle style = BrushStyleByName(ArgText(info, "style"));
    ChangeBrush(info, [&](QBrush& brush) { brush.setStyle(style); });
}

void FontColor(TProgramInfo& info)
{
    DrawingOf(info).FontColor = ArgColor(info, "color");
}

void FontName(TProgramInfo& info)
{
    DrawingOf(info).Font.setFamily(ArgText(info, "name"));
}

// The three properties are set anew by each call, not added to: "bold italic" followed by
// "underline" leaves only the underline, and an empty text clears them all. Upper and lower case
// do not matter.
void FontStyle(TProgramInfo& info)
{
    const QString style = ArgText(info, "style").toUpper();
    QFont& font = DrawingOf(info).Font;
    font.setBold(style.contains(QLatin1String("BOLD")));
    font.setItalic(style.contains(QLatin1String("ITALIC")));
    font.setUnderline(style.contains(QLatin1String("UNDERLINE")));
}

void FontWidth(TProgramInfo& info)
{
    DrawingOf(info).FontWidth = ArgInt(info, "width");
}

void FontHeight(TProgramInfo& info)
{
    // 0 stands for no height set; SizeAxisToPlot then derives the label height from the plot
    // rectangle. Negative heights are treated likewise.
    DrawingOf(info).FontHeight = std::max(0, ArgInt(info, "height"));
}

void InsertGraphic(TProgramInfo& info)
{
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    const QString fileName = ArgText(info, "filename");
    if (!QFile::exists(fileName)) {
        AddRuntimeError(info, QStringLiteral("File not found"));
        return;
    }
    const QImage image = QImageReader(fileName).read();
    // The position is used only when x and y are both present; otherwise the picture starts at the
    // corner of the current range.
    const int x = HasArg(info, 2) ? ArgInt(info, "x") : drawing.Range.X1;
    const int y = HasArg(info, 2) ? ArgInt(info, "y") : drawing.Range.Y1;
    // A width of 0 counts as not given, and the image's own pixel width is then used as logical
    // units. The height is treated the same way, each for itself, so the proportions are not kept
    // when only one is given.
    const int dx = HasArg(info, 3) && ArgInt(info, "dx") != 0 ? ArgInt(info, "dx") : image.width();
    const int dy = HasArg(info, 4) && ArgInt(info, "dy") != 0 ? ArgInt(info, "dy") : image.height();
    // With y-up the rectangle runs down from its top edge, so the picture stands upright.
    const QRect target = drawing.YUp ? QRect(x, y + dy, dx, -dy) : QRect(x, y, dx, dy);
    // With y-up, y 100 and dy 50 the rectangle starts at 150 with height -50, and normalizing
    // makes it run from 100 to 150. The image is mirrored top to bottom beforehand, which cancels
    // the turn that the y-up mapping gives it.
    drawing.Painter().drawImage(target.normalized(), drawing.YUp ? image.mirrored(false, true) : image);
}

// A time of a graph call: below 500 it counts days from tomorrow 00:00.
double GraphTime(double time)
{
    // So 0 is tomorrow 00:00, -1 is today 00:00 and -7 is 00:00 six days ago.
    return time < 500 ? time + TodayDate() + 1 : time;
}

// The drawing settings the script left in its variables, for the graph painters.
TScriptGraphOptions ScriptGraphOptionsOf(const TScriptContext& context)
{
    TScriptGraphOptions options;
    // A variable that is not set, or that holds something other than a number, yields no value, so
    // the painters can tell it from a 0 set on purpose.
    const auto number = [&](const char* name) -> std::optional<double> {
        const TVariant value = context.GetVariable(QString::fromLatin1(name));
        return value.IsNumeric() ? std::optional(value.ToFloat()) : std::nullopt;
    };
    // Here any value that is set counts, numbers included, and an empty text is passed on as a
    // text.
    const auto text = [&](const char* name) -> std::optional<QString> {
        const TVariant value = context.GetVariable(QString::fromLatin1(name));
        return value.IsUnassigned() ? std::nullopt : std::optional(value.ToString());
    };
    options.BarWidth = number("_BARWIDTH");
    if (const TVariant fill = context.GetVariable(QStringLiteral("_graphfillcolor")); !fill.IsUnassigned()) {
        // Scripts may give the fill colour as a number or as a name.
        options.FillColor = fill.IsNumeric() ? ScriptColorFromNumber(fill.ToInt()) : ScriptColorFromName(fill.ToString());
    }
    options.AxisMinRange = number("_AXISMINRANGE");
    options.AxisMin = number("_AXISMIN");
    options.AxisMax = number("_AXISMAX");
    options.AxisPadding = number("_AXISPADDING");
    options.AxisUnit = text("_axisunit");
    options.AxisLabel = text("_axislabel");
    options.Headline = text("_headline");
    options.ValueFormat = context.Formats.ValueFormat;
    return options;
}

// Renders a sensor's graph straight to an image file, without the open picture or its canvas.
// Station and sensor come from the call or, when only the file name is given, from the context.
// Size, times, limits and curve settings are filled in from the defaults, and the range that the
// rendering reports is handed back in two script variables.
void Graphfile(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TSensorGraphRequest request;
    const bool onlyFile = info.ArgCount() < 2;
    const QString station = onlyFile ? context.CurrentStation : ArgText(info, "station");
    const QString sensor = onlyFile ? context.CurrentSensor : ArgText(info, "sensor");
    // Both numbers are parsed straight into the request; the message quotes the texts as the
    // script gave them.
    if (!TryStationNumber(station, request.Station) || !TrySensorNumber(sensor, request.Sensor)) {
        AddRuntimeError(info, QStringLiteral("Invalid sensor %1/%2").arg(station, sensor));
        return;
    }
    request.FileName = ArgText(info, "filename");
    request.Width = HasArg(info, 3) ? ArgInt(info, "width") : 640;
    request.Height = HasArg(info, 4) ? ArgInt(info, "height") : 480;
    // The size is checked before anything is read or rendered, so a size that cannot be used fails
    // early with its own message.
    if (QString problem = PictureSizeProblem(request.Width, request.Height); !problem.isEmpty()) {
        AddRuntimeError(info, problem);
        return;
    }
    request.Start = HasArg(info, 5) ? GraphTime(ArgFloat(info, "start")) : context.StartTime;
    request.End = HasArg(info, 6) ? GraphTime(ArgFloat(info, "end")) : context.EndTime;
    // Limits left out are passed as 1 and 1, the pair that Graph and SumGraph also use for limits
    // not given.
    request.Min = HasArg(info, 7) ? float(ArgFloat(info, "YMin")) : 1;
    request.Max = HasArg(info, 8) ? float(ArgFloat(info, "YMax")) : 1;
    const TScriptCurveSettings& curves = context.Curves;
    request.GraphType = HasArg(info, 9) ? ArgInt(info, "GraphType") : curves.GraphType;
    request.ValueType = HasArg(info, 10) ? ArgInt(info, "ValType") : curves.ValueType;
    request.SourceType = HasArg(info, 11) ? ArgInt(info, "SrcType") : curves.SourceType;
    request.TimeGrid = curves.VerticalGrid;
    request.ValueGrid = curves.HorizontalGrid;
    request.Fill = curves.GraphFill;
    request.Color = ScriptColorFromNumber(curves.GraphColor);
    request.PenWidth = curves.GraphWidth;
    const TScriptGraphOptions options = ScriptGraphOptionsOf(context);
    // The request only points to the options, so they have to live in this function until the
    // rendering has returned.
    request.Script = &options;
    const TSensorGraphResult result = RenderSensorGraphToImage(context.WorkspacePath, request);
    if (!result.Ok) {
        AddRuntimeError(info, result.Error);
        return;
    }
    context.SetVariable(QStringLiteral("_YMinAuto"), double(result.Min));
    context.SetVariable(QStringLiteral("_YMaxAuto"), double(result.Max));
}

// The rectangle of an axis call from argument first on (x, y, dx, dy), which becomes the range;
// the range as it is when the call gives none.
void TakeAxisRect(TProgramInfo& info, int first)
{
    TScriptContext& context = ContextOf(info);
    // Testing for the last of the four is enough, since arguments are filled from the left. A
    // rectangle given in part is ignored as a whole, and one that is taken stays the range for
    // later calls.
    if (HasArg(info, first + 3)) {
        context.Drawing.Range.Set(ArgInt(info, "x"), ArgInt(info, "y"), ArgInt(info, "dx"), ArgInt(info, "dy"),
                                  context.Curves.IncludeLegend);
    }
}

// A script variable as text, or fallback when it is not set.
QString VariableText(const TScriptContext& context, const char* name, const QString& fallback)
{
    const TVariant value = context.GetVariable(QString::fromLatin1(name));
    return value.IsUnassigned() ? fallback : value.ToString();
}

// A value axis from min to max along the plot rectangle: vertical at its left or right edge,
// horizontal along its bottom or top; labels a twentieth of the page high unless FontHeight.
TValueAxis PlotValueAxis(const TScriptDrawing& drawing, double min, double max, int position)
{
    TValueAxis axis;
    axis.Min = min;
    axis.Max = max;
    axis.Position = position;
    const QRect plot = drawing.Range.Plot;
    axis.X0 = plot.left();
    // The far edges are left plus width and top plus height, because QRect's own right and bottom
    // lie one unit short of them.
    axis.X1 = plot.left() + plot.width();
    axis.Y0 = plot.top();
    axis.Y1 = plot.top() + plot.height();
    const bool vertical = position == apLeft || position == apRight;
    const bool up = drawing.YUp;
    const int from = vertical ? axis.Y0 : axis.X0;
    const int to = vertical ? axis.Y1 : axis.X1;
    // The limits and edges are captured by value, since the axis is returned and the function is
    // called after this one has ended. On a y-up page with edges 0 and 8000 and a range of 0 to
    // 100, the value 25 lands at 2000; with y running down it lands at 6000.
    axis.ValueToCoordinate = [=](double v) {
        const double span = max - min;
        // With equal limits there is nothing to divide by, so every value falls on the edge where
        // the lowest one belongs.
        const double along = span != 0 ? (v - min) / span : 0;
        return int(std::lround(!vertical || up ? from + along * (to - from) : to - along * (to - from)));
    };
    axis.FontHeight = drawing.DefaultTextHeight();
    axis.YUpward = drawing.YUp;
    return axis;
}

// A time axis from start to end at the bottom of the plot rectangle.
TTimeAxis PlotTimeAxis(const TScriptDrawing& drawing, double start, double end)
{
    TTimeAxis axis;
    axis.Start = start;
    axis.End = end;
    const QRect plot = drawing.Range.Plot;
    axis.XLeft = plot.left();
    axis.XRight = plot.left() + plot.width();
    axis.AxisY = plot.top();
    axis.FarY = plot.top() + plot.height();
    axis.FontHeight = drawing.DefaultTextHeight();
    axis.YUpward = drawing.YUp;
    return axis;
}

// The axes a script draws take their size from the plot rectangle, not from the page: labels a
// twentieth of its height unless FontHeight is set, ticks of tickLength (-1: half the labels).
void SizeAxisToPlot(const TScriptDrawing& drawing, int& fontHeight, int& tickLength, int ticks)
{
    // A plot rectangle 8000 high gives labels of 400, and with ticks at -1 a tick length of 200.
    // The absolute value allows for a rectangle of negative height.
    fontHeight = drawing.FontHeight > 0 ? drawing.FontHeight : std::abs(drawing.Range.Plot.height()) / 20;
    tickLength = ticks >= 0 ? ticks : fontHeight / 2;
}

// The time axis under a curve or its sums: ticks a 45th of the rectangle high.
TTimeAxis CurveTimeAxis(const TScriptDrawing& drawing, double start, double end, bool grid)
{
    TTimeAxis axis = PlotTimeAxis(drawing, start, end);
    axis.Grid = grid;
    // For a height of 8000 the ticks come out at 177, as the division drops the fraction.
    SizeAxisToPlot(drawing, axis.FontHeight, axis.TickLength, std::abs(drawing.Range.Plot.height()) / 45);
    return axis;
}

void DrawValueAxis(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    // Has to precede PlotValueAxis and SizeAxisToPlot, which both read the plot rectangle that
    // this call may replace.
    TakeAxisRect(info, 6);
    double min = HasArg(info, 0) ? ArgFloat(info, "yMin") : context.YMin;
    double max = HasArg(info, 1) ? ArgFloat(info, "yMax") : context.YMax;
    // Limits of 0 and 0 mean the context's range, so a script can fill these two places and still
    // give the later arguments.
    if (min == 0 && max == 0) {
        min = context.YMin;
        max = context.YMax;
    }
    static const std::pair<const char*, int> positions[] = {{"LEFT", apLeft}, {"RIGHT", apRight}, {"BOTTOM", apBottom}, {"TOP", apTop}};
    const QString pos = HasArg(info, 2) ? ArgText(info, "pos").trimmed().toUpper() : QString();
    int position = apLeft;
    // A name that is not in the list, like one left out, keeps the axis at the left.
    for (const auto& [name, value] : positions) {
        if (pos == QLatin1String(name)) {
            position = value;
        }
    }
    TValueAxis axis = PlotValueAxis(drawing, min, max, position);
    SizeAxisToPlot(drawing, axis.FontHeight, axis.TickLength, std::abs(drawing.Range.Plot.height()) / 30);
    // The grid lines run across the axis, so a vertical axis follows the setting for horizontal
    // lines and a horizontal axis the one for vertical lines.
    axis.Grid = position == apLeft || position == apRight ? context.Curves.HorizontalGrid
                                                          : context.Curves.VerticalGrid;
    axis.Color = HasArg(info, 3) ? ScriptColorFromName(ArgText(info, "color")) : QColor(Qt::black);
    axis.Title = HasArg(info, 4) ? ArgText(info, "label") : VariableText(context, "_axislabel", QString());
    axis.Unit = HasArg(info, 5) ? ArgText(info, "unit") : VariableText(context, "_axisunit", QString());
    const TVariant step = context.GetVariable(QStringLiteral("_AxisStep"));
    // 0 stands for no step set by the script.
    axis.Step = step.IsNumeric() ? step.ToFloat() : 0;
    axis.Format = context.Formats.ValueFormat;
    double used = 0;
    // The value that the painter returns is carried out of the callback and becomes the script
    // function's result. Without a canvas the function has returned earlier and sets no result.
    OnGraphCanvas(drawing, [&](TGraphCanvas& canvas) { used = PaintValueAxis(nullptr, canvas, axis); });
    info.SetResult(used);
}

void DrawTimeAxis(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    if (!drawing.HasCanvas()) {
        return;
    }
    // As with the value axis, the rectangle must be taken before PlotTimeAxis copies the plot's
    // edges.
    TakeAxisRect(info, 5);
    const bool calendar = !HasArg(info, 4) || ArgBool(info, "absolut");
    // Small numbers are turned into days from tomorrow only on a calendar axis. With "absolut"
    // false they are used as they stand, so 0 to 24 remains a range of 24 days. The context's own
    // times are passed on unchanged either way.
    auto time = [&](int index, const char* name, double fallback) {
        if (!HasArg(info, index)) {
            return fallback;
        }
        return calendar ? GraphTime(ArgFloat(info, name)) : ArgFloat(info, name);
    };
    TTimeAxis axis = PlotTimeAxis(drawing, time(0, "start", context.StartTime), time(1, "end", context.EndTime));
    axis.Calendar = calendar;
    axis.Position = HasArg(info, 2) && ArgText(info, "pos").trimmed().toUpper() == QLatin1String("TOP") ? 1 : 0;
    axis.Color = HasArg(info, 3) ? ScriptColorFromName(ArgText(info, "color")) : QColor(Qt::black);
    // The -1 asks for ticks half as long as the labels are high.
    SizeAxisToPlot(drawing, axis.FontHeight, axis.TickLength, -1);
    axis.Grid = context.Curves.VerticalGrid;
    int unit = 0;
    OnGraphCanvas(drawing, [&](TGraphCanvas& canvas) { unit = PaintTimeAxis(canvas, axis); });
    info.SetResult(unit);
}

// What Graph and SumGraph share: the sensor of the call made current, the rectangle of the call
// (arguments 2 to 5, when the call has them) made the range, the times and value range from
// argument timeIndex on, with their defaults. False, with a run-time error, when the sensor
// cannot be opened.
constexpr int GraphTimeIndex = 6;

// The times and limits of one graph call, which the painters may adjust before EndGraphCall stores
// them. Limits of 1 and 1 stand for "not given" and are replaced by the sensor's configured range.
struct TGraphCall {
    double Start = 0;
    double End = 0;
    float Min = 1;
    float Max = 1;
};

// The sensor stays current after the call, so later functions such as TimeToX refer to it. Errors
// are reported here, and the caller then only has to return without drawing.
bool BeginGraphCall(TProgramInfo& info, TGraphCall& call, int timeIndex)
{
    TScriptContext& context = ContextOf(info);
    QString error;
    context.SelectSensor(ArgText(info, "station"), ArgText(info, "sensor"), -1, error);
    // Selecting may leave no data without giving a reason; the message is then made here, because
    // the callers dereference CurrentSensorData without a further test.
    if (error.isEmpty() && context.CurrentSensorData == nullptr) {
        error = QStringLiteral("Invalid sensor %1/%2").arg(ArgText(info, "station"), ArgText(info, "sensor"));
    }
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
        return false;
    }
    // Only calls whose times start at argument 6 carry a rectangle in 2 to 5. SumGraphFile passes
    // 5, and its arguments 3 and 4 are the picture's size, which must not be taken for a range.
    if (timeIndex == GraphTimeIndex) {
        TakeAxisRect(info, 2);
    }
    call.Start = HasArg(info, timeIndex) ? GraphTime(ArgFloat(info, "start")) : context.StartTime;
    call.End = HasArg(info, timeIndex + 1) ? GraphTime(ArgFloat(info, "end")) : context.EndTime;
    call.Min = HasArg(info, timeIndex + 2) ? float(ArgFloat(info, "YMin")) : 1;
    call.Max = HasArg(info, timeIndex + 3) ? float(ArgFloat(info, "YMax")) : 1;
    return true;
}

// The range used becomes the context's, and the script's _YMinAuto and _YMaxAuto.
void EndGraphCall(TScriptContext& context, const TGraphCall& call)
{
    // Storing the range lets the axis functions and the conversions TimeToX and ValueToY, called
    // after the graph, match the curve without arguments.
    context.StartTime = call.Start;
    context.EndTime = call.End;
    context.YMin = call.Min;
    context.YMax = call.Max;
    context.SetVariable(QStringLiteral("_YMinAuto"), double(call.Min));
    context.SetVariable(QStringLiteral("_YMaxAuto"), double(call.Max));
}

// The plot edges where the lowest and the highest value go.
std::pair<int, int> ValueEdges(const TScriptDrawing& drawing)
{
    const QRect plot = drawing.Range.Plot;
    const int lower = plot.top();
    const int upper = plot.top() + plot.height();
    // For a plot from 0 to 8000 this gives (0, 8000) with y-up and (8000, 0) otherwise, so the
    // lowest value is at the visual bottom in both cases.
    return drawing.YUp ? std::pair(lower, upper) : std::pair(upper, lower);
}

// The axis texts of a sensor's diagram: _axisunit or the sensor's unit, _axislabel or none.
void LabelSensorAxis(const TScriptContext& context, TValueAxis& axis)
{
    const TSsParameter& sensor = context.CurrentSensorParams;
    // A sensor with a calculated output shows the unit of that output, unless the script has set
    // one of its own.
    axis.Unit = VariableText(context, "_axisunit", sensor.OutputCalc ? sensor.OutputUnit : sensor.Unit);
    axis.Title = VariableText(context, "_axislabel", QString());
}

// Draws a sensor's curve on the open picture in a fixed order: settle the value range, draw the
// value axis, then the curve over it and last the time axis. The range used is left in the context
// at the end.
void Graph(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    TGraphCall call;
    // The canvas is tested first, so without one the current sensor is not changed either.
    if (!drawing.HasCanvas() || !BeginGraphCall(info, call, GraphTimeIndex)) {
        return;
    }
    const TScriptCurveSettings& curves = context.Curves;
    TSeriesPlot plot;
    plot.Start = call.Start;
    plot.End = call.End;
    const QRect rect = drawing.Range.Plot;
    plot.X0 = rect.left();
    plot.X1 = rect.left() + rect.width();
    std::tie(plot.Y0, plot.Y1) = ValueEdges(drawing);
    plot.GraphType = HasArg(info, 10) ? ArgInt(info, "GraphType") : -1;
    plot.ValueType = HasArg(info, 11) ? ArgInt(info, "ValType") : curves.ValueType;
    plot.SourceType = HasArg(info, 12) ? ArgInt(info, "SrcType") : curves.SourceType;
    plot.Fill = curves.GraphFill;
    plot.Color = ScriptColorFromNumber(curves.GraphColor);
    plot.PenWidth = curves.GraphWidth;
    // The bar width, fill colour and automatic-range limits the script set.
    const TScriptGraphOptions options = ScriptGraphOptionsOf(context);
    plot.Script = &options;
    const TSsParameter& sensor = context.CurrentSensorParams;
    TBinSensorData& cursor = *context.CurrentSensorData;
    // Limits left out arrive as 1 and 1 and are replaced by the configured range. This may itself
    // be 0 and 0, which leads to the measuring pass below, so this step has to come first.
    if (call.Min == 1 && call.Max == 1) {
        ConfiguredAxisRange(sensor, plot.ValueType, plot.SourceType, call.Min, call.Max);
    }
    OnGraphCanvas(drawing, [&](TGraphCanvas& canvas) {
        // 0 and 0 ask for an automatic range. The value axis is drawn before the curve and needs
        // the limits by then, so a first pass with drawing switched off works them out in call.Min
        // and call.Max.
        if (call.Min == 0 && call.Max == 0) {
            plot.Draw = false;
            PaintSensorGraph(canvas, cursor, sensor, call.Min, call.Max, plot);
            plot.Draw = true;
        }
        if (curves.ShowValueAxis) {
            TValueAxis axis = PlotValueAxis(drawing, call.Min, call.Max, apLeft);
            LabelSensorAxis(context, axis);
            axis.Grid = curves.HorizontalGrid;
            SizeAxisToPlot(drawing, axis.FontHeight, axis.TickLength, -1);
            // Replaces the half label height just set: on a curve's value axis the ticks are as
            // long as the labels are high.
            axis.TickLength = axis.FontHeight;
            PaintValueAxis(nullptr, canvas, axis);
        }
        // Drawn after the value axis, so the curve lies over its grid lines.
        PaintSensorGraph(canvas, cursor, sensor, call.Min, call.Max, plot);
        if (curves.ShowTimeAxis) {
            PaintTimeAxis(canvas, CurveTimeAxis(drawing, call.Start, call.End, curves.VerticalGrid));
        }
    });
    // Runs after the painting because the limits are final only then.
    EndGraphCall(context, call);
}

// SumGraph, its times from argument timeIndex on; SumGraphFile's (without a rectangle) gets
// its headline over the page.
void DrawSumGraph(TProgramInfo& info, int timeIndex)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    TGraphCall call;
    // Index 6 is SumGraph with a rectangle in its call; another index means the page laid out by
    // SumGraphFile, which has room for a headline.
    const bool headline = timeIndex != GraphTimeIndex;
    if (!drawing.HasCanvas() || !BeginGraphCall(info, call, timeIndex)) {
        return;
    }
    const TScriptCurveSettings& curves = context.Curves;
    const TSsParameter& sensor = context.CurrentSensorParams;
    TSumPlot plot;
    plot.Start = call.Start;
    plot.End = call.End;
    const QRect rect = drawing.Range.Plot;
    plot.X0 = rect.left();
    plot.X1 = rect.left() + rect.width();
    // The sums' values run up from y whichever way the page runs.
    plot.Y0 = rect.top();
    plot.Y1 = rect.top() + rect.height();
    // -1, like a type left out, is the sensor's own graph type.
    const int graphType = HasArg(info, timeIndex + 4) ? ArgInt(info, "GraphType") : -1;
    plot.GraphType = graphType == -1 ? sensor.GraphType : graphType;
    // The sums' arguments follow the four for times and limits, hence the offsets from timeIndex:
    // the interval is argument 11 of SumGraph and 10 of SumGraphFile. Left out, it is 3600
    // seconds, one hour.
    plot.IntervalSeconds = HasArg(info, timeIndex + 5) ? ArgInt(info, "SumInterval") : 3600;
    plot.SumKind = HasArg(info, timeIndex + 6) ? ArgInt(info, "SumType") : 0;
    plot.UnitSeconds = HasArg(info, timeIndex + 7) ? ArgInt(info, "IntUnit") : 0;
    plot.OffsetSeconds = HasArg(info, timeIndex + 8) ? ArgInt(info, "TimeOffset") : 0;
    plot.Grid = curves.HorizontalGrid;
    plot.DrawAxis = curves.ShowValueAxis;
    // Passed on as set, so 0 tells the painter that the script chose no height.
    plot.AxisFontHeight = drawing.FontHeight;
    plot.Fill = curves.GraphFill;
    plot.Color = ScriptColorFromNumber(curves.GraphColor);
    plot.PenWidth = curves.GraphWidth;
    const TScriptGraphOptions options = ScriptGraphOptionsOf(context);
    plot.Script = &options;
    TBinSensorData& cursor = *context.CurrentSensorData;
    if (call.Min == 1 && call.Max == 1) {
        // Sums take the configured range for value type 0 and source type 0, whatever the curve
        // settings say.
        ConfiguredAxisRange(sensor, 0, 0, call.Min, call.Max);
    }
    OnGraphCanvas(drawing, [&](TGraphCanvas& canvas) {
        if (headline) {
            // Half as high again as normal text: a default height of 500 gives a headline of 750.
            const int height = int(1.5 * drawing.DefaultTextHeight());
            // 4000 is the middle of the page 8000 wide, and 8600 lies between the plot's end at
            // 8000 and the page's end at 9000.
            DrawTextForDevice(canvas, 4000, 8600, 0, height, height,
                              VariableText(context, "_headline", sensor.Name.trimmed()), taCentre);
        }
        TAxisRangeHolder holder;
        PaintSumGraph(canvas, cursor, call.Min, call.Max, holder, plot);
        if (curves.ShowTimeAxis) {
            TTimeAxis axis = CurveTimeAxis(drawing, call.Start, call.End, curves.VerticalGrid);
            // Overrides the page's own direction to agree with the sums, whose edges above are
            // also set without regard to it.
            axis.YUpward = true;
            PaintTimeAxis(canvas, axis);
        }
    });
    EndGraphCall(context, call);
}

void SumGraph(TProgramInfo& info)
{
    DrawSumGraph(info, GraphTimeIndex);
}

// A sums diagram with headline on a page of 8000 × 10000 from (0, -1000), saved as an image file.
void SumGraphFile(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    TScriptDrawing& drawing = DrawingOf(info);
    const QString fileName = ArgText(info, "filename");
    // The sums picture is kept as GIF, BMP or PNG alone.
    if (const char* format = PictureFileFormat(fileName); format == nullptr || qstrcmp(format, "JPEG") == 0) {
        AddRuntimeError(info, QStringLiteral("Unknown filetype"));
        return;
    }
    // A size left out is passed on as 0, and BeginPicture decides what that means.
    const int width = HasArg(info, 3) ? ArgInt(info, "width") : 0;
    const int height = HasArg(info, 4) ? ArgInt(info, "height") : 0;
    // The page runs from -1000 to 9000 in height. With the plot range at 0 to 8000, that leaves
    // 1000 units on either side for the axis labels and the headline.
    drawing.LogicalWidth = 8000;
    drawing.LogicalHeight = 10000;
    drawing.OriginX = 0;
    drawing.OriginY = -1000;
    if (const QString problem = drawing.BeginPicture(fileName, width, height); !problem.isEmpty()) {
        AddRuntimeError(info, problem);
        return;
    }
    // The curve setting belongs to the script, so its old value is kept and put back after the
    // diagram.
    const bool legend = std::exchange(context.Curves.IncludeLegend, true);
    drawing.Range.Set(0, 0, 8000, 8000, true);
    // The times start at argument 5, after file name, station, sensor, width and height.
    DrawSumGraph(info, 5);
    context.Curves.IncludeLegend = legend;
    QString error;
    // Reached also when DrawSumGraph stopped at a sensor error, so the picture opened above does
    // not stay open for the calls that follow.
    drawing.EndPicture(error);
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}

// Only the user-interface thread handles window messages; elsewhere there are none to handle.
void ProcessMessages(TProgramInfo&)
{
    if (IsUserInterfaceThread()) {
        // Event handlers run inside this call, so windows may have changed or closed by the time
        // the script continues.
        QCoreApplication::processEvents();
    }
}

// Pairs of name and type whose order fixes the argument indexes used above: station 0, sensor 1,
// the rectangle 2 to 5, start at GraphTimeIndex 6 and YMax 9. Inserting a parameter shifts all
// that follow. The list has to be defined before Functions, which copies it while the program
// starts.
const QStringList GraphParams = {"station", "String", "sensor", "String", "x",     "Integer", "y",  "Integer",
                                 "dx",      "Integer", "dy",     "Integer", "start", "DateTime", "end", "DateTime",
                                 "YMin",    "Float",   "YMax",   "Float"};
// These follow YMax directly in both sum functions, which is why DrawSumGraph can find them from
// timeIndex + 4 on.
const QStringList SumParams = {"GraphType", "Integer", "SumInterval", "Integer", "SumType",
                               "Integer",   "IntUnit", "Integer",     "TimeOffset", "Integer"};

// The four numbers that ShapeRect reads; extra parameters of a shape function are added behind
// them, from index 4.
const QStringList ShapeParams = {"x1", "Integer", "y1", "Integer", "dx", "Integer", "dy", "Integer"};

// Each entry holds the script name, the parameters as name and type pairs, the result type (empty
// for none) and the handler. Handlers ask for arguments by these names and test them by position,
// so a name or an order changed here must be changed there too. An @ marks a parameter that the
// handler writes back to the script's variable.
const TScriptFunctionEntry Functions[] = {
    {"BeginGraphic",
     {"dest", "String", "xRes", "Integer", "yRes", "Integer", "xOrg", "Integer", "yOrg", "Integer", "width",
      "Integer", "height", "Integer"},
     "",
     BeginGraphic},
    {"EndGraphic", {}, "String", EndGraphic},
    {"SetCoordinates", {"xRes", "Integer", "yRes", "Integer", "xOrg", "Integer", "yOrg", "Integer"}, "", SetCoordinates},
    {"SetRange",
     {"x", "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer", "yMin", "Float", "yMax", "Float", "start",
      "DateTime", "end", "DateTime"},
     "",
     SetRange},
    {"Clip", {"x", "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer"}, "", Clip},
    {"DeviceToVirtual", {"@x", "Integer", "@y", "Integer"}, "", DeviceToVirtual},
    {"TimeToX", {"time", "DateTime"}, "Integer", TimeToX},
    {"ValueToY", {"val", "Float"}, "Integer", ValueToY},
    {"Graphfile",
     {"filename", "String", "station", "String", "sensor", "String", "width", "Integer", "height", "Integer",
      "start", "DateTime", "end", "DateTime", "YMin", "Float", "YMax", "Float", "GraphType", "Integer", "ValType",
      "Integer", "SrcType", "Integer"},
     "",
     Graphfile},
    {"Graph", GraphParams + QStringList{"GraphType", "Integer", "ValType", "Integer", "SrcType", "Integer"}, "",
     Graph},
    {"SumGraph", GraphParams + SumParams, "", SumGraph},
    {"SumGraphFile",
     QStringList{"filename", "String", "station", "String", "sensor", "String", "width", "Integer", "height",
                 "Integer", "start", "DateTime", "end", "DateTime", "YMin", "Float", "YMax", "Float"} +
         SumParams,
     "", SumGraphFile},
    {"DrawValueAxis",
     {"yMin", "Float", "yMax", "Float", "pos", "String", "color", "String", "label", "String", "unit", "String", "x",
      "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer"},
     "Float",
     DrawValueAxis},
    {"DrawTimeAxis",
     {"start", "DateTime", "end", "DateTime", "pos", "String", "color", "String", "absolut", "Boolean", "x",
      "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer"},
     "Integer",
     DrawTimeAxis},
    {"InsertGraphic", {"filename", "String", "x", "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer"}, "",
     InsertGraphic},
    {"Contour",
     {"config", "String", "x", "Integer", "y", "Integer", "dx", "Integer", "dy", "Integer", "datetime", "DateTime",
      "contours", "Boolean", "arrows", "Boolean", "grid", "Boolean"},
     "",
     ScriptContour},
    {"Text",
     {"text", "String", "x", "Integer", "y", "Integer", "align", "String", "height", "Integer", "angle", "Integer"},
     "",
     Text},
    {"Move", {"x1", "Integer", "y1", "Integer"}, "", Move},
    {"Line", {"x1", "Integer", "y1", "Integer", "x2", "Integer", "y2", "Integer"}, "", Line},
    {"Arrow", ShapeParams + QStringList{"fill", "Boolean"}, "", Arrow},
    {"Rectangle", ShapeParams, "", Rectangle},
    {"Ellipse", ShapeParams, "", Ellipse},
    {"ClearArea", ShapeParams + QStringList{"color", "Variant"}, "", ClearArea},
    {"PenColor", {"color", "Variant"}, "", PenColor},
    {"PenStyle", {"style", "String"}, "", PenStyle},
    {"PenMode", {"mode", "String"}, "", PenMode},
    {"PenWidth", {"width", "Integer"}, "", PenWidth},
    {"BrushColor", {"color", "Variant"}, "", BrushColor},
    {"BrushStyle", {"style", "String"}, "", BrushStyle},
    {"FontColor", {"color", "Variant"}, "", FontColor},
    {"FontName", {"name", "String"}, "", FontName},
    {"FontStyle", {"style", "String"}, "", FontStyle},
    {"FontWidth", {"width", "Integer"}, "", FontWidth},
    {"FontHeight", {"height", "Integer"}, "", FontHeight},
    {"ProcessMessages", {}, "", ProcessMessages},
    {"SaveAnimation", {"filename", "String"}, "", SaveAnimation},
};

} // namespace

// Makes the functions known to the script engine; a script cannot call them before this has run.
void RegisterDrawingFunctions()
{
    RegisterFunctionTable(Functions);
}
