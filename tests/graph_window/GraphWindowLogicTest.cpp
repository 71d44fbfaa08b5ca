// Mapping, periods, zoom, rulers, notes, plug-in menus and multigraph rows of the graph window.

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphDescription.h"
#include "graph/window/GraphPeriods.h"
#include "graph/window/GraphView.h"
#include "graph/window/GraphZoom.h"
#include "graph/window/MultiGraphConfig.h"
#include "graph/window/MultiGraphLegend.h"
#include "graph/window/NotePlacement.h"
#include "graph/window/PluginMenus.h"
#include "graph/window/RulerPosition.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/graph_draw/VectorCursor.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
double Day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}
} // namespace

TEST(GraphView, MapsAndClamps)
{
    // The plot is 6000 units wide and high, so noon of this one-day view lies at 3000 and so does
    // the value 50. Results are held within the signed 16-bit range.
    const TGraphView view{Day(2024, 3, 1), Day(2024, 3, 2), 0, 100};
    // Time 0 is a special case that maps to 0. As a plain date long before the view it would clamp
    // to -32768, as 2023 does below.
    EXPECT_EQ(view.TimeToX(0), 0);
    EXPECT_EQ(view.TimeToX(Day(2024, 3, 1) + 0.5), 3000);
    EXPECT_EQ(view.TimeToX(Day(2024, 3, 30)), 32767);
    EXPECT_EQ(view.TimeToX(Day(2023, 1, 1)), -32768);
    EXPECT_EQ(view.ValueToY(50), 3000);
    EXPECT_EQ(view.ValueToY(1e9), 32767);
    EXPECT_EQ(view.ValueToY(-1e9), -32768);
    // NaN has no place on the axis and is sent to the lower limit.
    EXPECT_EQ(view.ValueToY(std::numeric_limits<double>::quiet_NaN()), -32768);
    EXPECT_DOUBLE_EQ(view.XToTime(6000), view.EndTime);
    EXPECT_DOUBLE_EQ(view.YToValue(3000), 50);
    // A view with equal start and end would divide by zero, so each time maps to 0.
    const TGraphView zeroSpan{Day(2024, 3, 1), Day(2024, 3, 1), 0, 100};
    EXPECT_EQ(zeroSpan.TimeToX(Day(2024, 3, 2)), 0);
}

TEST(GraphPeriods, MonthStepsClampTheDay)
{
    const double jan31 = Day(2024, 1, 31);
    const TTimeRange month = PeriodOfPage(ppMonth, jan31, 0, 0, 0);
    EXPECT_EQ(month, (TTimeRange{jan31, Day(2024, 2, 29)}));
    // Each step works from the current start, not from the day first chosen: once 31 January has
    // become 29 February, the next end is 29 March and not 31 March.
    EXPECT_EQ(StepPeriod(ppMonth, {jan31, Day(2024, 2, 29)}, {}, false, 1),
              (TTimeRange{Day(2024, 2, 29), Day(2024, 3, 29)}));
    EXPECT_EQ(StepPeriod(ppMonth, {Day(2023, 1, 31), Day(2023, 2, 28)}, {}, false, 1),
              (TTimeRange{Day(2023, 2, 28), Day(2023, 3, 28)}));
    // The end passed in isn't used here: 0 still gives a full month counted from the new start.
    EXPECT_EQ(StepPeriod(ppMonth, {Day(2024, 3, 31), 0}, {}, false, -1),
              (TTimeRange{Day(2024, 2, 29), Day(2024, 3, 29)}));
    // Day steps keep the time of day, here 06:00.
    EXPECT_EQ(StepPeriod(ppDay, {Day(2024, 3, 1) + 0.25, Day(2024, 3, 2) + 0.25}, {}, false, 1),
              (TTimeRange{Day(2024, 3, 2) + 0.25, Day(2024, 3, 3) + 0.25}));
    EXPECT_EQ(StepPeriod(ppYear, {Day(2024, 2, 29), Day(2025, 2, 28)}, {}, false, 1).Start, Day(2025, 2, 28));
    // A free range moves by its own length: three days back from 1 March 2024 is 27 February,
    // because of the leap day.
    EXPECT_EQ(StepPeriod(ppRange, {Day(2024, 3, 1), Day(2024, 3, 4)}, {}, false, -1),
              (TTimeRange{Day(2024, 2, 27), Day(2024, 3, 1)}));
    // A zoomed view moves by its own span, not by the period.
    EXPECT_EQ(
        StepPeriod(ppMonth, {Day(2024, 3, 1), Day(2024, 4, 1)}, {Day(2024, 3, 5), Day(2024, 3, 7)}, true, 1),
        (TTimeRange{Day(2024, 3, 7), Day(2024, 3, 9)}));
}

