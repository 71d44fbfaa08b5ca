// How live views follow a run's readings, and the depth diagram drawn to recorded primitives.

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "sonde/window/DepthDiagram.h"
#include "sonde/window/MonitoringViewRules.h"
#include "sonde/window/OnlineMonitoringManager.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 6, 3);
// Dates count in days, so one second is 1/86400, and D + 20 * Second is twenty seconds past
// midnight.
constexpr double Second = 1.0 / 86400;
} // namespace

// The period here is one minute long, 9:59 to 10:00. A reading at 10:00:20 lies 20 s past the end,
// so both ends move by 20 s and the length stays the same. A reading exactly at the end, or
// earlier, moves nothing.
TEST(MonitoringViewRules, APeriodSlidesOnlyForALaterReading)
{
    struct Case {
        double T;
        bool Moves;
        double Start, End;
    };
    const double start = D + EncodeTime(9, 59, 0);
    const double end = D + EncodeTime(10, 0, 0);
    for (const Case& c : {Case{D + EncodeTime(10, 0, 20), true, start + 20 * Second, D + EncodeTime(10, 0, 20)},
                          Case{D + EncodeTime(9, 59, 0), false, start, end}, Case{end, false, start, end}}) {
        // SlidePeriod changes its arguments in place, so each case starts from fresh copies.
        double s = start, e = end;
        EXPECT_EQ(SlidePeriod(s, e, c.T), c.Moves);
        // 1e-9 of a day is roughly a tenth of a millisecond, enough to absorb the rounding of the
        // sums.
        EXPECT_NEAR(s, c.Start, 1e-9);
        EXPECT_NEAR(e, c.End, 1e-9);
    }
}

TEST(MonitoringViewRules, RangesWidenToRoundedLimitsKeepingTheirDirection)
{
    EXPECT_FALSE(OutsideRange(5, 0, 10));
    // The limits themselves belong to the range, so a reading equal to the maximum must not
    // trigger a widening.
    EXPECT_FALSE(OutsideRange(10, 0, 10));
    EXPECT_TRUE(OutsideRange(10.5, 0, 10));
    EXPECT_TRUE(OutsideRange(-0.1, 0, 10));
    // Every ordered comparison with NaN is false, so a test for "below the minimum or above the
    // maximum" would let it pass as inside.
    EXPECT_TRUE(OutsideRange(std::nan(""), 0, 10)) << "a value that is no number lies outside";

    // The new maximum is only bounded here: a whole number from 12.3 to 15. The exact axis step
    // may change without breaking this test, but the untouched minimum may not move at all.
    double min = 0, max = 10;
    WidenRange(min, max, 12.3);
    EXPECT_EQ(min, 0);
    EXPECT_GE(max, 12.3);
    EXPECT_LE(max, 15);
    EXPECT_EQ(max, std::round(max)) << "an axis step";

    struct Case {
        double Min, Max, Value;
        bool Widens;
    };
    // The range 10..0 runs backwards: 12.3 has to push its first end and -2 its second. 4 lies
    // inside. 5..5 has no direction, so it stays as it is although 12.3 lies outside.
    for (const Case& c : {Case{0, 10, 12.3, true}, Case{10, 0, 12.3, true}, Case{10, 0, -2, true}, Case{10, 0, 4, false},
                          Case{5, 5, 12.3, false}}) {
        double lo = c.Min, hi = c.Max;
        EXPECT_EQ(WidenDirectedRange(lo, hi, c.Value), c.Widens) << c.Min << ".." << c.Max << " " << c.Value;
        // Without a widening both ends must be exactly as before. The containment checks below are
        // skipped because 5..5 does not contain 12.3.
        if (!c.Widens) {
            EXPECT_EQ(lo, c.Min);
            EXPECT_EQ(hi, c.Max);
            continue;
        }
        EXPECT_EQ(lo > hi, c.Min > c.Max) << "the direction stays";
        EXPECT_LE(std::min(lo, hi), c.Value);
        EXPECT_GE(std::max(lo, hi), c.Value);
    }
}

