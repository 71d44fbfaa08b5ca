/*
 * Shows one sensor's values or interval aggregates as a page of table rows around the ruler time,
 * with statistics, an info list and printing. The rows on display are kept in shown, and handlers
 * translate a table row into a time through it; a row time of 0 means an empty row. Ruler moves
 * run both ways: the table reports them through OnRulerMoved, and a graph window's events arrive
 * through a link object. The filling flag marks changes made by the code itself, so that they are
 * not taken for user input. A new kind needs NewGrid, then UpdateGrid, then TimeExtentChanged.
 */
#include "evaluation/ui/NumForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/TextHelpers.h"
#include "core/ui/PrintDialog.h"
#include "evaluation/numeric/NumericSummaryLabels.h"
#include "evaluation/numeric/NumericTextPage.h"
#include "evaluation/numeric/SingleValueReport.h"
#include "graph/draw/DateTexts.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/GraphSensor.h"
#include "platform/report/ReportOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The value cell's editor opens with the shown value selected, so a typed value replaces it
// instead of going into it. The click that opened the editor may go on into it (the second click
// of a double click lands on it), and F2 opens an editor that is open already: neither places a
// cursor in the value, both leave it selected.
class TValueCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // OpeningClick measures from this moment, so the clock restarts with each editor.
        opened.start();
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->selectAll();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && (OpeningClick(event) || IsKey(event, Qt::Key_F2))) {
            edit->selectAll();
            // Returning true ends the event here; passed on, the line edit would place its cursor
            // and drop the selection.
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    bool OpeningClick(const QEvent* event) const
    {
        const QEvent::Type type = event->type();
        // With a double-click interval of 500 ms, a press 300 ms after opening is swallowed, while
        // one after 600 ms places the cursor as usual. Moves are included because a slight drag
        // would otherwise change the selection. Before the first editor the clock is not valid and
        // no event matches.
        return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) &&
               opened.isValid() && opened.elapsed() < QApplication::doubleClickInterval();
    }
    static bool IsKey(const QEvent* event, int key)
    {
        return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == key;
    }

    // Mutable because createEditor is const in the base class but has to restart the clock.
    mutable QElapsedTimer opened;
};

// Counted from 0. The delegate stays on this column for every kind, but ApplyEditMode makes its
// cells editable for single values alone.
constexpr int ValueColumn = 2;
constexpr int ScrollMargin = 20; // pixels at the rows' top and bottom where a held button scrolls

// Tag 0 means no tag: BuildControls gives the captions one and leaves the value labels without.
QLabel* NewLabel(QWidget* parent, const QString& name, int tag = 0)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (tag)
        SetTag(label, tag);
    return label;
}

// The station or sensor as the options name it: by name, by number when it has none, or both.
QString ObjectLabel(const QString& name, const QString& number, bool showName, bool showNumber)
{
    // The name option is tested first and wins when both are set. For name "Mill" and number "12"
    // it gives "Mill", the number option alone gives "Mill/12", and neither gives an empty label.
    if (showName) {
        const QString text = name.trimmed();
        return text.isEmpty() ? number.trimmed() : text;
    }
    if (showNumber)
        return name.trimmed() + QLatin1Char('/') + number.trimmed();
    return {};
}

// Hands a graph window's events to its numeric table. It lives as long as the window (one per
// window, kept for the next table), so the window never holds a link to a table already gone.
class TNumTableLink : public QObject, public IGraphScriptEvents {
public:
    // The graph is the QObject parent and so owns the link; the object name is what Connect later
    // searches for.
    explicit TNumTableLink(TGraphForm* graph) : QObject(graph)
    {
        setObjectName(QStringLiteral("NumTableLink"));
        graph->AttachScriptEvents(this);
    }
    static void Connect(TGraphForm* graph, TNumForm* form)
    {
        // The class has no Q_OBJECT macro, so qobject_cast cannot find it; the link is looked up
        // by name among the direct children and then cast. A second table on the same graph reuses
        // the link and takes the first one's place as receiver.
        auto* link = dynamic_cast<TNumTableLink*>(
            graph->findChild<QObject*>(QStringLiteral("NumTableLink"), Qt::FindDirectChildrenOnly));
        if (!link)
            link = new TNumTableLink(graph);
        link->form = form;
    }
    void OnRulerMoved(double time) override
    {
        if (form)
            form->GraphRulerMoved(time);
    }
    // The script events leave out ranges and value types set by other roads; the table's own
    // events cover them all.
    void OnRangeChanged(double, double, double, double) override {}
    void OnGraphTypeChanged(int) override {}
    void OnValueTypeChanged(int, int) override {}
    void OnTimeExtentChanged(double start, double end) override
    {
        if (form)
            form->GraphRangeChanged(start, end);
    }
    void OnEvaluationKindChanged(int valueType) override
    {
        if (form)
            form->GraphValueTypeChanged(valueType);
    }
    void OnShownCurveChanged() override
    {
        if (form)
            form->GraphCurveChanged();
    }
    void OnInfoEntriesChanged() override
    {
        if (form)
            form->UpdateInfoList();
    }
    void OnGraphWindowClosed() override
    {
        if (form)
            form->GraphClosed();
        // The link is still running its own method here, so it must not be deleted on the spot;
        // deleteLater waits for the event loop.
        deleteLater(); // the window forgets its links when it closes
    }

private:
    // Becomes null by itself when the table is destroyed, which happens on closing; events
    // arriving after that find no receiver and are dropped.
    QPointer<TNumForm> form;
};

} // namespace

