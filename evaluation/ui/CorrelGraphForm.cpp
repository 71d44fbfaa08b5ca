/*
 * Shows two sensors' values as a scatter diagram or as a correlogram, on screen and in print.
 * CalcCorrelation builds the value pairs and their statistics; drawing reaches them through
 * PrepareDiagram, and the screen keeps the result as an image until DropPicture discards it.
 * Correlograms are computed by a worker: a paint requests one, and CorrelogramDone stores it and
 * asks for another paint. A key made of the settings and a counter of pairings tells whether the
 * stored correlogram still fits.
 */
#include "evaluation/ui/CorrelGraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/ui/DayDates.h"
#include "core/ui/PrintDialog.h"
#include "core/ui/ScreenFit.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"
#include "evaluation/ui/EvaluationWindowParts.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphSensor.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CaptionText = 463;
constexpr double SecondsPerDay = 86400;

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, int tag)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    SetTag(action, tag);
    return action;
}

// Rounds to the nearest second and stops at 23:59:59, as QTime cannot hold 24:00:00: 1.0 / 24
// gives 01:00:00, while 1.0 gives 23:59:59.
QTime TimeOfDays(double days)
{
    const int seconds = int(std::clamp(std::llround(days * SecondsPerDay), 0LL, 86399LL));
    return QTime(0, 0).addSecs(seconds);
}

TCorrelAxisSeries AxisSeriesOf(const TGraphSensor& sensor, double yMin, double yMax)
{
    const QString unit = sensor.Params.OutputCalc ? sensor.Params.OutputUnit : sensor.Params.Unit;
    const QString name = sensor.Params.Name.isEmpty() ? sensor.Params.Nr : sensor.Params.Name;
    return {name, unit, float(yMin), float(yMax)};
}

// The first sensor's value in the graph's shown period decides whether anything is drawn.
bool HasValuesIn(TSensorData& data, double start, double end)
{
    // Locate moves the sensor's own cursor, so a caller must not count on its position afterwards.
    data.Locate(start + 1.0 / TenthsPerDay);
    return !data.AtEnd && TimeBefore(data.CurTime, end);
}

} // namespace

