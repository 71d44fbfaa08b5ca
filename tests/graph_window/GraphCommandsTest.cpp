// The graph window's commands without a display: menu states, keys, multigraph scaling and slot
// moves, the value-type label cycle and the gap search.

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "graph/window/DepthPlotMenu.h"
#include "graph/window/GapSearch.h"
#include "graph/window/GraphClosing.h"
#include "graph/window/GraphMenus.h"
#include "graph/window/MultiGraphScaling.h"
#include "graph/window/SensorDrop.h"
#include "graph/window/SumLine.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Dates are doubles counted in days, so the tests add hours as h / 24.0 and whole days as
// integers.
const double D = EncodeDate(2024, 3, 1);
constexpr double Minute = 1.0 / 1440;

struct TLanguageGuard {
    int saved = LanguageOffset();
    ~TLanguageGuard() { SetLanguageOffset(saved); }
};
} // namespace

// One input is changed step by step, so each check relies on the fields set above it. Until the
// reset before the value items, inserting or moving a line changes what later checks see.
TEST(GraphMenus, PopupStatesFollowTheWindow)
{
    TGraphMenuInput in;
    // The ruler distance is in days: 5 seconds is too short for zooming to the rulers, while the
    // 11 seconds set next is enough. The limit lies somewhere between the two.
    in.RulerDistance = 5.0 / 86400;
    EXPECT_FALSE(GraphPopupStates(in).at("LinealZoomMenu").Enabled);
    in.RulerDistance = 11.0 / 86400;
    EXPECT_TRUE(GraphPopupStates(in).at("LinealZoomMenu").Enabled);
    // One numeric table item in the popup: the view's, or the editor's while editing.
    EXPECT_TRUE(GraphPopupStates(in).at("NumerikMenuItem1").Visible);
    EXPECT_FALSE(GraphPopupStates(in).at("NumerikMenuItem2").Visible);
    in.EditorActive = true;
    EXPECT_FALSE(GraphPopupStates(in).at("NumerikMenuItem1").Visible);
    EXPECT_TRUE(GraphPopupStates(in).at("NumerikMenuItem2").Visible);
    in.EditorActive = false;

    // While a curve is shaped in the editor the view stays.
    in.Zoomed = true;
    // The ruler distance is still 11 seconds and the view is zoomed, so both zoom items have what
    // they need apart from the shaped curve. Clearing the flag below brings ReZoomMenu back.
    in.CurveShaped = true;
    EXPECT_FALSE(GraphPopupStates(in).at("LinealZoomMenu").Enabled);
    EXPECT_FALSE(GraphPopupStates(in).at("ReZoomMenu").Enabled);
    in.CurveShaped = false;
    EXPECT_TRUE(GraphPopupStates(in).at("ReZoomMenu").Enabled);
    in.Zoomed = false;
    // Every other field is back to what it was when LinealZoomMenu was enabled above, so the
    // hidden rulers alone disable it here.
    in.RulersVisible = false;
    EXPECT_FALSE(GraphPopupStates(in).at("LinealZoomMenu").Enabled);
    EXPECT_FALSE(GraphPopupStates(in).at("LinealMenu").Checked);

    // The sum line: one sensor with single values that is not a status sensor; a disabled sum
    // line unchecks its modes.
    in.SumLineMode = 3;
    EXPECT_TRUE(GraphPopupStates(in).at("SummenlinieMenuItem").Enabled);
    EXPECT_TRUE(GraphPopupStates(in).at("IntegralMinMenuItem").Checked);
    // SumLineMode stays 3 while the value type leaves single values. The check mark must therefore
    // depend on the item being enabled, not on the mode alone. The statistics item does not mind
    // the value type and goes only with a second sensor.
    in.ValueType = 1;
    EXPECT_FALSE(GraphPopupStates(in).at("SummenlinieMenuItem").Enabled);
    EXPECT_FALSE(GraphPopupStates(in).at("IntegralMinMenuItem").Checked);
    EXPECT_TRUE(GraphPopupStates(in).at("StatistikMenu").Enabled);
    in.SensorCount = 2;
    EXPECT_FALSE(GraphPopupStates(in).at("StatistikMenu").Enabled);

    // Value items: weighted means only for aperiodic sensors, sums where allowed.
    in = {};
    // Value type 2 from an aperiodic source of type 1 checks the weighted mean. The reset input
    // does not allow sums, so that item stays disabled.
    in.ValueType = 2;
    in.SourceType = 1;
    in.Periodic = false;
    const TMenuStates s = GraphPopupStates(in);
    EXPECT_TRUE(s.at("MWgewMittelMenuItem").Checked);
    EXPECT_TRUE(s.at("MWgewMittelMenuItem").Enabled);
    EXPECT_FALSE(s.at("MWSummeMenuItem").Enabled);
    EXPECT_FALSE(s.at("EinzelwertMenuItem").Checked);
    EXPECT_EQ(s.at("MinMaxStep1MenuItem").Caption, LangText(8));
    EXPECT_EQ(s.at("MinMaxStep2MenuItem").Caption, LangText(7));
    // The value type and source set above stay in place, so the status flag alone disables both
    // submenus.
    in.StatusSensor = true;
    EXPECT_FALSE(GraphPopupStates(in).at("GraphtypMenuItem").Enabled);
    EXPECT_FALSE(GraphPopupStates(in).at("WerteartMenuItem").Enabled);
}