// The table works with or without a graph window: graph stays null when the parent is of another
// type, and the methods then compute from the sensor alone.
TNumForm::TNumForm(const TEvaluationContext& context, std::unique_ptr<TGraphSensor> sensor)
    : QDialog(context.Parent), context(context), graph(qobject_cast<TGraphForm*>(context.Parent)),
      sensor(std::move(sensor))
{
    setObjectName(QStringLiteral("NumForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    printFont = QFont(ReportFontFamily(QStringLiteral("Courier New")));
    printFont.setPixelSize(15);
    rulerTime = context.RulerTimes.empty() ? context.RangeStart : context.RulerTimes.front();
    // 0 stands for single values; 1, 2 and 3 are aggregates whose range is labelled by date, month
    // and year. A value type of 5 becomes 3, and -1 becomes 0.
    kind = std::clamp(context.ValueType, 0, 3);
    BuildControls();
    if (graph) {
        TNumTableLink::Connect(graph, this);
        OnRulerMoved = [this](double time) {
            // The graph pointer is tested at each call because GraphClosed clears it while this
            // callback stays set.
            if (graph)
                graph->MoveRuler(graph->ActiveRuler(), time);
        };
    }
    // Must come after BuildControls and the graph setup, since it fills the labels and the table
    // and reads the graph's statistics.
    ApplyLanguage();
    resize(720, 380);
}

TNumForm::~TNumForm() = default;

void TNumForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    layout->addLayout(head);
    // Places a caption in the given column and its value label in the next one, which is why the
    // column arguments go 0, 2, 4. The value pointer is taken by reference, so the call also sets
    // the member.
    auto pair = [&](int row, int column, const QString& captionName, int tag, QLabel*& value, const QString& valueName) {
        head->addWidget(NewLabel(this, captionName, tag), row, column);
        value = NewLabel(this, valueName);
        head->addWidget(value, row, column + 1);
    };
    pair(0, 0, QStringLiteral("EvaluationCaption"), 363, auswLabel, QStringLiteral("AuswLabel"));
    pair(1, 0, QStringLiteral("FromCaption"), 475, vonLabel, QStringLiteral("vonLabel"));
    pair(1, 2, QStringLiteral("ToCaption"), 476, bisLabel, QStringLiteral("bisLabel"));
    pair(2, 0, QStringLiteral("StationCaption"), 131, msLabel, QStringLiteral("MSLabel"));
    pair(2, 2, QStringLiteral("SensorCaption"), 132, ssLabel, QStringLiteral("SSLabel"));
    pair(2, 4, QStringLiteral("UnitCaption"), 142, dimLabel, QStringLiteral("dimLabel"));
    pair(3, 0, QStringLiteral("MaxCaption"), 83, maxLabel, QStringLiteral("MaxLabel"));
    pair(3, 2, QStringLiteral("MinCaption"), 84, minLabel, QStringLiteral("MinLabel"));
    pair(4, 0, QStringLiteral("MeanCaption"), 11, meanLabel, QStringLiteral("MeanLabel"));
    pair(4, 2, QStringLiteral("SumCaption"), 13, sumLabel, QStringLiteral("SumLabel"));

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    auto* valuesPage = new QWidget(pages);
    valuesPage->setObjectName(QStringLiteral("ValuesTabSheet"));
    SetTag(valuesPage, 64);
    auto* valuesLayout = new QVBoxLayout(valuesPage);
    // The number of rows is fixed and scrolling exchanges their contents; the four columns are
    // provisional until NewGrid applies the layout of the kind.
    grid = new QTableWidget(NumericRowCount, 4, valuesPage);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setFont(QFont(ReportFontFamily(QStringLiteral("Courier New"))));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setItemDelegateForColumn(ValueColumn, new TValueCellDelegate(grid));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    // Key presses reach the table itself and mouse events its viewport, so the filter has to be
    // installed on both.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // This signal also fires when code changes an item's text or flags, so such changes are
    // bracketed by the filling flag.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { ValueTyped(item); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowPopup(at); });
    connect(grid, &QTableWidget::itemSelectionChanged, this, [this] { RowSelected(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { ApplyEditMode(); });
    valuesLayout->addWidget(grid);
    pages->addTab(valuesPage, QString());
    auto* infoPage = new QWidget(pages);
    infoPage->setObjectName(QStringLiteral("InfoTabSheet"));
    SetTag(infoPage, 604);
    auto* infoLayout = new QVBoxLayout(infoPage);
    infoList = new QTreeWidget(infoPage);
    infoList->setObjectName(QStringLiteral("InfoList"));
    infoList->setColumnCount(4);
    SetColumnTags(infoList, {594, 564, 54, 329});
    infoList->setRootIsDecorated(false);
    infoList->setColumnWidth(3, 220);
    connect(infoList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditInfoEntry(infoList->indexOfTopLevelItem(item)); });
    infoLayout->addWidget(infoList);
    pages->addTab(infoPage, QString());
    // The tab stays hidden until UpdateInfoList finds entries to show.
    pages->setTabVisible(1, false);
    layout->addWidget(pages);

    printMinMax = new QCheckBox(this);
    printMinMax->setObjectName(QStringLiteral("PrintMinMaxCheckBox"));
    layout->addWidget(printMinMax);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer"));
    // At 50 ms a held button near an edge steps the ruler up to 20 times a second.
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this] { ScrollTick(); });
}

