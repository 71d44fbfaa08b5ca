#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationLists.h"
#include "core/ui/DayDates.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphHeader.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"
#include "graph/editor/ValueClipboard.h"
#include "graph/ui/AvgDlg.h"
#include "graph/ui/CurveToolControl.h"
#include "graph/ui/DayInfoForm.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphExportMenu.h"
#include "graph/ui/GraphImportMenu.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/ui/ImageReuse.h"
#include "graph/ui/SearchGapForm.h"
#include "graph/ui/StationTreeDock.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/GapSearch.h"
#include "graph/window/GraphFiles.h"
#include "graph/window/GraphPrinting.h"
#include "graph/window/GraphRecompute.h"
#include "graph/window/CurveDecorations.h"
#include "graph/window/DayOverview.h"
#include "graph/window/DepthPlotMenu.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/ImportPluginRun.h"
#include "graph/window/MultiGraphConfig.h"
#include "graph/window/MultiGraphScaling.h"
#include "graph/window/MultiGraphLegend.h"
#include "graph/window/NotePlacement.h"
#include "graph/window/OnlineView.h"
#include "graph/window/PluginMenus.h"
#include "graph/window/SensorDrop.h"
#include "graph/window/SingleValueCurve.h"
#include "graph/window/SumLine.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTimer>
#include <QUrl>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr int TickLength = 100;
constexpr int HandleSize = 9;
const QColor SlotColors[MaxGraphSensors] = {Qt::black,     Qt::red,     Qt::blue,
                                            Qt::darkGreen, Qt::magenta, QColor(128, 0, 128)};

QString ValueFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(qBound(1, decimals, 10), QLatin1Char('0'))
                        : QStringLiteral("0");
}

template <class Slot>
QAction* AddMenuItem(QMenu& menu, const char* name, const QString& caption, Slot slot, bool checkable = false)
{
    QAction* item = menu.addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(checkable);
    if constexpr (std::is_invocable_v<Slot, bool>)
        QObject::connect(item, &QAction::triggered, &menu, slot);
    else
        QObject::connect(item, &QAction::triggered, &menu, [slot](bool) { slot(); });
    return item;
}

QMenu* AddSubMenu(QMenu& menu, const char* name, const QString& caption)
{
    QMenu* sub = menu.addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name));
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    return sub;
}

// Sets every item of the menu and its submenus that has a state.
void ApplyMenuStates(QMenu& menu, const TMenuStates& states)
{
    for (QAction* item : menu.findChildren<QAction*>()) {
        const auto it = states.find(item->objectName());
        if (it == states.end())
            continue;
        item->setEnabled(it->second.Enabled);
        item->setVisible(it->second.Visible);
        if (item->isCheckable())
            item->setChecked(it->second.Checked);
        if (!it->second.Caption.isEmpty())
            item->setText(it->second.Caption);
    }
}

TCurveColors ColorsFor(const TGraphSensor& sensor, bool multigraph)
{
    TCurveColors colors;
    colors.Curve = sensor.Settings.Color;
    colors.Changed = colors.NotForStat = colors.Curve;
    if (!multigraph && sensor.Params.ShowChanged)
        colors.Changed = ColorFromStored(ProgramOptions.Modified_Color);
    if (!multigraph && sensor.Params.ShowNotForStatistics)
        colors.NotForStat = ColorFromStored(ProgramOptions.NfS_Color);
    return colors;
}
} // namespace

TGraphForm::TGraphForm(std::unique_ptr<TGraphSensor> sensor, double start, double end, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GraphForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    AskAxisLimit = [this](const QString& caption, const QString& prompt, QString& answer) {
        bool ok = false;
        answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, answer, &ok);
        return ok;
    };
    AskColor = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    AskMultiGraphName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, LangText(86).remove(QLatin1Char('&')), LangText(124), QLineEdit::Normal,
                                     name, &ok);
        return ok;
    };
    SaveMultiGraph = [this] { WriteMultiGraph(); };
    AskExportPluginTarget = [this](TExportPluginTarget target) {
        if (target == TExportPluginTarget::Folder)
            return QFileDialog::getExistingDirectory(this, LangText(180));
        return QFileDialog::getSaveFileName(this, LangText(180));
    };
    AskSaveMultiGraph = [this](const QString& text) {
        switch (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)) {
        case QMessageBox::Yes:
            return TSaveAnswer::Yes;
        case QMessageBox::No:
            return TSaveAnswer::No;
        default:
            return TSaveAnswer::Cancel;
        }
    };
    sensor->Settings.Color = Qt::black;
    sensors.push_back(std::move(sensor));
    view.YMin = baseYMin = ActiveGraph().Settings.YMin;
    view.YMax = baseYMax = ActiveGraph().Settings.YMax;
    xRaster = ProgramOptions.XRaster;
    yRaster = ProgramOptions.YRaster;
    showAllAxes = ProgramOptions.Multi_All_Axes;
    dynamicAxes = ProgramOptions.Multi_Dynamic_Axes;
    BuildControls();
    avgDlg = new TAvgDlg(this, aggregateLines, [this] { RedrawGraph(); }, [this] {
        if (aggregateLines.FilterShown)
            SetMovingAverage(false);
    });
    const TSsParameter& p = ActiveGraph().Params;
    if (start != 0 && end != 0)
        period = {start, end};
    else
        period = InitialRange(p.DataTo != 0 ? p.DataTo : 0, NowDateTime(), ProgramOptions.Last_N_Days);
    SetTimeRange(false, period.Start, period.End);
    // Both rulers start at the end of the range, on the value stored there.
    for (int r = 0; r < 2; ++r)
        MoveRuler(r, view.EndTime);
    UpdateControls();
    resize(900, 700);
}

TGraphForm::~TGraphForm()
{
    // The dialog is a child, deleted after this window's members are gone.
    avgDlg->Detach();
    StationTreeDock::Release(*this);
}

void TGraphForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    BuildFileMenu(menuBar);
    BuildExtrasMenu(menuBar);
    BuildInfoMenu(menuBar);
    BuildOriginalDataMenu(menuBar);
    BuildMultiGraphMenu(menuBar);
    BuildPluginMenus(menuBar);
    layout->setMenuBar(menuBar);

    notizMemo = new QPlainTextEdit(this);
    notizMemo->setObjectName(QStringLiteral("NotizMemo"));
    notizMemo->document()->setDocumentMargin(1);
    notizMemo->hide();
    notizMemo->installEventFilter(this);
    connect(notizMemo, &QPlainTextEdit::textChanged, this, [this] {
        FitNoteMemo();
        if (editedNote >= 0) {
            notes[size_t(editedNote)].Lines = notizMemo->toPlainText().split(QLatin1Char('\n'));
            paintBox->update();
        }
    });
    connect(notizMemo, &QPlainTextEdit::cursorPositionChanged, this, &TGraphForm::FitNoteMemo);

    navBar = new TGraphNavBar(this);
    navBar->OnMoveTo = [this](double t) {
        const double span = period.End - period.Start;
        ShowPeriod({std::floor(t), std::floor(t) + span});
    };
    navBar->OnShowAll = [this] {
        const TSensorData& data = ActiveGraph().Series();
        SetPeriodPage(ppRange);
        ShowPeriod({DayOfTimeStamp(data.FirstTime), DayOfTimeStamp(data.LastTime) + 1});
    };
    layout->addWidget(navBar);

    BuildPlotArea(layout);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ControlPanel"));
    controlPanel = panel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    BuildPeriodPanel(panel, row);
    BuildOptionPanel(panel, row);
    layout->addWidget(panel);
}

void TGraphForm::BuildPlotArea(QVBoxLayout* layout)
{
    multiGraphPageControl = new QTabBar(this);
    multiGraphPageControl->setObjectName(QStringLiteral("MultiGraphPageControl"));
    multiGraphPageControl->hide();
    connect(multiGraphPageControl, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            SetActiveSensor(i + 1);
    });
    layout->addWidget(multiGraphPageControl);

    paintBox = new TGraphPaintBox(this);
    paintBox->OnPaint = [this](QPainter& painter) { BoxPaint(painter); };
    paintBox->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
    paintBox->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
    paintBox->OnMouseUp = [this](QMouseEvent* e) { MouseUp(e); };
    paintBox->OnDoubleClick = [this](QMouseEvent* e) { DoubleClick(e); };
    paintBox->OnResize = [this] {
        bitmapValid = false;
        pluginDrawing.reset();
        FitNoteMemo();
    };
    paintBox->OnKeyDown = [this](QKeyEvent* e) { return KeyDown(e, true); };
    plotRow = new QHBoxLayout;
    plotRow->addWidget(paintBox, 1);
    layout->addLayout(plotRow, 1);
    // The note editor lies over the top of the graph, so editing a note does not move the plot.
    notizMemo->raise();
}

void TGraphForm::BuildPeriodPanel(QWidget* panel, QHBoxLayout* row)
{
    auto* periodBox = new QVBoxLayout;
    pageControl = new QTabBar(panel);
    pageControl->setObjectName(QStringLiteral("PageControl1"));
    for (int id : {8000, 202, 203, 8001, 205})
        pageControl->addTab(LangText(id));
    connect(pageControl, &QTabBar::currentChanged, this, [this](int i) {
        page = TPeriodPage(i);
        ApplyPeriodPage();
    });
    periodBox->addWidget(pageControl);
    auto* pickers = new QHBoxLayout;
    auto makeDate = [&](const char* name) {
        auto* box = new TGraphDateField(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(DisplayDateText(EncodeDate(2000, 12, 28))) + 16);
        pickers->addWidget(box);
        return box;
    };
    auto makeTime = [&](const char* name) {
        auto* box = new QTimeEdit(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        pickers->addWidget(box);
        return box;
    };
    startDateBox = makeDate("StartDateBox");
    startTimeBox = makeTime("StartTimeBox");
    pickers->addSpacing(8);
    endDateBox = makeDate("EndDateBox");
    endTimeBox = makeTime("EndTimeBox");
    periodBox->addLayout(pickers);
    auto* stepRow = new QHBoxLayout;
    auto* previous = new QToolButton(panel);
    previous->setObjectName(QStringLiteral("PreviousPeriodButton"));
    previous->setArrowType(Qt::LeftArrow);
    previous->setToolTip(LangText(8004));
    connect(previous, &QToolButton::clicked, this, &TGraphForm::PreviousPeriod);
    auto* next = new QToolButton(panel);
    next->setObjectName(QStringLiteral("NextPeriodButton"));
    next->setArrowType(Qt::RightArrow);
    next->setToolTip(LangText(8007));
    connect(next, &QToolButton::clicked, this, &TGraphForm::NextPeriod);
    auto* redraw = new QPushButton(LangText(59), panel);
    redraw->setObjectName(QStringLiteral("RedrawButton"));
    connect(redraw, &QPushButton::clicked, this, [this] {
        // A click also takes back a zoom of the value axis.
        view.YMin = ActiveGraph().Settings.YMin = baseYMin;
        view.YMax = ActiveGraph().Settings.YMax = baseYMax;
        ShowPeriod(PeriodFromPickers());
    });
    stepRow->addWidget(previous);
    stepRow->addWidget(next);
    stepRow->addWidget(redraw);
    stepRow->addStretch();
    periodBox->addLayout(stepRow);
    row->addLayout(periodBox);
}

void TGraphForm::BuildOptionPanel(QWidget* panel, QHBoxLayout* row)
{
    auto makeGroup = [&](const char* name, std::initializer_list<int> ids, QButtonGroup*& group) {
        auto* box = new QGroupBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(4, 2, 4, 2);
        group = new QButtonGroup(box);
        int i = 0;
        for (int id : ids) {
            auto* radio = new QRadioButton(LangText(id), box);
            radio->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(i));
            group->addButton(radio, i++);
            col->addWidget(radio);
        }
        row->addWidget(box);
    };
    makeGroup("ValueGroup", {7, 8, 9, 8005}, valueGroup);
    makeGroup("SourceGroup", {11, 8006, 13}, sourceGroup);
    valuePanel = valueGroup->button(0)->parentWidget();
    sourcePanel = sourceGroup->button(0)->parentWidget();
    BuildMultiGraphPanel(panel, row);
    valueGroup->button(0)->setChecked(true);
    sourceGroup->button(0)->setChecked(true);
    auto valueTypeClicked = [this] {
        for (IGraphScriptEvents* program : std::vector(scriptPrograms))
            program->OnValueTypeChanged(valueType, sourceType);
    };
    connect(valueGroup, &QButtonGroup::idClicked, this, [this, valueTypeClicked](int v) {
        SetValueType(v);
        valueTypeClicked();
    });
    connect(sourceGroup, &QButtonGroup::idClicked, this, [this, valueTypeClicked](int v) {
        SetSourceType(v);
        valueTypeClicked();
    });

    auto* options = new QVBoxLayout;
    graphTypeComboBox = new QComboBox(panel);
    graphTypeComboBox->setObjectName(QStringLiteral("GraphTypeComboBox"));
    for (int id : {209, 210, 211, 212, 213, 214})
        graphTypeComboBox->addItem(LangText(id));
    connect(graphTypeComboBox, &QComboBox::activated, this, [this](int graphType) {
        SetGraphType(graphType);
        for (IGraphScriptEvents* program : std::vector(scriptPrograms))
            program->OnGraphTypeChanged(ActiveGraph().Settings.GraphType);
    });
    options->addWidget(graphTypeComboBox);
    auto makeCheck = [&](const char* name, int id) {
        auto* check = new QCheckBox(LangText(id), panel);
        check->setObjectName(QString::fromLatin1(name));
        connect(check, &QCheckBox::toggled, this, [this] {
            if (extremaCheck->isChecked() || mittelCheck->isChecked() || summeCheck->isChecked())
                InvalidateCaches();
            RedrawGraph();
        });
        options->addWidget(check);
        return check;
    };
    extremaCheck = makeCheck("ExtremaCheck", 8003);
    mittelCheck = makeCheck("MittelCheck", 11);
    summeCheck = makeCheck("SummeCheck", 13);
    levelCheckBox = makeCheck("LevelCheckBox", 873);
    editorButton = new QPushButton(QString(LangText(196)).remove(QLatin1Char('&')), panel);
    editorButton->setObjectName(QStringLiteral("EditorButton"));
    connect(editorButton, &QPushButton::clicked, this, [this] { editorBox->Enter(); });
    options->addWidget(editorButton);
    auto* treeButton = new QPushButton(QStringLiteral("Tree"), panel);
    treeButton->setObjectName(QStringLiteral("TreeButton"));
    connect(treeButton, &QPushButton::clicked, this, [this] { StationTreeDock::Toggle(*this, *plotRow); });
    options->addWidget(treeButton);
    row->addLayout(options);
    editorBox = new TGraphEditorBox(*this, panel);
    row->addWidget(editorBox);
    row->addStretch();
}