TEST(GraphPeriods, RangeWithEqualStartAndEndShowsOneDay)
{
    const double march1 = Day(2024, 3, 1);
    // Date and time of day come as separate arguments and are added. Equal ends would give an
    // empty view, so one day is added to the end.
    EXPECT_EQ(PeriodOfPage(ppRange, march1, 0.5, march1, 0.5), (TTimeRange{march1 + 0.5, march1 + 1.5}));
    EXPECT_EQ(PeriodOfPage(ppRange, march1, 0.5, march1 + 1, 0.25), (TTimeRange{march1 + 0.5, march1 + 1.25}));
}

TEST(GraphPeriods, PagesValueTypesAndSources)
{
    // The day, month and year pages force their own value type, 0, 1 and 2, whatever was chosen
    // before. The range page keeps the choice.
    EXPECT_EQ(ValueTypeForPage(ppMonth, 3), 1);
    EXPECT_EQ(ValueTypeForPage(ppYear, 3), 2);
    EXPECT_EQ(ValueTypeForPage(ppDay, 2), 0);
    EXPECT_EQ(ValueTypeForPage(ppRange, 3), 3);
    EXPECT_FALSE(PageOffersValueType(ppYear, 3, true));
    EXPECT_TRUE(PageOffersValueType(ppYear, 2, true));
    EXPECT_FALSE(PageOffersValueType(ppRange, 1, false));
    EXPECT_TRUE(PageOffersValueType(ppDay, 0, false));
    // A source type that the sensor doesn't permit is replaced, not reported. Types 1 and 2 fall
    // back to 0 here, while type 0 becomes 2 when the second argument is false.
    EXPECT_EQ(SyncSourceType(2, true, false, true), 0); // sums not allowed
    EXPECT_EQ(SyncSourceType(1, true, true, true), 0);  // weighted mean needs an aperiodic sensor
    EXPECT_EQ(SyncSourceType(1, true, true, false), 1);
    EXPECT_EQ(SyncSourceType(0, false, true, true), 2);
    // The same arguments that made SyncSourceType replace type 1 above make it disabled here.
    EXPECT_FALSE(SourceTypeEnabled(1, true, true, true));
}

