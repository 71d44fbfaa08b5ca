/*
 * Shows up to six parameters against depth, either live from a monitoring run or from stored
 * series, and lets the user change ranges, save the configuration and print. Setters change the
 * shared data and call Invalidate, which drops two cached pictures: the axes, and a buffer of axes
 * plus curves. DrawBuffer rebuilds what is gone, PaintBox copies the buffer to the screen and
 * writes the run's depth labels on top. During a run NewValue takes in each row and redraws only
 * the pixels touched by the old and new curves. Printing bypasses the pictures and draws straight
 * to the printer.
 */
#include "sonde/ui/DepthGraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "core/ui/PrintDialog.h"
#include "core/ui/TextInputBox.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/ImageReuse.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace {
// A range end is a number; its box keeps the edit's own limit.
constexpr int RangeEndLength = 32767;
constexpr std::array<int, 5> TimeWindowChoices = {60, 300, 600, 1800, 3600};

// Whole units only: 1800 gives "30 min", 3600 gives "1 h".
QString TimeWindowText(int seconds)
{
    return seconds < 3600 ? QStringLiteral("%1 min").arg(seconds / 60) : QStringLiteral("%1 h").arg(seconds / 3600);
}

// The diagram page over a picture of the paint box's size, y upward.
TLogicalMapping ScreenMapping(QSize size)
{
    // The negative height turns the y axis: the page's bottom falls on device y = height, its top
    // on 0. Extents of at least 1 keep the mapping usable for an empty widget.
    TLogicalMapping m;
    m.WindowOrigin = {DepthPageLeft, DepthPageBottom};
    m.WindowExtent = {DepthPageWidth, DepthPageHeight};
    m.ViewportOrigin = {0, size.height()};
    m.ViewportExtent = {std::max(1, size.width()), -std::max(1, size.height())};
    return m;
}

// The device rectangle of a logical one (none for a null one), margin pixels wider all round (a
// clip to the logical rectangle stays inside one pixel, a line of width 1 between its points
// inside two), within a picture of size.
QRect DeviceRect(const TLogicalMapping& mapping, QRect logical, QSize size, int margin)
{
    if (logical.isNull())
        return {};
    // Turning the y axis swaps top and bottom, so the rectangle is normalized before it is
    // widened; otherwise the margin would shrink it.
    const QRect device = QRect(mapping.ToDevice(logical.topLeft()), mapping.ToDevice(logical.bottomRight())).normalized();
    return device.adjusted(-margin, -margin, margin, margin) & QRect(QPoint(0, 0), size);
}

// The font height that suits a target of this aspect: the option's height scaled with the
// target's width against its height.
int AspectFontHeight(int optionHeight, double width, double height)
{
    // Averages the option's height with its value scaled by the aspect. For an option of 200, a
    // square target gives (80 + 200) / 2 = 140, and one 2.5 times as wide as high gives the full
    // 200.
    const double aspect = height > 0 ? width / height * 0.4 : 0.4;
    return int(std::trunc((optionHeight * aspect + optionHeight) / 2));
}
} // namespace

TDepthGraphForm::TDepthGraphForm(QWidget* owner, TOnlineMonitoringManager& manager, const QStringList& names, const QString& depthSensor)
    : TMonitoringViewWindow(owner, &manager), live(true), workspace(manager.WorkspaceNo), station(manager.StationNo)
{
    data.DepthSensor = depthSensor.toUpper();
    // The diagram draws from copies of the run's series; NewValue passes the time of each new row
    // to them.
    data.DepthSeries = runCopies.CopyOf(manager.SensorData(data.DepthSensor));
    // A sensor without a record keeps the default range and record, but its series is still taken.
    if (const TSsParameter* record = manager.SensorRecord(data.DepthSensor)) {
        data.DepthRecord = *record;
        data.DepthMin = record->YMin;
        data.DepthMax = record->YMax;
    }
    for (const QString& name : names) {
        if (int(data.Parameters.size()) == MaxDepthParameters)
            break;
        TDepthParameter parameter;
        parameter.Series = runCopies.CopyOf(manager.SensorData(name.toUpper()));
        if (const TSsParameter* record = manager.SensorRecord(name.toUpper())) {
            parameter.Record = *record;
            parameter.Min = record->YMin;
            parameter.Max = record->YMax;
        }
        // Colours count from 1 and the parameter is not yet in the list, so the first one gets
        // colour 1.
        parameter.Color = DepthParameterColor(int(data.Parameters.size()) + 1);
        data.Parameters.push_back(parameter);
    }
    Build();
}