// The sensor labels come first because RangeSummary copies their texts. UpdateGrid then builds
// rows at the ruler, and TimeExtentChanged finds that row already on display and merely selects
// it.
void TNumForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(58));
    ShowSensorLabels();
    NewGrid(kind);
    UpdateGrid(true, rulerTime);
    TimeExtentChanged(context.RangeStart, context.RangeEnd);
}

void TNumForm::ShowSensorLabels()
{
    const TSsParameter& p = sensor->Params;
    msLabel->setText(ObjectLabel(sensor->StationName, sensor->Settings.StationNr, ProgramOptions.Show_MS_Name,
                                 ProgramOptions.Show_MS_Nr));
    ssLabel->setText(ObjectLabel(p.Name, p.Nr, ProgramOptions.Show_SS_Name, ProgramOptions.Show_SS_Nr));
    dimLabel->setText(p.Unit.trimmed());
}

// Average takes precedence: with both Average and Summate set the result is 0, and 2 needs Summate
// without Average.
int TNumForm::SourceType() const
{
    return !sensor->Params.Average && sensor->Params.Summate ? 2 : 0;
}

// When the editor is working on another curve of a multigraph, this table stays read-only.
bool TNumForm::EditMode() const
{
    return graph && graph->Editor().Active() && graph->Editor().EditedSlot() == graph->ActiveSensor();
}

// In edit mode this is the editor's buffer, so values not yet stored are shown and counted. The
// series carries a current position that Locate moves, so CurTime and CurValue hold only until the
// next call that moves it; fetch the series anew after the mode may have changed.
TSensorData& TNumForm::Series() const
{
    return EditMode() ? graph->Editor().Buffer() : *sensor->Data;
}

TSingleValueSummary TNumForm::RangeSummary() const
{
    TSingleValueSummary summary{msLabel->text(), ssLabel->text(), dimLabel->text()};
    CalcSingleValueSummary(Series(), context.RangeStart, context.RangeEnd, summary);
    return summary;
}

TNumericFormat TNumForm::Format() const
{
    return {sensor->Params.ValueWidth, sensor->Params.Decimals, 0, 1};
}

TSingleValueView TNumForm::View() const
{
    // Converts tenths of a second into days: a day has 24 * 3600 * 10 = 864000 tenths, so a
    // 5-minute interval of 3000 tenths becomes about 0.00347.
    return {context.RangeStart, context.RangeEnd, false, sensor->IntervalTenths() / 864000.0};
}