TEST(GraphPeriods, InitialRangeAndDataExtent)
{
    // Seven days that include all of 10 March: the end is the following midnight, 11 March, and
    // the start lies seven days before it.
    EXPECT_EQ(InitialRange(Day(2024, 3, 10), Day(2024, 6, 1), 7),
              (TTimeRange{Day(2024, 3, 4), Day(2024, 3, 11)}));
    // Without a first date the second one counts. Its time of day is dropped and no day is added,
    // so the range ends at midnight of 1 June.
    EXPECT_EQ(InitialRange(0, Day(2024, 6, 1) + 0.7, 7), (TTimeRange{Day(2024, 5, 25), Day(2024, 6, 1)}));

    TSsParameter sensor;
    // The last stamp at midnight belongs to the day before.
    EXPECT_TRUE(UpdateDataExtent(sensor, Day(2024, 3, 1) + 0.5, Day(2024, 3, 10)));
    // The start loses its time of day, since the extent is kept in whole days.
    EXPECT_EQ(sensor.DataFrom, Day(2024, 3, 1));
    EXPECT_EQ(sensor.DataTo, Day(2024, 3, 9));
    EXPECT_EQ(sensor.DataNew, Day(2024, 3, 9));
    // The result tells whether the extent changed, so the same stamps a second time give false.
    EXPECT_FALSE(UpdateDataExtent(sensor, Day(2024, 3, 1) + 0.5, Day(2024, 3, 10)));
    // Zero for both stamps clears the extent. That counts as a change once, and repeating it does
    // not.
    EXPECT_TRUE(UpdateDataExtent(sensor, 0, 0));
    EXPECT_EQ(sensor.DataTo, 0);
    EXPECT_FALSE(UpdateDataExtent(sensor, 0, 0));
}

TEST(GraphZoom, HistoryKeepsThreeViews)
{
    TZoomHistory history;
    // The fourth push drops the oldest view, the one starting at 1, so the pops below give 4, 3
    // and 2.
    for (int i = 1; i <= 4; ++i)
        history.Push(TGraphView{double(i), double(i + 1), 0, 1});
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Pop().StartTime, 4);
    EXPECT_EQ(history.Pop().StartTime, 3);
    EXPECT_EQ(history.Pop().StartTime, 2);
    EXPECT_FALSE(history.CanPop());
}

TEST(GraphZoom, RoundsValuesAndWholePeriods)
{
    const TGraphView current{Day(2024, 3, 1), Day(2024, 4, 1), 0, 100};
    TGraphView z;
    // A selection without height is refused, as it would leave a value axis with no span.
    EXPECT_FALSE(ZoomedView(current, 0, 1, 5, 5, 1, 0, false, z));
    // The times are passed in the wrong order and come back sorted. Values are rounded outwards to
    // the step of 1, 12.34 down to 12 and 47.01 up to 48, so nothing selected is cut off.
    ASSERT_TRUE(ZoomedView(current, Day(2024, 3, 9), Day(2024, 3, 5), 12.34, 47.01, 1, 0, false, z));
    EXPECT_EQ(z.StartTime, Day(2024, 3, 5));
    EXPECT_EQ(z.YMin, 12);
    EXPECT_EQ(z.YMax, 48);
    // Mode 1 widens to whole days: the start falls back to midnight of 5 March and the end moves
    // on to 10 March. With a step of 10, the limits 10 and 20 already fit and stay.
    ASSERT_TRUE(ZoomedView(current, Day(2024, 3, 5) + 0.3, Day(2024, 3, 9) + 0.1, 10, 20, 10, 1, false, z));
    EXPECT_EQ(z.StartTime, Day(2024, 3, 5));
    EXPECT_EQ(z.EndTime, Day(2024, 3, 10));
    EXPECT_EQ(z.YMin, 10);
    EXPECT_EQ(z.YMax, 20);
    // Mode 2 widens to whole months, so an end on 3 April takes in all of April.
    ASSERT_TRUE(ZoomedView(current, Day(2024, 3, 5), Day(2024, 4, 3), 10, 20, 1, 2, false, z));
    EXPECT_EQ(z.StartTime, Day(2024, 3, 1));
    EXPECT_EQ(z.EndTime, Day(2024, 5, 1));
    // An axis that runs downwards keeps its direction: the larger limit stays in YMin. Rounding
    // still goes outwards, 30.5 to 31 and 20.5 to 20.
    const TGraphView inverted{0, 1, 100, 0};
    ASSERT_TRUE(ZoomedView(inverted, 0, 1, 20.5, 30.5, 1, 0, false, z));
    EXPECT_EQ(z.YMin, 31);
    EXPECT_EQ(z.YMax, 20);
    // Press and release half a second apart on the time axis count as a click, not as a selection.
    EXPECT_TRUE(IsZoomClick(1.0, 1.0 + 0.5 / 86400));
}