// The parameters first and second hide the members of the same name and are empty once moved from,
// so the body has to reach the sensors through this->. The controls must exist before
// ApplyLanguage runs, because it translates them and updates paintBox.
TCorrelGraphForm::TCorrelGraphForm(const TGraphEvaluationContext& graph, std::unique_ptr<TGraphSensor> first,
                                   std::unique_ptr<TGraphSensor> second, int requestedType)
    : QMainWindow(graph.Parent, Qt::Window)
    , graph(graph)
    , first(std::move(first))
    , second(std::move(second))
    , sensorCount(std::max(1, int(graph.Sensors.size())))
{
    setObjectName(QStringLiteral("CorrelGraphForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    Dialogs = {InputBoxOver(this), PrinterDialogOver(this)};
    BuildControls();
    BuildMenus();
    ApplyLanguage();
    resize(617, 454);

    diagram.Header.clear();
    // A type outside the range, such as the -1 passed by OpenCorrelationWindow, picks the default,
    // which is scatter for two or more sensors. A single sensor gets the autocorrelogram even if
    // another type was requested.
    type = requestedType >= ctScatter && requestedType <= ctAutoCorrelogram
               ? requestedType
               : (sensorCount < 2 ? ctAutoCorrelogram : ctScatter);
    if (sensorCount < 2)
        type = ctAutoCorrelogram;
    typeBox->setCurrentIndex(type);
    const TGraphEvaluationSensor none;
    const TGraphEvaluationSensor& a = graph.Sensors.empty() ? none : graph.Sensors[0];
    // With one sensor both axes take their limits from the same curve; none supplies defaults when
    // no curve is listed.
    const TGraphEvaluationSensor& b = sensorCount < 2 ? a : graph.Sensors[1];
    diagram.First = AxisSeriesOf(*this->first, a.YMin, a.YMax);
    diagram.Second = AxisSeriesOf(*this->second, b.YMin, b.YMax);
    const int decimals = this->first->Params.Decimals;
    diagram.FormatValue = [decimals](double v) { return FormatFloatPattern(v, DecimalsPattern(decimals)); };

    // The first sensor's storage interval, else the second's, else an hour.
    const int tenths = this->first->IntervalTenths() ? this->first->IntervalTenths() : this->second->IntervalTenths();
    interval = tenths > 0 ? double(tenths) / TenthsPerDay : 1.0 / 24;
    {
        // Blocked, because timeChanged would otherwise mark the interval as changed by the user.
        const QSignalBlocker quiet(intervalEdit);
        intervalEdit->setTime(TimeOfDays(interval));
    }
    TakeOverSpan();
    CalcCorrelation();
}

TCorrelGraphForm::~TCorrelGraphForm() = default;

void TCorrelGraphForm::BuildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paintBox = new TPagePaintBox(QStringLiteral("PaintBox1"), [this](QPainter& painter, QSize size) { PaintBox(painter, size); },
                                   [this](QPoint device) { PressAt(device); });
    layout->addWidget(paintBox, 1);

    auto* panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(25);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 0);
    redrawButton = new QPushButton(QStringLiteral("Neu zeichnen"), panel);
    redrawButton->setObjectName(QStringLiteral("RedrawButton"));
    SetTag(redrawButton, 451);
    spanLabel = new QLabel(QStringLiteral("Zeitspanne"), panel);
    spanLabel->setObjectName(QStringLiteral("SpanLabel"));
    SetTag(spanLabel, 452);
    spanDaysEdit = new QLineEdit(QStringLiteral("10"), panel);
    spanDaysEdit->setObjectName(QStringLiteral("SpanDaysEdit"));
    spanDaysEdit->setMaximumWidth(60);
    spanTimeEdit = new QTimeEdit(QTime(0, 0), panel);
    spanTimeEdit->setObjectName(QStringLiteral("SpanTimePicker"));
    spanTimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    intervalLabel = new QLabel(QStringLiteral("Intervall"), panel);
    intervalLabel->setObjectName(QStringLiteral("IntervalLabel"));
    SetTag(intervalLabel, 306);
    intervalEdit = new QTimeEdit(QTime(1, 0), panel);
    intervalEdit->setObjectName(QStringLiteral("IntervalPicker"));
    intervalEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    typeBox = new QComboBox(panel);
    typeBox->setObjectName(QStringLiteral("TypeBox"));
    // The order must match the ct values, since the list index is used directly as the diagram
    // type.
    typeBox->addItems({QStringLiteral("Streudiagramm"), QStringLiteral("Kreuzkorrelogramm"),
                       QStringLiteral("Autokorrelogramm")});
    SetTag(typeBox, 454);
    for (QWidget* w : std::initializer_list<QWidget*>{redrawButton, spanLabel, spanDaysEdit, spanTimeEdit,
                                                       intervalLabel, intervalEdit, typeBox})
        row->addWidget(w);
    row->addStretch(1);
    layout->addWidget(panel);
    setCentralWidget(central);

    connect(redrawButton, &QPushButton::clicked, this, &TCorrelGraphForm::Redraw);
    // The span does not enter the pairing, so a new one only needs a new picture and, through the
    // key, a new correlogram.
    connect(spanDaysEdit, &QLineEdit::editingFinished, this, [this] {
        spanValid = ReadSpan(true);
        DropPicture();
    });
    connect(spanTimeEdit, &QTimeEdit::editingFinished, this, [this] {
        spanValid = ReadSpan(true);
        DropPicture();
    });
    // Only noted here; the pairing waits until Redraw is pressed.
    connect(intervalEdit, &QTimeEdit::timeChanged, this, [this] { intervalChanged = true; });
    // The activated signal reports the user's choice alone, so the setCurrentIndex calls in the
    // constructor and in SetType do not trigger it.
    connect(typeBox, &QComboBox::activated, this, &TCorrelGraphForm::SetType);
}

void TCorrelGraphForm::BuildMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    fileMenu->setObjectName(QStringLiteral("DateiMenu"));
    SetTag(fileMenu, 65);
    connect(AddItem(fileMenu, "KopfzeileMenuItem", QStringLiteral("&Kopfzeile"), 449), &QAction::triggered, this,
            &TCorrelGraphForm::EditHeader);
    fileMenu->addSeparator();
    connect(AddItem(fileMenu, "DruckenMenuItem", QStringLiteral("&Drucken"), 81), &QAction::triggered, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        if (Dialogs.SetUpPrinter && Dialogs.SetUpPrinter(printer))
            PrintShowingFailure(printer, [&] { Print(printer); });
    });
    QMenu* extras = menuBar()->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("ExtrasMenu"));
    SetTag(extras, 85);
    differencesItem = AddItem(extras, "DifferenzenMenuItem", QStringLiteral("Größte &Differenzen"), 450);
    differencesItem->setCheckable(true);
    // Set as the menu opens, so code that changes type need not touch the item.
    connect(extras, &QMenu::aboutToShow, this, [this] { differencesItem->setEnabled(type == ctScatter); });
    connect(differencesItem, &QAction::toggled, this, &TCorrelGraphForm::SwitchDifferences);
}

void TCorrelGraphForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
    // The titles and headings drawn in the diagram follow the language as well.
    DropPicture();
}

void TCorrelGraphForm::TakeOverSpan()
{
    const int days = int(WholePart(graph.RangeEnd - graph.RangeStart));
    // Part days are dropped but at least one day remains: a range of 10.5 days gives 10, one of
    // 0.25 gives 1. Since setText does not emit editingFinished, ReadSpan has to be called
    // explicitly below.
    spanDaysEdit->setText(QString::number(std::max(days, 1)));
    // Only the user's changes of the interval ask for a recomputation on redraw.
    if (graph.ValueType != cvSingle) {
        const QSignalBlocker quiet(intervalEdit);
        intervalEdit->setTime(QTime(0, 0));
    }
    spanValid = ReadSpan(false);
    EnableControls();
}

// A field is usable only where its value counts: the interval for single values, the span for
// correlograms. Call this after a change of type or value type.
void TCorrelGraphForm::EnableControls()
{
    const bool single = graph.ValueType == cvSingle;
    intervalEdit->setEnabled(single);
    intervalLabel->setEnabled(single);
    const bool correlogram = type != ctScatter;
    spanDaysEdit->setEnabled(correlogram);
    spanTimeEdit->setEnabled(correlogram);
    spanLabel->setEnabled(correlogram);
}

void TCorrelGraphForm::CalcCorrelation()
{
    // Single values use the field's interval, converted to days, and daily values one day; other
    // value types leave interval as it was. The field was filled in whole seconds, so the storage
    // interval found by the constructor is replaced by its rounded form.
    if (graph.ValueType == cvSingle)
        interval = DayFractionOfTime(intervalEdit->time());
    else if (graph.ValueType == cvDaily)
        interval = 1;
    TCorrelSource source;
    source.A = first->Data.get();
    source.B = second->Data.get();
    if (!graph.Sensors.empty()) {
        // Shifts count relative to the active curve, which itself gets 0. With offsets 2 and 5 and
        // slot 1 active, A gets -3 and B gets 0. The clamp keeps an active slot outside the list
        // from indexing past it.
        const double activeShift = graph.Sensors[size_t(std::clamp(graph.ActiveSlot, 0, sensorCount - 1))].TimeOffset;
        source.OffsetA = graph.Sensors[0].TimeOffset - activeShift;
        source.OffsetB = sensorCount < 2 ? source.OffsetA : graph.Sensors[1].TimeOffset - activeShift;
    }
    source.RuleA = first->Params.Tolerance;
    source.RuleB = second->Params.Tolerance;
    TCorrelRequest request;
    request.ValueType = graph.ValueType;
    request.SourceType = graph.SourceType;
    request.Start = graph.RangeStart;
    request.End = graph.RangeEnd;
    request.Interval = interval;
    request.MonthOffset = ProgramOptions.Year_MonthOffset;
    request.WithDifferences = withDifferences;
    values = BuildValuePairs(source, request);
    // Part of the correlogram key: raising it makes a correlogram of earlier pairs stale without
    // comparing the pairs themselves.
    ++valuesComputed;
    // Fewer than two pairs keep the statistics shown before.
    CalcPairStatistics(values, stats);
}

// A running computation belongs to the old pairs and is cancelled before they are replaced. With
// single values and a zero interval nothing can be paired, so the earlier pairs and statistics
// stay and are drawn again.
void TCorrelGraphForm::UpdateFromGraph()
{
    CancelCorrelogram();
    EnableControls();
    DropPicture();
    if (graph.ValueType != cvSingle || DayFractionOfTime(intervalEdit->time()) > 0)
        CalcCorrelation();
    paintBox->update();
}

