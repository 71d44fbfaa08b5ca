// The controls the window lays out: menu bar, navigation bar, plot area, period pickers, option panel.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/ui/DayDates.h"
#include "core/ui/FormTranslation.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/ui/StationTreeDock.h"
#include "graph/window/GraphScriptEvents.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Creates the controls from top to bottom in layout order. The note editor is made before the plot
// area, because BuildPlotArea raises it above the paint box.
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
    // Lets eventFilter see the editor's keys first, so that Escape ends the edit.
    notizMemo->installEventFilter(this);
    // The note is updated with every keystroke, so ending an edit has no text left to save. Text
    // that changes while no note is edited affects just the editor's size.
    connect(notizMemo, &QPlainTextEdit::textChanged, this, [this] {
        FitNoteMemo();
        if (editedNote >= 0) {
            notes[size_t(editedNote)].Lines = notizMemo->toPlainText().split(QLatin1Char('\n'));
            paintBox->update();
        }
    });
    connect(notizMemo, &QPlainTextEdit::cursorPositionChanged, this, &TGraphForm::FitNoteMemo);

    navBar = new TGraphNavBar(this);
    navBar->OnMoveTo = [this](double t) { MoveToNavigatedTime(t); };
    // The range page comes first, as it is the page with a free start and end. Whole days are
    // shown: values from day 100 at 14:00 to day 103 at 09:00 give the range 100 to 104.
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
    // A window smaller than the controls cuts them off at its edges instead of growing, so that
    // arranged windows can share the screen in rows of a third of its height or in quarters.
    panel->setMinimumSize(1, 1);
    layout->addWidget(panel);
}

void TGraphForm::BuildPlotArea(QVBoxLayout* layout)
{
    multiGraphPageControl = new QTabBar(this);
    multiGraphPageControl->setObjectName(QStringLiteral("MultiGraphPageControl"));
    // A clicked tab takes the focus, so that Delete removes the curve just picked.
    multiGraphPageControl->setFocusPolicy(Qt::StrongFocus);
    multiGraphPageControl->hide();
    // The tab bar reports -1 when its last tab is removed, which names no curve. Tabs count from 0
    // and sensors from 1.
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
    // The bitmap and the plugin picture were made for the old size, so both are given up. The
    // bitmap is painted again at the next paint event. The note editor spans the width of the box
    // and has to follow it.
    paintBox->OnResize = [this] {
        bitmapValid = false;
        pluginDrawing.reset();
        FitNoteMemo();
    };
    paintBox->OnKeyDown = [this](QKeyEvent* e) { return KeyDown(e, true); };
    // Kept as a member because the tree button later hands this row to StationTreeDock.
    plotRow = new QHBoxLayout;
    plotRow->addWidget(paintBox, 1);
    layout->addLayout(plotRow, 1);
    // The note editor lies over the top of the graph, so editing a note does not move the plot.
    notizMemo->raise();
}

namespace {
// The period tabs' texts, in tab order.
constexpr int PeriodTabTexts[] = {8000, 202, 203, 8001, 205};
// Numbers for LangText, named here because both the building of the controls and ApplyLanguage or
// the tags need the same ones.
constexpr int PreviousPeriodText = 8004;
constexpr int NextPeriodText = 8007;
constexpr int TreeButtonText = 9878;
} // namespace