TEST(GraphMenus, ExtrasStatesPerLanguageSensorKindAndService)
{
    TGraphMenuInput in;
    // Only these two evaluations are offered, so the items for the others must stay disabled in
    // every case below.
    in.Evaluations = {TGraphEvaluation::MainTableReport, TGraphEvaluation::Correlation};
    struct Case {
        int Language;
        bool Status;
        int Sensors;
        bool ReportsVisible;
        bool MainTableEnabled;
    };
    // Visibility and enabling are checked apart. Another language or a status sensor hides the
    // main table report but leaves it enabled, while a second sensor disables it and leaves it
    // visible.
    for (const Case c : {Case{0, false, 1, true, true}, Case{10000, false, 1, false, true},
                         Case{20000, false, 1, false, true}, Case{0, true, 1, false, true},
                         Case{0, false, 2, true, false}}) {
        // The input is reused between rounds; this works because each round overwrites all three
        // fields that differ between cases.
        in.LanguageOffset = c.Language;
        in.StatusSensor = c.Status;
        in.SensorCount = c.Sensors;
        const TMenuStates s = ExtrasMenuStates(in);
        EXPECT_EQ(s.at("HaupttabelleMenu").Visible, c.ReportsVisible) << c.Language << c.Status;
        EXPECT_EQ(s.at("HaupttabelleMenu").Enabled, c.MainTableEnabled) << c.Sensors;
        // Not offered by the registered service: disabled.
        EXPECT_FALSE(s.at("DauertabelleMenu").Enabled);
        EXPECT_FALSE(s.at("TrendMenuItem").Enabled);
        // The correlogram stays enabled even with two sensors, unlike the main table report and
        // the navigation help.
        EXPECT_TRUE(s.at("KorrelogrammMenuItem").Enabled);
        EXPECT_EQ(s.at("NavigationshilfeMenuItem").Enabled, c.Sensors == 1);
    }
    in = {};
    // Correlation is still offered here, so the active editor is what disables the item.
    in.EditorActive = true;
    in.Evaluations = {TGraphEvaluation::Correlation};
    EXPECT_FALSE(ExtrasMenuStates(in).at("KorrelogrammMenuItem").Enabled);

    // Recomputing: a single virtual sensor, the editor off and a service registered.
    struct Recompute {
        int Sensors;
        bool Virtual;
        bool Editor;
        bool Offered;
        bool Enabled;
    };
    // The first row meets every condition, and each later row breaks exactly one of them. A new
    // condition needs its own row of this kind.
    for (const Recompute c : {Recompute{1, true, false, true, true}, Recompute{2, true, false, true, false},
                              Recompute{1, false, false, true, false}, Recompute{1, true, true, true, false},
                              Recompute{1, true, false, false, false}}) {
        in = {};
        in.SensorCount = c.Sensors;
        in.VirtualSensor = c.Virtual;
        in.EditorActive = c.Editor;
        in.RecomputeOffered = c.Offered;
        EXPECT_EQ(ExtrasMenuStates(in).at("VirtSensorrechnenMenuItem").Enabled, c.Enabled)
            << c.Sensors << c.Virtual << c.Editor << c.Offered;
    }
}

// Import goes into one shown sensor that is not a status sensor, by a registered service; its
// German formats show only in German.
TEST(GraphMenus, ImportMenuOnlyForOneSensorThatIsNoStatusSensor)
{
    struct Case {
        int Sensors;
        bool Status;
        bool Offered;
        bool Enabled;
    };
    // The first row is the enabled one; the others break the sensor count, the sensor kind and the
    // service in turn.
    for (const Case c : {Case{1, false, true, true}, Case{2, false, true, false}, Case{1, true, true, false},
                         Case{1, false, false, false}}) {
        TGraphMenuInput in;
        in.SensorCount = c.Sensors;
        in.StatusSensor = c.Status;
        in.ImportOffered = c.Offered;
        EXPECT_EQ(ExtrasMenuStates(in).at("ExtrasImportMenuItem").Enabled, c.Enabled)
            << c.Sensors << c.Status << c.Offered;
    }
    // The formats are checked by Visible only, without a service set. Their visibility thus
    // depends on the language offset, where 0 is German, and not on whether import is offered.
    for (const int language : {0, 10000, 20000, 30000}) {
        TGraphMenuInput in;
        in.LanguageOffset = language;
        const TMenuStates s = ExtrasMenuStates(in);
        EXPECT_EQ(s.at("ImportUVF1MenuItem").Visible, language == 0) << language;
        EXPECT_EQ(s.at("GW1KlartextImportMenuItem").Visible, language == 0) << language;
    }
}

