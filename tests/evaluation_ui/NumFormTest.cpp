/*
 * Drives the numeric table window on the example workspace, first under a plain parent widget and
 * then beside a real graph window. Table and graph steer each other: a chosen row moves the ruler,
 * a moved ruler selects or reloads rows, and a typed value lands in the graph's edit buffer.
 * Widgets are found by object name and fed with synthetic events. The fixtures build up in order,
 * language first, then graph, then table as the graph's child, and come down the other way. Work
 * that finishes later, such as filling the edit buffer or painting, is awaited by handling events
 * in a loop.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/ui/EvaluationWindows.h"
#include "evaluation/ui/GraphEvaluations.h"
#include "evaluation/ui/NumForm.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphInfoService.h"
#include "core/base/ServiceRegistry.h"
#include "graph/draw/DateTexts.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Times are counted in days and this one falls on midnight, so 1.0 / 24 is an hour and 1.0 / 96
// the quarter of an hour between two rows of single values.
const double EndDay = ExampleEndDay;

// Base of the fixtures below. It fixes the language and the formats the expected texts are written
// in, and opens tables without a graph window.
class NumFormTest : public TExampleWorkspaceTest {
protected:
    // Hides the base's static function of the same name, which therefore has to be called
    // explicitly. The test framework runs this once for each fixture class derived from here, as
    // each forms a suite of its own.
    static void SetUpTestSuite()
    {
        TExampleWorkspaceTest::SetUpTestSuite();
        RegisterPeriodStatisticService();
    }
    // Takes the service out again so that suites running later in the same process do not find it
    // registered.
    static void TearDownTestSuite()
    {
        TExampleWorkspaceTest::TearDownTestSuite();
        PeriodStatisticService::Register(nullptr);
    }
    // The language offset is global state, so the old value is kept for TearDown. With 10000 the
    // windows show the English texts the tests compare with, such as "Table" and "Meas. values",
    // while dates and numbers stay German through the formats member.
    void SetUp() override
    {
        previousOffset = LanguageOffset();
        SetLanguageOffset(10000);
    }
    void TearDown() override { SetLanguageOffset(previousOffset); }

    // The kind is 0 for single values, 1 for daily, 2 for monthly and 3 for yearly ones. The
    // parent is the same widget on each call, so a second call while the table is open returns the
    // first table. The ruler decides which rows are shown at the start.
    TNumForm* Open(int kind, double start, double end, double ruler)
    {
        TEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QStringLiteral("0000001001");
        context.Sensor = QStringLiteral("0001");
        context.ValueType = kind;
        context.RangeStart = start;
        context.RangeEnd = end;
        context.RulerTimes = {ruler};
        context.Parent = &graph;
        return OpenNumericTableWindow(context);
    }
    // Reads one row as texts, left to right. It dereferences the item of each column, so even a
    // blank row must have items with empty text in all its cells.
    QStringList Row(TNumForm* form, int row)
    {
        auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(row, c)->text();
        return cells;
    }

    // Members are destroyed in reverse order: the parent widget below goes first and takes a table
    // still open with it, while these formats are still in force.
    TGermanFormats formats;
    int previousOffset = 0;
    QWidget graph;
};

// sendEvent delivers before it returns, so the effect of the key can be checked on the next line.
// No release follows, and the event carries no text.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

// Uses the callback alone to watch the ruler, as no graph is attached: each key or row choice has
// to report exactly one new time.
TEST_F(NumFormTest, SingleValuesFollowTheRulerAndItsKeys)
{
    TNumForm* form = Open(0, EndDay - 2, EndDay, EndDay - 1);
    ASSERT_TRUE(form);
    EXPECT_EQ(Open(0, EndDay - 2, EndDay, EndDay - 1), form); // one window per graph window
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Table"));
    // The columns of single values are date, time and value, numbered 0 to 2.
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Value"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("AuswLabel"))->text(), QStringLiteral("Meas. values"));
    // isVisibleTo asks whether the box would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(form->findChild<QCheckBox*>(QStringLiteral("PrintMinMaxCheckBox"))->isVisibleTo(form));
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("MaxLabel"))->text().isEmpty());
    const QString firstTime = Row(form, 0)[1];
    std::vector<double> moves;
    // Captures the local list by reference, so the list has to outlive the table's use of the
    // callback; the form is closed before the test returns.
    form->OnRulerMoved = [&moves](double t) { moves.push_back(t); };
    grid->setFocus();
    PressKey(grid, Qt::Key_PageDown);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(Row(form, 0)[1], firstTime);
    // Page up undoes page down and is the second report. Its time, the last in the list, is
    // therefore that of row 0.
    PressKey(grid, Qt::Key_PageUp);
    EXPECT_EQ(Row(form, 0)[1], firstTime);
    // Choosing a row moves the ruler; a ruler within the rows only moves the selection.
    const double firstRowTime = moves.back();
    // The third report: two rows below the first, so the time must be later.
    grid->selectRow(2);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_GT(moves.back(), firstRowTime);
    // The time is that of row 0, already on view, so the rows stay as they are and the selection
    // returns from row 2 to row 0.
    form->UpdateGrid(false, firstRowTime);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(Row(form, 0)[1], firstTime);
    // End puts the ruler on the range end, which becomes row 0 and leaves row 1 blank. A blank
    // text compares equal to a null QString.
    PressKey(grid, Qt::Key_End);
    EXPECT_EQ(Row(form, 1)[0], QString()); // nothing after the range end
    form->close();
}

// A 12-hour clock writes longer times than the layout's column widths were made for.
TEST_F(NumFormTest, ColumnsWidenToEnglishDatesAndTimes)
{
    // Takes the place of the fixture's German formats for the length of this test.
    const TEnglishFormats english;
    TNumForm* form = Open(0, EndDay - 2, EndDay, EndDay - 1 + 12.25 / 24); // 12:15:00 PM
    ASSERT_TRUE(form);
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
    EXPECT_EQ(Row(form, 0)[1], QStringLiteral("12:15:00 PM"));
    // A cell keeps a margin on either side of its text (or shows it cut short).
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c : {0, 1})
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(Row(form, 0)[c]) + margins) << c;
    // Remembered at the widest time text, to show that the column does not shrink when shorter
    // texts come in and so does not jump about while scrolling.
    const int timeWidth = grid->columnWidth(1);
    form->UpdateGrid(true, EndDay - 1 + 1.0 / 24); // shorter times: the column keeps its width
    EXPECT_EQ(grid->columnWidth(1), timeWidth);
    form->close();
}

// Daily rows have six columns in place of the three for single values, because minimum and maximum
// join the mean, each with the moment it occurred in brackets.
TEST_F(NumFormTest, DailyRowsAndTheirTextPage)
{
    TNumForm* form = Open(1, EndDay - 10, EndDay, EndDay - 9);
    ASSERT_TRUE(form);
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->columnWidth(2), 160);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Min. Meas. value"));
    EXPECT_EQ(Row(form, 0)[0], QStringLiteral("21.04.2024"));
    EXPECT_TRUE(Row(form, 0)[2].contains(QStringLiteral("  [")));
    // The page is built from the whole range and not from the rows on view, so it can be counted
    // against the ten days opened here.
    const QStringList page = form->TextPage();
    EXPECT_TRUE(page.first().startsWith(QStringLiteral("     VANTOR 3 - Evaluation: ")));
    // Compared space for space: a changed column width or title on the page breaks this line.
    EXPECT_TRUE(page.contains(QStringLiteral("     Date          Daily means        Meas. value Max.        Meas. value Min.")));
    // One line per day from 21 to 30 April.
    EXPECT_EQ(page.filter(QRegularExpression(QStringLiteral("^     \\d\\d\\.04\\.2024    "))).size(), 10);
    form->close();
}

// The two rows are June and July. Each still names its period in the first cell, which mid(1)
// skips; the value cell holds dashes and the rest are empty. The four labels must stay empty too
// and not show a zero that could be read as a measurement.
TEST_F(NumFormTest, StatisticLabelsAndExtremeCellsStayEmptyWithoutAUsablePeriod)
{
    // Months after the example's data: no row is complete, so no figure is shown.
    TNumForm* form = Open(2, EncodeDate(2024, 6, 1), EncodeDate(2024, 8, 1), EncodeDate(2024, 6, 2));
    ASSERT_TRUE(form);
    for (const char* name : {"MaxLabel", "MinLabel", "MeanLabel", "SumLabel"})
        EXPECT_EQ(form->findChild<QLabel*>(QLatin1String(name))->text(), QString()) << name;
    for (int row : {0, 1})
        EXPECT_EQ(Row(form, row).mid(1), (QStringList{"---", "", "", "", ""})) << row;
    form->close();
}

// Traced with the cases below: 15 April minus a month lies in March, yet April began before the
// 15th and closes the page. With 1 May both give April, since May does not start before the end.
// For years, 1 May 2024 gives 2023 beside a last line of 2024, and 1 January 2024 gives 2023 for
// both.
TEST_F(NumFormTest, ToLabelIsTheRangeEndOnePeriodBack)
{
    TNumForm* form = Open(2, EncodeDate(2023, 1, 1), EncodeDate(2024, 4, 15), EncodeDate(2023, 1, 2));
    ASSERT_TRUE(form);
    auto* to = form->findChild<QLabel*>(QStringLiteral("bisLabel"));
    struct TCase {
        int Kind;
        double End;
        QString Label;
        const char* LastRow; // the period column of the page's last line
    };
    const QString march = MonthNameText(EncodeDate(2024, 3, 1)); // "März" in German
    // The end is the start of the period after the last: "To" names the period one month (year)
    // before it. The printed page lists every period that starts before the end.
    for (const TCase& c : {TCase{2, EncodeDate(2024, 4, 15), march + "/2024", "Apr. 2024"},
                           TCase{2, EncodeDate(2024, 5, 1), "Apr./2024", "Apr. 2024"},
                           TCase{3, EncodeDate(2024, 5, 1), "2023", "2024"},
                           TCase{3, EncodeDate(2024, 1, 1), "2023", "2023"}}) {
        // One table serves all four cases, so each also checks that label and page are rebuilt
        // after a change. The value type is set first, so the new range arrives when the table
        // already counts in the right period.
        form->GraphValueTypeChanged(c.Kind);
        form->GraphRangeChanged(EncodeDate(2023, 1, 1), c.End);
        EXPECT_EQ(to->text(), c.Label) << c.Kind << " " << c.Label.toStdString();
        EXPECT_TRUE(form->TextPage().last().startsWith(QStringLiteral("     ") + QString::fromLatin1(c.LastRow)))
            << form->TextPage().last().toStdString();
    }
    form->close();
}

namespace {

// An information service kept in memory: the test fills Entries and reads from Edited which times
// were opened. The callbacks it is handed are never called, so nothing refreshes by itself after
// an edit.
struct TFakeInfoEntries : IGraphInfoService {
    std::vector<TGraphInfoEntry> Entries;
    std::vector<double> Edited;
    void NewInfo(QWidget*, const TGraphInfoSource&, std::optional<double>, std::function<void()>) override {}
    // The interval is open at the start and closed at the end: for 10 to 12, an entry at 10 is
    // left out and one at 12 is delivered. Matches are appended in stored order, without clearing
    // the caller's list, and the source is ignored.
    bool LoadEntries(const TGraphInfoSource&, double from, double to, std::vector<TGraphInfoEntry>& entries) override
    {
        for (const TGraphInfoEntry& e : Entries)
            if (e.Time > from && e.Time <= to)
                entries.push_back(e);
        return true;
    }
    void EditInfo(QWidget*, const TGraphInfoSource&, double time, std::function<void()>) override
    {
        Edited.push_back(time);
    }
};

// A graph window over two days with its ruler in the middle, and the table opened as its child at
// the same ruler time. Tests can thus act on either window and check the other.
class NumFormBesideGraphTest : public NumFormTest {
protected:
    void SetUp() override
    {
        // Language first: the windows opened below take their texts from it.
        NumFormTest::SetUp();
        QString error;
        auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0001"),
                                      false, error);
        ASSERT_TRUE(sensor) << error.toStdString();
        graphForm = std::make_unique<TGraphForm>(std::move(sensor), EndDay - 2, EndDay);
        graphForm->resize(800, 600);
        graphForm->show();
        // Has to come before the context is filled, because the context takes over the time at
        // which the ruler stands and the table opens there.
        graphForm->MoveRuler(graphForm->ActiveRuler(), EndDay - 1);
        TEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QStringLiteral("0000001001");
        context.Sensor = QStringLiteral("0001");
        context.RangeStart = EndDay - 2;
        context.RangeEnd = EndDay;
        context.RulerTimes = {graphForm->RulerTime(graphForm->ActiveRuler())};
        context.Parent = graphForm.get();
        table = OpenNumericTableWindow(context);
        ASSERT_TRUE(table);
        grid = table->findChild<QTableWidget*>(QStringLiteral("Grid"));
    }
    // Also runs after a failed SetUp and after a test that has given the window away, hence the
    // check for null. The editor is closed while its window still exists; deleting the window then
    // removes the table.
    void TearDown() override
    {
        if (graphForm)
            graphForm->Editor().Close(false);
        graphForm.reset();
        NumFormTest::TearDown();
    }
    double GraphRuler() const { return graphForm->RulerTime(graphForm->ActiveRuler()); }
    // The graph's editor open, the table the active window.
    void StartEditing()
    {
        // Filling the edit buffer may take a while, so the click only starts it and the loop
        // handles events until the editor reports itself active. A failed assertion here leaves
        // this helper alone, and the calling test goes on.
        graphForm->findChild<QPushButton*>(QStringLiteral("EditorButton"))->click();
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return graphForm->Editor().Active();
        }));
        // focusWidget() looks in the active window, so without this the typed keys would not reach
        // the table.
        table->show();
        QApplication::setActiveWindow(table);
    }
    // "120" and Enter, typed into whatever has the focus.
    static void Type120AndEnter()
    {
        // Qt's key codes for digits equal their character codes, so '1' converts directly. The
        // focus is asked for anew with each key, since the first one can open a cell editor that
        // receives the rest.
        for (const char* key : {"1", "2", "0"}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key(key[0]), Qt::NoModifier, QString::fromLatin1(key));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &enter);
        // Qt's item delegates commit on Enter through a queued call, so the value is stored only
        // once the waiting events have been handled.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TGraphForm> graphForm;
    // Borrowed, like grid below: both belong to the graph window and dangle once it is deleted.
    TNumForm* table = nullptr;
    QTableWidget* grid = nullptr;
};

// The position is local to the given widget. Qt's last button argument is the state after the
// event, so it is empty for a release and holds the left button otherwise. For a table the widget
// must be the viewport, where the cells lie.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Follows the ruler in both directions. As long as its time lies within the rows, the first row
// stays and the selection moves; beyond them the rows reload with the ruler's time on top.
TEST_F(NumFormBesideGraphTest, TableAndGraphRulerMoveEachOther)
{
    const double start = GraphRuler();
    EXPECT_EQ(Row(table, 0)[1], LongTimeText(start));
    graphForm->MoveRuler(graphForm->ActiveRuler(), start + 2.0 / 96); // within the rows: selection only
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(Row(table, 0)[1], LongTimeText(start));
    // Four rows of a quarter of an hour each: the graph's ruler has to arrive one hour after the
    // start.
    grid->selectRow(4);
    EXPECT_TRUE(SameTime(GraphRuler(), start + 4.0 / 96));
    PressKey(grid, Qt::Key_PageDown);
    EXPECT_TRUE(GraphRuler() > start + 4.0 / 96);
    EXPECT_EQ(Row(table, 0)[1], LongTimeText(GraphRuler()));

    // A held button near the rows' top keeps stepping the ruler back until it is released.
    const double before = GraphRuler();
    // Two pixels below the top edge. The wait ends when the ruler is more than 45 minutes back,
    // which a single step of one row could not reach, so it proves that the stepping repeats.
    SendMouse(grid->viewport(), QEvent::MouseButtonPress, {5, 2});
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return GraphRuler() < before - 3.0 / 96;
    }));
    SendMouse(grid->viewport(), QEvent::MouseButtonRelease, {5, 2});
    EXPECT_FALSE(table->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());

    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<TNumForm> open = table;
    // Ownership is given up first; otherwise the smart pointer would delete the window a second
    // time.
    graphForm.release()->close(); // the window deletes itself
    // Deferred deletion normally waits for control to return to the event loop, so it is forced
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull()); // the table goes with its graph window
}

// The pop-up menu takes the button's release: a right click on the top row opens it and leaves
// the ruler where it was, while the menu is open and after.
TEST_F(NumFormBesideGraphTest, APopupMenuOverTheTopRowDoesNotScrollTheRuler)
{
    const double before = GraphRuler();
    auto* timer = table->findChild<QTimer*>(QStringLiteral("Timer"));
    // Sent without a matching release, as happens when the menu swallows it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 2), grid->viewport()->mapToGlobal(QPointF(5, 2)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    bool menuShown = false;
    // Scheduled before the menu is asked for, because the menu blocks in an event loop of its own;
    // this timer fires inside that loop, notes the menu and closes it, so that the request
    // returns.
    QTimer::singleShot(200, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    emit grid->customContextMenuRequested(QPoint(5, 2));
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(SameTime(GraphRuler(), before));
}

// Values are stored as singles: the value a cell shows, typed again, is no change (66.9 is not
// exactly 66.9f as a double).
TEST_F(NumFormBesideGraphTest, TheShownValueTypedAgainIsNoEdit)
{
    StartEditing();
    TGraphEditorBox& editor = graphForm->Editor();
    // Row 0 stands at the ruler, so row 1 is a quarter of an hour later.
    const double rowTime = GraphRuler() + 1.0 / 96;
    TSensorData& buffer = editor.Buffer();
    // Locate places the buffer on that time, and CurValue and CurFlags then belong to it. It is
    // called again after the typing so that fresh contents are read.
    ASSERT_TRUE(buffer.Locate(rowTime));
    const float stored = buffer.CurValue;
    // A precondition on the example data: a value such as 0.5 is exact in both types and would
    // pass even with a wrong comparison. 66.9 as a single is about 66.9000015 and does tell them
    // apart.
    ASSERT_NE(double(stored), std::round(double(stored) * 10) / 10); // a decimal a single cannot hold
    grid->setCurrentCell(1, 2);
    // Writes the one decimal the cell shows, with the German comma. Setting an item's text raises
    // the table's change signal just as typing does.
    grid->item(1, 2)->setText(QString::number(std::round(double(stored) * 10) / 10, 'f', 1).replace('.', ','));
    EXPECT_FALSE(editor.Modified());
    ASSERT_TRUE(buffer.Locate(rowTime));
    // The same bit that a really changed value carries in the next test.
    EXPECT_EQ(buffer.CurFlags & 0x8000, 0);
}

TEST_F(NumFormBesideGraphTest, ValuesTypedInEditModeGoToTheGraphsEditTable)
{
    // The flags stop a user but not setText, so the next line checks that the table's own handler
    // ignores a change while the editor is closed.
    EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable); // no editing outside the editor
    grid->item(1, 2)->setText(QStringLiteral("77"));
    EXPECT_FALSE(graphForm->Editor().Active());

    graphForm->findChild<QPushButton*>(QStringLiteral("EditorButton"))->click();
    TGraphEditorBox& editor = graphForm->Editor();
    // A range of several days is copied into the edit buffer by a worker.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return editor.Active();
    }));
    grid->setCurrentCell(1, 2);
    // Choosing row 1 has moved the ruler there. The time is noted now because an accepted value
    // moves it on.
    const double rowTime = GraphRuler();
    ASSERT_TRUE(grid->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 1)->flags() & Qt::ItemIsEditable);

    // A refused text must leave three things alone: the buffer, the text shown before, and the
    // current row, so that the user can try again in the same cell.
    grid->item(1, 2)->setText(QStringLiteral("abc")); // no number: dropped
    EXPECT_FALSE(editor.Modified());
    EXPECT_NE(grid->item(1, 2)->text(), QStringLiteral("abc"));
    EXPECT_EQ(grid->currentRow(), 1);

    grid->item(1, 2)->setText(QStringLiteral("77,5"));
    EXPECT_TRUE(editor.Modified());
    TSensorData& buffer = editor.Buffer();
    ASSERT_TRUE(buffer.Locate(rowTime));
    EXPECT_FLOAT_EQ(buffer.CurValue, 77.5f);
    // Compared as a whole, so the mark for a typed value must be the sole flag left on it.
    EXPECT_EQ(buffer.CurFlags, 0x8000);
    // Trimming and swapping the comma make the check independent of padding and decimal sign.
    EXPECT_EQ(grid->item(1, 2)->text().trimmed().replace(',', '.'), QStringLiteral("77.5"));
    EXPECT_EQ(grid->currentRow(), 2); // on to the next row
    EXPECT_TRUE(SameTime(GraphRuler(), rowTime + 1.0 / 96));
    graphForm->Editor().Close(false);
}

// Goes the full way of a user, by mouse and keys through a real cell editor, where the test before
// set the item's text directly.
TEST_F(NumFormBesideGraphTest, AValueTypedIntoTheCellEditorAndEnteredIsKept)
{
    StartEditing();
    TGraphEditorBox& editor = graphForm->Editor();
    grid->setFocus();
    // visualRect answers in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the grid.
    const QPoint cell = grid->visualRect(grid->model()->index(1, 2)).center();
    SendMouse(grid->viewport(), QEvent::MouseButtonPress, cell);
    SendMouse(grid->viewport(), QEvent::MouseButtonRelease, cell);
    QCoreApplication::processEvents();
    // Read after the click, which chose the row, and before Enter, which moves the ruler to the
    // next one.
    const double rowTime = GraphRuler();
    Type120AndEnter();
    TSensorData& buffer = editor.Buffer();
    ASSERT_TRUE(buffer.Locate(rowTime));
    EXPECT_FLOAT_EQ(buffer.CurValue, 120.0f);
    EXPECT_EQ(grid->item(1, 2)->text().trimmed().replace(',', '.'), QStringLiteral("120.0"));
    EXPECT_EQ(grid->currentRow(), 2);
}

// Rows past the range end are empty: a click on one, in or out of the editor, leaves the ruler's
// row the current and only selected one.
TEST_F(NumFormBesideGraphTest, AClickOnAnEmptyRowKeepsTheRulersRowChosen)
{
    // One quarter of an hour before the end: row 0 is 23:45, row 1 is the range end itself and row
    // 2 is the first blank one.
    graphForm->MoveRuler(graphForm->ActiveRuler(), EndDay - 1.0 / 96);
    ASSERT_EQ(Row(table, 2)[0], QString());
    const double ruler = GraphRuler();
    // Runs first without and then with the editor, whose editable cells react differently to a
    // click.
    for (bool editing : {false, true}) {
        if (editing)
            StartEditing();
        grid->setFocus();
        const QPoint empty = grid->visualRect(grid->model()->index(4, 2)).center();
        SendMouse(grid->viewport(), QEvent::MouseButtonPress, empty);
        SendMouse(grid->viewport(), QEvent::MouseButtonRelease, empty);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->currentRow(), 0) << editing;
        // Qt keeps the current cell and the selection apart, so both are checked: a blank row
        // could stay highlighted although the current row went back.
        EXPECT_FALSE(grid->item(4, 2)->isSelected()) << editing;
        EXPECT_TRUE(grid->item(0, 2)->isSelected()) << editing;
        EXPECT_TRUE(SameTime(GraphRuler(), ruler)) << editing;
    }
}

// However the cell editor was opened (a double click, F2 after a click, F2 on the current cell),
// a typed value replaces the cell's value whole.
TEST_F(NumFormBesideGraphTest, AValueTypedAfterADoubleClickOrF2ReplacesTheCell)
{
    StartEditing();
    TGraphEditorBox& editor = graphForm->Editor();
    // Sends the sequence Qt produces for a double click: press, release, double click, release.
    const auto click = [&](int row, bool twice) {
        const QPoint at = grid->visualRect(grid->model()->index(row, 2)).center();
        SendMouse(grid->viewport(), QEvent::MouseButtonPress, at);
        SendMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        if (!twice)
            return;
        // The second press goes to whatever lies under the mouse by now: the cell's editor.
        QWidget* under = QApplication::widgetAt(grid->viewport()->mapToGlobal(at));
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFromGlobal(grid->viewport()->mapToGlobal(at));
        SendMouse(under, QEvent::MouseButtonDblClick, local);
        SendMouse(under, QEvent::MouseButtonRelease, local);
    };
    // Each entry pairs a name for the failure message with a way to open the editor on a given
    // row.
    const struct {
        const char* opening;
        std::function<void(int row)> open;
    } cases[] = {
        {"double click", [&](int row) { click(row, true); }},
        {"click, F2", [&](int row) {
             // Sent to the focus widget and not to the grid, as the click may already have put a
             // cell editor there.
             click(row, false);
             PressKey(QApplication::focusWidget(), Qt::Key_F2);
         }},
        {"current cell, F2", [&](int row) {
             grid->setFocus();
             grid->setCurrentCell(row, 2);
             PressKey(QApplication::focusWidget(), Qt::Key_F2);
         }},
    };
    int row = 1;
    for (const auto& c : cases) {
        c.open(row);
        QCoreApplication::processEvents();
        // Taken before the typing, since Enter takes the ruler to another row.
        const double rowTime = GraphRuler();
        Type120AndEnter();
        TSensorData& buffer = editor.Buffer();
        ASSERT_TRUE(buffer.Locate(rowTime));
        // Were the digits added to the old text instead, 66,9 would become 66,9120 and fail here.
        EXPECT_FLOAT_EQ(buffer.CurValue, 120.0f) << c.opening;
        // The next case uses the row Enter led to; in the same cell, the 120 from the case before
        // would hide a failure.
        row = grid->currentRow();
    }
}

// Two curves of one station share the graph. Switching between them must change the table's
// sensor, unit, time and value, and switching back must restore the first row exactly.
TEST_F(NumFormBesideGraphTest, FollowsTheActiveCurveAndTheEditor)
{
    auto label = [this](const char* name) { return table->findChild<QLabel*>(QLatin1String(name))->text(); };
    const QString firstSensor = label("SSLabel");
    const QString firstUnit = label("dimLabel");
    const QStringList firstRow = Row(table, 0);
    QString error;
    auto second = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0002"),
                                  false, error);
    ASSERT_TRUE(second) << error.toStdString();
    // Set before AddSensor, which takes the sensor over by move.
    second->Settings.TimeOffset = 1; // the second curve is shown one day later
    ASSERT_TRUE(graphForm->AddSensor(std::move(second)));
    const double ruler = GraphRuler();

    // Another curve made active: the table shows its sensor at the ruler, which moved into its time.
    graphForm->findChild<QTabBar*>(QStringLiteral("MultiGraphPageControl"))->setCurrentIndex(1);
    // Sensors count from 1 and tabs from 0, so tab 1 is sensor 2.
    ASSERT_EQ(graphForm->ActiveSensor(), 2);
    EXPECT_TRUE(SameTime(GraphRuler(), ruler + 1));
    EXPECT_NE(label("SSLabel"), firstSensor);
    EXPECT_NE(label("dimLabel"), firstUnit);
    EXPECT_EQ(Row(table, 0)[0], DisplayDateText(ruler + 1));
    EXPECT_EQ(Row(table, 0)[1], LongTimeText(ruler + 1));
    EXPECT_NE(Row(table, 0)[2], firstRow[2]);
    graphForm->findChild<QTabBar*>(QStringLiteral("MultiGraphPageControl"))->setCurrentIndex(0);
    EXPECT_EQ(label("SSLabel"), firstSensor);
    EXPECT_EQ(Row(table, 0), firstRow);

    // Daily values in the table; the editor shows single values, which the table follows at once,
    // their value cells open for typing.
    graphForm->findChild<QRadioButton*>(QStringLiteral("ValueGroupItem1"))->click();
    ASSERT_EQ(table->Kind(), 1);
    graphForm->findChild<QPushButton*>(QStringLiteral("EditorButton"))->click();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return graphForm->Editor().Active();
    }));
    EXPECT_EQ(table->Kind(), 0);
    EXPECT_TRUE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
    // Leaving the editor must lock the value cells again.
    graphForm->Editor().Close(false);
    EXPECT_FALSE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
}

// Beside a graph the labels are filled only for figures whose box is ticked. Under the plain
// parent of the first test the maximum appears without any box.
TEST_F(NumFormBesideGraphTest, StatisticLabelsFollowTheGraphsCheckBoxes)
{
    auto label = [this](const char* name) { return table->findChild<QLabel*>(QLatin1String(name))->text(); };
    EXPECT_TRUE(label("MeanLabel").isEmpty());
    EXPECT_TRUE(label("SumLabel").isEmpty());
    EXPECT_TRUE(label("MaxLabel").isEmpty());
    // Mean and extremes are ticked but the sum is not, so its label must still be empty at the
    // end.
    graphForm->findChild<QCheckBox*>(QStringLiteral("MittelCheck"))->setChecked(true);
    graphForm->findChild<QCheckBox*>(QStringLiteral("ExtremaCheck"))->setChecked(true);
    // The figures are those the graph paints.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !label("MeanLabel").isEmpty();
    }));
    EXPECT_FALSE(label("MaxLabel").isEmpty());
    EXPECT_TRUE(label("SumLabel").isEmpty());
}

TEST_F(NumFormBesideGraphTest, InformationPageListsTheGraphsShownEntries)
{
    // The registry is given the address of this local object, so it has to be cleared before the
    // test returns.
    TFakeInfoEntries service;
    TService<IGraphInfoService>::Register(&service);
    // Two entries lie in the graph's last two days and one lies before its start. The lists show
    // kind 0 as "Text" and kind 2 as "Image", and a value of -9999999 as an empty cell.
    service.Entries = {{EndDay - 1.5, 0, 12.5f, QStringLiteral("gauge read")},
                       {EndDay - 1, 2, -9999999.0f, QStringLiteral("photo")},
                       {EndDay - 5, 0, 1, QStringLiteral("outside")}};
    auto* pages = table->findChild<QTabWidget*>(QStringLiteral("PageControl"));
    auto* list = table->findChild<QTreeWidget*>(QStringLiteral("InfoList"));
    table->UpdateInfoList();
    EXPECT_FALSE(pages->isTabVisible(1)); // the graph shows no entries

    // Switches the entries on in the graph; the table learns of it at the next UpdateInfoList
    // call, which decides on both the tab and the list.
    graphForm->findChild<QAction*>(QStringLiteral("SSInfoShowMenuItem"))->trigger();
    table->UpdateInfoList();
    EXPECT_TRUE(pages->isTabVisible(1));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = list->topLevelItem(0);
    EXPECT_EQ(first->text(0), DateTimeText(EndDay - 1.5));
    EXPECT_EQ(first->text(1), QStringLiteral("Text"));
    EXPECT_EQ(first->text(2).replace(',', '.'), QStringLiteral("12.5"));
    EXPECT_EQ(first->text(3), QStringLiteral("gauge read"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Image"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString());
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    // Exact equality: the entry's time must come back unrounded, as it identifies the entry to be
    // edited.
    EXPECT_EQ(service.Edited, std::vector<double>{EndDay - 1});
    TService<IGraphInfoService>::Register(nullptr);
}

// The graph window's button opens its one numeric table (the rulers shown first) and stays
// disabled while the table is open; the table's popup items are disabled then too; closing the
// table enables the button again.
TEST_F(NumFormTest, GraphButtonOpensOneTableAndComesBackWhenItCloses)
{
    // Connects the evaluations with the graph window's button before that window is created. The
    // call with false at the end undoes it for the tests that follow.
    RegisterGraphEvaluations(true);
    QString error;
    auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0001"), false,
                                  error);
    ASSERT_TRUE(sensor) << error.toStdString();
    TGraphForm form(std::move(sensor), EndDay - 2, EndDay);
    form.resize(800, 600);
    form.show();
    // Hidden on purpose, so that finding them visible after the click shows that opening the table
    // turned them on.
    form.SetRulersVisible(false);
    auto* button = form.findChild<QPushButton*>(QStringLiteral("Numerik1Button"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());

    button->click();
    auto* table = form.findChild<TNumForm*>(QStringLiteral("NumForm"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(form.RulersVisible());
    EXPECT_FALSE(button->isEnabled());
    // The popup states are computed from the window's present condition and have to be fetched
    // again after the table closes.
    const TMenuStates popup = GraphPopupStates(form.MenuInput());
    EXPECT_FALSE(popup.at(QStringLiteral("NumerikMenuItem1")).Enabled);
    EXPECT_FALSE(popup.at(QStringLiteral("NumerikMenuItem2")).Enabled);
    form.findChild<QAction*>(QStringLiteral("NumerikMenuItem3"))->trigger(); // the open one comes forward
    // Counts the children, since a second table would otherwise go unnoticed behind the first.
    EXPECT_EQ(form.findChildren<TNumForm*>().size(), 1);

    table->close();
    // Without this the closed table would still be found as a child, because its deletion is only
    // queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form.findChild<TNumForm*>());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(GraphPopupStates(form.MenuInput()).at(QStringLiteral("NumerikMenuItem1")).Enabled);
    RegisterGraphEvaluations(false);
}

namespace {

// A graph window of the example's water level with its table opened by the table button.
class NumFormFollowsGraphTest : public NumFormTest {
protected:
    // The evaluations are registered before a test opens its graph, as OpenTable relies on the
    // button working.
    void SetUp() override
    {
        NumFormTest::SetUp();
        RegisterGraphEvaluations(true);
    }
    // The graph window and its table go first, while the evaluations they use are still
    // registered.
    void TearDown() override
    {
        graphForm.reset();
        RegisterGraphEvaluations(false);
        NumFormTest::TearDown();
    }
    // Left to each test and not done in SetUp, because each needs its own range.
    void OpenGraph(double start, double end)
    {
        QString error;
        auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0001"),
                                      false, error);
        ASSERT_TRUE(sensor) << error.toStdString();
        graphForm = std::make_unique<TGraphForm>(std::move(sensor), start, end);
        graphForm->resize(800, 600);
        graphForm->show();
    }
    // Label() reads through this pointer, so a test must call this before it looks at a label.
    void OpenTable()
    {
        graphForm->findChild<QPushButton*>(QStringLiteral("Numerik1Button"))->click();
        table = graphForm->findChild<TNumForm*>(QStringLiteral("NumForm"));
        ASSERT_TRUE(table);
    }
    void Click(const char* name) { graphForm->findChild<QAbstractButton*>(QLatin1String(name))->click(); }
    QString Label(const char* name) const { return table->findChild<QLabel*>(QLatin1String(name))->text(); }
    // Events handled until the graph has painted what it shows now.
    void WaitForPainting()
    {
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return graphForm->ShownStatistics().has_value();
        }));
    }

    std::unique_ptr<TGraphForm> graphForm;
    TNumForm* table = nullptr;
};

} // namespace

// Changes value type and period in the graph while the table stays open, and checks after each
// step that kind, range labels and rows have followed.
TEST_F(NumFormFollowsGraphTest, AnOpenTableFollowsThePeriodTabsAndEvaluate)
{
    OpenGraph(EndDay - 40, EndDay);
    Click("ValueGroupItem2");
    OpenTable();
    ASSERT_EQ(table->Kind(), 2);

    // The month page turns monthly values into daily ones over one month.
    graphForm->SetPeriodPage(ppMonth);
    // A reference to the graph's own view, so the later checks see its current times and not those
    // of the month page.
    const TGraphView& view = graphForm->View();
    EXPECT_EQ(table->Kind(), 1);
    EXPECT_EQ(Label("vonLabel"), DisplayDateText(view.StartTime));
    // The end is the midnight after the last day, so "To" names the day before. Single values
    // further down show the end time itself.
    EXPECT_EQ(Label("bisLabel"), DisplayDateText(view.EndTime - 1));

    // Single values over a day: nothing after the graph's end, where the ruler stands.
    Click("ValueGroupItem0");
    graphForm->SetPeriodPage(ppDay);
    EXPECT_EQ(table->Kind(), 0);
    EXPECT_EQ(Label("bisLabel"), DateTimeText(view.EndTime));
    ASSERT_TRUE(SameTime(graphForm->RulerTime(graphForm->ActiveRuler()), view.EndTime));
    EXPECT_EQ(Row(table, 0)[1], LongTimeText(view.EndTime));
    // Row 0 stands on the graph's end, so the row after it has nothing to show.
    EXPECT_EQ(Row(table, 1)[0], QString());

    // Evaluate shows the day the pickers name.
    graphForm->findChild<TGraphDateField*>(QStringLiteral("StartDateBox"))->SetDate(EndDay - 10);
    Click("RedrawButton");
    EXPECT_EQ(view.StartTime, EndDay - 10);
    EXPECT_EQ(Label("vonLabel"), DateTimeText(EndDay - 10));
    // The day page spans one day: start EndDay - 10, end EndDay - 9.
    EXPECT_EQ(Label("bisLabel"), DateTimeText(EndDay - 9));
    // Both boxes are ticked before the wait, since the labels take their figures from what the
    // graph has painted.
    graphForm->findChild<QCheckBox*>(QStringLiteral("ExtremaCheck"))->setChecked(true);
    graphForm->findChild<QCheckBox*>(QStringLiteral("MittelCheck"))->setChecked(true);
    WaitForPainting();
    EXPECT_FALSE(Label("MaxLabel").isEmpty());
    EXPECT_FALSE(Label("MinLabel").isEmpty());
    EXPECT_FALSE(Label("MeanLabel").isEmpty());
}

// Compares the labels with the graph's painted figures instead of fixed numbers, so the two
// windows cannot disagree unnoticed.
TEST_F(NumFormFollowsGraphTest, MonthlyStatisticLabelsAreTheGraphsAndToIsTheLastMonth)
{
    OpenGraph(EncodeDate(2024, 3, 3), EncodeDate(2024, 3, 4)); // the year page: to 3 March 2025
    for (const char* check : {"ExtremaCheck", "MittelCheck", "SummeCheck"})
        graphForm->findChild<QCheckBox*>(QLatin1String(check))->setChecked(true);
    graphForm->SetPeriodPage(ppYear);
    Click("ValueGroupItem2");
    OpenTable();
    WaitForPainting();
    const TRangeStats painted = *graphForm->ShownStatistics();
    // Makes sure there is something to compare: without valid values the checks below would say
    // nothing about the figures.
    ASSERT_GT(painted.ValidCount, 0);
    // The start, 3 March 2024, is named by its month. The end, 3 March 2025, is taken back one
    // month and gives February.
    EXPECT_EQ(Label("vonLabel"), MonthNameText(EncodeDate(2024, 3, 1)) + "/2024");
    EXPECT_EQ(Label("bisLabel"), MonthNameText(EncodeDate(2025, 2, 1)) + "/2025");
    // Width and decimals come from the sensor's own settings, so the expected texts are rounded as
    // the table rounds them.
    const TNumericFormat format{graphForm->Sensor(1).Params.ValueWidth, graphForm->Sensor(1).Params.Decimals, 0, 1};
    EXPECT_EQ(Label("MaxLabel"),
              NumericValueText(painted.Max, format) + "   " + ValueTypeDateText(2, painted.MaxTime));
    EXPECT_EQ(Label("MeanLabel"), NumericValueText(painted.Mean, format));
    EXPECT_EQ(Label("SumLabel"), NumericValueText(painted.Sum, format));
}