// Starts without any series; the caller adds the depth sensor, parameters and time range
// afterwards.
TDepthGraphForm::TDepthGraphForm(QWidget* owner, int workspace, const QString& station)
    : TMonitoringViewWindow(owner, nullptr), workspace(workspace), station(station)
{
    Build();
}

TDepthGraphForm::~TDepthGraphForm()
{
    // A diagram that goes with its graph window is deleted without being closed first.
    if (manager)
        manager->RemoveView(this);
}

// Shared by both constructors. The layout must exist before BuildMenu, which hangs the menu bar on
// it, and the paint box before any setter runs, since Invalidate updates it.
void TDepthGraphForm::Build()
{
    setObjectName(QStringLiteral("DepthGraphForm"));
    resize(635, 478);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildMenu();
    paintBox = new QWidget(this);
    paintBox->setObjectName(QStringLiteral("PaintBox"));
    // Qt then does not erase the background before painting, which avoids flicker; PaintBox must
    // therefore cover the whole region it is given.
    paintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    paintBox->installEventFilter(this);
    layout->addWidget(paintBox, 1);
    setWindowTitle(LangText(940));
    // The questions to the user go through replaceable functions. The commands check them for
    // being empty before the call, so a form without them simply does not ask.
    AskText = [this](const QString& caption, const QString& prompt, QString& answer, int maxLength) {
        return AskTextWithin(this, caption, prompt, answer, maxLength);
    };
    AskTime = [this](const QString& caption, double& t) { return AskDateTimeDialog(mapToGlobal(QPoint(20, 20)), caption, t); };
    AskPdfFile = [this] {
        return QFileDialog::getSaveFileName(this, LangText(81), QString(), QStringLiteral("PDF (*.pdf)"));
    };
}

// A sensor that cannot be opened gives false and leaves the previous depth axis untouched. On
// success the range comes from the sensor's record, so a different range has to be set afterwards.
bool TDepthGraphForm::SetDepthSensor(const QString& stationNo, const QString& sensor)
{
    TSsParameter record;
    std::unique_ptr<TSensorData> series = OpenStoredDepthSeries(workspace, stationNo, sensor, record);
    if (!series)
        return false;
    data.DepthSensor = record.Nr;
    data.DepthRecord = record;
    data.DepthSeries = series.get();
    data.DepthMin = record.YMin;
    data.DepthMax = record.YMax;
    // The list owns the series while the data holds plain pointers to them. Moving the owner does
    // not move the series, and a replaced depth series stays in the list.
    storedSeries.push_back(std::move(series));
    Invalidate();
    return true;
}

// The minimum may be greater than the maximum; the order of the two gives the direction of the
// depth axis.
void TDepthGraphForm::SetDepthRange(double min, double max)
{
    data.DepthMin = min;
    data.DepthMax = max;
    Invalidate();
}

// False means either that the diagram is full or that the series could not be opened; in both
// cases nothing is added.
bool TDepthGraphForm::AddParameterSensor(const QString& stationNo, const QString& sensor, const QColor& color, double min, double max)
{
    if (int(data.Parameters.size()) == MaxDepthParameters)
        return false;
    TDepthParameter parameter;
    std::unique_ptr<TSensorData> series = OpenStoredDepthSeries(workspace, stationNo, sensor, parameter.Record);
    if (!series)
        return false;
    parameter.Series = series.get();
    parameter.Color = color;
    parameter.Min = min;
    parameter.Max = max;
    data.Parameters.push_back(parameter);
    storedSeries.push_back(std::move(series));
    Invalidate();
    return true;
}

void TDepthGraphForm::SetTimeRange(double start, double end)
{
    startTime = start;
    endTime = end;
    Invalidate();
}

// A null picture counts as out of date, so the next paint draws axes and curves anew. Several
// setters in a row cost only one drawing, as update merely requests a paint.
void TDepthGraphForm::Invalidate()
{
    buffer = QImage();
    axes = QImage();
    paintBox->update();
}