// Sets up columns, headings and aggregates for a kind and leaves the rows empty; the caller has to
// follow with UpdateGrid to show values. The kind is set first because the layout and the records
// both depend on it.
void TNumForm::NewGrid(int newKind)
{
    kind = std::clamp(newKind, 0, 3);
    const TNumericGridLayout layout = NumericGridLayout(kind, SourceType(), ProgramOptions.Year_MonthOffset);
    auswLabel->setText(layout.EvaluationLabel);
    // Removes items and headings but keeps the table's dimensions, so the column count is set
    // separately.
    grid->clear();
    grid->setColumnCount(int(layout.Headings.size()));
    grid->setHorizontalHeaderLabels(layout.Headings);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, layout.ColumnWidths[size_t(c)]);
    printMinMax->setVisible(kind != 0);
    printMinMax->setText(layout.MinMaxCaption);
    UpdateRecords();
    // Emptying the rows keeps UpdateGrid from matching a time left over from the former kind.
    shown = {};
    FillRows(shown);
}

// Aggregates are computed from the sensor's own data, not from the editor's buffer. The records
// depend on kind and range, so both must be up to date before this is called; single values need
// no records.
void TNumForm::UpdateRecords()
{
    if (kind != 0)
        sensor->Records.Update(*sensor->Data, sensor->Params, kind, SourceType(), context.RangeStart, context.RangeEnd,
                               ProgramOptions.Year_MonthOffset);
}

// Brings the given time into view and selects its row. A time outside the range changes nothing,
// not even rulerTime. If the time is on display already, selecting is enough and the other rows
// stay where they are; otherwise, or when rebuild is set, the rows are built anew and the first
// one is selected.
void TNumForm::UpdateGrid(bool rebuild, double time)
{
    if (TimeBefore(time, context.RangeStart) || TimeAfter(time, context.RangeEnd))
        return;
    rulerTime = time;
    // With 10:00, 10:10 and 10:20 on display, a move to 10:10 selects row 1, while a move to 10:30
    // finds no match and builds new rows. The test for 0 skips empty rows.
    if (!rebuild)
        for (int r = NumericRowCount - 1; r >= 0; --r)
            if (shown[size_t(r)].Time != 0 && SameTime(shown[size_t(r)].Time, time)) {
                if (grid->currentRow() != r) // a cell being typed into stays open
                    SelectRow(r);
                return;
            }
    shown = kind == 0 ? SingleValueRows(Series(), View(), Format(), time)
                      : AggregateRows(sensor->Records, kind, SourceType(), context.RangeEnd, Format(),
                                      ProgramOptions.Year_MonthOffset, time);
    FillRows(shown);
    SelectRow(0);
}

void TNumForm::FillRows(const TNumericRows& rows)
{
    // ValueTyped and RowSelected return at once while this is set.
    filling = true;
    for (int r = 0; r < NumericRowCount; ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QStringList& cells = rows[size_t(r)].Cells;
            // The table takes ownership and deletes the item it replaces, so item pointers do not
            // outlive a fill. Rows with too few cells get empty items, leaving no cell without
            // one.
            grid->setItem(r, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
        }
    filling = false;
    WidenColumnsToContents();
    ApplyEditMode();
}

// The layout's widths suit German dates and times; longer ones (a 12-hour clock) widen their
// column. A column never narrows again before the next NewGrid, so it does not jump as the rows move.
void TNumForm::WidenColumnsToContents()
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        const int width = grid->columnWidth(c);
        grid->resizeColumnToContents(c); // contents and heading
        // A column 120 wide whose contents need 90 is put back to 120; one whose contents need 150
        // stays at 150.
        if (grid->columnWidth(c) < width)
            grid->setColumnWidth(c, width);
    }
}

// Single values in the graph's edit mode: the value cells take typed values, one cell at a time.
void TNumForm::ApplyEditMode()
{
    // Runs after each fill and each change of the current cell, so entering or leaving the editor
    // takes effect without a rebuild.
    const bool editing = kind == 0 && EditMode();
    grid->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    grid->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    // Setting flags raises itemChanged just as typing does, so it must not reach ValueTyped.
    filling = true;
    for (int r = 0; r < NumericRowCount; ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c)) {
                // An empty row has no time under which a value could be stored.
                const bool editable = editing && c == ValueColumn && shown[size_t(r)].Time != 0;
                item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
            }
    filling = false;
}