TEST(RulerPosition, SnapsOnPeriodicAndAperiodicSeries)
{
    const double d = Day(2024, 3, 1);
    const double tenMin = 1.0 / 144;
    // Ten-minute series with 00:20 and 00:30 missing.
    TVectorCursor periodic({{d, 1}, {d + tenMin, 2}, {d + 4 * tenMin, 5}, {d + 5 * tenMin, 6}});
    // The ruler moves forward to the next grid point, here from 00:05 to the reading at 00:10. The
    // third argument is the sensor's interval: 6000 goes with ten minutes, and 0 marks an
    // aperiodic series.
    TRulerPoint r = SnapRuler(periodic, d + 0.5 * tenMin, 6000);
    EXPECT_TRUE(SameTime(r.Time, d + tenMin));
    EXPECT_EQ(r.Value, 2);
    r = SnapRuler(periodic, d + 1.5 * tenMin, 6000); // gap: the grid point before the next value
    EXPECT_TRUE(SameTime(r.Time, d + 2 * tenMin)) << (r.Time - d) / tenMin;
    EXPECT_EQ(r.Flags, RulerNoValueFlags);
    TVectorCursor aperiodic({{d + 0.1, 3}, {d + 0.37, 4}});
    // Without a grid the ruler takes the next reading, not the nearest: 0.1 is closer to 0.2 than
    // 0.37 is, yet 0.37 is chosen.
    r = SnapRuler(aperiodic, d + 0.2, 0);
    EXPECT_DOUBLE_EQ(r.Time, d + 0.37);
    EXPECT_EQ(r.Value, 4);
    // Behind the last reading there is nothing to move to, so the point carries the no-value
    // flags, which print as "---".
    r = SnapRuler(aperiodic, d + 0.9, 0);
    EXPECT_EQ(r.Flags, RulerNoValueFlags);
    EXPECT_EQ(RulerValueText(r, 2, false), QStringLiteral("---"));
    EXPECT_EQ(RulerValueText({d, 1.5, 0}, 2, false), QStringLiteral("1.50"));
    {
        TGermanFormats german;  // the value axis writes "300,0" there: the ruler agrees
        EXPECT_EQ(RulerValueText({d, -1.5, 0}, 1, false), QStringLiteral("-1,5"));
        EXPECT_EQ(RulerNumberText(300, 1), QStringLiteral("300,0"));
    }
    // The value itself is present, but with the last argument true this flag hides it.
    EXPECT_EQ(RulerValueText({d, 1.5, 0x2000}, 2, true), QStringLiteral("---"));
    // A ruler at midnight of 2 March on daily values stands for 1 March.
    EXPECT_EQ(RulerTimeText(Day(2024, 3, 2), 1), DisplayDateText(Day(2024, 3, 1)));
    // On monthly values midnight of 1 March closes February, so the text names the month before.
    EXPECT_EQ(RulerTimeText(Day(2024, 3, 1), 2), QStringLiteral("02/2024"));
}

TEST(NotePlacement, StaysInsideThePaintBox)
{
    EXPECT_EQ(ClampNotePanel({-4, 10}, {5, 5}, {400, 300}), QPoint(0, 10));
    // The panel's whole size has to fit, so the furthest corner is 400 - 5 = 395 and 300 - 5 =
    // 295.
    EXPECT_EQ(ClampNotePanel({398, 299}, {5, 5}, {400, 300}), QPoint(395, 295));
    // A panel larger than the box would get a negative position, 20 - 50 = -30. The limit at 0
    // wins, so its top left corner stays in view.
    EXPECT_EQ(ClampNotePanel({10, 10}, {50, 50}, {20, 20}), QPoint(0, 0));
    // The editor grows with its lines and with a caret below them; it never vanishes.
    EXPECT_EQ(NoteMemoClientHeight(0, 0), 18);
    EXPECT_EQ(NoteMemoClientHeight(0, 3), 54);
    EXPECT_EQ(NoteMemoClientHeight(4, 3), 90);
}