void TGraphForm::BuildMultiGraphPanel(QWidget* panel, QHBoxLayout* row)
{
    multiGraphPanel = new QGroupBox(panel);
    multiGraphPanel->setObjectName(QStringLiteral("MultiGraphPanel"));
    auto* grid = new QGridLayout(multiGraphPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    multiNameLabel = new QLabel(multiGraphPanel);
    multiNameLabel->setObjectName(QStringLiteral("MultiNameLabel"));
    colorPanel = new QPushButton(multiGraphPanel);
    colorPanel->setObjectName(QStringLiteral("colorPanel"));
    colorPanel->setFixedWidth(40);
    connect(colorPanel, &QPushButton::clicked, this, &TGraphForm::ChooseSlotColor);
    grid->addWidget(multiNameLabel, 0, 0, 1, 2);
    grid->addWidget(colorPanel, 0, 2);

    multiSignLabel = new QPushButton(QStringLiteral("+"), multiGraphPanel);
    multiSignLabel->setObjectName(QStringLiteral("Multi_SignLabel"));
    multiSignLabel->setFlat(true);
    multiSignLabel->setFixedWidth(24);
    connect(multiSignLabel, &QPushButton::clicked, this, [this] {
        multiSignLabel->setText(multiSignLabel->text() == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+"));
        ApplyTimeOffsetFromPanel();
    });
    multiDayEdit = new QSpinBox(multiGraphPanel);
    multiDayEdit->setObjectName(QStringLiteral("Multi_Day_Edit"));
    multiDayEdit->setRange(0, 36500);
    multiDayEdit->setSuffix(QLatin1Char(' ') + LangText(91));
    connect(multiDayEdit, &QSpinBox::valueChanged, this, &TGraphForm::ApplyTimeOffsetFromPanel);
    multiDTPicker = new QTimeEdit(multiGraphPanel);
    multiDTPicker->setObjectName(QStringLiteral("Multi_DTPicker"));
    multiDTPicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(multiDTPicker, &QTimeEdit::timeChanged, this, &TGraphForm::ApplyTimeOffsetFromPanel);
    grid->addWidget(multiSignLabel, 1, 0);
    grid->addWidget(multiDayEdit, 1, 1);
    grid->addWidget(multiDTPicker, 1, 2);

    auto limitEdit = [&](const char* name, bool upper) {
        auto* edit = new QLineEdit(multiGraphPanel);
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::editingFinished, this, [this, upper] { ApplyLimitEdit(upper); });
        return edit;
    };
    multiYMinEdit = limitEdit("MultiYMinEdit", false);
    multiYMaxEdit = limitEdit("MultiYMaxEdit", true);
    grid->addWidget(new QLabel(LangText(57), multiGraphPanel), 2, 0);
    grid->addWidget(multiYMinEdit, 2, 1, 1, 2);
    grid->addWidget(new QLabel(LangText(56), multiGraphPanel), 3, 0);
    grid->addWidget(multiYMaxEdit, 3, 1, 1, 2);
    multiValueTypeLabel = new QPushButton(multiGraphPanel);
    multiValueTypeLabel->setObjectName(QStringLiteral("MultiValueTypeLabel"));
    multiValueTypeLabel->setFlat(true);
    connect(multiValueTypeLabel, &QPushButton::clicked, this, &TGraphForm::CycleValueTypeLabel);
    grid->addWidget(multiValueTypeLabel, 4, 0, 1, 3);
    y2AxisTrackBar = new QSlider(Qt::Horizontal, multiGraphPanel);
    y2AxisTrackBar->setObjectName(QStringLiteral("Y2AxisTrackBar"));
    y2AxisTrackBar->setPageStep(1);
    connect(y2AxisTrackBar, &QSlider::valueChanged, this, [this](int position) { SetRightAxisSensor(position + 1); });
    grid->addWidget(y2AxisTrackBar, 5, 0, 1, 3);
    multiGraphPanel->hide();
    row->addWidget(multiGraphPanel);
}

void TGraphForm::ShowSlotInPanel()
{
    const TGraphSensor& g = ActiveGraph();
    if (active == 0)
        ActiveGraph().Settings.TimeOffset = 0;
    multiNameLabel->setText(g.Settings.SensorNr);
    colorPanel->setStyleSheet(QStringLiteral("background-color: %1").arg(g.Settings.Color.name()));
    const double offset = g.Settings.TimeOffset;
    const double magnitude = std::abs(offset);
    for (QWidget* w : {static_cast<QWidget*>(multiSignLabel), static_cast<QWidget*>(multiDayEdit),
                       static_cast<QWidget*>(multiDTPicker)}) {
        w->blockSignals(true);
        w->setEnabled(active > 0);
    }
    colorPanel->setEnabled(active > 0);
    multiSignLabel->setText(offset >= 0 ? QStringLiteral("+") : QStringLiteral("-"));
    multiDayEdit->setValue(int(std::trunc(magnitude)));
    multiDTPicker->setTime(TimeOfDayFraction(magnitude));
    for (QWidget* w : {static_cast<QWidget*>(multiSignLabel), static_cast<QWidget*>(multiDayEdit),
                       static_cast<QWidget*>(multiDTPicker)})
        w->blockSignals(false);
    multiYMinEdit->setText(FormatFloatPattern(g.Settings.YMin, QStringLiteral("0.###")));
    multiYMaxEdit->setText(FormatFloatPattern(g.Settings.YMax, QStringLiteral("0.###")));
    multiValueTypeLabel->setText(ValueTypePairText({g.Settings.ValueType, g.Settings.SourceType}));
    multiValueTypeLabel->setVisible(!g.IsStatusSensor());
    const QSignalBlocker block(y2AxisTrackBar);
    y2AxisTrackBar->setRange(0, SensorCount() - 1);
    y2AxisTrackBar->setValue(rightAxisSensor - 1);
    y2AxisTrackBar->setEnabled(!showAllAxes);
}

void TGraphForm::ApplyLimitEdit(bool upper)
{
    TGraphSensor& g = ActiveGraph();
    QLineEdit* edit = upper ? multiYMaxEdit : multiYMinEdit;
    if (edit->text() == FormatFloatPattern(upper ? g.Settings.YMax : g.Settings.YMin, QStringLiteral("0.###")))
        return; // nothing typed
    switch (ApplySlotLimit(edit->text(), upper, g.IsStatusSensor(), g.Settings.YMin, g.Settings.YMax)) {
    case TSlotLimitOutcome::Ignored:
        return;
    case TSlotLimitOutcome::EqualLimits:
        ShowMessage(LangText(657));
        edit->setFocus();
        return;
    case TSlotLimitOutcome::OutsideStatusRange:
        ShowMessage(LangText2(656, QStringLiteral("0"), QStringLiteral("100")));
        edit->setFocus();
        return;
    case TSlotLimitOutcome::Applied:
        multiGraphSaved = false;
        break;
    }
    view.YMin = baseYMin = g.Settings.YMin;
    view.YMax = baseYMax = g.Settings.YMax;
    RedrawGraph();
}

void TGraphForm::ApplyTimeOffsetFromPanel()
{
    if (active == 0)
        return;
    ActiveGraph().Settings.TimeOffset = CurveTimeOffset(multiSignLabel->text() == QLatin1String("-"),
                                                        multiDayEdit->value(),
                                                        multiDTPicker->time().msecsSinceStartOfDay() / 1000);
    multiGraphSaved = false;
    InvalidateCaches();
    RedrawGraph();
}

void TGraphForm::CycleValueTypeLabel()
{
    const TGraphSensor& g = ActiveGraph();
    const TValueTypePair next =
        NextValueTypePair({g.Settings.ValueType, g.Settings.SourceType}, g.Params.Average, g.Params.Summate, g.IsPeriodic());
    SetValueType(next.ValueType);
    if (next.ValueType > 0)
        SetSourceType(next.SourceType);
    multiGraphSaved = false;
    ShowSlotInPanel();
}

void TGraphForm::ChooseSlotColor()
{
    const QColor chosen = AskColor ? AskColor(ActiveGraph().Settings.Color) : QColor();
    if (!chosen.isValid())
        return;
    ActiveGraph().Settings.Color = chosen;
    multiGraphSaved = false;
    ShowSlotInPanel();
    RedrawGraph();
}

void TGraphForm::ShowPeriod(TTimeRange shown)
{
    period = shown;
    InvalidateCaches();
    SetTimeRange(true, period.Start, period.End);
}

void TGraphForm::BuildPluginMenus(QMenuBar* menuBar)
{
    static const struct {
        TPluginKind Kind;
        int TextId; // 0: "Plugins"
        const char* Name;
    } folders[] = {
        {pkGraph, 0, "PluginMenuItem"}, {pkImport, 179, "ImportMenuItem"}, {pkExport, 180, "ExportMenuItem"}};
    const bool canRun = GraphPluginService::Get() != nullptr;
    for (const auto& folder : folders) {
        const QStringList files = PluginFiles(PluginFolder(ProgramDir(), folder.Kind));
        if (files.isEmpty())
            continue;
        QMenu* top = menuBar->addMenu(folder.TextId ? LangText(folder.TextId) : QStringLiteral("Plugins"));
        top->setObjectName(QString::fromLatin1(folder.Name));
        for (const QString& file : files) {
            const TPluginMenuEntry entry = PluginMenuEntry(file);
            QMenu* parent = top;
            for (const QString& sub : entry.SubMenus) {
                const QString name = PluginSubMenuName(sub);
                QMenu* found = nullptr;
                for (QMenu* m : parent->findChildren<QMenu*>(name, Qt::FindDirectChildrenOnly))
                    found = m;
                if (!found) {
                    found = parent->addMenu(sub);
                    found->setObjectName(name);
                }
                parent = found;
            }
            QAction* item = parent->addAction(entry.Caption);
            item->setObjectName(QFileInfo(file).completeBaseName());
            item->setToolTip(file);
            item->setEnabled(canRun);
            connect(item, &QAction::triggered, this, [this, kind = folder.Kind, file] { RunPlugin(kind, file); });
        }
    }
}

TGraphPluginContext TGraphForm::PluginContext() const
{
    TGraphPluginContext context;
    context.Workspace = Workspace();
    context.Start = view.StartTime;
    context.End = view.EndTime;
    for (const auto& s : sensors)
        context.Slots.push_back({s->Settings.StationNr, s->Settings.SensorNr, StoredFromColor(s->Settings.Color),
                                 s->Settings.YMin, s->Settings.YMax});
    // The active curve's own limits are the shown axis.
    context.Slots[size_t(active)].YMin = view.YMin;
    context.Slots[size_t(active)].YMax = view.YMax;
    context.ActiveSensor = ActiveSensor();
    context.YMin = view.YMin;
    context.YMax = view.YMax;
    const bool aFirst = rulers[0].Time <= rulers[1].Time;
    auto ruler = [](const TRulerPoint& r) { return TGraphPluginRuler{r.Time, r.Value}; };
    context.LeftRuler = ruler(rulers[aFirst ? 0 : 1]);
    context.RightRuler = ruler(rulers[aFirst ? 1 : 0]);
    context.CurrentRuler = ruler(rulers[activeRuler]);
    return context;
}

void TGraphForm::RunPlugin(TPluginKind kind, const QString& scriptFile)
{
    IGraphPluginService* service = GraphPluginService::Get();
    if (!service)
        return;
    if (kind == pkImport) {
        RunImportPlugin(*service, scriptFile);
        return;
    }
    TGraphPluginContext context = PluginContext();
    const TExportPluginTarget target = kind == pkExport ? ExportPluginTarget(scriptFile) : TExportPluginTarget::None;
    if (target != TExportPluginTarget::None) {
        const QString chosen = AskExportPluginTarget ? AskExportPluginTarget(target) : QString();
        if (chosen.isEmpty())
            return;
        if (target == TExportPluginTarget::File)
            context.ExportFile = chosen;
        else
            context.ExportPath = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    }
    context.AttachEvents = [form = QPointer(this)](IGraphScriptEvents* program) {
        if (form)
            form->AttachScriptEvents(program);
        else
            program->OnGraphWindowClosed();
    };
    context.Surface.Size = [box = QPointer(paintBox)] { return box ? box->size() : QSize(1, 1); };
    context.Surface.Show = [form = QPointer(this)](std::shared_ptr<const QPicture> drawing) {
        if (form)
            form->ShowPluginDrawing(std::move(drawing));
    };
    context.Window = this;
    service->RunPlugin(kind, scriptFile, context);
}

void TGraphForm::RunImportPlugin(IGraphPluginService& service, const QString& scriptFile)
{
    QString file;
    IGraphFileImportService* importer = ChooseFileToImport(this, file);
    if (importer && ::RunImportPlugin(service, *importer, scriptFile, file, ImportTarget(), Sensor(1).Settings.SensorNr))
        ShowImportedData();
}

void TGraphForm::ShowDayOverview()
{
    if (SensorCount() != 1)
        return;
    TGraphSensor& g = ActiveGraph();
    TSensorData& data = g.Series();
    const int source = SyncSourceType(0, g.Params.Average, g.Params.Summate, g.IsPeriodic());
    TIntervalRecords days;
    days.Update(data, g.Params, 1, source, data.FirstTime, data.LastTime, 0);
    navBar->SetDayOverview(DayOverview(days, source, data.FirstTime, data.LastTime, view.YMin, view.YMax));
}

void TGraphForm::UpdateControls()
{
    const TGraphSensor& g = ActiveGraph();
    const bool status = g.IsStatusSensor();
    const bool allowed = g.AggregatesAllowed();
    for (int v = 1; v <= 3; ++v)
        valueGroup->button(v)->setEnabled(!status && PageOffersValueType(page, v, allowed));
    valueGroup->button(0)->setEnabled(!status);
    for (int s = 0; s < 3; ++s)
        sourceGroup->button(s)->setEnabled(
            valueType > 0 && SourceTypeEnabled(s, g.Params.Average, g.Params.Summate, g.IsPeriodic()));
    valueGroup->button(valueType)->setChecked(true);
    sourceGroup->button(sourceType)->setChecked(true);
    graphTypeComboBox->setEnabled(!status);
    graphTypeComboBox->setCurrentIndex(g.Settings.GraphType);
    levelCheckBox->setVisible(g.Params.LimitCount > 0);
    const bool single = SensorCount() == 1;
    navBar->setVisible(single && navBarVisible);
    multiGraphPageControl->setVisible(!single);
    valuePanel->setVisible(single);
    sourcePanel->setVisible(single);
    multiGraphPanel->setVisible(!single);
    if (!single)
        ShowSlotInPanel();
    multiGraphMenu->menuAction()->setVisible(!single && !IsOnline());
    const QSignalBlocker block(pageControl);
    pageControl->setCurrentIndex(page);
    startTimeBox->setEnabled(page <= ppDay);
    endDateBox->setEnabled(page == ppRange);
    endTimeBox->setEnabled(page == ppRange);
    UpdateCaption();
}

void TGraphForm::UpdateCaption()
{
    const TGraphSensor& g = ActiveGraph();
    QString caption =
        (editorBox && editorBox->Active() ? editorBox->Caption() : LangText(723))
        + QStringLiteral(" - ") + CurveName(g) + QStringLiteral(" (") + CurveNumbers(g) + QLatin1Char(')');
    if (corruptDay != 0)
        caption += QStringLiteral(" - ") + LangText(244) + QLatin1Char(' ') + DisplayDateText(corruptDay);
    setWindowTitle(caption);
}

TSensorData& TGraphForm::CurveSeries(const TGraphSensor& g)
{
    return editorBox && editorBox->Active() && &g == &Sensor(editorBox->EditedSlot()) ? editorBox->Buffer() : g.Series();
}

void TGraphForm::SeriesEdited()
{
    InvalidateCaches();
    RedrawGraph();
    for (int r = 0; r < 2; ++r)
        MoveRuler(r, rulers[r].Time);
}

void TGraphForm::ShowEditor(bool editing)
{
    if (editing) {
        SetValueType(0);
        SetGraphType(0);
    }
    const bool changing = editorBox->isHidden() == editing;
    const std::array<QWidget*, 4> viewControls = {valuePanel, sourcePanel, graphTypeComboBox, editorButton};
    // Hidden before the others are shown, so the two sets never widen the window together.
    if (changing && editing) {
        sizeBeforeEditor = size();
        for (QWidget* w : viewControls)
            w->hide();
        editorBox->show();
        sizeWithEditor = size();
    } else if (changing) {
        editorBox->hide();
        for (QWidget* w : viewControls)
            w->show();
        if (size() == sizeWithEditor)
            resize(sizeBeforeEditor);
    }
    UpdateCaption();
    SeriesEdited();
    if (changing)
        RaiseShownCurveChanged();
}

void TGraphForm::InvalidateCaches()
{
    for (auto& s : sensors)
        s->Cache->Valid = false;
}

bool TGraphForm::AddSensor(std::unique_ptr<TGraphSensor> sensor)
{
    if (SensorCount() >= MaxGraphSensors)
        return false;
    sensor->Settings.Color = SlotColors[SensorCount()];
    sensors.push_back(std::move(sensor));
    multiGraphSaved = false;
    RebuildSensorTabs();
    UpdateControls();
    RedrawGraph();
    return true;
}

void TGraphForm::RebuildSensorTabs()
{
    const QSignalBlocker block(multiGraphPageControl);
    while (multiGraphPageControl->count() > 0)
        multiGraphPageControl->removeTab(0);
    for (const auto& s : sensors) {
        const int tab = multiGraphPageControl->addTab(CurveName(*s));
        multiGraphPageControl->setTabToolTip(tab, CurveNumbers(*s));
    }
    multiGraphPageControl->setCurrentIndex(active);
}

void TGraphForm::SetActiveSensor(int slot)
{
    if (slot < 1 || slot > SensorCount())
        return;
    // Limits typed but not yet taken count for the curve they were typed for.
    if (SensorCount() > 1) {
        ApplyLimitEdit(true);
        ApplyLimitEdit(false);
    }
    const double shift = sensors[size_t(slot - 1)]->Settings.TimeOffset - ActiveGraph().Settings.TimeOffset;
    view.StartTime += shift;
    view.EndTime += shift;
    period.Start += shift;
    period.End += shift;
    ShowPeriodInPickers();
    active = slot - 1;
    const TGraphSensor& g = ActiveGraph();
    view.YMin = g.Settings.YMin;
    view.YMax = g.Settings.YMax;
    TakeBaseRange();
    valueType = g.Settings.ValueType;
    sourceType = g.Settings.SourceType;
    const QSignalBlocker block(multiGraphPageControl);
    multiGraphPageControl->setCurrentIndex(active);
    UpdateControls();
    RedrawGraph();
    // The rulers keep their place over the curves: they move with the range into the new curve's time.
    if (shift != 0)
        for (int r = 0; r < 2; ++r)
            MoveRuler(r, rulers[r].Time + shift);
    RaiseShownCurveChanged();
}

void TGraphForm::SetTimeRange(bool redraw, double start, double end)
{
    view.StartTime = RoundToMilliseconds(start);
    view.EndTime = RoundToMilliseconds(end);
    ShowPeriodInPickers();
    const TSensorData& data = ActiveGraph().Series();
    navBar->SetExtent(data.FirstTime, data.LastTime, view.StartTime, view.EndTime);
    // Rulers left outside the new range come back to its nearer end, so that their texts speak
    // of what is shown. Over aggregated values the painting snaps them onto the new records.
    if (!AggregateMode())
        for (int r = 0; r < 2; ++r)
            if (TimeBefore(rulers[r].Time, view.StartTime) || TimeAfter(rulers[r].Time, view.EndTime))
                MoveRuler(r, std::clamp(rulers[r].Time, view.StartTime, view.EndTime));
    if (redraw)
        RedrawGraph();
}

void TGraphForm::ShowPeriodInPickers()
{
    for (QWidget* w : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                       static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        w->blockSignals(true);
    startDateBox->SetDate(period.Start);
    endDateBox->SetDate(period.End);
    for (const auto& [box, time] : {std::pair{startTimeBox, period.Start}, std::pair{endTimeBox, period.End}})
        if (box->time() != TimeOfDayFraction(time))
            box->setTime(TimeOfDayFraction(time));
    for (QWidget* w : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                       static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        w->blockSignals(false);
}

TTimeRange TGraphForm::PeriodFromPickers() const
{
    return PeriodOfPage(page, startDateBox->Date(), DayFractionOfTime(startTimeBox->time()),
                        endDateBox->Date(), DayFractionOfTime(endTimeBox->time()));
}

void TGraphForm::SetPeriodPage(TPeriodPage newPage)
{
    if (pageControl->currentIndex() != newPage)
        pageControl->setCurrentIndex(newPage); // runs ApplyPeriodPage
}

void TGraphForm::ApplyPeriodPage()
{
    InvalidateCaches();
    period = PeriodFromPickers();
    const int adjusted = ValueTypeForPage(page, valueType);
    SetTimeRange(false, period.Start, period.End);
    if (adjusted != valueType) {
        SetValueType(adjusted); // redraws
        return;
    }
    UpdateControls();
    RedrawGraph();
}

bool TGraphForm::IsZoomed() const
{
    return view.StartTime != period.Start || view.EndTime != period.End;
}

void TGraphForm::NextPeriod()
{
    StepPeriodBy(1);
}

void TGraphForm::PreviousPeriod()
{
    StepPeriodBy(-1);
}

void TGraphForm::StepPeriodBy(int direction)
{
    InvalidateCaches();
    const bool zoomed = IsZoomed();
    const TTimeRange next = StepPeriod(page, period, {view.StartTime, view.EndTime}, zoomed, direction);
    if (!zoomed)
        period = next;
    SetTimeRange(true, next.Start, next.End);
    RaiseRangeChanged();
}

void TGraphForm::SetValueType(int v)
{
    TGraphSensor& g = ActiveGraph();
    valueType = v;
    g.Settings.ValueType = v;
    if (v == 0) {
        if (sourceType == 2)
            DefaultCurveRange(g, 0, 0, view.YMin, view.YMax);
    } else {
        sourceType = SyncSourceType(sourceType, g.Params.Average, g.Params.Summate, g.IsPeriodic());
        g.Settings.SourceType = sourceType;
        if (sourceType == 2)
            DefaultCurveRange(g, v, 2, view.YMin, view.YMax);
        if (v == 1)
            SetTimeRange(false, std::floor(view.StartTime), std::ceil(view.EndTime));
    }
    g.Settings.YMin = view.YMin;
    g.Settings.YMax = view.YMax;
    g.Records.MarkDirty();
    zoom.Clear();
    TakeBaseRange();
    InvalidateCaches();
    UpdateControls();
    if (v == 0)
        for (int r = 0; r < 2; ++r)
            MoveRuler(r, rulers[r].Time);
    RedrawGraph();
}

void TGraphForm::SetSourceType(int s)
{
    TGraphSensor& g = ActiveGraph();
    const int previous = sourceType;
    sourceType = s;
    g.Settings.SourceType = s;
    if (s == 2)
        DefaultCurveRange(g, valueType, 2, view.YMin, view.YMax);
    else if (previous == 2)
        DefaultCurveRange(g, 0, 0, view.YMin, view.YMax);
    g.Settings.YMin = view.YMin;
    g.Settings.YMax = view.YMax;
    g.Records.MarkDirty();
    zoom.Clear();
    TakeBaseRange();
    RedrawGraph();
}

void TGraphForm::SetGraphType(int graphType)
{
    ActiveGraph().Settings.GraphType = std::clamp(graphType, 0, 5);
    graphTypeComboBox->setCurrentIndex(ActiveGraph().Settings.GraphType);
    RedrawGraph(); // the cache's columns do not depend on the graph type
}

void TGraphForm::RedrawGraph()
{
    frameValid = false;
    ShowNewReadings();
}

void TGraphForm::ShowNewReadings()
{
    if (IsOnline())
        InvalidateCaches(); // the live series grows between two paintings
    // A live window on screen paints the new readings over its kept frame at once, so that only
    // the part of the plot they change is brought to the screen.
    if (IsOnline() && paintBox->isVisible() && bitmapValid && frameValid && contentArea && !pluginDrawing &&
        OverlaysStandStill() && bitmap.size() == paintBox->size()) {
        const QRect before = *contentArea;
        PaintGraphBitmap();
        paintBox->update(before | contentArea.value_or(paintBox->rect()));
        return;
    }
    bitmapValid = false;
    pluginDrawing.reset(); // a plug-in that listens for the change draws again
    paintBox->update();
}

bool TGraphForm::OverlaysStandStill() const
{
    return !rulersVisible && !zoomAnchor && infoEntries.empty() && !showInfoData && !editorBox->Active();
}

bool TGraphForm::AggregateMode() const
{
    return ActiveGraph().Settings.ValueType > 0 && ActiveGraph().Records.Count() > 0;
}

void TGraphForm::PlaceRuler(int ruler, const TRulerPoint& point)
{
    rulers[ruler] = point;
    rulers[ruler].Time = std::clamp(point.Time, view.StartTime, view.EndTime);
    // A live window moves its hidden rulers along with the sliding period on every reading;
    // nothing on its screen shows them.
    if (rulersVisible || !IsOnline())
        paintBox->update();
    RaiseRulerMoved(rulers[ruler].Time);
}

void TGraphForm::MoveRuler(int ruler, double t)
{
    TGraphSensor& g = ActiveGraph();
    if (AggregateMode()) {
        rulerRows[ruler] = RulerRowInView(g.Records, t, view.StartTime, view.EndTime);
        PlaceRuler(ruler, RulerOnRow(g.Records, rulerRows[ruler], g.Settings.SourceType));
        return;
    }
    PlaceRuler(ruler, SnapRuler(CurveSeries(g), t, g.IntervalTenths()));
}

void TGraphForm::MoveRulerInTimeOrder(bool later, double t)
{
    const int earlier = rulers[0].Time <= rulers[1].Time ? 0 : 1;
    MoveRuler(later ? 1 - earlier : earlier, t);
}

void TGraphForm::SnapRulersToRecords()
{
    const TGraphSensor& g = ActiveGraph();
    for (int r = 0; r < 2; ++r)
        if (r != draggedRuler) {
            rulerRows[r] = RulerRowInView(g.Records, rulers[r].Time, view.StartTime, view.EndTime);
            rulers[r] = RulerOnRow(g.Records, rulerRows[r], g.Settings.SourceType);
            rulers[r].Time = std::clamp(rulers[r].Time, view.StartTime, view.EndTime);
        }
}

void TGraphForm::StepActiveRuler(int n)
{
    if (!rulersVisible)
        return;
    TGraphSensor& g = ActiveGraph();
    const int r = activeRuler;
    if (AggregateMode()) {
        rulerRows[r] = StepRow(g.Records, rulerRows[r], n, view.StartTime, view.EndTime);
        PlaceRuler(r, RulerOnRow(g.Records, rulerRows[r], g.Settings.SourceType));
        return;
    }
    const TRulerStep step = StepRuler(CurveSeries(g), rulers[r].Time, n, g.IntervalTenths(), view.StartTime, view.EndTime);
    if (!step.Moved)
        return;
    if (step.PeriodStep > 0)
        NextPeriod();
    else if (step.PeriodStep < 0)
        PreviousPeriod();
    PlaceRuler(r, step.Point);
}

void TGraphForm::KeepRulersInRange(double start, double end)
{
    if (!rulersVisible)
        SetRulersVisible(true);
    TGraphSensor& g = ActiveGraph();
    for (int r = 0; r < 2; ++r) {
        if (TimeBefore(rulers[r].Time, start)) {
            MoveRuler(r, start);
        } else if (TimeAfter(rulers[r].Time, end)) {
            MoveRuler(r, end);
            if (TimeAfter(rulers[r].Time, end)) {
                const TRulerStep back =
                    StepRuler(CurveSeries(g), rulers[r].Time, -1, g.IntervalTenths(), view.StartTime, view.EndTime);
                if (back.Moved && back.PeriodStep == 0)
                    PlaceRuler(r, back.Point);
            }
        }
    }
}

TGraphKeyInput TGraphForm::KeyInput(const QKeyEvent* event, bool onPaintBox) const
{
    TGraphKeyInput in;
    in.Key = event->key();
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    in.Keypad = event->modifiers() & Qt::KeypadModifier;
    in.NoteSelected = selectedNote >= 0;
    in.EditorActive = editorBox->Active();
    in.CurveTool = editorBox->CurveTool().Running() || editorBox->Digitizing();
    in.RulerFocus = onPaintBox && rulersVisible;
    const QWidget* focus = focusWidget();
    for (const QWidget* picker : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                                  static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        in.PickerFocus |= focus && (focus == picker || picker->isAncestorOf(focus));
    in.TabsFocus = focus == multiGraphPageControl || focus == pageControl;
    in.SensorCount = SensorCount();
    in.ActiveSensor = ActiveSensor();
    in.Online = IsOnline();
    return in;
}

bool TGraphForm::KeyDown(QKeyEvent* event, bool onPaintBox)
{
    const TGraphKeyCommand command = GraphKeyCommand(KeyInput(event, onPaintBox));
    if (command == TGraphKeyCommand::None)
        return false;
    RunKeyCommand(command);
    return true;
}

void TGraphForm::keyPressEvent(QKeyEvent* event)
{
    if (!KeyDown(event, false))
        QWidget::keyPressEvent(event);
}

void TGraphForm::RunKeyCommand(TGraphKeyCommand command)
{
    switch (command) {
    case TGraphKeyCommand::None:
        break;
    case TGraphKeyCommand::Close:
        close();
        break;
    case TGraphKeyCommand::StepRulerLeft:
        StepActiveRuler(-1);
        break;
    case TGraphKeyCommand::StepRulerRight:
        StepActiveRuler(1);
        break;
    case TGraphKeyCommand::DeleteNote:
        DeleteSelectedNote();
        break;
    case TGraphKeyCommand::DeleteCurvePoint:
        if (!editorBox->DeleteDigitizedPoint())
            editorBox->CurveTool().DeleteSelectedPoint();
        break;
    case TGraphKeyCommand::DayInfo:
    case TGraphKeyCommand::DayInfoAskDate:
        ShowDayInfo(command == TGraphKeyCommand::DayInfoAskDate);
        break;
    case TGraphKeyCommand::RemoveSensor:
        RemoveSensor();
        break;
    case TGraphKeyCommand::AutoScale:
    case TGraphKeyCommand::AutoScaleStacked:
        AutoScale(command == TGraphKeyCommand::AutoScaleStacked);
        break;
    case TGraphKeyCommand::ShowPopup:
        ShowContextMenu(paintBox->mapToGlobal(QPoint(50, 50)));
        break;
    case TGraphKeyCommand::NextPeriod:
        NextPeriod();
        break;
    case TGraphKeyCommand::PreviousPeriod:
        PreviousPeriod();
        break;
    case TGraphKeyCommand::ZoomBack:
        ReZoom();
        break;
    case TGraphKeyCommand::ZoomBase:
        ZoomToBase();
        break;
    case TGraphKeyCommand::OnlineKey:
        onlineHost->SpaceKey();
        break;
    case TGraphKeyCommand::ArrangeWindows:
        OpenShellWindow(TShellWindow::ArrangeWindows, {});
        break;
    case TGraphKeyCommand::NextWindow:
    case TGraphKeyCommand::MainWindow: {
        TShellWindowRequest request;
        request.Shift = command == TGraphKeyCommand::MainWindow;
        OpenShellWindow(TShellWindow::NextWindow, request);
        break;
    }
    }
}

void TGraphForm::EditAxisLimit(bool upper, bool common, int slot)
{
    if (slot < 1 || slot > SensorCount())
        return;
    TGraphSensor& g = *sensors[size_t(slot - 1)];
    if (g.IsStatusSensor() || !AskAxisLimit)
        return;
    if (slot - 1 == active) {
        g.Settings.YMin = view.YMin;
        g.Settings.YMax = view.YMax;
    }
    double yMin = g.Settings.YMin;
    double yMax = g.Settings.YMax;
    QString answer = QString::number(upper ? yMax : yMin, 'f', std::clamp(g.Params.Decimals, 0, 10));
    const bool confirmed = AskAxisLimit(LangText(55) + QStringLiteral(" - ") + CurveName(g), LangText(upper ? 56 : 57), answer);
    if (!confirmed && !common)
        return;
    if (confirmed && ApplyAxisLimit(answer, upper, yMin, yMax)) {
        if (common) {
            std::vector<TValueRange> ranges;
            for (const auto& s : sensors)
                ranges.push_back({s->Settings.YMin, s->Settings.YMax});
            SetSharedAxisEnd(ranges, size_t(slot - 1), upper, upper ? yMax : yMin);
            for (size_t i = 0; i < ranges.size(); ++i) {
                sensors[i]->Settings.YMin = ranges[i].Min;
                sensors[i]->Settings.YMax = ranges[i].Max;
            }
        } else {
            g.Settings.YMin = yMin;
            g.Settings.YMax = yMax;
        }
        view.YMin = ActiveGraph().Settings.YMin;
        view.YMax = ActiveGraph().Settings.YMax;
        if (!common)
            TakeBaseRange(); // a curve's own limits are its base
        if (SensorCount() > 1)
            ShowSlotInPanel();
        RedrawGraph();
    }
    RaiseRangeChanged();
}

void TGraphForm::SetAutoRepaint(bool on)
{
    autoRepaint = on;
    if (on)
        SetPeriodPage(ppRange);
}

void TGraphForm::MakeOnline(IOnlineGraphHost* host)
{
    onlineHost = host;
    onlineMinutes = OnlineMinuteChoices.front();
    for (QMenuBar* bar : findChildren<QMenuBar*>())
        bar->hide();
    SetControlsVisible(false);
    navBarVisible = false;
    rulersVisible = false;
    UpdateControls();
}

void TGraphForm::SetOnlineMinutes(int minutes)
{
    onlineMinutes = minutes;
    const TTimeRange shown = OnlineRange(view.EndTime, minutes);
    SetTimeRange(true, shown.Start, shown.End);
}

void TGraphForm::SetOverlayStatistics(bool on)
{
    overlayStatistics = on;
    RedrawGraph();
}

void TGraphForm::SetCurveRange(int slot, double yMin, double yMax)
{
    if (slot < 1 || slot > SensorCount())
        return;
    TGraphSensor& g = *sensors[size_t(slot - 1)];
    g.Settings.YMin = yMin;
    g.Settings.YMax = yMax;
    frameValid = false; // the value axes
    if (slot - 1 != active)
        return;
    view.YMin = yMin;
    view.YMax = yMax;
    TakeBaseRange();
    if (SensorCount() > 1)
        ShowSlotInPanel();
}

void TGraphForm::ShowOnlinePopup(QPoint global)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("OnlinePopup"));
    AddMenuItem(menu, "OverlayStatisticsMenuItem", LangText(9040), [this](bool on) { SetOverlayStatistics(on); }, true);
    QMenu* grid = AddSubMenu(menu, "Raster1", LangText(266));
    AddMenuItem(*grid, "horizontal1", LangText(9646), [this](bool on) { SetGridLines(on, yRaster); }, true);
    AddMenuItem(*grid, "vertikal1", LangText(9647), [this](bool on) { SetGridLines(xRaster, on); }, true);
    QMenu* spans = AddSubMenu(menu, "OnlineSpanMenuItem", LangText(9041));
    for (int minutes : OnlineMinuteChoices)
        AddMenuItem(*spans, OnlineMinutesItemName(minutes).toLatin1().constData(), QString(LangText(9042)).replace(QLatin1Char('~'), QString::number(minutes)),
                    [this, minutes] { SetOnlineMinutes(minutes); }, true);
    ApplyMenuStates(menu, OnlinePopupStates({overlayStatistics, xRaster, yRaster, onlineMinutes}));
    menu.exec(global);
}

void TGraphForm::RefreshAfterNewData()
{
    if (IsOnline()) { // the monitoring run moves the range; the live series needs no reload
        RedrawGraph();
        return;
    }
    double newest = 0;
    for (auto& s : sensors) {
        s->Reload();
        newest = std::max(newest, s->Data->LastValidTime);
    }
    page = ppRange;
    const TTimeRange shown = FollowNewest({view.StartTime, view.EndTime}, newest);
    period = shown;
    SetTimeRange(false, shown.Start, shown.End);
    UpdateControls();
    RedrawGraph();
}

bool TGraphForm::ReloadSensor(const QString& stationFolder, const QString& sensor)
{
    const QString folder = QDir::cleanPath(stationFolder);
    bool found = false;
    for (auto& s : sensors)
        if (QDir::cleanPath(s->StationDir).compare(folder, Qt::CaseInsensitive) == 0 &&
            s->Settings.SensorNr == sensor) {
            s->Reload();
            found = true;
        }
    if (found)
        RedrawGraph();
    return found;
}

// ---- Painting

bool TGraphForm::PaintCurves(TGraphCanvas& canvas, int fontHeight, int penWidth)
{
    const bool multigraph = SensorCount() > 1;
    bool anyValues = false;
    TCurveOutcome activeOutcome = TCurveOutcome::NoValues;
    // The active curve is painted last, on top.
    std::vector<int> order;
    for (int i = 0; i < SensorCount(); ++i)
        if (i != active)
            order.push_back(i);
    order.push_back(active);
    int painted = 0;
    for (int i : order) {
        ++painted;
        TGraphSensor& g = *sensors[size_t(i)];
        TGraphView curveView = view;
        curveView.YMin = i == active ? view.YMin : g.Settings.YMin;
        curveView.YMax = i == active ? view.YMax : g.Settings.YMax;
        const double shift = g.Settings.TimeOffset - ActiveGraph().Settings.TimeOffset;
        curveView.StartTime += shift;
        curveView.EndTime += shift;
        TCurveOutcome outcome;
        if (g.Settings.ValueType == 0) {
            TSingleCurveRequest request;
            request.GraphType = g.Settings.GraphType;
            request.Tolerance = ProgramOptions.Graph_Tolerance;
            request.Colors = ColorsFor(g, multigraph);
            request.LockColor = multigraph ? ActiveGraph().Settings.Color : QColor(Qt::red);
            request.FontHeight = fontHeight;
            request.PenWidth = penWidth;
            outcome = PaintSingleValueCurve(canvas, CurveSeries(g), g.Params, curveView, request, *g.Cache, g.Stats);
            corruptDay = corruptDay != 0 ? corruptDay : g.Stats.CorruptDay;
        } else {
            g.Records.Update(g.Series(), g.Params, g.Settings.ValueType, g.Settings.SourceType, curveView.StartTime,
                             curveView.EndTime, ProgramOptions.Year_MonthOffset);
            TAggregateRequest request;
            request.GraphType = g.Settings.GraphType;
            request.Tolerance = ProgramOptions.Graph_Tolerance;
            request.SourceType = g.Settings.SourceType;
            request.FilterSourceType = ActiveGraph().Settings.SourceType;
            request.Curve = g.Settings.Color;
            request.Filter = ColorFromStored(ProgramOptions.Filter_Color);
            request.MinMax = ColorFromStored(ProgramOptions.MinMax_Color);
            request.FontHeight = fontHeight;
            request.PenWidth = penWidth;
            request.Lines = aggregateLines;
            if (i == active && TrendFed()) {
                trend->Clear();
                request.TrendFeed = [this](double value, double time) { trend->AddPoint(value, time); };
                request.TrendFromSmoothed = trend->FromSmoothedValues();
            }
            outcome = PaintAggregatedCurve(canvas, g.Records, curveView, request, g.Stats);
        }
        canvas.Flush();
        // Aggregated curves write their own notes.
        anyValues |= outcome == TCurveOutcome::Drawn || g.Settings.ValueType > 0;
        if (i == active)
            activeOutcome = outcome;
        if (!multigraph && outcome != TCurveOutcome::Drawn && g.Settings.ValueType == 0)
            DrawNoValuesNote(canvas, outcome, fontHeight);
        if (overlayStatistics) {
            PaintOverlayStatistics(canvas, OverlayStatistics(CurveSeries(g), curveView.StartTime, curveView.EndTime),
                                   curveView, painted, g.Settings.Color);
            canvas.Flush();
        }
    }
    if (multigraph && !anyValues)
        DrawNoValuesNote(canvas, TCurveOutcome::NoValues, fontHeight);
    if (showOriginalData && valueType == 0)
        PaintOriginalData(canvas, fontHeight);

    TGraphSensor& g = ActiveGraph();
    if (activeOutcome == TCurveOutcome::Drawn && TrendFed())
        trend->Draw(view, canvas, view.StartTime, view.EndTime + 1);
    if (levelCheckBox->isChecked() && !multigraph)
        DrawAlarmLevelLines(canvas, g.Params, g.Series(), view, fontHeight);
    if (activeOutcome == TCurveOutcome::Drawn && extremaCheck->isChecked() && g.Stats.MinTime != 0 &&
        g.Stats.MaxTime != 0) {
        // An aggregated extreme stands at the end of its interval.
        const int valueType = g.Settings.ValueType;
        auto x = [&](double t) {
            return view.TimeToX(valueType == 0 ? t : TIntervalRecords::IntervalEndOf(valueType, t));
        };
        canvas.SetSolidPen(g.Settings.Color);
        DrawTriangleMarker(true, x(g.Stats.MinTime), view.ValueToY(g.Stats.Min), canvas);
        DrawTriangleMarker(false, x(g.Stats.MaxTime), view.ValueToY(g.Stats.Max), canvas);
    }
    return activeOutcome == TCurveOutcome::Drawn;
}

void TGraphForm::PaintGraphBitmap()
{
    if (showInfoData)
        LoadInfoData(infoOfStation); // the entries of the range now shown
    const QSize size = paintBox->size();
    const TGraphDrawOptions options = TGraphDrawOptions::FromProgramOptions();
    const int fontHeight = std::max(150, options.GraphicsFontHeight);
    // Paints on image, first made white in the box's size when fresh.
    auto paintOn = [&](QImage& image, bool fresh, auto paint) {
        if (fresh) {
            if (image.size() != size)
                image = QImage(size, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, options);
        canvas.KeepTextLayoutsIn(bitmapTexts);
        paint(canvas);
    };
    if (!IsOnline()) {
        paintOn(bitmap, true, [&](TGraphCanvas& canvas) {
            PaintGraphPage(canvas, size, fontHeight, TPageContent::Window);
        });
        contentArea.reset();
    } else {
        // A new reading moves only the time axis and the curves: the frame is kept, and only
        // what the last reading painted over it is taken back.
        if (!frameValid || frame.size() != size) {
            paintOn(frame, true, [&](TGraphCanvas& canvas) {
                PaintGraphFrame(canvas, size, fontHeight, TPageContent::Window);
                canvas.Flush();
            });
            frameValid = true;
            contentArea.reset();
        }
        if (contentArea)
            CopyImageRect(bitmap, frame, *contentArea);
        else
            CopyImageInto(bitmap, frame);
        paintOn(bitmap, false, [&](TPainterCanvas& canvas) {
            canvas.TrackPaintedArea();
            canvas.SetMapping(mapping);
            PaintGraphContent(canvas, fontHeight, TPageContent::Window);
            canvas.Flush();
            contentArea = canvas.PaintedArea();
        });
    }
    bitmapValid = true;
}

void TGraphForm::PaintGraphPage(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content)
{
    PaintGraphFrame(canvas, size, fontHeight, content);
    PaintGraphContent(canvas, fontHeight, content);
}

void TGraphForm::PaintGraphFrame(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content)
{
    SetGraphMappingForAxes(size.width(), size.height(), SensorCount(), canvas,
                           content == TPageContent::Printed, showAllAxes && SensorCount() > 1, dynamicAxes);
    // The window's mouse and overlays work in the mapping of its own bitmap only.
    if (content == TPageContent::Window)
        mapping = canvas.Mapping();
    const TGraphSensor& g = ActiveGraph();
    canvas.SetFontColor(Qt::black);
    if (SensorCount() > 1) {
        // The legend rows name every curve in its colour; a click on one makes it active.
        const TGraphDescription description = Description();
        PaintGraphHeader(&description, canvas, PlotY0, PlotY1, PlotX0, PlotX1, fontHeight);
    } else {
        DrawRotatedText(canvas, 3000, 7700, 0, int(fontHeight * 1.3), CurveName(g), taCentre);
    }
    axisStep = PaintValueAxes(canvas, fontHeight);
}

void TGraphForm::PaintGraphContent(TGraphCanvas& canvas, int fontHeight, TPageContent content)
{
    const TGraphSensor& g = ActiveGraph();
    TTimeAxis time;
    time.Start = view.StartTime;
    time.End = view.EndTime;
    time.Grid = yRaster;
    time.FontHeight = fontHeight;
    time.TickLength = TickLength;
    time.Color = SensorCount() > 1 ? g.Settings.Color : QColor(Qt::black);
    PaintTimeAxis(canvas, time);
    if (content == TPageContent::AxesOnly) {
        if (rulersVisible)
            PaintRulers(canvas, fontHeight, TPenMode::Copy);
        canvas.Flush();
        return;
    }
    canvas.SetClipRect(PlotX0 - 10, PlotY0 - 10, PlotX1 + 10, PlotY1 + 10);
    const double shownCorruptDay = corruptDay;
    corruptDay = 0;
    const bool printed = content == TPageContent::Printed;
    const bool statistics = PaintCurves(canvas, fontHeight, printed ? PrinterPenWidth(ProgramOptions.PenWidth) : 1);
    canvas.ResetClip();
    if (corruptDay != shownCorruptDay)
        UpdateCaption();
    if (AggregateMode())
        SnapRulersToRecords();
    const bool sumLine = sumLineMode > 0 && SensorCount() == 1 && valueType == 0 && !g.IsStatusSensor();
    if (sumLine) {
        static const int divisors[] = {1, 1, 60, 3600};
        const TSumLineStyle style{ColorFromStored(ProgramOptions.Sumline_Color), fontHeight, TickLength};
        PaintSumLine(canvas, g.Series(), view, divisors[sumLineMode - 1], sumLineMode == 1 ? slmSum : slmIntegral,
                     style);
    }
    if (statistics)
        DrawStatisticsLine(canvas, g.Stats, {mittelCheck->isChecked(), summeCheck->isChecked()},
                           g.Params.Decimals, fontHeight);
    canvas.Flush();
}

double TGraphForm::PaintValueAxes(TGraphCanvas& canvas, int fontHeight)
{
    double activeStep = axisStep;
    auto paint = [&](int slot, bool right, int axisX, bool grid, bool title) {
        const TGraphSensor& g = *sensors[size_t(slot - 1)];
        if (g.IsStatusSensor())
            return;
        TGraphView slotView = view;
        if (slot - 1 != active) {
            slotView.YMin = g.Settings.YMin;
            slotView.YMax = g.Settings.YMax;
        }
        TValueAxis axis;
        axis.Unit = g.Params.OutputCalc ? g.Params.OutputUnit : g.Params.Unit;
        axis.Title = title ? g.Params.YAxisText : QString();
        axis.Min = slotView.YMin;
        axis.Max = slotView.YMax;
        axis.Grid = grid && xRaster;
        axis.Color = g.Settings.Color;
        axis.ValueToCoordinate = [slotView](double v) { return slotView.ValueToY(v); };
        axis.Format = ValueFormat(g.Params.Decimals);
        axis.FontHeight = fontHeight;
        axis.TickLength = TickLength;
        if (right) {
            axis.Position = apRight;
            axis.X1 = axisX;
        } else {
            axis.X0 = axisX;
            axis.X1 = PlotX1 + (axisX - PlotX0); // horizontal extents keep the plot's width
        }
        const double step = PaintValueAxis(nullptr, canvas, axis);
        if (slot - 1 == active)
            activeStep = step;
    };
    const int n = SensorCount();
    if (n == 1) {
        paint(1, false, PlotX0, true, true);
    } else if (showAllAxes) {
        for (int slot = 1; slot <= n; ++slot)
            paint(slot, slot % 2 == 0, AxisXOfSlot(slot), slot == 1, n == 2);
    } else {
        paint(ActiveSensor(), false, PlotX0, true, true);
        paint(rightAxisSensor, true, PlotX1, false, true);
    }
    return activeStep;
}

void TGraphForm::SetRightAxisSensor(int slot)
{
    rightAxisSensor = std::clamp(slot, 1, SensorCount());
    RedrawGraph();
}

TGraphDescription TGraphForm::Description() const
{
    TGraphDescription description;
    description.SensorCount = SensorCount();
    description.ActiveSensor = ActiveSensor();
    description.RightAxisSensor = rightAxisSensor;
    description.ShowAllAxes = showAllAxes;
    description.DynamicAxes = dynamicAxes;
    for (const auto& s : sensors) {
        TGraphSlotDescription slot;
        slot.StationNr = s->Settings.StationNr.trimmed();
        slot.StationName = s->StationName.isEmpty() ? slot.StationNr : s->StationName;
        slot.SensorName = s->Params.Name.trimmed();
        slot.SensorNr = s->Settings.SensorNr.trimmed();
        slot.Decimals = s->Params.Decimals;
        slot.Color = s->Settings.Color;
        description.Slots.push_back(slot);
    }
    return description;
}

int TGraphForm::RulerX(int ruler) const
{
    return std::clamp(view.TimeToX(rulers[ruler].Time), PlotX0, PlotX1);
}

void TGraphForm::PaintRulers(TGraphCanvas& canvas, int fontHeight, TPenMode mode)
{
    canvas.SetPen(TGraphPen{Qt::black, 1, TPenStyle::Solid, mode});
    for (int r = 0; r < 2; ++r)
        canvas.Line(RulerX(r), PlotY0, RulerX(r), PlotY1);
    canvas.Flush();
    const TRulerPoint& left = rulers[0].Time <= rulers[1].Time ? rulers[0] : rulers[1];
    const TRulerPoint& right = &left == &rulers[0] ? rulers[1] : rulers[0];
    const double diff = right.Time - left.Time;
    const int days = int(std::floor(diff));
    QString span = TimeOfDayText(diff - days, QStringLiteral("hh:mm:ss")); // a duration, not a clock time
    if (days == 1)
        span = QStringLiteral("1 ") + LangText(202) + QStringLiteral("  ") + span;
    else if (days > 1)
        span = QString::number(days) + QLatin1Char(' ') + LangText(91) + QStringLiteral("  ") + span;
    canvas.SetFontColor(Qt::black);
    const int decimals = ActiveGraph().Params.Decimals;
    const bool aggregated = valueType > 0;
    const QString leftValue = RulerValueText(left, decimals, aggregated);
    const QString rightValue = RulerValueText(right, decimals, aggregated);
    const QString valueDiff = leftValue == QLatin1String("---") || rightValue == QLatin1String("---")
                                  ? QStringLiteral("---")
                                  : RulerNumberText(std::abs(right.Value - left.Value), decimals);
    const QString gap = QStringLiteral("   ");
    const int offset = ProgramOptions.Year_MonthOffset;
    auto timeText = [&](const TRulerPoint& ruler) {
        return RulerTimeText(ruler.Time, valueType, draggedRuler >= 0 && &ruler == &rulers[draggedRuler], offset);
    };
    const QString leftText = timeText(left) + gap + leftValue;
    const QString middleText = span + gap + valueDiff;
    const QString rightText = timeText(right) + gap + rightValue;
    // Long date formats on a narrow window would run the three texts into each other.
    const int height = RulerLineFontHeight(canvas, leftText, middleText, rightText, fontHeight);
    DrawRotatedText(canvas, RulerLeftTextX, -1400, 0, height, leftText, taStart);
    DrawRotatedText(canvas, RulerMiddleTextX, -1400, 0, height, middleText, taCentre);
    DrawRotatedText(canvas, RulerRightTextX, -1400, 0, height, rightText, taEnd);
}

void TGraphForm::PaintOverlays(QPainter& painter)
{
    TPainterCanvas canvas(painter, TTargetKind::Screen, TGraphDrawOptions::FromProgramOptions());
    canvas.SetMapping(mapping);
    const int fontHeight = std::max(150, canvas.Options().GraphicsFontHeight);
    if (rulersVisible) {
        PaintRulers(canvas, fontHeight, TPenMode::Overlay);
        for (int r = 0; r < 2; ++r) {
            const QPoint top = ToDevice({RulerX(r), PlotY1});
            painter.fillRect(QRect(top.x() - HandleSize / 2, top.y() - HandleSize, HandleSize, HandleSize),
                             r == activeRuler ? QColor(0, 255, 0) : QColor(0, 0, 255));
        }
    }
    canvas.SetFontColor(Qt::black);
    for (const TGraphNote& note : notes) {
        int y = note.Anchor.y();
        for (const QString& line : note.Lines) {
            DrawTextForDevice(canvas, note.Anchor.x(), y, 0, fontHeight, fontHeight, line, taStart);
            y -= fontHeight;
        }
        if (!NoteSquare(note).isEmpty())
            painter.fillRect(NoteSquare(note), Qt::red);
    }
    if (zoomAnchor) {
        canvas.SetPen(TGraphPen{Qt::black, 1, TPenStyle::Dot, TPenMode::Overlay});
        canvas.SetBrush(TGraphBrush{Qt::white, false});
        canvas.Rectangle(zoomAnchor->x(), zoomAnchor->y(), zoomCorner.x(), zoomCorner.y());
    }
    canvas.Flush();
    for (const TGraphObservation& entry : infoEntries) {
        const bool valued = entry.Value != MissingObservation;
        const QPoint at = ToDevice({view.TimeToX(entry.Time), valued ? view.ValueToY(entry.Value) : PlotY0});
        painter.fillRect(QRect(at.x() - HandleSize / 2, at.y() - HandleSize / 2, HandleSize, HandleSize),
                         QColor(0, 0, 255));
    }
    editorBox->PaintOverlays(painter);
}

QWidget* TGraphForm::PlotWidget() const
{
    return paintBox;
}

void TGraphForm::UpdateOverlays()
{
    paintBox->update();
}

void TGraphForm::BoxPaint(QPainter& painter)
{
    if (!bitmapValid || bitmap.size() != paintBox->size())
        PaintGraphBitmap();
    painter.drawImage(0, 0, bitmap);
    if (pluginDrawing)
        painter.drawPicture(0, 0, *pluginDrawing);
    PaintOverlays(painter);
}

// ---- Mouse: rulers, zoom, menus

int TGraphForm::RulerAtHandle(QPoint device) const
{
    if (!rulersVisible)
        return -1;
    for (int r : {activeRuler, 1 - activeRuler}) {
        const QPoint top = ToDevice({std::clamp(view.TimeToX(rulers[r].Time), PlotX0, PlotX1), PlotY1});
        if (QRect(top.x() - HandleSize / 2, top.y() - HandleSize, HandleSize, HandleSize)
                .adjusted(-2, -2, 2, 2)
                .contains(device))
            return r;
    }
    return -1;
}

void TGraphForm::MouseDown(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseDown(event))
        return;
    const QPoint device = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    draggedRuler = RulerAtHandle(device);
    if (draggedRuler >= 0) {
        activeRuler = draggedRuler;
        paintBox->setFocus(); // the arrow keys step the ruler
        paintBox->update();
        return;
    }
    draggedNote = NoteAt(device);
    selectedNote = draggedNote;
    if (draggedNote >= 0) {
        noteGrab = device - NoteSquare(notes[size_t(draggedNote)]).topLeft();
        paintBox->setFocus(); // Delete removes the note
        return;
    }
    const QPoint logical = ToLogical(device);
    shiftAtDown = event->modifiers() & Qt::ShiftModifier;
    if (logical.x() < PlotX0 || logical.x() > PlotX1 || logical.y() < PlotY0 || logical.y() > PlotY1) {
        if (const int slot = MultiGraphLegendSlotAt(Description(), logical)) {
            SetActiveSensor(slot);
            return;
        }
        const int halfFont = std::max(150, TGraphDrawOptions::FromProgramOptions().GraphicsFontHeight) / 2;
        bool upper = false;
        const int slot = ClickedAxisSlot(logical.x(), SensorCount(), showAllAxes, ActiveSensor(), rightAxisSensor);
        if (slot > 0 && IsAxisLimitClick(logical.y(), halfFont, upper))
            EditAxisLimit(upper, SensorCount() == 1 || shiftAtDown, slot);
        return;
    }
    zoomAnchor = logical;
    zoomCorner = logical;
}

void TGraphForm::MouseMove(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseMove(event))
        return;
    const QPoint device = event->position().toPoint();
    const QPoint logical = ToLogical(device);
    if (draggedRuler >= 0) {
        TRulerPoint& ruler = rulers[draggedRuler];
        const double t = view.XToTime(std::clamp(logical.x(), PlotX0, PlotX1));
        TGraphSensor& g = ActiveGraph();
        if (AggregateMode()) {
            ruler = DraggedRulerOnRecords(g.Records, t, g.Settings.SourceType, ruler);
        } else {
            ruler.Time = t;
            ruler.Value = CurveSeries(g).InterpolatedValue(t, ruler.Flags);
        }
        paintBox->update();
        RaiseRulerMoved(ruler.Time);
    } else if (draggedNote >= 0) {
        const QPoint topLeft = ClampNotePanel(device - noteGrab, {5, 5}, paintBox->size());
        notes[size_t(draggedNote)].Anchor = ToLogical(topLeft);
        paintBox->update();
    } else if (zoomAnchor) {
        zoomCorner = QPoint(std::clamp(logical.x(), PlotX0, PlotX1), std::clamp(logical.y(), PlotY0, PlotY1));
        paintBox->update();
    }
}

void TGraphForm::MouseUp(QMouseEvent* event)
{
    if (editorBox->CurveTool().MouseUp(event))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    if (draggedRuler >= 0) {
        const int ruler = draggedRuler;
        draggedRuler = -1;
        MoveRuler(ruler, rulers[ruler].Time);
        return;
    }
    if (draggedNote >= 0) {
        draggedNote = -1;
        return;
    }
    if (!zoomAnchor)
        return;
    const QPoint anchor = *zoomAnchor;
    zoomAnchor.reset();
    const double a = view.XToTime(anchor.x());
    const double b = view.XToTime(zoomCorner.x());
    if (IsZoomClick(a, b)) {
        if (rulersVisible) {
            MoveRuler(shiftAtDown ? 1 - activeRuler : activeRuler, std::min(a, b));
            paintBox->setFocus();
        }
        paintBox->update();
        return;
    }
    TGraphView zoomed;
    if (!ZoomedView(view, a, b, view.YToValue(anchor.y()), view.YToValue(zoomCorner.y()), axisStep * 0.1,
                    valueType, ActiveGraph().IsStatusSensor(), zoomed)) {
        paintBox->update();
        return;
    }
    PushZoom();
    if (SensorCount() == 1 && (!ActiveGraph().Cache->KeepsZoom(zoomed.Span()) || extremaCheck->isChecked() ||
                               mittelCheck->isChecked() || summeCheck->isChecked()))
        InvalidateCaches();
    else if (SensorCount() > 1)
        InvalidateCaches();
    view = zoomed;
    ActiveGraph().Settings.YMin = view.YMin;
    ActiveGraph().Settings.YMax = view.YMax;
    SetTimeRange(true, view.StartTime, view.EndTime);
    RaiseRangeChanged();
}

void TGraphForm::ShowContextMenu(QPoint global)
{
    if (IsOnline()) {
        ShowOnlinePopup(global);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GraphPopup"));
    AddPopupItems(menu);
    ApplyMenuStates(menu, GraphPopupStates(MenuInput()));
    menu.exec(global);
}

void TGraphForm::AddPopupItems(QMenu& menu)
{
    AddMenuItem(menu, "LinealMenu", LangText(8008), [this](bool on) { SetRulersVisible(on); }, true);
    AddMenuItem(menu, "LinealZoomMenu", LangText(9644), [this] { ZoomToRulers(); });
    AddMenuItem(menu, "ReZoomMenu", LangText(8300), [this] { ReZoom(); });
    AddMenuItem(menu, "NotizMenuItem", LangText(329), [this] { NewNote(); });
    AddEditorPopupItems(menu);
    AddMenuItem(menu, "NeuesteDatenMenuItem", LangText(9648), [this] { ShowNewestData(); });
    menu.addSeparator();
    const char* periodItems[] = {"ZeitraumMenuItem", "TagMenuItem", "MonatMenuItem", "HalbjahrMenuItem", "JahrMenuItem"};
    const int periodTexts[] = {8000, 202, 203, 8001, 205};
    for (int p = 0; p < 5; ++p)
        AddMenuItem(menu, periodItems[p], LangText(periodTexts[p]), [this, p] { SetPeriodPage(TPeriodPage(p)); }, true);
    QMenu* values = AddSubMenu(menu, "WerteartMenuItem", LangText(195));
    AddMenuItem(*values, "EinzelwertMenuItem", LangText(7), [this] { SetValueType(0); }, true);
    static const struct {
        const char* Menu;
        int Text;
        const char* Items[3];
    } aggregates[] = {{"TWMenuItem", 8, {"TWMittelMenuItem", "TWgewMittelMenuItem", "TWSummeMenuItem"}},
                      {"MWMenuItem", 9, {"MWMittelMenuItem", "MWgewMittelMenuItem", "MWSummeMenuItem"}},
                      {"JWMenuItem", 8005, {"JWMittelMenuItem", "JWgewMittelMenuItem", "JWSummeMenuItem"}}};
    const int sourceTexts[] = {11, 8006, 13};
    for (int v = 1; v <= 3; ++v) {
        QMenu* sub = AddSubMenu(*values, aggregates[v - 1].Menu, LangText(aggregates[v - 1].Text));
        for (int source = 0; source < 3; ++source)
            AddMenuItem(*sub, aggregates[v - 1].Items[source], LangText(sourceTexts[source]), [this, v, source] {
                SetValueType(v);
                SetSourceType(source);
            }, true);
    }
    QMenu* types = AddSubMenu(menu, "GraphtypMenuItem", LangText(215));
    const char* typeItems[] = {"PolygonMenuItem", "TreppeMenuItem", "BalkenMenuItem",
                               "KreuzeMenuItem",  "DotsMenuItem",   "PeaksMenuItem"};
    for (int t = 0; t < 6; ++t)
        AddMenuItem(*types, typeItems[t], LangText(209 + t), [this, t] { SetGraphType(t); }, true);
    QMenu* grid = AddSubMenu(menu, "RasterMenuItem", LangText(266));
    AddMenuItem(*grid, "Rasterhorizontal", LangText(9646), [this](bool on) { SetGridLines(on, yRaster); }, true);
    AddMenuItem(*grid, "Rastervertikal", LangText(9647), [this](bool on) { SetGridLines(xRaster, on); }, true);
    QMenu* statistics = AddSubMenu(menu, "StatistikMenu", LangText(9649));
    AddMenuItem(*statistics, "MinMaxStep1MenuItem", QString(), [this] { ClickMinMax(1); }, true);
    AddMenuItem(*statistics, "MinMaxStep2MenuItem", QString(), [this] { ClickMinMax(2); }, true);
    AddMenuItem(*statistics, "GleitendesMittel21", LangText(9653), [this](bool on) { SetMovingAverage(on); }, true);
    QMenu* sumLine = AddSubMenu(menu, "SummenlinieMenuItem", LangText(249));
    const char* sumItems[] = {"SummeMenuItem", "IntegralSecMenuItem", "IntegralMinMenuItem", "IntegralHourMenuItem"};
    const int sumTexts[] = {13, 9650, 9651, 9652};
    for (int i = 0; i < 4; ++i)
        AddMenuItem(*sumLine, sumItems[i], LangText(sumTexts[i]), [this, i] { ClickSumLine(i + 1); }, true);
    AddMenuItem(menu, "Bedienelemente1", LangText(9645), [this](bool on) { SetControlsVisible(on); }, true);
    menu.addSeparator();
    AddMenuItem(menu, "NumerikMenuItem1", LangText(9640), [this] { OpenEvaluation(TGraphEvaluation::NumericTable); });
    AddMenuItem(menu, "AutoRepaintMenuItem", LangText(8952), [this](bool on) { SetAutoRepaint(on); }, true);
}

void TGraphForm::AddEditorPopupItems(QMenu& menu)
{
    TGraphEditorBox* editor = editorBox;
    const bool editing = editor->Active();
    AddMenuItem(menu, "Editor1", LangText(196), [editor] { editor->Enter(); })->setEnabled(!editing);
    AddMenuItem(menu, "EditOKMenu", LangText(9660), [editor] { editor->Apply(); })->setEnabled(editing);
    AddMenuItem(menu, "EditCancelMenu", LangText(47), [editor] { editor->Cancel(); })->setEnabled(editing);
    AddMenuItem(menu, "CopyMenuItem", LangText(225), [editor] { editor->CopyBetweenRulers(); })
        ->setEnabled(editing && !editor->SubModeRunning());
    AddMenuItem(menu, "EinfgenMenuItem", LangText(9010), [editor] { editor->StartPaste(); })
        ->setEnabled(editing && !editor->SubModeRunning() && ValueClipboard().Valid);
    AddMenuItem(menu, "DigitalisierenMenuItem", LangText(749), [editor] { editor->StartDigitizing(); })
        ->setEnabled(editing && !editor->SubModeRunning() && GraphDigitizeService::Get());
    QMenu* operations = AddSubMenu(menu, "EditierenMenu", QString(LangText(62)).remove(QLatin1Char('&')));
    operations->setEnabled(editing && !editor->SubModeRunning());
    const bool aperiodic = !Sensor(editor->EditedSlot()).IsPeriodic();
    const struct {
        const char* Name;
        QString Caption;
        void (TGraphEditorBox::*Run)();
        bool Enabled;
    } items[] = {{"Einzelwert1", LangText(9663), &TGraphEditorBox::EditSingleValueAtRuler, true},
                 {"AusreierLoch1", LangText(9664), &TGraphEditorBox::ReplaceOutlierAtRuler, true},
                 {"DeleteEWMenuItem", LangText(37), &TGraphEditorBox::DeleteValueAtRuler, aperiodic},
                 {"DeleteBereichMenuItem", LangText(37), &TGraphEditorBox::DeleteRangeBetweenRulers, aperiodic},
                 {"LochGebietMenuItem", LangText(9665), &TGraphEditorBox::FillHolesBetweenRulers, true},
                 {"SchwelleMenuItem", LangText(9666), &TGraphEditorBox::ApplyThresholdBetweenRulers, true},
                 {"Offset1", QStringLiteral("Ax + B"), &TGraphEditorBox::ApplyAxbBetweenRulers, true},
                 {"MirrorMenuItem", LangText(744), &TGraphEditorBox::MirrorBetweenRulers, true},
                 {"FilterMenuItem", LangText(524), &TGraphEditorBox::FilterBetweenRulers, true},
                 {"ManuelleEingabeMenuItem", LangText(227), &TGraphEditorBox::EnterValueByHand, true},
                 {"FlagsEditMenuItem", LangText(740), &TGraphEditorBox::EditFlagsBetweenRulers, true}};
    for (const auto& item : items)
        AddMenuItem(*operations, item.Name, item.Caption, [editor, run = item.Run] { (editor->*run)(); })
            ->setEnabled(item.Enabled);
}

TDayInfoForm* TGraphForm::ShowDayInfo(bool askDate)
{
    double t = view.StartTime;
    if (askDate) {
        if (!AskDateDialog(mapToGlobal(QPoint(100, 100)), LangText(143), t))
            return nullptr;
        t += 1.0 / TenthsPerDay;
    } else if (rulersVisible) {
        t = rulers[activeRuler].Time;
    } else {
        return nullptr;
    }
    auto* info = new TDayInfoForm(*this);
    if (!info->ShowDay(t)) {
        delete info;
        return nullptr;
    }
    info->show();
    return info;
}

void TGraphForm::BuildInfoMenu(QMenuBar* menuBar)
{
    QMenu* menu = menuBar->addMenu(LangText(604));
    menu->setObjectName(QStringLiteral("InfoDatenMenu"));
    for (const bool station : {true, false}) {
        QMenu* sub = AddSubMenu(*menu, station ? "MSIMenuItem" : "SSIMenuItem", LangText(station ? 131 : 132));
        QAction* show = AddMenuItem(
            *sub, station ? "MSInfoShowMenuItem" : "SSInfoShowMenuItem", LangText(192),
            [this, station] {
                const bool hide = showInfoData && infoOfStation == station;
                showInfoData = false;
                infoEntries.clear();
                if (!hide)
                    LoadInfoData(station);
                paintBox->update();
            },
            true);
        QAction* add = AddMenuItem(*sub, station ? "NewMSInfoMenuItem" : "NewSSInfoMenuItem", LangText(613),
                                   [this, station] {
                                       if (!editorBox->MayEditData()) {
                                           ShowMessage(LangText(629));
                                           return;
                                       }
                                       if (IGraphInfoService* service = TService<IGraphInfoService>::Get())
                                           service->NewInfo(this, InfoSource(station));
                                   });
        QAction* adjust = station ? nullptr
                                  : AddMenuItem(*sub, "AdjustToInfoMenuItem", LangText(614),
                                                [this] { AdjustToObserverValues(); });
        connect(sub, &QMenu::aboutToShow, this, [this, station, show, add, adjust] {
            const bool shown = showInfoData && infoOfStation == station;
            show->setChecked(shown);
            add->setEnabled(shown);
            if (adjust)
                adjust->setEnabled(shown && editorBox->Active() && !editorBox->SubModeRunning() && rulersVisible
                                   && rulers[0].Time != rulers[1].Time);
        });
    }
}

TGraphInfoSource TGraphForm::InfoSource(bool station)
{
    TGraphSensor& g = ActiveGraph();
    return {g.Workspace, g.StationDir, station ? QString() : g.Settings.SensorNr.trimmed(), &CurveSeries(g),
            g.Params.Decimals};
}

std::optional<TGraphInfoSource> TGraphForm::ShownInfoSource()
{
    if (!showInfoData)
        return std::nullopt;
    return InfoSource(infoOfStation);
}

void TGraphForm::LoadInfoData(bool station)
{
    showInfoData = true;
    infoOfStation = station;
    infoEntries.clear();
    if (IGraphInfoService* service = TService<IGraphInfoService>::Get())
        service->LoadInfo(InfoSource(station), view.StartTime, view.EndTime, infoEntries);
}

void TGraphForm::AdjustToObserverValues()
{
    std::vector<TCurvePoint> observations;
    for (const TGraphObservation& entry : infoEntries)
        observations.push_back({entry.Time, entry.Value});
    editorBox->AdjustToObservations(observations);
}

void TGraphForm::BuildOriginalDataMenu(QMenuBar* menuBar)
{
    QMenu* menu = menuBar->addMenu(LangText(9011));
    menu->setObjectName(QStringLiteral("UrdatenMenu"));
    QAction* show = AddMenuItem(
        *menu, "UrDatenAnzeigenMenuItem", LangText(192),
        [this] {
            showOriginalData = !showOriginalData;
            InvalidateCaches();
            RedrawGraph();
        },
        true);
    QAction* restore = AddMenuItem(*menu, "UrDatenRestoreMenuItem", LangText(9012), [this] { RestoreOriginalData(); });
    connect(menu, &QMenu::aboutToShow, this, [this, show, restore] {
        const bool stored = valueType == 0 && ActiveGraph().Params.VirtualType == 0;
        show->setEnabled(stored);
        show->setChecked(showOriginalData);
        restore->setEnabled(stored && showOriginalData && SensorCount() == 1 && !editorBox->Active());
    });
}

void TGraphForm::PaintOriginalData(TGraphCanvas& canvas, int fontHeight)
{
    TGraphSensor& g = ActiveGraph();
    auto once = std::make_unique<TGraphCache>(); // the window's cache keeps the curve itself
    TRangeStats stats;
    TSingleCurveRequest request;
    request.GraphType = g.Settings.GraphType;
    request.Tolerance = ProgramOptions.Graph_Tolerance;
    request.Colors = ColorsFor(g, SensorCount() > 1);
    request.FontHeight = fontHeight;
    // The day blocks are read afresh whenever the switch changes.
    g.Data->ShowOriginal = true;
    g.Data->Refresh();
    PaintSingleValueCurve(canvas, *g.Data, g.Params, view, request, *once, stats);
    g.Data->ShowOriginal = false;
    g.Data->Refresh();
    canvas.Flush();
}

void TGraphForm::RestoreOriginalData()
{
    if (editorBox->Active())
        return;
    if (!editorBox->MayEditData()) {
        ShowMessage(LangText(629));
        return;
    }
    if (!AskQuestion(LangText(246)))
        return;
    TGraphSensor& g = ActiveGraph();
    try {
        g.Data->RestoreOriginalDays(view.StartTime, view.EndTime);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()));
    }
    MarkVirtualSensorsInvalid(WorkspaceFolder(g.Workspace), CurveNumbers(g), view.StartTime, view.EndTime);
    g.Reload();
    InvalidateCaches();
    RedrawGraph();
}