// Each variant differs from a plain key press by the few fields set on it, and the table pairs it
// with the expected command. Pairs such as Left with and without ruler focus show which field
// makes the difference.
TEST(GraphKeys, KeyTable)
{
    struct Case {
        TGraphKeyInput In;
        TGraphKeyCommand Command;
    };
    auto key = [](int k) {
        TGraphKeyInput in;
        in.Key = k;
        return in;
    };
    TGraphKeyInput escapeInEditor = key(Qt::Key_Escape);
    escapeInEditor.EditorActive = true;
    TGraphKeyInput arrowOnRuler = key(Qt::Key_Left);
    arrowOnRuler.RulerFocus = true;
    TGraphKeyInput ctrlA = key(Qt::Key_A);
    ctrlA.Ctrl = true;
    // Copying ctrlA keeps Ctrl set, so this press carries both modifiers. Shift selects the
    // stacked scaling, while Alt added in the same way below leaves no command.
    TGraphKeyInput ctrlShiftA = ctrlA;
    ctrlShiftA.Shift = true;
    TGraphKeyInput ctrlAltA = ctrlA;
    ctrlAltA.Alt = true;
    // The keypad flag tells this key from the plus of the main block, which has no command. With
    // the focus in the picker even a keypad key does nothing.
    TGraphKeyInput padPlus = key(Qt::Key_Plus);
    padPlus.Keypad = true;
    TGraphKeyInput padMinusInPicker = key(Qt::Key_Minus);
    padMinusInPicker.Keypad = true;
    padMinusInPicker.PickerFocus = true;
    // This press meets all conditions for removing a curve: focus on the tabs, more than two
    // sensors and an active slot other than the first. The next two copies break one condition
    // each.
    TGraphKeyInput deleteOnTabs = key(Qt::Key_Delete);
    deleteOnTabs.TabsFocus = true;
    deleteOnTabs.SensorCount = 3;
    deleteOnTabs.ActiveSensor = 2;
    TGraphKeyInput deleteFirstSlot = deleteOnTabs;
    deleteFirstSlot.ActiveSensor = 1;
    TGraphKeyInput deleteOfTwo = deleteOnTabs;
    deleteOfTwo.SensorCount = 2;
    // Every condition for removing the curve still holds here, so the expected DeleteNote shows
    // that a selected note takes precedence.
    TGraphKeyInput deleteNote = deleteOnTabs;
    deleteNote.NoteSelected = true;
    TGraphKeyInput onlineSpace = key(Qt::Key_Space);
    onlineSpace.Online = true;
    TGraphKeyInput shiftF6 = key(Qt::Key_F6);
    shiftF6.Shift = true;
    const Case cases[] = {
        {key(Qt::Key_Escape), TGraphKeyCommand::Close},
        {escapeInEditor, TGraphKeyCommand::None},
        {key(Qt::Key_Left), TGraphKeyCommand::None},
        {arrowOnRuler, TGraphKeyCommand::StepRulerLeft},
        {ctrlA, TGraphKeyCommand::AutoScale},
        {ctrlShiftA, TGraphKeyCommand::AutoScaleStacked},
        {ctrlAltA, TGraphKeyCommand::None},
        {key(Qt::Key_A), TGraphKeyCommand::None},
        {padPlus, TGraphKeyCommand::NextPeriod},
        {key(Qt::Key_Plus), TGraphKeyCommand::None},
        {padMinusInPicker, TGraphKeyCommand::None},
        {deleteOnTabs, TGraphKeyCommand::RemoveSensor},
        {deleteFirstSlot, TGraphKeyCommand::None},
        {deleteOfTwo, TGraphKeyCommand::None},
        {deleteNote, TGraphKeyCommand::DeleteNote},
        {key(Qt::Key_Menu), TGraphKeyCommand::ShowPopup},
        {key(Qt::Key_F11), TGraphKeyCommand::ZoomBack},
        {key(Qt::Key_F12), TGraphKeyCommand::ZoomBase},
        {key(Qt::Key_Space), TGraphKeyCommand::None},
        {onlineSpace, TGraphKeyCommand::OnlineKey},
        {key(Qt::Key_F5), TGraphKeyCommand::ArrangeWindows},
        {key(Qt::Key_F6), TGraphKeyCommand::NextWindow},
        {shiftF6, TGraphKeyCommand::MainWindow},
    };
    // The message gives the index from zero, as the key inputs have no readable name in a failure.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GraphKeyCommand(cases[i].In), cases[i].Command) << "case " << i;
}