void TDepthGraphForm::ClickAt(QPoint device)
{
    // Uses the font height of the last screen drawing, so that the places that react to a click
    // match the range ends as they were drawn.
    const TDepthRangeHit hit = DepthRangeAt(data, ScreenMapping(paintBox->size()).ToLogical(device), screenFontHeight);
    if (hit.End == TDepthRangeEnd::None || !AskText)
        return;
    const bool maximum = hit.End == TDepthRangeEnd::DepthMax || hit.End == TDepthRangeEnd::ValueMax;
    QString answer = FormatFloatPattern(DepthRangeValue(data, hit), QStringLiteral("0.####"));
    // Redraws only when the question was confirmed and the text accepted as a range end; otherwise
    // the ranges and pictures stay.
    if (AskText(LangText(55), LangText(maximum ? 56 : 57), answer, RangeEndLength) && SetDepthRangeEnd(data, hit, answer))
        Invalidate();
}

void TDepthGraphForm::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu(LangText(65));
    file->setObjectName(QStringLiteral("FileMenuItem"));
    QAction* save = file->addAction(LangText(263), this, &TDepthGraphForm::SaveCommand);
    save->setObjectName(QStringLiteral("SaveMenuItem"));
    QAction* print = file->addAction(LangText(81), this, &TDepthGraphForm::PrintCommand);
    print->setObjectName(QStringLiteral("DruckenMenuItem"));
    QMenu* view = bar->addMenu(LangText(1024));
    view->setObjectName(QStringLiteral("ViewMenuItem"));
    QAction* depthUp = view->addAction(LangText(980), this, &TDepthGraphForm::FlipDepth);
    depthUp->setObjectName(QStringLiteral("DepthDirectionMenuItem"));
    depthUp->setCheckable(true);
    QMenu* range = view->addMenu(LangText(775));
    range->setObjectName(QStringLiteral("TimeRangeMenuItem"));
    QAction* set = range->addAction(LangText(735), this, &TDepthGraphForm::AskTimeRange);
    set->setObjectName(QStringLiteral("SetTimeRangeMenuItem"));
    auto* group = new QActionGroup(range);
    for (int seconds : TimeWindowChoices) {
        QAction* item = range->addAction(TimeWindowText(seconds), this, [this, seconds] { SetTimeWindow(seconds); });
        item->setObjectName(QStringLiteral("TimeRange%1MenuItem").arg(seconds));
        item->setCheckable(true);
        group->addAction(item);
    }
    // A run offers the fixed spans, stored series the free range.
    connect(view, &QMenu::aboutToShow, this, [this, depthUp, range, set] {
        // The ticks are set from the data each time the menu opens, because the range can also
        // change by a click or a new sensor. Setting them does not trigger the menu commands.
        depthUp->setChecked(data.DepthMax > data.DepthMin);
        set->setVisible(!live);
        for (QAction* item : range->actions())
            if (item != set) {
                item->setVisible(live);
                // The item is found by the name built from its seconds: a window of 300 ticks
                // "TimeRange300MenuItem".
                item->setChecked(item->objectName() == QStringLiteral("TimeRange%1MenuItem").arg(timeWindow));
            }
    });
}

void TDepthGraphForm::SetTimeWindow(int seconds)
{
    timeWindow = seconds;
    Invalidate();
}

void TDepthGraphForm::FlipDepth()
{
    // Exchanging the ends turns the axis: 0 to 50 becomes 50 to 0, and the menu's tick, which
    // stands for a maximum above the minimum, goes off.
    std::swap(data.DepthMin, data.DepthMax);
    Invalidate();
}

void TDepthGraphForm::AskTimeRange()
{
    if (!AskTime)
        return;
    const TDateTime now = NowDateTime();
    // A time of 0 means not set, and the question then starts from now.
    double start = startTime != 0 ? startTime : now;
    if (!AskTime(LangText(51), start))
        return;
    double end = endTime != 0 ? endTime : now;
    // Cancelling the first question changes nothing. Cancelling the second keeps the old end but
    // still takes the new start.
    if (AskTime(LangText(52), end))
        endTime = end;
    startTime = start;
    Invalidate();
}

void TDepthGraphForm::SetGraphWindow(TGraphForm* graph) { graphWindow = graph; }

// The graph window's period, if there is one, takes precedence over the diagram's own range, so a
// later look at the graph decides what is stored. Exceptions pass to the caller; SaveCommand shows
// them.
bool TDepthGraphForm::SaveConfig(const QString& name)
{
    double start = startTime;
    double end = endTime;
    if (graphWindow) {
        start = graphWindow->View().StartTime;
        end = graphWindow->View().EndTime;
    }
    return WriteDepthConfig(WorkspaceFolder(workspace), workspace, name, DepthConfigOf(data, station, start, end));
}