void TGraphForm::BuildExtrasMenu(QMenuBar* menuBar)
{
    extrasMenu = menuBar->addMenu(LangText(85));
    extrasMenu->setObjectName(QStringLiteral("Extras"));
    QMenu& m = *extrasMenu;
    AddMenuItem(m, "NumerikMenuItem3", LangText(9640), [this] { OpenEvaluation(TGraphEvaluation::NumericTable); });
    AddMenuItem(m, "HaupttabelleMenu", LangText(9641), [this] { OpenEvaluation(TGraphEvaluation::MainTableReport); });
    AddMenuItem(m, "DauertabelleMenu", LangText(9642), [this] { OpenEvaluation(TGraphEvaluation::DurationTable); });
    AddMenuItem(m, "JahrbuchseiteMenu", LangText(9643), [this] { OpenEvaluation(TGraphEvaluation::YearbookPage); });
    AddMenuItem(m, "LangzeitauswertungMenuItem", LangText(852),
                [this] { OpenEvaluation(TGraphEvaluation::LongTermReport); });
    AddMenuItem(m, "JBSDornelMenuItem", LangText(9871), [this] { OpenEvaluation(TGraphEvaluation::CustomerPage); });
    AddMenuItem(m, "KorrelogrammMenuItem", LangText(463), [this] { OpenEvaluation(TGraphEvaluation::Correlation); });
    QMenu* depthPlots = AddSubMenu(m, "DepthPlotMenuItem", LangText(940));
    AddMenuItem(m, "TrendMenuItem", LangText(222), [this] { SwitchTrend(); }, true);
    AddGraphExportMenu(m, [this] {
        const TGraphSensor& g = ActiveGraph();
        TSensorData& shown = CurveSeries(g);
        TGraphExportContext c{.Workspace = g.Workspace,
                              .StationDir = g.StationDir,
                              .Station = g.Settings.StationNr,
                              .StationName = g.StationName,
                              .Sensor = g.Settings.SensorNr,
                              .SensorName = g.Params.Name,
                              .Params = &g.Params,
                              .EditedSeries = &shown != g.Data.get() ? &shown : nullptr,
                              .ValueType = valueType,
                              .SourceType = sourceType,
                              .Start = view.StartTime,
                              .End = view.EndTime,
                              .Curves = {},
                              .Parent = this};
        for (const auto& curve : sensors)
            c.Curves.push_back({curve->StationDir, curve->Settings.SensorNr, &curve->Params});
        return c;
    });
    AddGraphImportMenu(m, this, [this] { return ImportTarget(); }, [this] { ShowImportedData(); });
    AddMenuItem(m, "VirtSensorrechnenMenuItem", LangText(9043), [this] { RecomputeVirtualSensor(); });
    m.addSeparator();
    AddMenuItem(m, "SearchGapsMenuItem", LangText(833), [this] { ShowGapSearch(); });
    AddMenuItem(m, "NavigationshilfeMenuItem", LangText(187), [this](bool on) {
        navBarVisible = on;
        navBar->setVisible(on && SensorCount() == 1);
    }, true);
    AddMenuItem(m, "TagesinfoMenuItem", LangText(9183), [this] { ShowDayOverview(); });
    AddMenuItem(m, "AutoRepaintMenuItem", LangText(8952), [this](bool on) { SetAutoRepaint(on); }, true);
    m.addSeparator();
    QAction* options = AddMenuItem(m, "Optionen1", LangText(68), [this] { EditProgramOptions(); });
    connect(extrasMenu, &QMenu::aboutToShow, this, [this, options, depthPlots] {
        ApplyMenuStates(*extrasMenu, ExtrasMenuStates(MenuInput()));
        FillDepthPlotMenu(*depthPlots);
        EnableWindowItem(options, TShellWindow::OptionsDialog);
    });
}