TEST(MultiGraphScaling, AutoAndStackedRanges)
{
    // Fresh statistics hold no value, so there is no painted range. The optional must be checked
    // before it is dereferenced, as is done further down with filled statistics.
    TRangeStats empty;
    EXPECT_FALSE(PaintedRange(empty));
    TRangeStats stats;
    stats.Min = 2;
    stats.Max = 8;
    const TValueRange r = AutoScaleRange(*PaintedRange(stats));
    // The values span 6, so 0.6 is a tenth of the span. The automatic range must leave at least
    // that much free on both sides, here at most 1.4 and at least 8.6.
    EXPECT_LE(r.Min, 2 - 0.6);
    EXPECT_GE(r.Max, 8 + 0.6);

    // Three curves painted over 0..1: each gets its own band, slot 1 at the top.
    const std::vector<std::optional<TValueRange>> painted(3, TValueRange{0, 1});
    const std::vector<TValueRange> stacked = StackedRanges(painted, std::vector<TValueRange>(3));
    // Each range is three times as high as its curve. In -2..1 the values 0..1 fill the top third,
    // in -1..2 the middle one and in 0..3 the bottom one.
    EXPECT_EQ(stacked, (std::vector<TValueRange>{{-2, 1}, {-1, 2}, {0, 3}}));
    // A curve without values keeps its range.
    const auto kept = StackedRanges({TValueRange{0, 1}, std::nullopt}, {{5, 6}, {100, 200}});
    EXPECT_EQ(kept[1], (TValueRange{100, 200}));
    // The empty curve still takes a band: slot 1 gets -1..1, which puts its values in the upper
    // half instead of over the full height.
    EXPECT_EQ(kept[0], (TValueRange{-1, 1}));
}