// A value typed into a value cell goes into the graph's edit table when it changes the value, as
// the single it is stored in; a text that is no number is dropped.
void TNumForm::ValueTyped(QTableWidgetItem* item)
{
    if (filling || item->column() != ValueColumn || kind != 0 || !EditMode())
        return;
    // Row and time are copied now, since the steps below can refill the table and delete the item.
    const int row = item->row();
    const double time = shown[size_t(row)].Time;
    if (time == 0)
        return;
    double value = 0;
    const bool number = TryStrToFloatLocal(item->text(), value) && InSingleRange(value);
    TSensorData& series = Series();
    // The order of these tests matters: Locate positions the series so that CurTime, CurValue and
    // CurFlags belong to this row, and EditValueAt comes last because it makes the change. The
    // comparison uses float because 0.1 as a double differs from 0.1 as a float, so retyping the
    // shown value would otherwise count as a change. A value carrying flag 0x1000 is passed on
    // even when the number is equal.
    const bool changed = number && series.Locate(time) && SameTime(series.CurTime, time) &&
                         (float(value) != series.CurValue || (series.CurFlags & 0x1000)) &&
                         graph->Editor().EditValueAt(time, value);
    // Also runs after a rejected entry, so that the cell shows the stored value again instead of
    // the dropped text.
    UpdateChangedVals();
    if (!changed)
        return;
    // After a change the cursor goes to the next filled row, which moves the ruler through
    // RowSelected. On the last row the ruler steps one value further; when the next row is empty,
    // the cursor stays.
    if (row < NumericRowCount - 1 && shown[size_t(row + 1)].Time != 0)
        grid->setCurrentCell(row + 1, ValueColumn);
    else if (row == NumericRowCount - 1)
        StepRuler(1);
}

// Rewrites the texts in place, keeping the rows, their times and the selection. A row whose time
// the series does not hold exactly keeps its old text.
void TNumForm::UpdateChangedVals()
{
    if (kind != 0)
        return;
    TSensorData& series = Series();
    const TNumericFormat format = Format();
    filling = true;
    for (int r = 0; r < NumericRowCount; ++r) {
        TNumericRow& row = shown[size_t(r)];
        if (row.Time == 0 || !series.Locate(row.Time) || !SameTime(series.CurTime, row.Time))
            continue;
        row.Cells = SingleValueCells(series, format);
        for (int c = 0; c < grid->columnCount() && c < row.Cells.size(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c))
                item->setText(row.Cells[c]);
    }
    filling = false;
}

void TNumForm::SelectRow(int row)
{
    // Without the flag, RowSelected would report this selection as a user's choice and move the
    // ruler again.
    filling = true;
    grid->selectRow(row);
    filling = false;
}

// A row chosen by the user moves the ruler to it; empty rows cannot be chosen.
void TNumForm::RowSelected()
{
    if (filling)
        return;
    const int row = grid->currentRow();
    if (row < 0 || row >= NumericRowCount)
        return;
    const double time = shown[size_t(row)].Time;
    if (time == 0) {
        // The choice goes back to the ruler's row; in the editor only one cell is selected, so the
        // clicked one is let go as well.
        const int column = std::max(grid->currentColumn(), 0);
        filling = true;
        grid->clearSelection();
        for (int r = 0; r < NumericRowCount; ++r)
            if (SameTime(shown[size_t(r)].Time, rulerTime))
                grid->setCurrentCell(r, column);
        filling = false;
        return;
    }
    // The chosen row is on display already, so the time is taken over without building rows.
    rulerTime = time;
    if (OnRulerMoved)
        OnRulerMoved(time);
}

void TNumForm::MoveRulerTo(double time)
{
    // std::clamp requires the range start not to lie after its end. The clamped time passes
    // UpdateGrid's range test, so rulerTime is up to date when it is reported.
    time = std::clamp(time, context.RangeStart, context.RangeEnd);
    UpdateGrid(false, time);
    if (OnRulerMoved)
        OnRulerMoved(rulerTime);
}

// Steps the ruler by values (single values) or rows (aggregates).
void TNumForm::StepRuler(int steps)
{
    if (kind == 0) {
        TSensorData& data = *sensor->Data;
        // The series is placed at the ruler first, because other calls may have left it elsewhere.
        // A move that ends with AtEnd or AtBegin set is dropped and the ruler stays.
        data.Locate(rulerTime);
        data.MoveBy(steps);
        if (!data.AtEnd && !data.AtBegin)
            MoveRulerTo(data.CurTime);
        return;
    }
    const TIntervalRecords& records = sensor->Records;
    // Records count from 1. The loop finds the first interval that does not end before the ruler,
    // or the last one. With five records and the ruler in the third, k is 3; one step on gives 4,
    // and a large step back is held at 1.
    int k = 1;
    while (k < records.Count() && TimeBefore(records.IntervalEnd(k), rulerTime))
        ++k;
    // The inner maximum keeps the clamp's bounds in order when there are no records; the test
    // below then leaves the ruler alone.
    k = std::clamp(k + steps, 1, std::max(records.Count(), 1));
    if (records.Count() > 0)
        MoveRulerTo(records.IntervalEnd(k));
}

