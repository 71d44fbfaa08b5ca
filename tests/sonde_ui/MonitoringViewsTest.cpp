// The live views of a monitoring run, opened offscreen through the manager's run.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "graph/ui/GraphForm.h"
#include "sonde/ui/DepthGraphForm.h"
#include "sonde/ui/MonitoringViews.h"
#include "sonde/ui/OnlineTableForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 6, 3);
constexpr double Second = 1.0 / 86400;

// Answers the manager's questions with fixed texts and counts the space keys passed on. Depth is a
// plain member so that a test can change the current depth label during a run.
struct TOwner : IMonitoringOwner {
    int Spaces = 0;
    void SpaceKey() override { ++Spaces; }
    bool IsProfileMode() const override { return true; }
    QString Depth = "1.5 [m]";
    QString CurrentDepthText() const override { return Depth; }
    QString NextDepthText() const override { return "2.0 [m]"; }
};

class MonitoringViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(home.path());
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        manager = std::make_unique<TOnlineMonitoringManager>(1, "", &owner);
    }
    void TearDown() override
    {
        // The manager holds a pointer to owner, so it goes first.
        manager.reset();
        SetLanguageOffset(language);
    }
    // Registers sensors 1..count and the depth, 18 and creates the table.
    void Register(int count)
    {
        // Sensor 18 is left out here because it is registered below as the depth; with a count of
        // 35 it would otherwise be added twice.
        for (int i = 1; i <= count; ++i)
            if (i != 18)
                manager->AddSensor(QString::number(i), QStringLiteral("P%1").arg(i), "u", 0, 10, 2);
        manager->AddSensor("18", "Depth", "m", 0, 10, 1);
        manager->CreateTable("3");
    }
    // A live depth diagram of the names over depth sensor 0018.
    TDepthGraphForm* OpenDepthDiagram(QStringList names)
    {
        return qobject_cast<TDepthGraphForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::DepthDiagram, "0018", nullptr));
    }
    // One step of the run: the readings come first, the row is then appended at time t and the
    // views draw it. A sensor without a reading here keeps the one it had.
    void Sample(double t, const QList<QPair<QString, float>>& readings)
    {
        for (const auto& [sensor, value] : readings)
            manager->NewValue(sensor, false, value, t, 0x100);
        manager->AppendRow(t);
        manager->RedrawViews();
    }
    QTemporaryDir home;
    int language = 0;
    TOwner owner;
    std::unique_ptr<TOnlineMonitoringManager> manager;
};
} // namespace

TEST_F(MonitoringViewsTest, ATableShowsThirtyColumnsAndANewTopRowPerSampleTime)
{
    Register(35);
    QStringList names;
    // Views take four-digit numbers such as 0001, while Register and NewValue use the short form
    // 1.
    for (int i = 1; i <= 35; ++i)
        names << QString::number(i).rightJustified(4, '0');
    auto* table = qobject_cast<TOnlineTableForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::Table, {}, nullptr));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ColumnCount(), 30);
    auto* list = table->findChild<QTableView*>("ListView");
    const QAbstractItemModel* rows = list->model();
    EXPECT_EQ(rows->columnCount(), 31);
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), "P1");
    EXPECT_EQ(list->columnWidth(0), 80);
    // With 31 columns of 80 pixels the window is at least 2504 wide, which leaves room for all the
    // columns side by side.
    EXPECT_GE(table->width(), 24 + 31 * 80);
    const auto cell = [rows](int row, int column) { return rows->index(row, column).data().toString(); };

    manager->NewValue("1", false, 3.14159f, D, 0x100);
    // The flags decide the text: 0x100 shows the value with a blank after it, 0x120 with #, and
    // 0x110 further down gives N/A in place of 4.0.
    manager->NewValue("2", false, 2.5f, D, 0x120);
    manager->NewValue("35", false, 9.0f, D, 0x100); // no column
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), FormatTimeUser(D));
    EXPECT_EQ(cell(0, 1), "3.14 ");
    EXPECT_EQ(cell(0, 2), "2.50#");
    EXPECT_EQ(rows->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // Two new times make two new rows above the first: from the top they are D + 2 s, D + 1 s and
    // D. The middle row has no reading for sensor 2, so that cell stays empty.
    manager->NewValue("1", false, 4.0f, D + Second, 0x110);
    manager->NewValue("2", false, 1.0f, D + 2 * Second, 0x100);
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), FormatTimeUser(D + 2 * Second)) << "the newest at the top";
    EXPECT_EQ(cell(1, 1), "N/A ");
    EXPECT_EQ(cell(1, 2), "") << "waits for its reading";
    EXPECT_EQ(cell(2, 1), "3.14 ") << "older rows keep their texts";
    EXPECT_EQ(cell(2, 0), FormatTimeUser(D));

    // Row 2 is the sample at D; the next sample inserts a row above it, so the selected index must
    // move to 3.
    list->selectRow(2);
    manager->NewValue("1", false, 5.0f, D + 3 * Second, 0x100);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 3) << "the selection stays on its sample";

    // Space reaches the run from the window and from the list, which would take it for itself.
    for (QWidget* target : {static_cast<QWidget*>(table), static_cast<QWidget*>(list)}) {
        // An event keeps its accepted state, so each target gets a new one. The count of 2 below
        // also shows that a space on the list is not reported twice by way of its parent.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(target, &space);
    }
    EXPECT_EQ(owner.Spaces, 2);
    table->close();
    EXPECT_TRUE(manager->Views().isEmpty());
}