TEST(MultiGraphScaling, ValueTypeLabelCycles)
{
    using P = TValueTypePair;
    // Collects the pairs from {0, 0} until the cycle comes back to it. The limit of 12 steps ends
    // the loop if it never does; the longest cycle expected here returns on the tenth step.
    auto cycle = [](bool means, bool sums, bool periodic) {
        std::vector<P> seen{{0, 0}};
        P p{0, 0};
        for (int i = 0; i < 12; ++i) {
            p = NextValueTypePair(p, means, sums, periodic);
            if (p == P{0, 0})
                break;
            seen.push_back(p);
        }
        return seen;
    };
    EXPECT_EQ(cycle(true, false, true), (std::vector<P>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(cycle(false, true, true), (std::vector<P>{{0, 0}, {1, 2}, {2, 2}, {3, 2}}));
    // With both kinds allowed and an aperiodic sensor, the second number runs through 0, 1 and 2
    // before the first one advances. The 1 is absent from both periodic cycles above.
    EXPECT_EQ(cycle(true, true, false),
              (std::vector<P>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}));
    // With neither means nor sums there is nothing to move on to, so the label stays on single
    // values.
    EXPECT_EQ(NextValueTypePair({0, 0}, false, false, true), (P{0, 0}));
    // The two ends checked fit a numbering by threes: 17 + 3 * (first - 1) + second gives 17 for
    // {1, 0} and 25 for {3, 2}. The pair {0, 0} lies outside it, with text 7.
    EXPECT_EQ(ValueTypePairText({1, 0}), LangText(17));
    EXPECT_EQ(ValueTypePairText({3, 2}), LangText(25));
    EXPECT_EQ(ValueTypePairText({0, 0}), LangText(7));
}

// Every setting carries its slot number, so the values left in slot 2 show whether they came from
// slot 3 or stayed with the position.
TEST(MultiGraphScaling, RemovingASlotMovesTheLaterCurvesDown)
{
    std::vector<std::unique_ptr<TGraphSensor>> curves;
    for (int i = 1; i <= 3; ++i) {
        auto c = std::make_unique<TGraphSensor>();
        c->Settings.SensorNr = QString::number(i);
        c->Settings.Color = i == 3 ? QColor(Qt::blue) : QColor(Qt::red);
        c->Settings.YMin = i * 10;
        c->Settings.TimeOffset = i;
        c->Settings.ValueType = i;
        curves.push_back(std::move(c));
    }
    // Slots count from 1, while the vector counts from 0. Asking for slot 1 must leave all three
    // curves in place.
    RemoveCurveSlot(curves, 1); // slot 1 stays
    ASSERT_EQ(curves.size(), 3u);
    RemoveCurveSlot(curves, 2);
    ASSERT_EQ(curves.size(), 2u);
    // Index 1 is slot 2. Sensor, color and axis minimum come from the former slot 3, while time
    // offset and value type stay with the position and keep 2.
    const TCurveSettings& moved = curves[1]->Settings;
    EXPECT_EQ(moved.SensorNr, "3");
    EXPECT_EQ(moved.Color, QColor(Qt::blue));
    EXPECT_EQ(moved.YMin, 30);
    EXPECT_EQ(moved.TimeOffset, 2); // of the slot position
    EXPECT_EQ(moved.ValueType, 2);
}

TEST(GapSearch, LongStepsMissingDaysInvalidRunsAndTheCap)
{
    const double ten = D + 10.0 / 24;
    TVectorCursor steps({{ten, 1}, {ten + 5 * Minute, 1}, {ten + 60 * Minute, 1}});
    // The step from 10:05 to 11:00 lasts 55 minutes and passes the limit of 30; the one of 5
    // minutes does not. The hours before the first value and after the last give no entry.
    auto gaps = SearchGaps(steps, D, D, 30 * Minute, false);
    ASSERT_EQ(gaps.size(), 1u);
    // Sums of day fractions are not exact in a double, so times are compared within 1e-9 days,
    // which is less than a tenth of a millisecond.
    EXPECT_NEAR(gaps[0].Start, ten + 5 * Minute, 1e-9);
    EXPECT_NEAR(gaps[0].End, ten + 60 * Minute, 1e-9);
    EXPECT_TRUE(gaps[0].Text.contains(QStringLiteral(" - ")));

    // Invalid values count as absent: the run extends the gap to the next usable value.
    TVectorCursor flagged({{ten, 1}, {ten + 10 * Minute, 0, vfNoValue}, {ten + 20 * Minute, 0, vfNoValue},
                           {ten + 25 * Minute, 1}});
    // No single step here is longer than 10 minutes. Only when the two flagged values are skipped
    // does the step from 10:00 to 10:25 exceed the limit of 20.
    gaps = SearchGaps(flagged, D, D, 20 * Minute, false);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(gaps[0].End, ten + 25 * Minute, 1e-9);

    // Days 3 and 4 without values: one entry naming both; day 7 alone: only that date.
    std::vector<TVectorValue> daily;
    for (int day : {1, 2, 5, 6, 8})
        daily.push_back({D + day - 1 + 0.5, 1});
    TVectorCursor days(daily);
    // The last argument switches to whole missing days. D + 8 is day 9, which has no value either,
    // but no entry is expected for it after the last value.
    gaps = SearchGaps(days, D, D + 8, 0, true);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].Text, DisplayDateText(D + 2) + QStringLiteral(" - ") + DisplayDateText(D + 3));
    EXPECT_EQ(gaps[1].Text, DisplayDateText(D + 6));

    // 150 gaps of an hour: the list stops at 100.
    std::vector<TVectorValue> sparse;
    // 151 hourly values make 150 steps and end 6.25 days after D, well inside the searched range,
    // so only the cap can shorten the list.
    for (int i = 0; i < 151; ++i)
        sparse.push_back({D + i / 24.0, 1});
    TVectorCursor many(sparse);
    EXPECT_EQ(SearchGaps(many, D, D + 10, 30 * Minute, false).size(), size_t(MaxGapEntries));
}

TEST(GapSearch, ViewRangeMargins)
{
    // 25 days from midnight to midnight: the day before and after, 8 days of margin each.
    EXPECT_EQ(GapViewRange(D, D + 25), (TTimeRange{D - 1 - 8, D + 26 + 8}));
    // A gap within a day starting at 22:00: its whole day, then one more day after 23:00.
    const TTimeRange r = GapViewRange(D + 0.5, D + 23.0 / 24 + 0.5 / 24);
    // The gap runs from 12:00 to 23:30. Its start goes back to midnight, without the days of
    // margin that the long gap gets.
    EXPECT_EQ(r.Start, D);
    // An end at 23:30 would normally be covered by D + 1; being later than 23:00, it adds the
    // following day.
    EXPECT_EQ(r.End, D + 2);
}