// Takes over a range and refreshes what depends on it: the range labels, the statistics and the
// rows. It does not recompute the aggregates, so callers changing the range of an aggregate table
// call UpdateRecords first.
void TNumForm::TimeExtentChanged(double start, double end)
{
    context.RangeStart = start;
    context.RangeEnd = end;
    if (kind == 0) {
        vonLabel->setText(DateTimeText(start));
        bisLabel->setText(DateTimeText(end));
    } else if (kind == 1) {
        vonLabel->setText(DisplayDateText(start));
        // An end at midnight closes the day before: 5 May 00:00 is labelled with 4 May, while 5
        // May 14:00 keeps 5 May.
        bisLabel->setText(DisplayDateText(FractionPart(end) == 0 ? end - 1 : end));
    } else if (kind == 2) {
        // The end is the start of the period after the last one.
        vonLabel->setText(MonthNameText(start) + QLatin1Char('/') + YearText(start));
        // An end of 1 January 2024 goes back to 1 December 2023, so the label names December 2023.
        const double last = PrevMonthSameDay(end);
        bisLabel->setText(MonthNameText(last) + QLatin1Char('/') + YearText(last));
    } else {
        vonLabel->setText(YearText(start));
        // The end goes back one year in the same way: 1 January 2024 is labelled 2023.
        bisLabel->setText(YearText(PrevYearSameDay(end)));
    }
    UpdateStatisticLabels();
    // Has to follow the update, which sets all four labels; in reverse order the unchecked ones
    // would appear again.
    ApplyStatisticChecks();
    if (!TimeBefore(rulerTime, start) && !TimeAfter(rulerTime, end)) {
        UpdateGrid(false, rulerTime);
    } else {
        // UpdateGrid ignores a ruler outside the range and would leave the old rows standing, so
        // they are emptied here.
        shown = {};
        FillRows(shown);
    }
}

void TNumForm::UpdateStatisticLabels()
{
    const TNumericFormat format = Format();
    // Beside a graph window the labels show the statistics the graph painted.
    const TNumericSummaryLabels labels =
        graph       ? NumericSummaryLabels(graph->ShownStatistics(), kind, format)
        : kind == 0 ? NumericSummaryLabels(RangeSummary(), format)
                    : NumericSummaryLabels(NumericPageSummary(sensor->Records, PageRange(), true, true), kind, format);
    maxLabel->setText(labels.Max);
    minLabel->setText(labels.Min);
    meanLabel->setText(labels.Mean);
    sumLabel->setText(labels.Total);
}

// Beside a graph window the labels follow its statistics check boxes.
void TNumForm::ApplyStatisticChecks()
{
    if (!graph)
        return;
    if (!graph->ExtremaChecked()) {
        maxLabel->clear();
        minLabel->clear();
    }
    if (!graph->MeanChecked())
        meanLabel->clear();
    if (!graph->TotalChecked())
        sumLabel->clear();
}