void TGraphForm::FillDepthPlotMenu(QMenu& menu)
{
    menu.clear();
    IGraphEvaluationService* service = GraphEvaluationService::Get();
    const TGraphSensor& g = ActiveGraph();
    QStringList stationSensors;
    if (service && service->Available(TGraphEvaluation::DepthDiagram))
        ListStationSensors(WorkspaceFolder(g.Workspace), g.Settings.StationNr, stationSensors, g.Workspace);
    const QList<TDepthPlotItem> items =
        DepthPlotItems(stationSensors, [service](int number) { return service->IsDepthParameter(number); });
    for (int i = 0; i < items.size(); ++i) {
        const QString sensor = items[i].Sensor;
        QAction* item = menu.addAction(items[i].Name);
        item->setObjectName(QStringLiteral("DepthPlotMenuItem%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, sensor] { OpenEvaluation(TGraphEvaluation::DepthDiagram, sensor); });
    }
    menu.menuAction()->setVisible(!items.isEmpty());
}

TGraphMenuInput TGraphForm::MenuInput() const
{
    const TGraphSensor& g = ActiveGraph();
    TGraphMenuInput in;
    in.SensorCount = SensorCount();
    in.StatusSensor = g.IsStatusSensor();
    in.MeansAllowed = g.Params.Average;
    in.SumsAllowed = g.Params.Summate;
    in.Periodic = g.IsPeriodic();
    in.ValueType = valueType;
    in.SourceType = sourceType;
    in.GraphType = g.Settings.GraphType;
    in.Page = page;
    in.RulersVisible = rulersVisible;
    in.RulerDistance = std::abs(rulers[1].Time - rulers[0].Time);
    in.Zoomed = IsZoomed();
    in.ControlsVisible = controlsVisible;
    in.XRaster = xRaster;
    in.YRaster = yRaster;
    in.NavBarVisible = navBarVisible;
    in.AutoRepaint = autoRepaint;
    in.FilterShown = aggregateLines.FilterShown;
    in.MinMaxShown = aggregateLines.MinMaxShown;
    in.MinMaxStep = aggregateLines.MinMaxMode;
    in.SumLineMode = sumLineMode;
    in.TrendShown = trend && trend->Active();
    in.LanguageOffset = LanguageOffset();
    in.VirtualSensor = g.Params.VirtualType > 0;
    in.EditorActive = editorBox && editorBox->Active();
    in.RecomputeOffered = GraphRecomputeService::Get() != nullptr;
    if (IGraphEvaluationService* service = GraphEvaluationService::Get())
        for (TGraphEvaluation e : AllGraphEvaluations)
            if (service->Available(e))
                in.Evaluations.insert(e);
    return in;
}

// ---- View commands

void TGraphForm::TakeBaseRange()
{
    baseYMin = view.YMin;
    baseYMax = view.YMax;
}

void TGraphForm::PushZoom()
{
    // The first step remembers the unzoomed y range, which the base view returns to.
    if (!zoom.CanPop())
        TakeBaseRange();
    zoom.Push(view);
}

void TGraphForm::ZoomToRulers()
{
    if (!CanZoomToRulers(rulersVisible, std::abs(rulers[1].Time - rulers[0].Time)))
        return;
    PushZoom();
    const double start = std::min(rulers[0].Time, rulers[1].Time);
    const double end = std::max(rulers[0].Time, rulers[1].Time);
    const TGraphCache& cache = *ActiveGraph().Cache;
    if (SensorCount() > 1 || !cache.KeepsZoom(end - start) || extremaCheck->isChecked() || mittelCheck->isChecked() ||
        summeCheck->isChecked())
        InvalidateCaches();
    SetTimeRange(true, start, end);
}

void TGraphForm::ReZoom()
{
    if (zoom.CanPop()) {
        view = zoom.Pop();
    } else {
        view.StartTime = period.Start;
        view.EndTime = period.End;
        view.YMin = baseYMin;
        view.YMax = baseYMax;
    }
    InvalidateCaches();
    ActiveGraph().Settings.YMin = view.YMin;
    ActiveGraph().Settings.YMax = view.YMax;
    SetTimeRange(true, view.StartTime, view.EndTime);
    RaiseRangeChanged();
}

void TGraphForm::ZoomToBase()
{
    zoom.Clear();
    ReZoom();
}

void TGraphForm::SetRulersVisible(bool on)
{
    rulersVisible = on;
    paintBox->update();
}

void TGraphForm::SetControlsVisible(bool on)
{
    controlsVisible = on;
    controlPanel->setVisible(on);
}

void TGraphForm::SetGridLines(bool alongValues, bool alongTimes)
{
    xRaster = alongValues;
    yRaster = alongTimes;
    RedrawGraph();
}

void TGraphForm::AutoScale(bool stacked)
{
    if (SensorCount() == 1) {
        if (const auto painted = PaintedRange(ActiveGraph().Stats)) {
            const TValueRange range = AutoScaleRange(*painted);
            view.YMin = ActiveGraph().Settings.YMin = range.Min;
            view.YMax = ActiveGraph().Settings.YMax = range.Max;
        }
        RedrawGraph();
        return;
    }
    std::vector<std::optional<TValueRange>> painted;
    std::vector<TValueRange> current;
    for (const auto& s : sensors) {
        painted.push_back(PaintedRange(s->Stats));
        current.push_back({s->Settings.YMin, s->Settings.YMax});
    }
    std::vector<TValueRange> ranges = current;
    if (stacked)
        ranges = StackedRanges(painted, current);
    else
        for (size_t i = 0; i < painted.size(); ++i)
            if (painted[i])
                ranges[i] = AutoScaleRange(*painted[i]);
    for (size_t i = 0; i < ranges.size(); ++i) {
        sensors[i]->Settings.YMin = ranges[i].Min;
        sensors[i]->Settings.YMax = ranges[i].Max;
    }
    view.YMin = baseYMin = ActiveGraph().Settings.YMin;
    view.YMax = baseYMax = ActiveGraph().Settings.YMax;
    RedrawGraph();
}

void TGraphForm::RemoveSensor()
{
    if (SensorCount() <= 2 || active == 0 || editorBox->Active())
        return;
    const int removed = ActiveSensor();
    SetActiveSensor(1);
    RemoveCurveSlot(sensors, removed);
    multiGraphSaved = false;
    rightAxisSensor = 1;
    RebuildSensorTabs();
    UpdateControls();
    InvalidateCaches();
    RedrawGraph();
}

// ---- Evaluations, gap search and script events

bool TGraphForm::ExtremaChecked() const
{
    return extremaCheck->isChecked();
}

bool TGraphForm::MeanChecked() const
{
    return mittelCheck->isChecked();
}

bool TGraphForm::TotalChecked() const
{
    return summeCheck->isChecked();
}

TGraphEvaluationContext TGraphForm::EvaluationContext() const
{
    const TGraphSensor& g = ActiveGraph();
    TGraphEvaluationContext c;
    c.Workspace = g.Workspace;
    c.StationDir = g.StationDir;
    c.Station = g.Settings.StationNr;
    c.Sensor = g.Settings.SensorNr;
    c.ValueType = valueType;
    c.SourceType = sourceType;
    c.ActiveSlot = active;
    c.RangeStart = view.StartTime;
    c.RangeEnd = view.EndTime;
    c.RulerA = rulers[0].Time;
    c.RulerB = rulers[1].Time;
    for (const auto& s : sensors)
        c.Sensors.push_back({s->StationDir, s->Settings.StationNr, s->Settings.SensorNr, s->Settings.YMin,
                             s->Settings.YMax, s->Settings.TimeOffset});
    c.Parent = const_cast<TGraphForm*>(this);
    return c;
}

void TGraphForm::OpenEvaluation(TGraphEvaluation evaluation, const QString& sensor)
{
    IGraphEvaluationService* service = GraphEvaluationService::Get();
    if (!service || !service->Available(evaluation))
        return;
    TGraphEvaluationContext context = EvaluationContext();
    if (!sensor.isEmpty())
        context.Sensor = sensor;
    service->Open(evaluation, context);
}

void TGraphForm::SwitchTrend()
{
    if (!trend) {
        IGraphEvaluationService* service = GraphEvaluationService::Get();
        if (!service)
            return;
        trend = service->CreateTrend(this, [this] {
            UpdateControls();
            RedrawGraph();
        });
        if (!trend)
            return;
    }
    trend->SetActive(!trend->Active());
    UpdateControls();
    RedrawGraph();
}

void TGraphForm::EditProgramOptions()
{
    TShellWindowRequest request;
    request.Workspace = Workspace();
    OpenShellWindow(TShellWindow::OptionsDialog, request);
    xRaster = ProgramOptions.XRaster;
    yRaster = ProgramOptions.YRaster;
    showAllAxes = ProgramOptions.Multi_All_Axes;
    dynamicAxes = ProgramOptions.Multi_Dynamic_Axes;
    InvalidateCaches();
    UpdateControls();
    RedrawGraph();
}

void TGraphForm::ShowNewestData()
{
    const TSsParameter& p = ActiveGraph().Params;
    SetPeriodPage(ppRange);
    ShowPeriod(NewestDataRange(p.DataTo, p.DataNew, NowDateTime()));
}

void TGraphForm::ClickMinMax(int step)
{
    ClickMinMaxItem(aggregateLines.MinMaxShown, aggregateLines.MinMaxMode, step);
    RedrawGraph();
}

void TGraphForm::ClickSumLine(int mode)
{
    sumLineMode = ClickSumLineItem(sumLineMode, mode);
    RedrawGraph();
}

void TGraphForm::SetMovingAverage(bool on)
{
    aggregateLines.FilterShown = on;
    RedrawGraph();
    avgDlg->setVisible(on);
}

void TGraphForm::RecomputeVirtualSensor()
{
    IGraphRecomputeService* service = GraphRecomputeService::Get();
    const TGraphSensor& g = ActiveGraph();
    if (!service || SensorCount() != 1 || g.Params.VirtualType <= 0 || editorBox->Active())
        return;
    if (QFileInfo::exists(g.StationDir + QStringLiteral("Tdb") + g.Settings.SensorNr + QStringLiteral(".db"))) {
        ShowMessage(LangText(245));
        return;
    }
    TGraphRecomputeRequest request{g.Workspace, g.StationDir, g.Settings.StationNr, g.Settings.SensorNr,
                                   std::floor(startDateBox->Date()), std::floor(endDateBox->Date()), this};
    setEnabled(false);
    QPointer<TGraphForm> window(this);
    if (!service->StartRecompute(request, [window] {
            if (!window)
                return;
            window->setEnabled(true);
            window->Sensor(1).Reload();
            window->RedrawGraph();
        }))
        setEnabled(true);
}

void TGraphForm::ShowGapSearch()
{
    auto* form = new TSearchGapForm(this);
    form->show();
}

void TGraphForm::ShowGap(double b, double e)
{
    const TTimeRange range = GapViewRange(b, e);
    InvalidateCaches();
    SetTimeRange(true, range.Start, range.End);
    if (rulersVisible) {
        MoveRuler(0, b);
        MoveRuler(1, e);
    }
    activateWindow();
}

void TGraphForm::AttachScriptEvents(IGraphScriptEvents* program)
{
    scriptPrograms.push_back(program);
}

void TGraphForm::DetachScriptEvents(IGraphScriptEvents* program)
{
    const auto it = std::find(scriptPrograms.begin(), scriptPrograms.end(), program);
    if (it != scriptPrograms.end())
        scriptPrograms.erase(it);
}

void TGraphForm::ShowPluginDrawing(std::shared_ptr<const QPicture> drawing)
{
    pluginDrawing = std::move(drawing);
    paintBox->update();
}

void TGraphForm::RaiseRangeChanged()
{
    // A program may detach itself while it handles the event.
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnRangeChanged(view.YMin, view.YMax, view.StartTime, view.EndTime);
}

void TGraphForm::RaiseRulerMoved(double time)
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnRulerMoved(time);
}

void TGraphForm::RaiseShownCurveChanged()
{
    for (IGraphScriptEvents* program : std::vector(scriptPrograms))
        program->OnShownCurveChanged();
}

void TGraphForm::closeEvent(QCloseEvent* event)
{
    // Saving is only offered where a save command is joined.
    const TGraphCloseInput closing{SensorCount(), !multiGraphName.isEmpty() && SaveMultiGraph, multiGraphSaved,
                                   editorBox->Active() && editorBox->Modified()};
    switch (GraphCloseStep(closing, AskSaveMultiGraph, AskQuestion)) {
    case TGraphCloseStep::KeepOpen:
        event->ignore();
        return;
    case TGraphCloseStep::SaveAndClose:
        SaveMultiGraph();
        break;
    case TGraphCloseStep::Close:
        break;
    }
    editorBox->Close(false); // the question above covered its changes
    StationTreeDock::Release(*this);
    if (onlineHost)
        onlineHost->ViewClosed(this);
    const std::vector<IGraphScriptEvents*> programs = std::move(scriptPrograms);
    scriptPrograms.clear();
    for (IGraphScriptEvents* program : programs)
        program->OnGraphWindowClosed();
    event->accept();
}

// ---- Notes

void TGraphForm::NewNote()
{
    notes.push_back(TGraphNote{});
    editedNote = selectedNote = int(notes.size()) - 1;
    notizMemo->clear();
    ShowNoteMemo();
}

void TGraphForm::EditNote(int note)
{
    editedNote = selectedNote = note;
    notizMemo->setPlainText(notes[size_t(note)].Lines.join(QLatin1Char('\n')));
    notizMemo->moveCursor(QTextCursor::End);
    ShowNoteMemo();
}

void TGraphForm::ShowNoteMemo()
{
    FitNoteMemo();
    notizMemo->show();
    notizMemo->setFocus();
    paintBox->update();
}

void TGraphForm::FitNoteMemo()
{
    const int client =
        NoteMemoClientHeight(notizMemo->textCursor().blockNumber(), notizMemo->document()->blockCount());
    notizMemo->setGeometry(paintBox->x(), paintBox->y(), paintBox->width(), client + 2 * notizMemo->frameWidth());
}

QRect TGraphForm::NoteSquare(const TGraphNote& note) const
{
    const bool visible = std::any_of(note.Lines.begin(), note.Lines.end(),
                                     [](const QString& line) { return !line.isEmpty(); });
    if (!visible)
        return {};
    return QRect(ClampNotePanel(ToDevice(note.Anchor), {5, 5}, paintBox->size()), QSize(5, 5));
}

int TGraphForm::NoteAt(QPoint device) const
{
    for (int i = int(notes.size()) - 1; i >= 0; --i) {
        const QRect square = NoteSquare(notes[size_t(i)]);
        if (!square.isEmpty() && square.adjusted(-2, -2, 2, 2).contains(device))
            return i;
    }
    return -1;
}

void TGraphForm::EndNoteEdit()
{
    // The note keeps the place its square was shown at when its anchor lay outside the paint box.
    if (editedNote >= 0) {
        TGraphNote& note = notes[size_t(editedNote)];
        const QRect square = NoteSquare(note);
        if (!square.isEmpty() && square.topLeft() != ToDevice(note.Anchor))
            note.Anchor = ToLogical(square.topLeft());
    }
    notizMemo->hide();
    editedNote = -1;
    paintBox->update();
}

bool TGraphForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == notizMemo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        EndNoteEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphForm::DeleteSelectedNote()
{
    if (notizMemo->isVisible())
        EndNoteEdit();
    notes.erase(notes.begin() + selectedNote);
    draggedNote = -1;
    selectedNote = notes.empty() ? -1 : 0;
    paintBox->update();
}

void TGraphForm::DoubleClick(QMouseEvent* event)
{
    const int note = event->button() == Qt::LeftButton ? NoteAt(event->position().toPoint()) : -1;
    if (note >= 0)
        EditNote(note);
    else
        MouseDown(event); // a second click anywhere else is a click like the first
}

void TGraphForm::BuildMultiGraphMenu(QMenuBar* menuBar)
{
    multiGraphMenu = menuBar->addMenu(LangText(86));
    multiGraphMenu->setObjectName(QStringLiteral("MultiGraphMenu"));
    AddMenuItem(*multiGraphMenu, "MultiNameMenuItem", LangText(124) + QStringLiteral("..."), [this] {
        QString name = multiGraphName;
        if (AskMultiGraphName && AskMultiGraphName(name))
            multiGraphName = name.trimmed();
    });
    QAction* save = AddMenuItem(*multiGraphMenu, "MultiConfigSaveMenuItem", LangText(263), [this] { SaveMultiGraph(); });
    connect(multiGraphMenu, &QMenu::aboutToShow, this, [this, save] { save->setEnabled(!multiGraphName.isEmpty()); });
    multiGraphMenu->menuAction()->setVisible(false);
}

void TGraphForm::WriteMultiGraph()
{
    if (multiGraphName.isEmpty() || SensorCount() < 2)
        return;
    QList<TMultiGraphCurve> curves;
    for (int i = 0; i < SensorCount(); ++i) {
        TCurveSettings settings = sensors[size_t(i)]->Settings;
        if (i == active) { // the active curve's limits are the shown axis
            settings.YMin = view.YMin;
            settings.YMax = view.YMax;
        }
        curves << CurveRowFromSettings(settings, sensors[size_t(i)]->IsStatusSensor());
    }
    // The window's own limits are the first curve's.
    const int workspace = Workspace();
    const QString folder = WorkspaceFolder(workspace);
    if (!WriteMultiGraphConfig(folder, multiGraphName, curves, workspace, curves.front().YMax, curves.front().YMin,
                               view.EndTime, view.StartTime, rightAxisSensor, ActiveSensor(), SensorCount())) {
        ShowMessage(LangText(9101).replace(QLatin1Char('~'), QDir(folder).filePath(QStringLiteral("MULTICFG"))));
        return;
    }
    multiGraphSaved = true;
}

void TGraphForm::BuildFileMenu(QMenuBar* menuBar)
{
    QMenu* file = menuBar->addMenu(LangText(65));
    file->setObjectName(QStringLiteral("Datei1"));
    AddMenuItem(*file, "BitmapSpeichernMenuItem", LangText(178), [this] { SavePictureCommand(); });
    AddMenuItem(*file, "MetafileMenuItem", LangText(9620), [this] { SaveVectorPictureCommand(); });
    AddMenuItem(*file, "Drucken1", LangText(81), [this] { PrintCommand(); });
}

void TGraphForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (const auto sensor = DecodeDraggedSensor(event->mimeData()->data(QLatin1String(SensorDragMimeType)))) {
        const TSensorDropTarget target{Workspace(), SensorCount(), editorBox->Active(), Sensor(1).IsStatusSensor()};
        if (!IsOnline() && AcceptsDroppedSensor(target, sensor->Workspace))
            event->acceptProposedAction();
        return;
    }
    // Files are taken only where they can be imported: no import service or no right, no drop.
    const IGraphFileImportService* importer = TService<IGraphFileImportService>::Get();
    if (event->mimeData()->hasUrls() && importer && importer->ImportAllowed())
        event->acceptProposedAction();
}