TEST(MonitoringViewRules, TableCellsShowTheColumnsDecimalsAndTheQualityMark)
{
    struct Case {
        float Value;
        int Decimals;
        std::uint16_t Flags;
        QString Text;
    };
    // A cell is the number and one closing character, '#' for 0x20 and a space otherwise, while
    // 0x10 replaces the number by N/A. 0x70 contains both bits and still shows a plain number with
    // a space, so testing either bit on its own would give the wrong cell.
    for (const Case& c : {Case{3.14159f, 2, 0x100, "3.14 "}, Case{3.14159f, 0, 0x100, "3 "}, Case{7.5f, 1, 0x10 | 0x100, "N/A "},
                          Case{7.5f, 1, 0x20 | 0x100, "7.5#"}, Case{-1.25f, 3, 0x70, "-1.250 "}})
        EXPECT_EQ(OnlineCellText(c.Value, OnlineNumberFormat(c.Decimals), c.Flags), c.Text) << c.Value << " " << c.Flags;
    EXPECT_EQ(OnlineNumberFormat(20), "0." + QString(13, '0')) << "at most 13 decimals";
}

// The drawing area runs from 0 to 6000 both ways. With three parameters the curves keep only 300
// to 5700 of the height: the first axis lies at the lower edge, the second at the upper one, where
// the flag is true, and the third further down at -500.
TEST(DepthDiagram, ThreeParametersShareTheAxesBelowAndAboveAShorterDataArea)
{
    const TDepthArea area = DepthDataArea(3);
    EXPECT_EQ(area.Bottom, 300);
    EXPECT_EQ(area.Top, 5700);
    EXPECT_EQ(DepthAxisPlace(area, 1), (TDepthAxisPlace{300, false}));
    EXPECT_EQ(DepthAxisPlace(area, 2), (TDepthAxisPlace{5700, true}));
    EXPECT_EQ(DepthAxisPlace(area, 3), (TDepthAxisPlace{-500, false}));
    EXPECT_EQ(DepthDataArea(2).Bottom, 0);
    EXPECT_EQ(DepthDataArea(6).Bottom, 600);

    // 7.5 is the middle of 5..10, so it lands at 2.5 / 5 * 6000 = 3000 in either direction. On the
    // reversed axis 8 gives (10 - 8) / 5 * 6000 = 2400.
    EXPECT_EQ(DepthValueToX(7.5, 5, 10), 3000);
    EXPECT_EQ(DepthValueToX(7.5, 10, 5), 3000);
    EXPECT_EQ(DepthValueToX(8, 10, 5), 2400) << "a reversed axis runs right to left";
    // The width of the range is the divisor, so equal limits need an answer of their own.
    EXPECT_EQ(DepthValueToX(1, 3, 3), 0) << "an empty range";
    EXPECT_EQ(DepthToY(0, 0, 10, area), 300);
    EXPECT_EQ(DepthToY(10, 0, 10, area), 5700);
    EXPECT_EQ(DepthToY(10, 10, 0, area), 300) << "the minimum at the bottom, whichever way";
    // The result is held at the largest signed 16-bit value instead of growing with the reading.
    EXPECT_EQ(DepthValueToX(1e9, 0, 1), 32767);
}

// A reading is matched by its sensor number, either to the depth axis or to one parameter. The
// result tells whether a range changed: 15 fits into 0..20 and gives false, 25 does not and raises
// the maximum.
TEST(DepthDiagram, LiveReadingsWidenTheDepthAndTheirParameter)
{
    TDepthDiagramData data;
    data.DepthSensor = "0018";
    data.DepthMin = 10;
    data.DepthMax = 0;
    TDepthParameter temperature;
    temperature.Record.Nr = "0001";
    temperature.Min = 0;
    temperature.Max = 20;
    data.Parameters = {temperature};
    EXPECT_TRUE(NoteDepthValue(data, "0018", 12.3));
    EXPECT_GE(data.DepthMin, 12.3) << "reversed: the deeper end stays at the bottom";
    EXPECT_EQ(data.DepthMax, 0);
    EXPECT_FALSE(NoteDepthValue(data, "0001", 15));
    EXPECT_TRUE(NoteDepthValue(data, "0001", 25));
    EXPECT_GE(data.Parameters[0].Max, 25);
    EXPECT_FALSE(NoteDepthValue(data, "0007", 1e6)) << "a sensor the diagram does not show";
}