TEST_F(MonitoringViewsTest, ATableDrawsItsCellsAsTheStandardItemDrawing)
{
    Register(3);
    QStringList names{"0001", "0002", "0003"};
    auto* table = qobject_cast<TOnlineTableForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::Table, {}, nullptr));
    ASSERT_TRUE(table);
    for (int s = 0; s < 4; ++s)
        Sample(D + s * Second, {{"1", 1.5f * s}, {"2", 123456.78f}, {"3", -2.25f}}); // a cell too narrow for its text
    auto* list = table->findChild<QTableView*>("ListView");
    list->selectRow(2);
    // Both pictures are taken from the same viewport with the same selection, so a difference can
    // come only from the delegate.
    const QImage drawn = list->viewport()->grab().toImage();
    QAbstractItemDelegate* own = list->itemDelegate();
    QStyledItemDelegate standard;
    list->setItemDelegate(&standard);
    EXPECT_EQ(list->viewport()->grab().toImage(), drawn);
    // The view does not own its delegate and outlives this function's local one, so the original
    // must be put back before standard is destroyed.
    list->setItemDelegate(own);
}

TEST_F(MonitoringViewsTest, ATableShowsTheSameAfterManyNewRowsAsDrawnAnew)
{
    Register(3);
    QStringList names{"0001", "0002", "0003"};
    auto* table = qobject_cast<TOnlineTableForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::Table, {}, nullptr));
    ASSERT_TRUE(table);
    auto* list = table->findChild<QTableView*>("ListView");
    // Reads the pixels as they stand in the window, where grab() would render the widgets afresh
    // and hide leftovers of an incomplete update.
    const auto shown = [table] { return table->screen()->grabWindow(table->winId()).toImage(); };
    // Enough rows for the scroll bar's slider to reach its shortest.
    for (int s = 0; s < 150; ++s) {
        Sample(D + s * Second, {{"1", 1.5f * s}, {"2", 100.0f - s}, {"3", -0.25f * s}});
        if (s == 12)
            list->selectRow(3);
        if (s == 20)
            list->verticalScrollBar()->setValue(2); // an older part of the run
        if (s < 10 || s % 3 == 0) // later on some rows come before the list is drawn again
            QApplication::processEvents();
    }
    // The last event pass in the loop is at s = 147, so the rows of 148 and 149 still wait to be
    // painted.
    QApplication::processEvents();
    const QImage moved = shown();
    table->repaint();
    EXPECT_EQ(moved, shown()) << "the rows moved along, the scroll bar and the header match them drawn anew";
}