// The number of sensors is fixed when the window opens, as first and second are not reopened here.
// Further curves in now are ignored, and curves missing from it keep their former settings.
void TCorrelGraphForm::TakeOver(const TGraphEvaluationContext& now)
{
    graph.ValueType = now.ValueType;
    graph.SourceType = now.SourceType;
    graph.ActiveSlot = now.ActiveSlot;
    graph.RangeStart = now.RangeStart;
    graph.RangeEnd = now.RangeEnd;
    // The cursors stay those of the curves the window was opened on.
    for (size_t i = 0; i < std::min(graph.Sensors.size(), now.Sensors.size()); ++i)
        graph.Sensors[i] = now.Sensors[i];
    TakeOverSpan();
    // In a scatter diagram the graph's axis limits replace those the user set through PressAt;
    // with a correlogram showing, the scatter axes are left as they were.
    if (type == ctScatter && !graph.Sensors.empty()) {
        const TGraphEvaluationSensor& b = graph.Sensors[sensorCount < 2 ? 0 : 1];
        diagram.First.Min = graph.Sensors[0].YMin;
        diagram.First.Max = graph.Sensors[0].YMax;
        diagram.Second.Min = b.YMin;
        diagram.Second.Max = b.YMax;
    }
    UpdateFromGraph();
}

void TCorrelGraphForm::SetType(int index)
{
    // With one sensor any choice falls back to the autocorrelogram, and the box is set back to
    // show it. The pairs do not depend on the type, so nothing is paired again; the next paint
    // requests a correlogram if the key calls for one.
    type = sensorCount == 1 ? ctAutoCorrelogram : index;
    typeBox->setCurrentIndex(type);
    EnableControls();
    DropPicture();
}

void TCorrelGraphForm::Redraw()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CancelCorrelogram();
    spanValid = ReadSpan(true);
    // With an unchanged interval the pairs still hold, and a new picture is enough.
    if (!intervalChanged) {
        DropPicture();
    } else if (DayFractionOfTime(intervalEdit->time()) > 0) {
        UpdateFromGraph();
        // Cleared only on this path; a refused zero leaves it set, so the next press checks the
        // interval again.
        intervalChanged = false;
    } else {
        ShowMessage(LangText(164));
        intervalEdit->setFocus();
    }
    QApplication::restoreOverrideCursor();
}

void TCorrelGraphForm::SwitchDifferences(bool on)
{
    // Pairs built with differences also serve without them, so only switching on may need a new
    // pairing; switching off just redraws.
    withDifferences = on;
    if (on && !values.WithDifferences)
        UpdateFromGraph();
    else
        DropPicture();
}

void TCorrelGraphForm::DropPicture()
{
    // The null image is what makes PaintBox draw afresh. As update only queues a repaint, several
    // calls in a row cost one drawing.
    picture = QImage();
    paintBox->update();
}

void TCorrelGraphForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandWindowKeyToShell(event->key(), event->modifiers().testFlag(Qt::ShiftModifier)))
        QMainWindow::keyPressEvent(event);
}

void TCorrelGraphForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    DropPicture();
}

// On failure diagram.Span keeps its last valid value, and the false stored in spanValid keeps the
// page blank. Pass report as false when the program filled the field itself, so that no message
// appears.
bool TCorrelGraphForm::ReadSpan(bool report)
{
    double span = 0;
    switch (ReadCorrelationSpan(spanDaysEdit->text(), DayFractionOfTime(spanTimeEdit->time()), span)) {
    case TSpanCheck::NotANumber:
        if (report) {
            ShowMessage(LangText(565));
            spanDaysEdit->setFocus();
        }
        return false;
    case TSpanCheck::Zero:
        if (report)
            ShowMessage(LangText(457));
        return false;
    case TSpanCheck::Valid:
        diagram.Span = span;
        return true;
    }
    return false;
}

// Needed before each drawing, because diagram holds pointers to values, stats and correlogram and
// copies of the other settings. Differences are shown only if the present pairs contain them,
// which need not be so when UpdateFromGraph skipped the pairing.
void TCorrelGraphForm::PrepareDiagram()
{
    diagram.Type = type;
    diagram.ValueType = graph.ValueType;
    diagram.Start = graph.RangeStart;
    diagram.End = graph.RangeEnd;
    diagram.Values = &values;
    diagram.Stats = &stats;
    diagram.ShowDifferences = withDifferences && values.WithDifferences;
    diagram.HasValues = HasValuesIn(*first->Data, graph.RangeStart, graph.RangeEnd);
    diagram.Correlogram = ReadyCorrelogram();
}

TCorrelGraphForm::TCorrelogramKey TCorrelGraphForm::CorrelogramKey() const
{
    // The span changes the correlogram without changing the pairs, so it stands in the key beside
    // the counter.
    return {type == ctAutoCorrelogram, graph.ValueType, graph.RangeStart, diagram.Span, valuesComputed};
}