TEST(SumLine, IntegralAndRunningSumOnARecordingCanvas)
{
    std::vector<TVectorValue> hourly;
    for (int h = 0; h <= 24; ++h)
        hourly.push_back({D + h / 24.0, 2.0f});
    const TGraphView view{D, D + 1, 0, 10};
    const TSumLineStyle style{Qt::darkYellow, 150, 100};
    {
        TVectorCursor data(hourly);
        TRecordingCanvas canvas;
        // The unit is given in seconds, so 3600 integrates per hour: a constant 2 over 24 hours
        // gives 48.
        EXPECT_NEAR(PaintSumLine(canvas, data, view, 3600, slmIntegral, style), 48, 1e-9);
        canvas.Flush();
        EXPECT_EQ(canvas.TextsOf(LangText(13) + ": 48").size(), 1u);
        EXPECT_EQ(canvas.TextsOf("49").size(), 1u); // the axis runs to Int(48) + 1
        ASSERT_FALSE(canvas.Lines.empty());
        // Looks for the line that reaches the right edge at x = 6000. With the axis running to 49,
        // a total of 48 lies at 48 / 49 * 6000, about 5878, and one unit is allowed for rounding.
        const bool endsAtTotal = std::any_of(canvas.Lines.begin(), canvas.Lines.end(), [](const TRecordedLine& l) {
            return l.To.x() == 6000 && std::abs(l.To.y() - 48.0 / 49 * 6000) <= 1 &&
                   l.Pen.Color == QColor(Qt::darkYellow);
        });
        EXPECT_TRUE(endsAtTotal);
    }
    {
        // Per minute the same integral is 60 times as large.
        TVectorCursor data(hourly);
        TRecordingCanvas canvas;
        // 2 times 1440 minutes is 2880. The tolerance is wider than above because the result is
        // larger.
        EXPECT_NEAR(PaintSumLine(canvas, data, view, 60, slmIntegral, style), 48 * 60, 1e-6);
    }
    // A running sum leaves out values that do not count for statistics: the value at the start
    // is not in (start, end]; 24 values of 2, one of them flagged.
    hourly[5].Flags = vfNotForStatistics;
    TVectorCursor data(hourly);
    TRecordingCanvas canvas;
    // 24 values of 2 make 48, and leaving out the flagged one at 05:00 gives 46.
    EXPECT_NEAR(PaintSumLine(canvas, data, view, 1, slmSum, style), 46, 1e-9);
    // No value in view: an integral is 0 and draws nothing.
    TVectorCursor later({{D + 5, 1.0f}});
    TRecordingCanvas empty;
    // The only value lies five days after the start of a view that is one day long.
    EXPECT_EQ(PaintSumLine(empty, later, view, 1, slmIntegral, style), 0);
    empty.Flush();
    EXPECT_TRUE(empty.Lines.empty());
}

TEST(GraphMenus, MinMaxAndSumLineChecks)
{
    bool shown = false;
    int step = 1;
    // Shown flag and step are both changed through references, so each click continues from the
    // state the previous one left.
    ClickMinMaxItem(shown, step, 2);
    EXPECT_TRUE(shown && step == 2);
    ClickMinMaxItem(shown, step, 1); // the other item moves the check mark
    EXPECT_TRUE(shown && step == 1);
    ClickMinMaxItem(shown, step, 1); // the checked item switches the band off
    EXPECT_FALSE(shown);
    // The arguments are the current mode and the clicked one, and the result is the new mode.
    // Clicking the mode already active returns 0, which switches the sum line off.
    EXPECT_EQ(ClickSumLineItem(0, 3), 3);
    EXPECT_EQ(ClickSumLineItem(3, 1), 1);
    EXPECT_EQ(ClickSumLineItem(1, 1), 0);
}

TEST(NewestData, RangesFromTheSensorsDataPeriod)
{
    const double fifth = EncodeDate(2024, 3, 5);
    const double twoPm = fifth + 14.0 / 24;
    struct Case {
        double DataTo, DataNew;
        TTimeRange Expected;
    };
    // The last argument stands for the present, 09:36 on 1 March, and decides only the row without
    // data. In the third row, 14:00 on 5 March minus 3 days falls on 2 March, so the range starts
    // at that midnight and ends after 5 March.
    for (const Case c : {Case{0, 0, {D - 1, D}},                              // no data: yesterday
                         Case{twoPm, twoPm, {fifth, fifth + 1}},              // one day
                         Case{twoPm, twoPm - 3, {fifth - 3, fifth + 1}},      // from the last reception
                         Case{twoPm, twoPm - 0.1, {fifth, fifth + 1}},        // the same day
                         Case{fifth, fifth + 2, {fifth, fifth + 1}}})          // odd order: the last day
        EXPECT_EQ(NewestDataRange(c.DataTo, c.DataNew, D + 0.4), c.Expected) << c.DataNew - D;
}