TEST_F(MonitoringViewsTest, AGraphSlidesToTheNewestReadingAndWidensTheCurveItShows)
{
    Register(2);
    QStringList unknownFirst{"0009", "0001"};
    EXPECT_EQ(OpenMonitoringView(*manager, unknownFirst, TMonitoringViewKind::Graph, {}, nullptr), nullptr);
    EXPECT_TRUE(manager->Views().isEmpty());
    QStringList empty;
    EXPECT_EQ(OpenMonitoringView(*manager, empty, TMonitoringViewKind::Table, {}, nullptr), nullptr);

    QStringList names{"0001", "0002"};
    // A QPointer, because the end of the manager may delete the graph; the last check accepts a
    // deleted or a hidden window.
    QPointer<TGraphForm> graph = qobject_cast<TGraphForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::Graph, {}, nullptr));
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->IsOnline());
    EXPECT_EQ(graph->SensorCount(), 2);
    const double end = D + EncodeTime(10, 0, 0);
    graph->SetTimeRange(false, end - 60 * Second, end);

    Sample(end - 60 * Second, {{"1", 5}, {"2", 5}});
    EXPECT_NEAR(graph->View().EndTime, end, 1e-9) << "an earlier reading does not move the period";
    // This reading lies 20 s past the end, so the one-minute period slides by 20 s as a whole: its
    // start goes from end - 60 s to end - 40 s.
    Sample(end + 20 * Second, {{"1", 12.3f}, {"2", 4}});
    EXPECT_NEAR(graph->View().EndTime, end + 20 * Second, 1e-6);
    EXPECT_NEAR(graph->View().StartTime, end - 40 * Second, 1e-6);
    EXPECT_GE(graph->Sensor(1).Settings.YMax, 12.3) << "the reading above the curve's range widens it";
    EXPECT_EQ(graph->Sensor(2).Settings.YMax, 10) << "a reading inside leaves the range alone";
    graph->SetActiveSensor(1);
    EXPECT_GE(graph->View().YMax, 12.3);
    Sample(end + 21 * Second, {{"1", 6}, {"2", 6}});
    // The drawing comes before the count is read. The period now starts at end - 39 s, which
    // leaves the readings at 20 s and 21 s past the end, hence at least 2.
    graph->grab();
    EXPECT_GE(graph->Sensor(1).Stats.ValidCount, 2) << "the curve reads the run's table";
    EXPECT_EQ(graph->findChild<QLineEdit*>("MultiYMaxEdit")->text().toDouble(), graph->Sensor(1).Settings.YMax);

    manager.reset();
    QApplication::processEvents();
    EXPECT_TRUE(!graph || !graph->isVisible()) << "the manager's end closes its views";
}

// The values of a series from its first on, as "time value flags" lines.
QStringList Values(TSensorData& series)
{
    QStringList lines;
    // Walking moves the series' own position. Nine decimals of a day are about 0.09 ms, fine
    // enough to tell neighbouring milliseconds apart.
    for (series.First(); !series.AtEnd && series.CurTime != 0; series.MoveBy(1))
        lines << QStringLiteral("%1 %2 %3").arg(series.CurTime, 0, 'f', 9).arg(series.CurValue).arg(series.CurFlags);
    return lines;
}

TEST_F(MonitoringViewsTest, GraphsAndDepthDiagramsOpenedDuringTheRunDrawEveryRowOfItsTable)
{
    Register(2);
    // This row exists before any view is opened, so the views have to take it over from the table
    // and not only collect later readings.
    Sample(D, {{"1", 1}, {"2", 2}, {"18", 0.5f}});
    QStringList names{"0001", "0002"};
    QPointer<TGraphForm> graph = qobject_cast<TGraphForm*>(OpenMonitoringView(*manager, names, TMonitoringViewKind::Graph, {}, nullptr));
    ASSERT_TRUE(graph);
    auto* diagram = OpenDepthDiagram(names);
    ASSERT_TRUE(diagram);
    Sample(D + Second, {{"1", 3}, {"18", 1}}); // the second keeps its reading in this row
    Sample(D + 2 * Second, {{"2", 4}, {"1", 5}, {"18", 1.5f}});
    // The two times differ by 0.4 ms and fall into one row, so sensor 2 ends with 7 and the table
    // with four rows: D and 1, 2 and 3 s after it.
    manager->NewValue("2", false, 6, D + 3.0004 * Second, 0x120);
    manager->NewValue("2", false, 7, D + 3 * Second, 0x100); // the same millisecond: the later reading counts
    manager->AppendRow(D + 3 * Second);
    for (int slot = 1; slot <= 2; ++slot) {
        const QStringList table = Values(*manager->SensorData(names[slot - 1]));
        EXPECT_EQ(table.size(), 4);
        EXPECT_EQ(Values(graph->Sensor(slot).Series()), table) << slot;
        EXPECT_EQ(Values(*diagram->Data().Parameters[size_t(slot - 1)].Series), table) << slot;
    }
    EXPECT_EQ(Values(*diagram->Data().DepthSeries), Values(*manager->SensorData("0018")));
}