void TGraphForm::dropEvent(QDropEvent* event)
{
    if (const auto sensor = DecodeDraggedSensor(event->mimeData()->data(QLatin1String(SensorDragMimeType)))) {
        event->acceptProposedAction();
        QTimer::singleShot(0, this, [this, sensor] { AddDroppedSensor(*sensor); });
        return;
    }
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    // The drop is released before the imports run, so the source is not held while they ask.
    QTimer::singleShot(0, this, [this, names] { ImportDroppedNames(names); });
}

void TGraphForm::AddDroppedSensor(const TDraggedSensor& dropped)
{
    const TSensorDropTarget target{Workspace(), SensorCount(), editorBox->Active(), Sensor(1).IsStatusSensor()};
    if (IsOnline() || !AcceptsDroppedSensor(target, dropped.Workspace))
        return;
    QString error;
    auto graph = OpenGraphSensor(dropped.Workspace, dropped.Station, dropped.Sensor, false, error);
    if (!graph) {
        ShowMessage(error);
        return;
    }
    AddSensor(std::move(graph));
    SetActiveSensor(SensorCount());
    activateWindow();
}

void TGraphForm::ImportDroppedNames(const QStringList& names)
{
    IGraphFileImportService* importer = TService<IGraphFileImportService>::Get();
    if (!importer || !importer->ImportAllowed())
        return;
    const TGraphSensor& g = Sensor(1);
    const TGraphImportTarget target = ImportTarget();
    bool imported = false;
    for (const QString& name : names) {
        const QStringList files = QFileInfo(name).isDir() ? DroppedFolderFiles(name) : QStringList{name};
        for (const QString& file : files) {
            const TDroppedFileRoad road =
                DroppedFileRoad(file, !g.IsPeriodic(), ProgramOptions.ImportWith_Date, ProgramOptions.ImportWith_Time);
            if (road == TDroppedFileRoad::Skip)
                continue;
            importer->ImportDroppedFile(target, file, road);
            imported = true;
        }
    }
    if (!imported)
        return;
    ShowImportedData();
    activateWindow();
}