const TCorrelogram* TCorrelGraphForm::ReadyCorrelogram() const
{
    // A correlogram computed for other settings counts as none, so outdated bars are not drawn.
    return correlogramFor == CorrelogramKey() ? &correlogram : nullptr;
}

void TCorrelGraphForm::RequestCorrelogram()
{
    // Each new picture of a valid span comes through here, for instance while the window is being
    // resized. Without the test for a running request with the same key, the computation would be
    // started over each time.
    if (type == ctScatter || ReadyCorrelogram() || (correlogramWorker.Running() && requested == CorrelogramKey()))
        return;
    requested = CorrelogramKey();
    correlogramWorker.Start({values, stats, requested->AutoCorrelation, requested->ValueType, requested->Start,
                             requested->Span});
    paintBox->setCursor(Qt::WaitCursor);
}

void TCorrelGraphForm::CancelCorrelogram()
{
    // The last finished correlogram is kept and serves again if its key still fits.
    correlogramWorker.Cancel();
    paintBox->unsetCursor();
}

void TCorrelGraphForm::CorrelogramDone(const TCorrelogram& result)
{
    correlogram = result;
    // Takes the key noted at the start and not the present one, since the span may have changed
    // meanwhile; the next paint then finds a mismatch and requests again. This must run on the
    // window's thread, as it touches widgets.
    correlogramFor = requested;
    paintBox->unsetCursor();
    DropPicture();
}

void TCorrelGraphForm::DrawDiagram(TGraphCanvas& canvas, int printerTextHeight, int printerDotsPerInch)
{
    // The caller must have set the canvas mapping, because the square factor and the smallest
    // printed text height are derived from it.
    PrepareDiagram();
    diagram.SquareFactor = type == ctScatter ? SquareFactor(canvas.Mapping()) : 1;
    diagram.PrinterTextHeight = printerTextHeight;
    diagram.MinPrinterTextHeight =
        canvas.IsPrinter()
            ? PrinterTextHeightOfPoints(canvas.Mapping(), printerDotsPerInch, MinPrintedTextPoints)
            : 0;
    // Only the screen can show a correlogram as pending, because it is painted again when the
    // worker is done and a printed page is not.
    diagram.CorrelogramPending = !canvas.IsPrinter() && type != ctScatter && !diagram.Correlogram;
    DrawCorrelationDiagram(canvas, diagram);
}

void TCorrelGraphForm::PaintBox(QPainter& painter, QSize size)
{
    // Repaints without a change just copy the kept image; a dropped picture or a new size has it
    // drawn again.
    if (picture.isNull() || picture.size() != size) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A span that is no number or zero draws nothing; the message came when it was entered.
        if (spanValid && !size.isEmpty()) {
            // This painter ends with the block, so the image is no longer being painted on when it
            // is copied to the widget.
            QPainter imagePainter(&picture);
            TPainterCanvas canvas(imagePainter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
            SetCorrelationMapping(size.width(), size.height(), canvas, false);
            // Kept in diagram because PressAt needs the same height to find the scale zones as
            // they were drawn.
            diagram.ScreenTextHeight =
                CorrelationTextHeight(ProgramOptions.GraphicsFontHeight, size.width(), size.height());
            // A long correlogram is computed off this thread; the bars come when it is done.
            RequestCorrelogram();
            DrawDiagram(canvas, diagram.PrinterTextHeight);
        }
    }
    painter.drawImage(0, 0, picture);
}

void TCorrelGraphForm::Print(QPrinter& printer)
{
    if (!spanValid)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPainter painter;
    // If begin fails, nothing is drawn and only the cursor is restored.
    if (painter.begin(&printer)) {
        const TGraphDrawOptions options = TGraphDrawOptions::FromProgramOptions();
        TPainterCanvas canvas(painter, TTargetKind::Printer, options);
        SetCorrelationMapping(0, 0, canvas, true);
        const QSizeF page = printer.pageLayout().paintRect(QPageLayout::Millimeter).size();
        const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
        DrawDiagram(canvas,
                    CorrelationPrinterTextHeight(ProgramOptions.PrintFontHeight, page.width(), page.height(),
                                                 options.FullSize && portrait),
                    printer.resolution());
        painter.end();
    }
    QApplication::restoreOverrideCursor();
}

