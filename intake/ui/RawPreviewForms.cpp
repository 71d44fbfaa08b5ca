/*
 * Shows raw sensor data in two windows, one as read-only text that can be printed, the other as a
 * graph of a single sensor. The graph is redrawn from the series on each paint, in two passes over
 * the same plot settings. The first pass draws nothing and yields the value range, from which the
 * axes are built; the second draws the curve.
 */
#include "intake/ui/RawPreviewForms.h"

#include "core/base/LangTexts.h"
#include "core/series/TmpSensorData.h"
#include "core/stations/StationRecords.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/PrintDialog.h"
#include "graph/draw/GraphDrawOptions.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QTextEdit>

namespace {

constexpr int PlotSize = 6000;
constexpr int TickLength = 133;
// A maximum below this limit, close to the lowest finite float, means that the series gave no
// value.
constexpr float NoValueLimit = -3.3e38f;

} // namespace

TUV3RohNumFrm::TUV3RohNumFrm(QWidget* owner) : QMainWindow(owner)
{
    setObjectName(QStringLiteral("UV3RohNumFrm"));
    // The window deletes itself when closed, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 5300);
    richEdit = new QTextEdit(this);
    richEdit->setObjectName(QStringLiteral("RichEdit"));
    richEdit->setReadOnly(true);
    richEdit->setFontFamily(QStringLiteral("monospace"));
    setCentralWidget(richEdit);
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = menuBar()->addMenu(LangMenuText(65));
    file->setObjectName(QStringLiteral("MnuFile"));
    SetTag(file, 65);
    QAction* print = file->addAction(QString());
    print->setObjectName(QStringLiteral("MnuPrint"));
    SetTag(print, 81);
    file->addSeparator();
    QAction* exit = file->addAction(QString());
    exit->setObjectName(QStringLiteral("MnuExit"));
    SetTag(exit, 69);
    connect(print, &QAction::triggered, this, &TUV3RohNumFrm::MnuPrintClick);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    resize(560, 600);
    // Print and exit were added without text, so this must run after their tags are set.
    TranslateComponents(this);
}

void TUV3RohNumFrm::SetText(const QString& text)
{
    richEdit->setPlainText(text);
}

void TUV3RohNumFrm::MnuPrintClick()
{
    QPrinter printer;
    // When the dialog returns false, nothing is printed.
    if (RunPrintDialog(printer, this))
        PrintShowingFailure(printer, [&] { richEdit->print(&printer); });
}

// Takes over the series, which may be null; then just the title and axes are painted. The plot
// ends one past the entry's To, so From 10 and To 12 give a range from 10 to 13.
TUV3RohGrafFrm::TUV3RohGrafFrm(std::unique_ptr<TTmpSensorData> series, const TRawPoolEntry& entry, QWidget* owner)
    : QWidget(owner, Qt::Window), series(std::move(series)), station(entry.Station), sensor(entry.Sensor),
      start(entry.From), end(entry.To + 1)
{
    setObjectName(QStringLiteral("UV3RohGrafFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(640, 420);
}

// Defined where TTmpSensorData is a complete type, which unique_ptr needs to delete the series.
TUV3RohGrafFrm::~TUV3RohGrafFrm() = default;

void TUV3RohGrafFrm::paintEvent(QPaintEvent*)
{
    // Override cursors are stacked, so a return added before the restore at the end would leave
    // the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TSsParameter defaults;
    InitSensorParams(sensor, defaults);
    defaults.Name.clear();
    defaults.Unit.clear();
    QPainter painter(this);
    const TGraphDrawOptions options = TGraphDrawOptions::FromProgramOptions();
    TPainterCanvas canvas(painter, TTargetKind::Screen, options);
    const int w = width();
    // The height divides the width below, so it is kept at 1 or more.
    const int h = std::max(1, height());
    SetGraphMapping(w, h, canvas, false);
    const int g = options.GraphicsFontHeight;
    // The font height is the mean of g and g scaled by 0.4 times the aspect ratio. At 640 by 420
    // with g 100 that is (60.95 + 100) / 2, cut to 80, and the title gets 160.
    const int f = int((g * (double(w) / h * 0.4) + g) / 2);
    DrawTextForDevice(canvas, PlotSize / 2, 7600, 0, 2 * f, 2 * f, station + QStringLiteral(" / ") + sensor, taCentre);

    TSeriesPlot plot;
    plot.Start = start;
    plot.End = end;
    plot.GraphType = gtPolygon;
    // With Draw off this pass only finds min and max, which the axes need before anything can be
    // placed.
    plot.Draw = false;
    if (series)
        PaintSensorGraph(canvas, *series, defaults, min, max, plot);
    // A file without values still gets axes.
    if (min == max || max < NoValueLimit) {
        min = 0;
        max = 1;
    }
    TAxisRangeHolder range{min, max, 0, PlotSize};
    TValueAxis valueAxis;
    valueAxis.Min = min;
    valueAxis.Max = max;
    valueAxis.Grid = true;
    valueAxis.Header = false; // no graph description here
    valueAxis.ValueToCoordinate = [range](double value) { return range.ValueToY(value); };
    valueAxis.Format = QStringLiteral("0.00");
    valueAxis.FontHeight = f;
    valueAxis.TickLength = TickLength;
    PaintValueAxis(nullptr, canvas, valueAxis);
    TTimeAxis timeAxis;
    timeAxis.Start = start;
    timeAxis.End = end;
    timeAxis.FontHeight = f;
    timeAxis.TickLength = TickLength;
    PaintTimeAxis(canvas, timeAxis);
    if (series) {
        // The curve comes after the axes, so it lies over the grid lines.
        plot.Draw = true;
        PaintSensorGraph(canvas, *series, defaults, min, max, plot);
    }
    QApplication::restoreOverrideCursor();
}