TGraphImportTarget TGraphForm::ImportTarget() const
{
    const TGraphSensor& g = Sensor(1);
    return {g.Workspace, g.Settings.StationNr + QLatin1Char('/') + g.Settings.SensorNr, g.StationDir,
            g.IntervalTenths()};
}

void TGraphForm::ShowImportedData()
{
    Sensor(1).Reload();
    InvalidateCaches();
    RedrawGraph();
}

void TGraphForm::SavePictureCommand()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(PictureFileFilter().split(QStringLiteral(";;")));
    for (;;) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            dialog.selectNameFilter(dialog.nameFilters().value(PictureFilterIndexOf(chosen.front()) - 1));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const int filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
        const QString fileName = PictureFileName(dialog.selectedFiles().front(), filterIndex);
        // An extension of another format asks again; a file that cannot be written ends here.
        if (SavePicture(fileName) || PictureFormatOf(fileName) != TPictureFormat::None)
            return;
    }
}

bool TGraphForm::SavePicture(const QString& fileName)
{
    if (PictureFormatOf(fileName) == TPictureFormat::None) {
        ShowMessage(LangText(1245));
        return false;
    }
    if (!bitmapValid)
        PaintGraphBitmap();
    // The picture is what the window shows, rulers and notes included.
    const QImage picture = paintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    try {
        SaveGraphPicture(picture, fileName);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TGraphForm::SaveVectorPictureCommand()
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, LangText(9620), QDir::home().filePath(QStringLiteral("Meta.svg")), QStringLiteral("SVG (*.svg)"));
    if (!fileName.isEmpty())
        SaveVectorPicture(fileName);
}