void TCorrelGraphForm::PressAt(QPoint device)
{
    // The mapping is rebuilt from the box's current size, so the click is looked up in the same
    // logical units the screen drawing uses.
    const QPoint logical = CorrelationScreenMapping(paintBox->width(), paintBox->height()).ToLogical(device);
    const TScaleZone zone = ScaleZoneAt(diagram, logical, diagram.ScreenTextHeight);
    if (zone == TScaleZone::None)
        return;
    const bool scatter = type == ctScatter;
    // The vertical scale belongs to the second sensor in a scatter diagram and to the correlation
    // otherwise; the horizontal zones change the first sensor's limits.
    double& yMin = scatter ? diagram.Second.Min : diagram.CorrelMin;
    double& yMax = scatter ? diagram.Second.Max : diagram.CorrelMax;
    double* end = nullptr;
    double opposite = 0;
    switch (zone) {
    case TScaleZone::YMax:
        end = &yMax;
        opposite = yMin;
        break;
    case TScaleZone::YMin:
        end = &yMin;
        opposite = yMax;
        break;
    case TScaleZone::XMin:
        end = &diagram.First.Min;
        opposite = diagram.First.Max;
        break;
    default:
        end = &diagram.First.Max;
        opposite = diagram.First.Min;
        break;
    }
    const bool upper = zone == TScaleZone::YMax || zone == TScaleZone::XMax;
    QString text = diagram.FormatValue(*end);
    if (!Dialogs.AskText(LangText(55), LangText(upper ? 56 : 57), text))
        return;
    // Equal ends would leave a scale without length. On a scale of 0..30 a new upper end of 0 is
    // refused, while other numbers are accepted, even one below the lower end.
    double value = 0;
    // A text that is no number is ignored; the opposite end's value is refused.
    if (!TryStrToFloatLocal(LocalizeDecimalSeparator(text.trimmed()), value) || value == opposite)
        return;
    *end = value;
    DropPicture();
}

void TCorrelGraphForm::EditHeader()
{
    QString text = diagram.Header;
    if (Dialogs.AskText(LangText(CaptionText), LangText(342) + QLatin1Char(':'), text))
        diagram.Header = text;
    // With no picture, the next paint draws the heading anyway. Otherwise it is painted onto the
    // kept image without drawing the diagram again, so replacing the old text is up to
    // DrawCorrelationHeader.
    if (picture.isNull())
        return;
    QPainter imagePainter(&picture);
    TPainterCanvas canvas(imagePainter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    SetCorrelationMapping(picture.width(), picture.height(), canvas, false);
    DrawCorrelationHeader(canvas, diagram);
    paintBox->update();
}

TCorrelGraphForm* OpenCorrelationWindow(const TGraphEvaluationContext& context)
{
    // A window found open is returned as it is; context is not handed to it here.
    if (auto* open = RaiseOpenWindow<TCorrelGraphForm>(context.Parent))
        return open;
    // Slots beyond the list fall back to the context's own station and sensor.
    const auto open = [&](int slot) -> std::unique_ptr<TGraphSensor> {
        const bool listed = slot < int(context.Sensors.size());
        QString error;
        auto sensor = OpenGraphSensor(context.Workspace, listed ? context.Sensors[size_t(slot)].Station : context.Station,
                                      listed ? context.Sensors[size_t(slot)].Sensor : context.Sensor, true, error);
        if (!sensor)
            ShowMessage(error);
        return sensor;
    };
    std::unique_ptr<TGraphSensor> first = open(0);
    if (!first)
        return nullptr;
    // With fewer than two curves the same sensor is opened twice, so the pairing has two separate
    // objects to read from.
    std::unique_ptr<TGraphSensor> second = open(context.Sensors.size() < 2 ? 0 : 1);
    if (!second)
        return nullptr;
    // The form is a child of the graph window and has a RedrawButton too, hence the window() test
    // below; without it the form's own button would also call TakeOver. With form as the context
    // object, the connection ends when the form is deleted.
    auto* form = new TCorrelGraphForm(context, std::move(first), std::move(second), -1);
    // Centred on the screen, not wherever the window manager finds room (a screen corner).
    CentreOnScreen(*form);
    // The graph window's own evaluate button makes the window take over what the graph shows.
    if (auto* graphForm = dynamic_cast<TGraphForm*>(context.Parent))
        for (QPushButton* button : graphForm->findChildren<QPushButton*>(QStringLiteral("RedrawButton")))
            if (button->window() == graphForm)
                QObject::connect(button, &QPushButton::clicked, form,
                                 [form, graphForm] { form->TakeOver(graphForm->EvaluationContext()); });
    form->show();
    // The window deletes itself when closed, so the pointer holds only until then and the caller
    // must not delete it.
    return form;
}