TEST(DepthDiagram, PointsJoinReadingsOfTheSameTimeAndSkipExcludedDepths)
{
    // Each entry is a time, a value and optional flags. 0x2000 marks a reading as excluded.
    TVectorCursor depth({{D + 1 * Second, 1.0f}, {D + 2 * Second, 2.0f, 0x2000}, {D + 3 * Second, 3.0f}, {D + 4 * Second, 4.0f}});
    TVectorCursor temperature({{D + 1 * Second, 10.0f}, {D + 2 * Second, 12.0f}, {D + 3 * Second, 14.0f}, {D + 3.5 * Second, 15.0f},
                               {D + 4 * Second, 16.0f, 0x2000}});
    TVectorCursor oxygen({{D + 1 * Second, 5.0f}, {D + 4 * Second, 8.0f}});
    TDepthDiagramData data;
    data.DepthSensor = "0018";
    data.DepthSeries = &depth;
    data.DepthRecord.Name = "Depth";
    data.DepthMin = 0;
    data.DepthMax = 4;
    // The colours differ so that the recorded lines can be assigned to their parameter afterwards.
    for (auto [series, colour, name] : {std::tuple{&temperature, QColor(Qt::red), "Temp"}, std::tuple{&oxygen, QColor(Qt::blue), "DO"}}) {
        TDepthParameter p;
        p.Series = series;
        p.Color = colour;
        p.Min = 0;
        p.Max = 20;
        p.Record.Name = name;
        p.Record.Unit = "u";
        data.Parameters.push_back(p);
    }
    TRecordingCanvas canvas;
    DrawDepthAxes(canvas, data, 300);
    DrawDepthCurves(canvas, data, D, D + 10 * Second, nullptr);

    std::vector<TRecordedLine> red, blue;
    for (const TRecordedLine& line : canvas.Lines) {
        // Lines below the area and lines without length are dropped. An axis line on the edge may
        // remain, which does no harm because the checks below look for exact end points.
        if (line.Pen.Color == QColor(Qt::red) && line.From.y() >= 0 && line.To.y() >= 0 && line.From != line.To)
            red.push_back(line);
        if (line.Pen.Color == QColor(Qt::blue) && line.From.y() > 0 && line.To.y() > 0 && line.From != line.To)
            blue.push_back(line);
    }
    // Temperature: points at 1 s and 3 s only (2 s has an excluded depth, 3.5 s no depth, 4 s is
    // excluded itself).
    const auto curve = [](const std::vector<TRecordedLine>& lines, QPoint from, QPoint to) {
        return std::any_of(lines.begin(), lines.end(), [&](const TRecordedLine& l) { return l.From == from && l.To == to; });
    };
    // With 0..20 across and 0..4 upwards, 10 at 1 m is x = 10 / 20 * 6000 = 3000 and y = 1 / 4 *
    // 6000 = 1500. 14 at 3 m gives 4200 and 4500.
    EXPECT_TRUE(curve(red, {3000, 1500}, {4200, 4500})) << "10 at 1 m to 14 at 3 m";
    EXPECT_FALSE(curve(red, {4200, 4500}, {4800, 6000}));
    // Oxygen has no readings at 2 s and 3 s, so its points at 1 s and 4 s are joined directly.
    EXPECT_TRUE(curve(blue, {1500, 1500}, {2400, 6000})) << "5 at 1 m to 8 at 4 m";
    EXPECT_FALSE(canvas.TextsOf("Temp").empty());
    EXPECT_FALSE(canvas.TextsOf("DO").empty());
    EXPECT_FALSE(canvas.TextsOf("Depth").empty());
    ASSERT_GE(canvas.Clips.size(), 1u);
    EXPECT_EQ(canvas.Clips.back(), QRect()) << "the clipping is removed afterwards";
}

// One cache serves all the calls while the series grows, and each answer must equal what reading
// the whole span again would give.
TEST(DepthDiagram, AReadCacheFollowsAGrowingSeriesAsAFreshReadWould)
{
    TVectorCursor series({});
    for (int i = 0; i < 5; ++i)
        series.Append({D + i * Second, float(i), std::uint16_t(i == 2 ? 0x2000 : 0)});
    // Reduces readings to whole seconds after D. Rounding is needed because adding a fraction of a
    // day to a date is not exact.
    const auto times = [](const std::vector<TTimedValue>& values) {
        std::vector<int> seconds;
        for (const TTimedValue& v : values)
            seconds.push_back(int(std::lround((v.Time - D) / Second)));
        return seconds;
    };
    TDepthReadCache cache;
    // Both ends of the span count, and the excluded reading at 2 s is left out.
    EXPECT_EQ(times(cache.Values(series, D, D + 4 * Second)), (std::vector<int>{0, 1, 3, 4}));
    // The span slides on as rows come: the early ones leave, the new ones (not the excluded) join.
    for (int i = 5; i < 9; ++i)
        series.Append({D + i * Second, float(i), std::uint16_t(i == 6 ? 0x2000 : 0)});
    EXPECT_EQ(times(cache.Values(series, D + 3 * Second, D + 8 * Second)), (std::vector<int>{3, 4, 5, 7, 8}));
    // Only the start moves here, so 3 has to leave although no row was added.
    EXPECT_EQ(times(cache.Values(series, D + 4 * Second, D + 8 * Second)), (std::vector<int>{4, 5, 7, 8}));
    // A span that moves back is read anew.
    EXPECT_EQ(times(cache.Values(series, D, D + 3 * Second)), (std::vector<int>{0, 1, 3}));
}