bool TGraphForm::SaveVectorPicture(const QString& fileName)
{
    const QSize size = paintBox->size();
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(QStringLiteral("VANTOR 3 Graphic"));
    {
        QPainter painter(&svg);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        PaintGraphPage(canvas, size, std::max(150, canvas.Options().GraphicsFontHeight), TPageContent::AxesOnly);
    }
    // Written whole or not at all: a failed save leaves an older picture as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.commit()) {
        ShowMessage(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

void TGraphForm::PrintCommand()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() == QDialog::Accepted)
        PrintGraph(printer);
}

void TGraphForm::PaintOnPrinter(TGraphCanvas& canvas, QSize page, int fontHeight)
{
    PaintGraphPage(canvas, page, fontHeight, TPageContent::Printed);
}

void TGraphForm::PrintGraph(QPrinter& printer)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    printer.setDocName(QStringLiteral("VANTOR3"));
    const QRectF pageMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const TPrintLayout layout = PrintLayout(TGraphDrawOptions::FromProgramOptions(), pageMm.width(),
                                            pageMm.height(), ProgramOptions.PrintFontHeight);
    std::optional<TMonochromeColours> black;
    if (printer.colorMode() == QPrinter::GrayScale)
        black.emplace(ProgramOptions);
    QPainter painter;
    if (painter.begin(&printer)) {
        TPainterCanvas canvas(painter, TTargetKind::Printer, layout.Options);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        PaintGraphPage(canvas, page.size(), layout.FontHeight, TPageContent::Printed);
        painter.end();
    }
    QApplication::restoreOverrideCursor();
}