TEST(MultiGraphLegend, RowsSelectTheirCurve)
{
    TGraphDescription graph;
    graph.SensorCount = 5;
    struct Case {
        QPoint at;
        int slot;
    };
    // Slots run down a column of three rows and then on to the next column, 3000 units further
    // right. Rows lie 400 units apart, so (3100, 7400) is the first row of the second column, slot
    // 4. Points on a border, such as y 7600 or x 3000, hit nothing.
    const Case plain[] = {
        {{100, 7400}, 1}, {{2900, 7000}, 2}, {{100, 6600}, 3}, {{3100, 7400}, 4}, {{5900, 7000}, 5},
        {{3100, 6600}, 0}, // a sixth row without a sixth curve
        {{100, 7600}, 0},  // the band's edge belongs to neither row
        {{3000, 7400}, 0}, {{-100, 7400}, 0}, {{100, 6300}, 0}, {{100, 7700}, 0}, {{6100, 7400}, 0},
    };
    for (const Case& c : plain)
        EXPECT_EQ(MultiGraphLegendSlotAt(graph, c.at), c.slot) << c.at.x() << "," << c.at.y();
    // With every axis shown the left column moves out by the axes left of the plot.
    graph.ShowAllAxes = true;
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {-1900, 7400}), 1);
    // The column moves as a whole, so its right end moves too: x 1100 belonged to slot 1 before
    // and is now free.
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {1100, 7400}), 0);
    graph.DynamicAxes = true; // five curves: two axes on the left
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {-1900, 7400}), 1);
    graph.SensorCount = 3; // one axis on the left
    // One axis moves the column by 1000 units and two by 2000, so with three curves -900 is still
    // inside and -1100 is not.
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {-900, 7000}), 2);
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {-1100, 7000}), 0);
    graph.SensorCount = 1; // a single graph has no legend rows
    EXPECT_EQ(MultiGraphLegendSlotAt(graph, {100, 7400}), 0);
}