void TDepthGraphForm::SaveCommand()
{
    QString name;
    if (!AskText || !AskText(LangText(86), LangText(124), name, MultiGraphNameWidth) || name.trimmed().isEmpty())
        return;
    try {
        SaveConfig(name.trimmed());
    } catch (const std::exception& e) {
        ShowMessage(QString::fromLocal8Bit(e.what()));
    }
}

TDepthSpan TDepthGraphForm::Span() const
{
    if (!live)
        return StoredDepthSpan(startTime, endTime, NowDateTime());
    // A run's span ends at its last row, not at the current time. Times count in days, so a window
    // of 3600 seconds goes back 3600 / 86400 = 1/24 day.
    const double end = manager ? manager->Collection().LastRowTime() : 0;
    return {end - timeWindow / 86400.0, end};
}

void TDepthGraphForm::UpdateCaption()
{
    const auto text = [](TDateTime t) { return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t); };
    const TDepthSpan span = Span();
    setWindowTitle(LangText(940) + QLatin1Char(' ') + text(span.Start) + QStringLiteral(" - ") + text(span.End));
}

// Returns the logical area the curves may have touched, which DrawBuffer needs to erase them next
// time. After a failure it is unknown how far the drawing got, so the whole curve area is
// returned.
QRect TDepthGraphForm::DrawCurvesOn(TGraphCanvas& canvas)
{
    const TDepthSpan span = Span();
    try {
        // Only a live diagram passes the read cache; stored series are drawn without it.
        return DrawDepthCurves(canvas, data, span.Start, span.End, live ? &readCache : nullptr);
    } catch (const std::exception& e) {
        // A stored series that fails to read leaves the axes drawn; the log says why.
        LogProgramLine(QStringLiteral("Depth diagram: ") + QString::fromLocal8Bit(e.what()));
        return DepthCurveArea(data);
    }
}

// Brings the buffer up to date and returns the pixels that differ from before, for the caller to
// repaint. The curves are redrawn in full on each call; the axes are reused where possible.
QRegion TDepthGraphForm::DrawBuffer()
{
    // At least one pixel each way, so a null picture, whose size is 0 by 0, can't pass for a
    // current one.
    const QSize size = paintBox->size().expandedTo(QSize(1, 1));
    const int optionHeight = ProgramOptions.GraphicsFontHeight;
    screenFontHeight = int(std::lround(AspectFontHeight(optionHeight, size.width(), size.height()) * 0.9));
    const TLogicalMapping mapping = ScreenMapping(size);
    // The axes carry most of the text; they are drawn again only when a range or the size changed.
    bool whole = buffer.size() != size;
    if (axes.size() != size || axesFontHeight != screenFontHeight) {
        axesFontHeight = screenFontHeight;
        axes = QImage(size, QImage::Format_RGB32);
        axes.fill(Qt::white);
        if (HasSeries()) {
            QPainter painter(&axes);
            TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
            canvas.SetMapping(mapping);
            DrawDepthAxes(canvas, data, screenFontHeight);
        }
        // New axes may differ anywhere, so copying back only the old curves' area would leave
        // parts of the former axes standing.
        whole = true;
    }
    // Only the pixels the last curves may have drawn on are put back.
    const QRect restored = whole ? QRect(QPoint(0, 0), size) : curvesDrawn;
    if (whole)
        CopyImageInto(buffer, axes);
    else
        CopyImageRect(buffer, axes, curvesDrawn);
    // Cleared first, so that without series the next call has no curve area to restore.
    curvesDrawn = QRect();
    if (HasSeries()) {
        QPainter painter(&buffer);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        canvas.SetMapping(mapping);
        const QRect clip = DeviceRect(mapping, DepthCurveArea(data), size, 1);
        // The margin of 2 covers line width and rounding; the intersection with the clip keeps the
        // area within what could really be drawn on.
        curvesDrawn = DeviceRect(mapping, DrawCurvesOn(canvas), size, 2) & clip;
    }
    UpdateCaption();
    // The old area belongs to the result as well: where a curve has moved away, the screen must
    // show the bare axes again.
    return QRegion(restored) + curvesDrawn;
}

// Empty for a diagram without a run. The current depth comes first; the next depth is added only
// in profile mode, so the second entry may be absent.
QStringList TDepthGraphForm::DepthLabels() const
{
    QStringList labels;
    if (!manager || !manager->Owner())
        return labels;
    const IMonitoringOwner& owner = *manager->Owner();
    labels << LangText(1059) + QStringLiteral(": ") + owner.CurrentDepthText();
    if (owner.IsProfileMode())
        labels << LangText(1122) + QStringLiteral(": ") + owner.NextDepthText();
    return labels;
}