// Builds the tabs, the pickers and the step buttons. The position of a tab is cast directly to
// TPeriodPage, so the order of PeriodTabTexts has to follow that enumeration.
void TGraphForm::BuildPeriodPanel(QWidget* panel, QHBoxLayout* row)
{
    auto* periodBox = new QVBoxLayout;
    pageControl = new QTabBar(panel);
    pageControl->setObjectName(QStringLiteral("PageControl1"));
    for (int id : PeriodTabTexts)
        pageControl->addTab(LangText(id));
    // Connected after the tabs are added: the first tab added to an empty bar becomes current and
    // fires this signal, and ApplyPeriodPage would then run before the pickers exist.
    connect(pageControl, &QTabBar::currentChanged, this, [this](int i) {
        page = TPeriodPage(i);
        ApplyPeriodPage();
    });
    periodBox->addWidget(pageControl);
    auto* pickers = new QHBoxLayout;
    auto makeDate = [&](const char* name) {
        auto* box = new TGraphDateField(panel);
        box->setObjectName(QString::fromLatin1(name));
        // The width is measured from a sample date in the current display format and font, with 16
        // pixels to spare, so that longer formats are not cut off.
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
    previous->setToolTip(LangText(PreviousPeriodText));
    connect(previous, &QToolButton::clicked, this, &TGraphForm::PreviousPeriod);
    auto* next = new QToolButton(panel);
    next->setObjectName(QStringLiteral("NextPeriodButton"));
    next->setArrowType(Qt::RightArrow);
    next->setToolTip(LangText(NextPeriodText));
    connect(next, &QToolButton::clicked, this, &TGraphForm::NextPeriod);
    auto* redraw = new QPushButton(LangText(59), panel);
    redraw->setObjectName(QStringLiteral("RedrawButton"));
    // The tag carries the text number, from which TranslateComponents can set the caption anew
    // after a change of language.
    SetTag(redraw, 59);
    // The value range is put back before ShowPeriod, so that the period is shown with the base
    // range. The period is read from the pickers at the time of the click.
    connect(redraw, &QPushButton::clicked, this, [this] {
        // A click also takes back a zoom of the value axis.
        ReturnToValueRange(baseYMin, baseYMax);
        ShowPeriod(PeriodFromPickers());
    });
    stepRow->addWidget(previous);
    stepRow->addWidget(next);
    stepRow->addWidget(redraw);
    stepRow->addStretch();
    periodBox->addLayout(stepRow);
    row->addLayout(periodBox);
}

// The handlers made here read members such as extremaCheck and editorBox when they run, not when
// they are connected. They may therefore refer to controls created further down, as long as
// nothing fires before the method ends.
void TGraphForm::BuildOptionPanel(QWidget* panel, QHBoxLayout* row)
{
    // Each radio button's id is its position in the list, and that id is used directly as value
    // type or source type. Reordering the texts would change what a click selects. The names
    // follow the same count, from ValueGroupItem0 to ValueGroupItem3.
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
            SetTag(radio, id);
            group->addButton(radio, i++);
            col->addWidget(radio);
        }
        row->addWidget(box);
    };
    makeGroup("ValueGroup", {7, 8, 9, 8005}, valueGroup);
    makeGroup("SourceGroup", {11, 8006, 13}, sourceGroup);
    // The group box is the parent of its buttons. It is kept so that UpdateControls can hide the
    // whole box, frame included.
    valuePanel = valueGroup->button(0)->parentWidget();
    sourcePanel = sourceGroup->button(0)->parentWidget();
    BuildMultiGraphPanel(panel, row);
    valueGroup->button(0)->setChecked(true);
    sourceGroup->button(0)->setChecked(true);
    // idClicked is fired by the user's clicks and not by setChecked, so UpdateControls can set the
    // buttons without starting a change of value type.
    connect(valueGroup, &QButtonGroup::idClicked, this, &TGraphForm::ValueGroupClicked);
    // The source of aggregated values raises no script event.
    connect(sourceGroup, &QButtonGroup::idClicked, this, &TGraphForm::SetSourceType);

    auto* options = new QVBoxLayout;
    graphTypeComboBox = new QComboBox(panel);
    graphTypeComboBox->setObjectName(QStringLiteral("GraphTypeComboBox"));
    // The position in this list is the curve's GraphType, which UpdateControls writes back as the
    // current index.
    for (int id : {209, 210, 211, 212, 213, 214})
        graphTypeComboBox->addItem(LangText(id));
    SetTag(graphTypeComboBox, 209);
    // activated reports a choice by the user. Setting the index in UpdateControls does not fire
    // it, so no loop arises.
    connect(graphTypeComboBox, &QComboBox::activated, this, &TGraphForm::GraphTypeChosen);
    options->addWidget(graphTypeComboBox);
    auto makeCheck = [&](const char* name, int id) {
        auto* check = new QCheckBox(LangText(id), panel);
        check->setObjectName(QString::fromLatin1(name));
        SetTag(check, id);
        connect(check, &QCheckBox::toggled, this, [this] {
            // The caches are dropped whenever extremes, mean or total are wanted after the change,
            // whichever box was toggled. With all three off, as when only the level lines are
            // switched, a redraw from the caches is enough.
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
    // The text is also written for a menu and holds an ampersand as its shortcut mark, which is
    // removed for the button.
    editorButton = new QPushButton(QString(LangText(196)).remove(QLatin1Char('&')), panel);
    editorButton->setObjectName(QStringLiteral("EditorButton"));
    SetTag(editorButton, 196);
    connect(editorButton, &QPushButton::clicked, this, [this] { editorBox->Enter(); });
    numerik1Button = new QPushButton(LangText(9640), panel);
    numerik1Button->setObjectName(QStringLiteral("Numerik1Button"));
    SetTag(numerik1Button, 9640);
    connect(numerik1Button, &QPushButton::clicked, this, &TGraphForm::OpenNumTable);
    // Side by side, so the panel keeps its height and the plot its size.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editorButton);
    buttons->addWidget(numerik1Button);
    options->addLayout(buttons);
    auto* treeButton = new QPushButton(LangText(TreeButtonText), panel);
    treeButton->setObjectName(QStringLiteral("TreeButton"));
    SetTag(treeButton, TreeButtonText);
    connect(treeButton, &QPushButton::clicked, this, [this] { StationTreeDock::Toggle(*this, *plotRow); });
    options->addWidget(treeButton);
    row->addLayout(options);
    editorBox = new TGraphEditorBox(*this, panel);
    row->addWidget(editorBox);
    row->addStretch();
}

// The tagged texts are translated first and the rest is set by hand after that. The object names
// looked up here must stay the same as those given when the controls were built, since the results
// are used directly.
void TGraphForm::ApplyLanguage()
{
    TranslateComponents(this);
    // What the tags cannot say: the period tabs, the step buttons' hints, the name item's dots.
    for (int i = 0; i < pageControl->count(); ++i)
        pageControl->setTabText(i, LangText(PeriodTabTexts[i]));
    findChild<QToolButton*>(QStringLiteral("PreviousPeriodButton"))->setToolTip(LangText(PreviousPeriodText));
    findChild<QToolButton*>(QStringLiteral("NextPeriodButton"))->setToolTip(LangText(NextPeriodText));
    findChild<QAction*>(QStringLiteral("MultiNameMenuItem"))->setText(MultiGraphNameCaption());
    multiDayEdit->setSuffix(QLatin1Char(' ') + LangText(91));
    UpdateControls(); // the caption and the multigraph panel's texts too
    RedrawGraph();
}

// Brings the controls into line with the active curve, the page and the window's state, and is
// called after any of them changes. It must not start a change itself: the buttons and the combo
// box are connected to signals for user actions, and the tab bar is blocked below.
void TGraphForm::UpdateControls()
{
    const TGraphSensor& g = ActiveGraph();
    const bool status = g.IsStatusSensor();
    const bool allowed = g.AggregatesAllowed();
    // Which aggregates can be chosen depends on the page and the sensor. Single values, button 0,
    // are open on each page, and a status sensor has no choice at all.
    for (int v = 1; v <= 3; ++v)
        valueGroup->button(v)->setEnabled(!status && PageOffersValueType(page, v, allowed));
    valueGroup->button(0)->setEnabled(!status);
    // The source matters for aggregated values alone, so with valueType 0 the three buttons are
    // off whatever the sensor offers.
    for (int s = 0; s < 3; ++s)
        sourceGroup->button(s)->setEnabled(
            valueType > 0 && SourceTypeEnabled(s, g.Params.Average, g.Params.Summate, g.IsPeriodic()));
    valueGroup->button(valueType)->setChecked(true);
    sourceGroup->button(sourceType)->setChecked(true);
    graphTypeComboBox->setEnabled(!status);
    editorButton->setEnabled(!status); // a status sensor's series is not edited by hand
    IGraphEvaluationService* evaluations = GraphEvaluationService::Get();
    // The button is off while a numeric table is already open, and also when no evaluation service
    // is present or it does not offer the table.
    numerik1Button->setEnabled(!numTable && evaluations && evaluations->Available(TGraphEvaluation::NumericTable));
    graphTypeComboBox->setCurrentIndex(g.Settings.GraphType);
    levelCheckBox->setVisible(g.Params.LimitCount > 0);
    const bool single = SensorCount() == 1;
    navBar->setVisible(single && navBarVisible);
    multiGraphPageControl->setVisible(!single);
    // While the editor's box stands in their place (a curve tool, a period page) they stay hidden.
    const bool viewing = !editorBox || editorBox->isHidden();
    valuePanel->setVisible(single && viewing);
    sourcePanel->setVisible(single && viewing);
    multiGraphPanel->setVisible(!single);
    if (!single)
        ShowSlotInPanel();
    multiGraphMenu->menuAction()->setVisible(!single && !IsOnline());
    // A multigraph has no information entries and no original-data overlay; a status sensor no
    // original data.
    infoMenu->menuAction()->setVisible(single);
    originalDataMenu->menuAction()->setVisible(single && !status);
    // Without the block, setting the tab would run ApplyPeriodPage and alter the period from
    // within an update of the display.
    const QSignalBlocker block(pageControl);
    pageControl->setCurrentIndex(page);
    // The comparison relies on the order of the TPeriodPage values. Both end pickers serve the
    // range page only; on the other pages the end follows from the start.
    startTimeBox->setEnabled(page <= ppDay);
    endDateBox->setEnabled(page == ppRange);
    endTimeBox->setEnabled(page == ppRange);
    UpdateCaption();
}

// With a held span of 2 days, a click at 100.25 puts the end at 102.25, that is day 102 at 06:00,
// while the start goes to day 100 at 00:00. The range then shown is 2.25 days long.
void TGraphForm::MoveToNavigatedTime(double t)
{
    // The start pickers take the clicked day; on the range page the end keeps the span the
    // pickers held, counted from the clicked time itself.
    if (page == ppRange) {
        // Read before any picker is set, since a moved start or end would change the span.
        const TTimeRange held = PeriodFromPickers();
        const double end = t + (held.End - held.Start);
        endDateBox->SetDate(std::floor(end));
        endTimeBox->setTime(TimeOfDayFraction(end));
    }
    startDateBox->SetDate(std::floor(t));
    startTimeBox->setTime(QTime(0, 0));
    ShowPeriod(PeriodFromPickers());
    // The caption is updated once more because this day is set after ShowPeriod has finished.
    navigatedDay = std::floor(t);
    UpdateCaption();
}

// The signals are blocked so that filling the pickers from the period is not taken for input by
// the user. All four are blocked before the first is set, as the start is changed while the end
// still holds the old period.
void TGraphForm::ShowPeriodInPickers()
{
    for (QWidget* w : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                       static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        w->blockSignals(true);
    startDateBox->SetDate(period.Start);
    endDateBox->SetDate(period.End);
    // A time that already matches is not set again.
    for (const auto& [box, time] : {std::pair{startTimeBox, period.Start}, std::pair{endTimeBox, period.End}})
        if (box->time() != TimeOfDayFraction(time))
            box->setTime(TimeOfDayFraction(time));
    for (QWidget* w : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                       static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        w->blockSignals(false);
}

// The values of all four pickers are passed, also those disabled on the current page; PeriodOfPage
// decides by the page which of them count. The times go in as fractions of a day, so 06:00 is
// 0.25.
TTimeRange TGraphForm::PeriodFromPickers() const
{
    return PeriodOfPage(page, startDateBox->Date(), DayFractionOfTime(startTimeBox->time()),
                        endDateBox->Date(), DayFractionOfTime(endTimeBox->time()));
}

// The wish is stored besides being applied, because a widget's own visibility also depends on
// whether its window is shown.
void TGraphForm::SetControlsVisible(bool on)
{
    controlsVisible = on;
    controlPanel->setVisible(on);
}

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