TEST(MultiGraphScaling, TypedCurveLimitsAndTimeOffsets)
{
    struct Case {
        const char* Text;
        bool Upper;
        bool Status;
        TSlotLimitOutcome Outcome;
        double Min, Max;
    };
    // Each case starts from 0..10 and sets one end. The text 0 as upper limit would equal the
    // minimum and is refused, and 150 is refused only because the curve is a status sensor.
    // Whatever is not applied must leave both limits as they were.
    for (const Case c : {Case{"12,5", true, false, TSlotLimitOutcome::Applied, 0, 12.5},
                         Case{"-3", false, false, TSlotLimitOutcome::Applied, -3, 10},
                         Case{"abc", true, false, TSlotLimitOutcome::Ignored, 0, 10},
                         Case{"0", true, false, TSlotLimitOutcome::EqualLimits, 0, 10},
                         Case{"150", true, true, TSlotLimitOutcome::OutsideStatusRange, 0, 10},
                         Case{"80", true, true, TSlotLimitOutcome::Applied, 0, 80}}) {
        double min = 0;
        double max = 10;
        EXPECT_EQ(ApplySlotLimit(c.Text, c.Upper, c.Status, min, max), c.Outcome) << c.Text;
        EXPECT_EQ(min, c.Min) << c.Text;
        EXPECT_EQ(max, c.Max) << c.Text;
    }
    // Before another curve becomes active, a text that is no number stops it with the message.
    EXPECT_EQ(SlotLimitConversionError(" abc "), "'abc' is not a valid floating point value");
    // Empty and blank texts pass like numbers do, so a cleared field does not stop the change to
    // another curve.
    for (const char* taken : {"", "  ", "12,5", "-3"})
        EXPECT_EQ(SlotLimitConversionError(taken), std::nullopt) << taken;
    // The offset is whole days plus a time of day in seconds: 1 + 21600 / 86400 = 1.25. The first
    // argument makes it negative, as in the next line.
    EXPECT_DOUBLE_EQ(CurveTimeOffset(false, 1, 6 * 3600), 1.25);
    EXPECT_DOUBLE_EQ(CurveTimeOffset(true, 0, 12 * 3600), -0.5);
}

TEST(MultiGraphScaling, SharedAxisMovesEveryCurve)
{
    // Slot 1 at 0..10 and slot 2 at 100..200: 150 of slot 2 lies where 5 of slot 1 does; a new
    // top of 150 typed on slot 2 is 5 for slot 1.
    std::vector<TValueRange> ranges{{0, 10}, {100, 200}};
    // The index counts from 0, so 1 is slot 2. Other curves are mapped through the ranges held
    // before the move: (150 - 100) / 10 = 5.
    MoveSharedAxis(ranges, 1, {100, 150});
    EXPECT_EQ(ranges[0], (TValueRange{0, 5}));
    EXPECT_EQ(ranges[1], (TValueRange{100, 150}));
    // This starts from the ranges the first move left, 0..5 and 100..150. One unit of slot 1 is 10
    // of slot 2, so -5 maps to 50 and 5 to 150.
    MoveSharedAxis(ranges, 0, {-5, 5});
    EXPECT_EQ(ranges[0], (TValueRange{-5, 5}));
    EXPECT_EQ(ranges[1], (TValueRange{50, 150}));
    // A zoom moves both ends; a curve with an inverted axis follows the other way up.
    ranges = {{0, 300}, {100, 200}, {50, 0}};
    // The new ends lie at 0.2 and 0.5 of the old range. Slot 1 gets 60 and 150; the inverted slot
    // 3 counts down from 50 and gets 40 and 25.
    MoveSharedAxis(ranges, 1, {120, 150});
    EXPECT_EQ(ranges[0], (TValueRange{60, 150}));
    EXPECT_EQ(ranges[2], (TValueRange{40, 25}));
    // The map goes from the first range to the second: 135 is halfway through 120..150, and
    // halfway through 60..150 is 105.
    const TAxisMap back = AxisMapBetween(ranges[1], ranges[0]);
    EXPECT_EQ(back(135), 105);
}