namespace {
// Notes what the manager tells a view. Manager must be set before the view can be closed, because
// CloseView takes the view off the manager's list.
struct TRecordingView : IMonitoringView {
    TOnlineMonitoringManager* Manager = nullptr;
    QStringList Readings;
    int Redraws = 0;
    int Closes = 0;
    void NewValue(const QString& sensor, bool, float value, TDateTime, std::uint16_t) override
    {
        Readings << sensor + "=" + QString::number(value);
    }
    void Redraw() override { ++Redraws; }
    void CloseView() override
    {
        ++Closes;
        // The list shrinks while the manager is closing its views, so its closing has to cope with
        // that.
        Manager->RemoveView(this);
    }
};
} // namespace

TEST(OnlineMonitoringManagerViews, ViewsHearRegisteredReadingsAndCloseWithTheManager)
{
    QTemporaryDir home;
    SetProgramDir(home.path());
    // The views are declared outside the inner block so that they outlive the manager, which calls
    // CloseView on them as it is destroyed.
    TRecordingView table, graph;
    {
        TOnlineMonitoringManager manager(1, "");
        table.Manager = graph.Manager = &manager;
        manager.AddSensor("12", "pH", "", 0, 14, 2);
        manager.CreateTable("7");
        manager.AddView(&table);
        manager.AddView(&graph);
        manager.NewValue("12", false, 7.5f, D, 0x100);
        manager.NewValue("99", false, 1.0f, D, 0x100);
        manager.AppendRow(D);
        manager.RedrawViews();
        EXPECT_EQ(table.Readings, QStringList{"0012=7.5"}) << "a reading for 12 reaches 0012; 99 reaches nobody";
        EXPECT_EQ(graph.Redraws, 1);
        // A view taken off beforehand is no longer told of the closing, hence the zero for graph
        // at the end.
        manager.RemoveView(&graph);
        EXPECT_EQ(manager.Views().size(), 1);
    }
    EXPECT_EQ(table.Closes, 1);
    EXPECT_EQ(graph.Closes, 0);
}

TEST(DepthDiagram, ClicksOnTheAxisEndsEditTheirRange)
{
    TDepthDiagramData data;
    data.DepthMin = 0;
    data.DepthMax = 10;
    data.Parameters.resize(3);
    for (TDepthParameter& p : data.Parameters)
        p.Max = 20;
    struct Case {
        QPoint At;
        TDepthRangeHit Hit;
    };
    // Three parameters give the layout with axes at 300, 5700 and -500. Parameters count from 0
    // here: (0, 5900) lies above the upper axis and hits parameter 1, (5500, -700) lies under the
    // lowest and hits parameter 2. The middle of an axis and the curve area hit nothing.
    for (const Case& c : {Case{{-300, 5700}, {TDepthRangeEnd::DepthMax}}, Case{{-300, 350}, {TDepthRangeEnd::DepthMin}},
                          Case{{100, 200}, {TDepthRangeEnd::ValueMin, 0}}, Case{{5800, 100}, {TDepthRangeEnd::ValueMax, 0}},
                          Case{{0, 5900}, {TDepthRangeEnd::ValueMin, 1}}, Case{{5500, -700}, {TDepthRangeEnd::ValueMax, 2}},
                          Case{{3000, 200}, {}}, Case{{3000, 3000}, {}}})
        EXPECT_EQ(DepthRangeAt(data, c.At, 300), c.Hit) << c.At.x() << "," << c.At.y();

    // A decimal comma is accepted. A refused entry, whether no number or one that would leave the
    // range empty, keeps the old limit, so 12.5 is still there at the end.
    EXPECT_TRUE(SetDepthRangeEnd(data, {TDepthRangeEnd::DepthMax}, "12,5"));
    EXPECT_EQ(data.DepthMax, 12.5);
    EXPECT_FALSE(SetDepthRangeEnd(data, {TDepthRangeEnd::DepthMax}, "0")) << "equal to the minimum";
    EXPECT_FALSE(SetDepthRangeEnd(data, {TDepthRangeEnd::ValueMin, 1}, "abc"));
    EXPECT_TRUE(SetDepthRangeEnd(data, {TDepthRangeEnd::ValueMin, 1}, "-5"));
    EXPECT_EQ(data.Parameters[1].Min, -5);
    EXPECT_EQ(data.DepthMax, 12.5);
}