bool TNumForm::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events are merely observed and then passed on, so the table's own selection still
    // works. The position is kept because the timer needs it while the mouse is at rest.
    if (watched == grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePosition = static_cast<QMouseEvent*>(event)->position().toPoint();
            timer->start();
            break;
        case QEvent::MouseMove:
            mousePosition = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseButtonRelease:
            timer->stop();
            break;
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched != grid || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int row = grid->currentRow();
    switch (key->key()) {
    case Qt::Key_Up:
        // Above the first row the table moves the selection itself, and RowSelected then moves the
        // ruler. On the first row there is nowhere to go, so the ruler steps and brings earlier
        // values into view.
        if (row > 0)
            return false;
        StepRuler(-1);
        return true;
    case Qt::Key_Down:
        if (row < NumericRowCount - 1 && shown[size_t(row + 1)].Time != 0)
            return false;
        if (row == NumericRowCount - 1)
            StepRuler(1);
        // With an empty row below, the key is consumed without a move, so the selection cannot
        // enter the empty rows.
        return true;
    case Qt::Key_PageUp:
        // A page is as many values or intervals as the table has rows.
        StepRuler(-NumericRowCount);
        return true;
    case Qt::Key_PageDown:
        StepRuler(NumericRowCount);
        return true;
    case Qt::Key_Home:
        MoveRulerTo(context.RangeStart);
        return true;
    case Qt::Key_End:
        // The end of the range can be the start of the following period; a tenth of a second
        // earlier still lies in the last one.
        MoveRulerTo(context.RangeEnd - TenthOfSecond);
        return true;
    case Qt::Key_F: {
        bool ok = false;
        // The chosen font applies to the printed text page of the aggregates; the single value
        // report is not given it.
        const QFont font = QFontDialog::getFont(&ok, printFont, this);
        if (ok)
            printFont = font;
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// While a button is held near the rows' top or bottom edge the ruler keeps stepping.
void TNumForm::ScrollTick()
{
    // In a viewport 300 pixels high, positions below 20 step back and positions from 280 on step
    // forward. A mouse dragged out above has a negative position and counts as the top edge.
    if (mousePosition.y() < ScrollMargin)
        StepRuler(-1);
    else if (mousePosition.y() >= grid->viewport()->height() - ScrollMargin)
        StepRuler(1);
}

void TNumForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list is loaded on showing rather than in the constructor, and again each time the window
    // is shown.
    UpdateInfoList();
}

void TNumForm::UpdateInfoList()
{
    infoEntries.clear();
    // Kept as a member because EditInfoEntry needs the source the entries came from. Without a
    // source or a service the list stays empty and its tab is hidden.
    infoSource = graph ? graph->ShownInfoSource() : std::nullopt;
    IGraphInfoService* service = TService<IGraphInfoService>::Get();
    if (infoSource && service)
        service->LoadEntries(*infoSource, context.RangeStart, context.RangeEnd, infoEntries);
    pages->setTabVisible(1, !infoEntries.empty());
    infoList->clear();
    const TNumericFormat format = Format();
    for (const TGraphInfoEntry& entry : infoEntries) {
        // This value marks an entry without a number and is shown as blank. It is below 2^24 in
        // size, so a float holds it exactly and the comparison is reliable.
        const QString value = entry.Value == -9999999.0f ? QString() : NumericValueText(entry.Value, format).trimmed();
        // The list owns each item created with it as parent. Items follow the order of
        // infoEntries, which lets a double click use the item's index for the entry. The kind is
        // an offset to the text number: kind 2 takes text 600.
        new QTreeWidgetItem(infoList, {DateTimeText(entry.Time), LangText(598 + entry.Kind), value, entry.Note});
    }
    infoList->resizeColumnToContents(0);
    infoList->resizeColumnToContents(1);
}

void TNumForm::EditInfoEntry(int index)
{
    IGraphInfoService* service = TService<IGraphInfoService>::Get();
    // The index is -1 when the clicked item is not a top-level one, so both bounds are checked.
    if (!service || !infoSource || index < 0 || index >= int(infoEntries.size()))
        return;
    // The graph shows the saved entries afresh and has this list follow.
    QPointer<TGraphForm> owner = graph;
    // The callback may run after either window has gone, so it holds guarded pointers instead of
    // this. Without a graph the table reloads its own list.
    QPointer<TNumForm> table = this;
    service->EditInfo(this, *infoSource, infoEntries[size_t(index)].Time, [owner, table] {
        if (owner)
            owner->InfoEntriesChanged();
        else if (table)
            table->UpdateInfoList();
    });
}

void TNumForm::GraphRulerMoved(double time)
{
    // Only the active ruler moves the table; the editor moves the rulers after each change.
    if (!graph || !SameTime(time, graph->RulerTime(graph->ActiveRuler())))
        return;
    // UpdateGrid leaves the texts alone when the time is on display, so edited values have to be
    // written into the cells first.
    if (EditMode())
        UpdateChangedVals();
    UpdateGrid(false, time);
}

void TNumForm::GraphRangeChanged(double start, double end)
{
    // A painting of the same range brings new statistics only; rows of another range are built
    // anew, so that none lies beyond its end.
    const bool moved = !SameTime(start, context.RangeStart) || !SameTime(end, context.RangeEnd);
    context.RangeStart = start;
    context.RangeEnd = end;
    // The records need the new range, which is why it is stored above. With the rows emptied,
    // TimeExtentChanged finds no matching time and builds them anew if the ruler lies in the
    // range.
    if (moved) {
        UpdateRecords();
        shown = {};
    }
    TimeExtentChanged(start, end);
}

// Switches the table to another kind at the same ruler time; the rebuild is forced because rows of
// different kinds cannot be reused.
void TNumForm::GraphValueTypeChanged(int valueType)
{
    NewGrid(valueType);
    UpdateGrid(true, rulerTime);
    TimeExtentChanged(context.RangeStart, context.RangeEnd);
}

// Another curve of a multigraph became active, or the editor was entered or left: the table
// shows the graph's active curve as the graph now shows it, from the active ruler on.
void TNumForm::GraphCurveChanged()
{
    if (!graph)
        return;
    const TGraphEvaluationContext now = graph->EvaluationContext();
    if (now.Station != context.Station || now.Sensor != context.Sensor) {
        TEvaluationContext next = context;
        next.StationFolder = now.StationDir;
        next.Station = now.Station;
        next.Sensor = now.Sensor;
        // The sensor is opened from a copy of the context, so a failure leaves the table with its
        // former sensor and matching context.
        std::unique_ptr<TGraphSensor> opened = OpenContextSensor(next);
        if (!opened)
            return;
        context = next;
        sensor = std::move(opened);
        ShowSensorLabels();
    } else if (!EditMode()) {
        sensor->Reload(); // the editor may have stored changed values
    }
    // Range and ruler must be set before the final call, which builds records, rows and labels
    // from them.
    context.RangeStart = now.RangeStart;
    context.RangeEnd = now.RangeEnd;
    rulerTime = graph->RulerTime(graph->ActiveRuler());
    GraphValueTypeChanged(now.ValueType);
}

void TNumForm::GraphClosed()
{
    // Cleared before closing, so that code running during the close no longer reaches the graph.
    // Closing also deletes the table.
    graph = nullptr;
    close();
}

void TNumForm::ShowPopup(const QPoint& at)
{
    timer->stop(); // the menu takes the button's release
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("NumerikPopUp"));
    QAction* print = menu.addAction(LangMenuText(81));
    print->setObjectName(QStringLiteral("Drucken1"));
    QAction* preview = menu.addAction(LangMenuText(82));
    preview->setObjectName(QStringLiteral("Vorschau1"));
    // The preview exists for the single value report alone.
    preview->setEnabled(kind == 0);
    QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
    // A menu dismissed without a choice returns null, which matches neither action.
    if (chosen == preview) {
        Preview();
    } else if (chosen == print) {
        QPrinter printer;
        if (RunPrintDialog(printer, this))
            PrintShowingFailure(printer, [&] { Print(printer); });
    }
}

QStringList TNumForm::TextPage() const
{
    return JoinedLines(TextPageBlocks());
}

TNumericPageRange TNumForm::PageRange() const
{
    return {kind, SourceType(), context.RangeStart, context.RangeEnd, ProgramOptions.Year_MonthOffset};
}

TTextBlocks TNumForm::TextPageBlocks() const
{
    const TNumericPageRange range = PageRange();
    // The header takes its texts from the labels on display, so they must be current. The count
    // covers the range and includes the editor's buffer in edit mode.
    const TNumericPageHeader header{TodayDate(),      msLabel->text(),  ssLabel->text(),
                                    dimLabel->text(), vonLabel->text(), bisLabel->text(),
                                    auswLabel->text(), Series().CountBetween(context.RangeStart, context.RangeEnd)};
    // Mean and total follow the graph's check boxes; without a graph both are printed.
    const bool withMean = !graph || graph->MeanChecked();
    const bool withTotal = !graph || graph->TotalChecked();
    return NumericTextPageBlocks(header, NumericPageSummary(sensor->Records, range, withMean, withTotal),
                                 sensor->Records, range, printMinMax->isChecked(), Format());
}

void TNumForm::Print(QPrinter& printer)
{
    // Single values are printed as a report of their own, aggregates as text blocks in the chosen
    // font.
    if (kind == 0) {
        TSingleValueReport report(Series(), View(), Format(), RangeSummary(), TodayDate());
        PrintReport(report, printer);
        return;
    }
    PrintTextBlocks(TextPageBlocks(), printFont, printer);
}

void TNumForm::Preview()
{
    // Repeats the menu's condition for callers that do not come through the menu.
    if (kind != 0)
        return;
    TSingleValueReport report(Series(), View(), Format(), RangeSummary(), TodayDate());
    PreviewReport(report, this, PrintShowingFailure);
}