TEST(SensorDrop, DraggedSensorsRoundTripAndTheWindowTakesOnlyWhatFits)
{
    const TDraggedSensor sensor{3, "0000001001", "0002"};
    // The numbers travel as text, so their leading zeros must survive the round trip.
    EXPECT_EQ(DecodeDraggedSensor(EncodeDraggedSensor(sensor)), sensor);
    // Refused are an empty text, a workspace that is no number, too few fields, an empty field in
    // the middle and one field too many.
    for (const char* bad : {"", "x\t1\t2", "3\t0000001001", "3\t\t0002", "3\ta\tb\tc"})
        EXPECT_FALSE(DecodeDraggedSensor(bad)) << bad;

    // The target holds the window's workspace, its number of curves, whether the editor is on and
    // whether the active curve is a status sensor.
    struct Case {
        TSensorDropTarget Target;
        int Workspace;
        bool Accepted;
    } cases[] = {
        {{3, 1, false, false}, 3, true},
        {{3, 1, false, false}, 4, false}, // another workspace
        {{3, 5, false, false}, 3, true},
        {{3, 6, false, false}, 3, false}, // a seventh curve
        {{3, 2, true, false}, 3, false},  // the editor is on
        {{3, 1, false, true}, 3, false},  // a single status graph
        {{3, 2, false, true}, 3, true},   // a multigraph whose active curve is a status sensor
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(AcceptsDroppedSensor(cases[i].Target, cases[i].Workspace), cases[i].Accepted) << "case " << i;
}

TEST(GraphClosing, QuestionsBeforeClosing)
{
    // Save and Discard are the answers given if the question comes up. Rows without a question
    // answer Cancel, so a question asked by mistake would also show as a window kept open. The
    // last row gets both questions, and refusing to drop the edits keeps the window open although
    // saving was answered with yes.
    struct Case {
        TGraphCloseInput In;
        TSaveAnswer Save;
        bool Discard;
        TGraphCloseStep Step;
        int Questions;
    } cases[] = {
        {{2, true, false, false}, TSaveAnswer::Yes, true, TGraphCloseStep::SaveAndClose, 1},
        {{2, true, false, false}, TSaveAnswer::No, true, TGraphCloseStep::Close, 1},
        {{2, true, false, false}, TSaveAnswer::Cancel, true, TGraphCloseStep::KeepOpen, 1},
        {{2, true, true, false}, TSaveAnswer::Cancel, true, TGraphCloseStep::Close, 0},  // saved
        {{2, false, false, false}, TSaveAnswer::Cancel, true, TGraphCloseStep::Close, 0}, // no name
        {{1, true, false, false}, TSaveAnswer::Cancel, true, TGraphCloseStep::Close, 0},  // single graph
        {{1, false, true, true}, TSaveAnswer::Yes, false, TGraphCloseStep::KeepOpen, 1},  // edits kept
        {{1, false, true, true}, TSaveAnswer::Yes, true, TGraphCloseStep::Close, 1},      // edits dropped
        {{2, true, false, true}, TSaveAnswer::Yes, false, TGraphCloseStep::KeepOpen, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        int questions = 0;
        QString asked;
        const TGraphCloseStep step = GraphCloseStep(
            cases[i].In,
            [&](const QString& text) {
                ++questions;
                asked = text;
                return cases[i].Save;
            },
            [&](const QString& text) {
                ++questions;
                asked = text;
                return cases[i].Discard;
            });
        EXPECT_EQ(step, cases[i].Step) << "case " << i;
        EXPECT_EQ(questions, cases[i].Questions) << "case " << i;
        // asked keeps only the latest text, so the wording is compared only where exactly one
        // question came up.
        if (cases[i].Questions == 1) {
            EXPECT_EQ(asked, cases[i].In.EditModified ? LangText(165) : LangText(491) + "\n" + LangText(492));
        }
    }
}

TEST(DepthPlotMenu, ListsTheStationsDepthSensorsUpToSix)
{
    // Stands in for the check of sensor numbers. An entry needs both an accepted number and a
    // label with "dep" in either case: 0019 fails by its label and 0020 by its number.
    const auto sondeDepth = [](int number) { return number == 18 || number == 19 || (number >= 25 && number <= 33); };
    EXPECT_EQ(DepthPlotItems({"0001=Wasserstand", "0018=Depth m", "0019=TEMP", "0020=Depth ft", "0025=dep 2", "X1=DEP"},
                             sondeDepth),
              (QList<TDepthPlotItem>{{"0018", "Depth m"}, {"0025", "dep 2"}}));
    QStringList many;
    // A single arg call fills both places of %1, giving entries such as 0025=DEP0025, with the
    // number padded to four digits.
    for (int n = 25; n <= 33; ++n)
        many << QStringLiteral("%1=DEP%1").arg(n, 4, 10, QLatin1Char('0'));
    const QList<TDepthPlotItem> six = DepthPlotItems(many, sondeDepth);
    ASSERT_EQ(six.size(), 6);
    // Nine sensors qualify, 0025 to 0033. The first six are kept in list order, so the last one is
    // 0030.
    EXPECT_EQ(six.back().Sensor, "0030");
    EXPECT_TRUE(DepthPlotItems(many, [](int) { return false; }).isEmpty());
}