QRect TDepthGraphForm::LabelBand() const
{
    // The labels' cells run from a font height above y -2000 down to it; the band leaves them a
    // font height either way.
    const int f = screenFontHeight;
    // With a font height of 100 the band runs from y -2100 to -1800, around cells that reach from
    // -1900 down to -2000.
    const QRect logical(QPoint(DepthPageLeft, -2000 - f), QPoint(DepthPageLeft + DepthPageWidth, -2000 + 2 * f));
    return DeviceRect(ScreenMapping(paintBox->size()), logical, paintBox->size(), 1);
}

// With useBuffer a buffer of the right size is kept and only changed labels cause a repaint.
// Without it the curves are drawn again.
void TDepthGraphForm::PaintDiagram(bool useBuffer)
{
    QRegion changed;
    if (!useBuffer || buffer.isNull() || buffer.size() != paintBox->size())
        changed = DrawBuffer();
    if (DepthLabels() != shownLabels)
        changed += LabelBand();
    paintBox->update(changed);
}

void TDepthGraphForm::PaintBox(QPainter& painter, const QRegion& region)
{
    if (buffer.isNull() || buffer.size() != paintBox->size())
        DrawBuffer();
    for (const QRect& part : region)
        painter.drawImage(part.topLeft(), buffer, part);
    // The labels are written on the widget, not into the buffer, so a new depth text costs only
    // this band and old text vanishes with the copied background.
    const QRect band = LabelBand();
    if (!region.intersects(band))
        return;
    const QStringList labels = DepthLabels();
    // A part of the band drawn with other labels than the rest leaves it mixed until it is drawn whole.
    if (region.intersected(band) == QRegion(band))
        shownLabels = labels;
    else if (labels != shownLabels)
        shownLabels.reset();
    if (labels.isEmpty())
        return;
    TPainterCanvas canvas(painter, TTargetKind::Screen, TGraphDrawOptions::FromProgramOptions());
    canvas.SetMapping(ScreenMapping(paintBox->size()));
    const int f = screenFontHeight;
    DrawRotatedText(canvas, 0, f - 2000, 0, f, labels[0], taStart);
    if (labels.size() > 1)
        DrawRotatedText(canvas, 6000, f - 2000, 0, f, labels[1], taEnd);
}

bool TDepthGraphForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paintBox && event->type() == QEvent::Paint) {
        QPainter painter(paintBox);
        PaintBox(painter, static_cast<QPaintEvent*>(event)->region());
        // Marks the event as handled, so the plain widget does not paint after the diagram. Resize
        // below is passed on instead, as it only drops the pictures.
        return true;
    }
    if (watched == paintBox && event->type() == QEvent::MouseButtonPress) {
        ClickAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    if (watched == paintBox && event->type() == QEvent::Resize) {
        buffer = QImage();
        axes = QImage();
    }
    return QWidget::eventFilter(watched, event);
}

void TDepthGraphForm::NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t)
{
    // The row is taken in before any redraw, so the new drawing already contains it.
    runCopies.TakeRow(time);
    if (NoteDepthValue(data, sensor, value))
        axes = QImage();
    if (redraw)
        RedrawDiagram();
}

void TDepthGraphForm::PrintCommand()
{
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Without a printer the diagram goes into a PDF file.
        const QString file = AskPdfFile ? AskPdfFile() : QString();
        if (file.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ApplyPrintSetup(printer);
    } else if (!RunPrintDialog(printer, this)) {
        return;
    }
    PrintShowingFailure(printer, [&] { PrintDiagram(printer); });
}

void TDepthGraphForm::PrintDiagram(QPrinter& printer)
{
    printer.setDocName(QStringLiteral("VANTOR3"));
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int fontHeight = AspectFontHeight(ProgramOptions.PrintFontHeight, page.width(), page.height());
    // For a full-size upright page the text is made smaller, for instance 100 becomes 66.
    if (ProgramOptions.Full_Size && page.height() > page.width())
        fontHeight = int(fontHeight * 0.66);
    TPainterCanvas canvas(painter, TTargetKind::Printer, TGraphDrawOptions::FromProgramOptions());
    canvas.SetMapping(ScreenMapping(page.size()));
    if (HasSeries()) {
        DrawDepthAxes(canvas, data, fontHeight);
        DrawCurvesOn(canvas);
    }
    // The canvas draws through the painter, so anything it still holds must go out before the
    // painter ends.
    canvas.Flush();
    painter.end();
}