TEST_F(MonitoringViewsTest, ADepthDiagramDrawsTheRunAndPrintsToPdf)
{
    Register(3);
    auto* diagram = OpenDepthDiagram({"0001", "0002", "0003"});
    ASSERT_TRUE(diagram);
    diagram->show();
    EXPECT_EQ(diagram->Data().Parameters.size(), 3u);
    EXPECT_EQ(diagram->Data().Parameters[1].Color, QColor(255, 0, 0));
    EXPECT_EQ(diagram->TimeWindow(), 600);
    for (int i = 0; i < 5; ++i)
        Sample(D + i * Second, {{"1", float(i)}, {"2", 5}, {"3", 6}, {"18", 2.0f * i + 0.5f}});
    EXPECT_GE(diagram->Data().DepthMax, 8.5);
    diagram->grab();
    // The depth axis with its labels, left of the data area.
    const auto depthAxis = [diagram] { return diagram->Picture().copy(0, 0, diagram->Picture().width() / 8, diagram->Picture().height()); };
    const QImage before = depthAxis();
    // No row is appended and no redraw requested: the reading alone, above the registered limit of
    // 10, has to widen the range.
    manager->NewValue("18", true, 12.3f, D + 5 * Second, 0x100);
    EXPECT_GE(diagram->Data().DepthMax, 12.3) << "a live depth beyond the range widens it";
    diagram->grab();
    EXPECT_FALSE(diagram->Picture().isNull());
    EXPECT_NE(depthAxis(), before) << "the widened range is labelled anew";
    EXPECT_TRUE(diagram->windowTitle().startsWith("Depth diagram "));
    // A click left of the top of the depth axis asks for the depth maximum.
    QStringList prompts;
    diagram->AskText = [&prompts](const QString&, const QString& prompt, QString& answer, int) {
        prompts << prompt + "=" + answer;
        answer = "20";
        return true;
    };
    const QSize box = diagram->findChild<QWidget*>("PaintBox")->size();
    const int top = DepthDataArea(3).Top;
    // Converts the diagram's units to pixels: x = -300 lies 700 of 8000 units from the left edge,
    // and y counts upwards from the bottom in 10400 units, so it is subtracted from the height.
    diagram->ClickAt(QPoint((-300 + 1000) * box.width() / 8000, box.height() - (top + 2400) * box.height() / 10400));
    EXPECT_EQ(prompts.value(0).left(8), "Maximum=");
    EXPECT_EQ(diagram->Data().DepthMax, 20);
    diagram->FlipDepth();
    EXPECT_GT(diagram->Data().DepthMin, diagram->Data().DepthMax);

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home.filePath("depth.pdf"));
    diagram->PrintDiagram(printer);
    EXPECT_GT(QFileInfo(home.filePath("depth.pdf")).size(), 1000);

    manager.reset();
    QApplication::processEvents();
}

TEST_F(MonitoringViewsTest, ADepthDiagramFollowingTheRunShowsWhatItDrawsAnew)
{
    Register(3);
    auto* diagram = OpenDepthDiagram({"0001", "0002", "0003"});
    ASSERT_TRUE(diagram);
    diagram->show();
    diagram->SetTimeWindow(60);
    QWidget* box = diagram->findChild<QWidget*>("PaintBox");
    // Grabs the box as the window shows it, including what is painted over the stored picture.
    const auto shown = [diagram, box] {
        const QPoint at = box->mapTo(diagram, QPoint(0, 0));
        return diagram->screen()->grabWindow(diagram->winId(), at.x(), at.y(), box->width(), box->height()).toImage();
    };
    // Points leave the minute drawn (the first parameter's widest ones early), a reading widens the
    // depth range and the depth labels change, some samples before the box is painted again.
    for (int s = 0; s < 100; ++s) {
        // Depths run from 2 to 9 except for 12.5 at s = 70, which passes the registered 10. The
        // first parameter swings between 0 and 6 until s = 39 and then holds 3, so its widest
        // points drop out of the 60 s window before the end.
        Sample(D + s * Second, {{"1", s < 40 ? float(s % 7) : 3}, {"2", 5 + std::sin(s / 5.0f)}, {"3", 9.5f - s % 9}, {"18", s == 70 ? 12.5f : 2 + s % 8}});
        owner.Depth = QStringLiteral("%1 [m]").arg(s / 10);
        manager->RepaintDepthViews();
        // Every fourth sample is left unpainted until the next one, so that paint has to catch up
        // with two at once.
        if (s % 4 != 1)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    const QImage followed = diagram->Picture().copy();
    const QImage followedShown = shown();
    const QRect labels(0, box->height() * 9 / 10, box->width(), box->height() / 10);
    EXPECT_NE(followedShown.copy(labels), followed.copy(labels)) << "the depth labels are shown over the picture";
    diagram->SetTimeWindow(60); // drawn anew from its axes on
    diagram->RedrawDiagram();
    EXPECT_EQ(diagram->Picture(), followed);
    box->repaint();
    EXPECT_EQ(shown(), followedShown);
}