TEST(PluginMenus, NamesGivePathsAndCaptions)
{
    // Each "#" ends a submenu name, and the rest without ".pas" is the caption. One "-" and then
    // one "+" are taken off, in that order and only at the very start of the file name, so
    // "-+Name" becomes "Name" but "+-Name" keeps its dash.
    struct Case {
        const char* file;
        QStringList subMenus;
        const char* caption;
    } cases[] = {
        {"Tools#Export#Run.pas", {"Tools", "Export"}, "Run"},
        {"-+Name.pas", {}, "Name"},
        {"+-Name.pas", {}, "-Name"},
        {"Tools#-Run.pas", {"Tools"}, "-Run"},
        {"Plain", {}, "Plain"},
    };
    for (const Case& c : cases) {
        const TPluginMenuEntry e = PluginMenuEntry(QStringLiteral("/p/") + c.file);
        EXPECT_EQ(e.SubMenus, c.subMenus) << c.file;
        EXPECT_EQ(e.Caption, QString::fromLatin1(c.caption)) << c.file;
    }
    // Spaces and hyphens are left out of the name.
    EXPECT_EQ(PluginSubMenuName(QStringLiteral("My Tools-2")), QStringLiteral("MyTools2menuitem"));

    QTemporaryDir dir;
    // Created out of order to show that the list is sorted. The hidden file and the folder "sub"
    // must not appear in it.
    for (const char* name : {"b.pas", "a.pas", ".hidden.pas"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(PluginFiles(dir.path()), QStringList({dir.filePath("a.pas"), dir.filePath("b.pas")}));
    EXPECT_TRUE(PluginFiles(dir.filePath("missing")).isEmpty());
}

TEST(MultiGraphConfig, RowsBecomeCurveSettings)
{
    // The time offset is one hour plus 0.4 ms, which rounding to milliseconds takes away again.
    TMultiGraphCurve curve{"0000000101", "0001", 0, 1, 2, 3, 0x00FF00, 1.0 / 24 + 0.0004 / 86400, -5, 5};
    const TCurveSettings s = CurveSettingsFromRow(curve, false);
    EXPECT_EQ(s.ValueType, 1);
    EXPECT_EQ(s.SourceType, 2);
    EXPECT_EQ(s.GraphType, 3);
    EXPECT_EQ(s.Color, QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(s.TimeOffset, RoundToMilliseconds(1.0 / 24));
    EXPECT_EQ(s.YMin, -5);
    // A status row packs two settings into ValueType: the low byte of 0x0201 is the value type 1,
    // the high byte the source type 2. The row's own source type 0 isn't used, and its graph type
    // 4 reads as 0.
    TMultiGraphCurve status{"0000000101", "0002", 1, 0x0201, 0, 4, 255, 0, 0, 100};
    const TCurveSettings st = CurveSettingsFromRow(status, true);
    EXPECT_EQ(st.ValueType, 1);
    EXPECT_EQ(st.SourceType, 2);
    EXPECT_EQ(st.GraphType, 0);
    EXPECT_EQ(st.Color, QColor(255, 0, 0));
    // Stored colours hold red in the lowest byte and blue in the highest, which is why 255 above
    // reads as red.
    EXPECT_EQ(StoredFromColor(QColor(1, 2, 3)), 0x030201);

    // Settings go back into rows that read as the same settings.
    for (const auto& [row, statusSensor] : {std::pair{curve, false}, std::pair{status, true}}) {
        const TCurveSettings read = CurveSettingsFromRow(row, statusSensor);
        // Settings are compared, not rows, because reading loses detail: the status row's graph
        // type 4 and the extra 0.4 ms can't come back.
        const TMultiGraphCurve written = CurveRowFromSettings(read, statusSensor);
        EXPECT_EQ(written.Kind, statusSensor ? 1 : 0);
        EXPECT_EQ(CurveSettingsFromRow(written, statusSensor), read) << statusSensor;
    }
    EXPECT_EQ(CurveRowFromSettings(st, true).ValueType, 0x0201);
}

TEST(MultiGraphConfig, NamesThatDifferOnlyInCaseEachOpenAndSaveTheirOwnRow)
{
    TWorkspaceFixture ws;
    const QString folder = ws.WorkspaceFolder();
    const QList<TMultiGraphCurve> curves(3);
    // Only the name and the stored count differ between calls, so the count tells below which row
    // was read.
    const auto write = [&](const QString& name, int count) {
        return WriteMultiGraphConfig(folder, name, curves, ws.Workspace, 10, 0, 2, 1, 0, 1, count);
    };
    ASSERT_TRUE(write("Test A", 1));
    {
        // Written directly: saving a new name in other case rewrites the row it matches.
        auto table = OpenWorkspaceTable(folder, "MULTICFG", ws.Workspace);
        ASSERT_TRUE(table);
        table->Append();
        table->FieldByName("NAME").SetAsString("test a");
        table->FieldByName("COUNT").SetAsInteger(2);
        table->Post();
    }
    // Two rows now match if case is ignored. The write has to pick the exact one, turning its 2
    // into 3, and leave the count 1 of "Test A" alone.
    ASSERT_TRUE(write("test a", 3));
    for (const auto& [name, count] : {std::pair{"Test A", 1}, std::pair{"test a", 3}}) {
        TMultiGraphRow row;
        ASSERT_TRUE(ReadMultiGraphRow(folder, ws.Workspace, name, row)) << name;
        EXPECT_EQ(row.Name, name);
        EXPECT_EQ(row.StoredCount, count) << name;
    }
}
