/*
 * Runs updates of virtual sensors on a small workspace on disk and checks the stored values, their
 * flags and the marks left behind. A typical test stores measured series on station In, defines
 * virtual sensors on station Out, calls fx.Update and reads the result back; a few create the
 * sensor or the update run themselves. Marks are the shared state: they name the ranges to
 * compute, and a finished update clears its own and marks the sensors that depend on it. A stamp
 * at midnight closes the day before, so a quarter-hour day has 96 values, from 00:15 to 00:00.
 */
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRows.h"
#include "core/series/NewValueServices.h"
#include "core/series/SensorDataStore.h"
#include "core/series/ValueReaders.h"
#include "core/stations/VirtualSensorDefs.h"
#include "core/db/WorkspaceRows.h"
#include "intake/formula/ExprTypes.h"
#include "intake/virtual/ConversionTables.h"
#include "intake/virtual/TimeCorrectionSensor.h"
#include "intake/virtual/VirtualSensorFactory.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "tests/intake_virtual/VirtualFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLockFile>
#include <gtest/gtest.h>

namespace {

// Station of the measured inputs. Keeping it apart from Out lets both use the sensor number 0001
// without a clash.
const QString In = QStringLiteral("0000000001");
const QString Out = QStringLiteral("0000000002");
// 900 s, which makes 96 steps a day; the expected sizes and indexes below are built on that.
constexpr int Quarter = 9000; // tenths

// Rounds to the nearest quarter hour, so that the error of a day fraction does not reach the
// expected value: 06:15 gives exactly 6.25. The stamp that closes a day gives 0, not 24.
double HourOf(double t)
{
    return std::round(FractionPart(t) * 24 * 4) / 4;
}

class VirtualSensorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Some tests compare whole message texts, which are in English. TearDown switches the
        // language back because the setting outlives the test.
        SetLanguageOffset(EnglishOffset);
        fx.AddStation(In);
        fx.AddStation(Out);
    }
    void TearDown() override { SetLanguageOffset(GermanOffset); }
    // Measured input sensor 0001 with the hour of day as its value every quarter hour from from
    // up to to.
    void StoreHourlyInput(double from, double to)
    {
        fx.AddMeasured(In, "0001", Quarter);
        fx.Store(In, "0001", TVirtualFixture::Grid(from, to, Quarter, HourOf), Quarter);
    }
    // Formula sensor 0001 of Out on input 0001 and a dependant 0009 computed from it, brought up
    // to date, the dependant's marks of that first update cleared.
    void AddFormulaWithDependant(const QString& formula)
    {
        // The input must have been stored before, or the update below cannot open its source.
        // Sensor 0009 is never updated here; it only serves to show which periods an update of
        // 0001 passes on.
        TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, formula);
        fx.AddVirtual(Out, p);
        TSsParameter dependant = FormulaSensor("0009", Quarter, {Out + "/0001"}, "X1");
        fx.AddVirtual(Out, dependant);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
        // Without this the marks of the first update would mix with those the test is about to
        // check.
        fx.ClearMarks(Out, "0009");
    }
    // GoogleTest makes a new fixture object for each test, so the tests share no workspace and can
    // reuse the same sensor numbers.
    TVirtualFixture fx;
};

// Follows one sensor through three updates: the first computes a day with half of an input
// missing, the second finds nothing to do, and the third is driven by a mark after the missing
// half has arrived.
TEST_F(VirtualSensorTest, FormulaSensorComputesEveryStampAndRecomputesWhatIsMarked)
{
    const double day = At(2024, 3, 10);
    fx.AddMeasured(In, "0001", Quarter);
    fx.AddMeasured(In, "0002", Quarter);
    fx.Store(In, "0001", TVirtualFixture::Grid(day, day + 1, Quarter, HourOf), Quarter);
    // X2 ends at 12:00, so only the first 48 of the 96 stamps have both inputs.
    fx.Store(In, "0002", TVirtualFixture::Grid(day, day + 0.5, Quarter, [](double) { return 1.0; }), Quarter);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001", In + "/0002"}, "X1 * 2 + X2");
    fx.AddVirtual(Out, p);

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    EXPECT_TRUE(SameTime(values.front().Time, day + 1.0 / 96));
    EXPECT_TRUE(SameTime(values.back().Time, day + 1));
    for (const TStoredValue& v : values) {
        if (TimeNotAfter(v.Time, day + 0.5)) {
            // At 06:15, for example, 6.25 * 2 + 1 = 13.5.
            EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) * 2 + 1) << v.Time;
            EXPECT_EQ(v.Flags, 0);
        } else {
            // Past the end of X2's data: a placeholder, so the day is complete.
            EXPECT_EQ(v.Value, 0);
            EXPECT_EQ(v.Flags, vfNoValueAtTime);
        }
    }
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());

    // Nothing changed: a second update computes nothing.
    TFakeView view;
    EXPECT_EQ(fx.Update(Out, "0001", true, &view), TVSUpdateOutcome::Stored);
    // The progress display is asked for only when there is something to compute, so the counter
    // shows that the update stopped before that.
    EXPECT_EQ(view.shown, 0);

    // X2's afternoon arrives and marks the day: the day is computed again, once.
    fx.Store(In, "0002", TVirtualFixture::Grid(day, day + 1, Quarter, [](double) { return 1.0; }), Quarter);
    // Start and end are the same midnight, yet the one mark this makes covers the whole day: all
    // 96 values are expected anew below.
    MarkVirtualSensorsInvalid(fx.Workspace(), In + "/0002", day, day);
    ASSERT_EQ(fx.Marks(Out, "0001").size(), 1u);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    for (const TStoredValue& v : values) {
        // The closing stamp now has a real value as well: hour 0 gives 0 * 2 + 1 = 1.
        EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) * 2 + 1) << v.Time;
        EXPECT_EQ(v.Flags, 0);
    }
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());
}

// Combines three settings that shift or limit what an input delivers: a time offset, a lock time
// on the source, and the rule that keeps the last valid value once the source is locked.
TEST_F(VirtualSensorTest, FormulaSensorReadsOffsetsLocksAndInvalidRules)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day - 1, day + 2);
    // Input 1 an hour ahead, with the last valid value after the lock time (rule 1).
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1");
    // Offsets are in days. The stamp 09:00 reads the input of 10:00, which is exactly the lock
    // time and still counts.
    p.VirtualDef->SourceOffset[1] = 1.0 / 24;
    p.VirtualDef->InvalidSourceMode = 1;
    fx.AddVirtual(Out, p);
    TSsParameter source = fx.Params(In, "0001");
    source.RedundantMode = 1;
    source.RedLockTime = day + 10.0 / 24;
    // The lock goes into the sensor's own row and into the row for redundant sensors; the test
    // sets both so that they agree.
    ASSERT_TRUE(WriteSensorParams(fx.StationFolder(In), "0001", source, 0));
    ASSERT_TRUE(WriteRedundantSensorRow(fx.StationFolder(In), source, false, false, false));

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_FALSE(values.empty());
    for (const TStoredValue& v : values) {
        // Limited to one day because the hour falls back to 0 at midnight: 23:15 of the day before
        // reads 0.25, not 24.25.
        if (SameTime(WholePart(v.Time), day) && TimeNotAfter(v.Time, day + 9.0 / 24)) {
            EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) + 1) << v.Time; // the value of an hour later
        }
    }
    // Locked from 10:00: from 09:15 on the input (read an hour later) keeps its last valid value.
    for (const TStoredValue& v : values) {
        if (TimeAfter(v.Time, day + 9.0 / 24) && TimeNotAfter(v.Time, day + 1)) {
            // 10 is the hour at the lock time, and it stays until the end of the day however late
            // the stamp.
            EXPECT_FLOAT_EQ(v.Value, 10) << v.Time;
        }
    }
    // The range ends with the lock's day.
    EXPECT_TRUE(SameTime(values.back().Time, day + 1));
}

// A missing input must spoil only the conditions and formulas that use it. Three pairs are set up
// so that one reads both inputs, one only X1 and one only X2, and the stored value tells which
// pair decided.
TEST_F(VirtualSensorTest, AnInputWithoutValueStopsOnlyWhatReadsIt)
{
    const double day = At(2024, 3, 10);
    fx.AddMeasured(In, "0001", Quarter);
    fx.AddMeasured(In, "0002", Quarter);
    fx.Store(In, "0001", TVirtualFixture::Grid(day, day + 1, Quarter, HourOf), Quarter);
    // X2 has no value from 06:15 to 11:45.
    std::vector<TValueRow> x2 = TVirtualFixture::Grid(day, day + 1, Quarter, [](double) { return 1.0; });
    // The rows stay in the series and only their flag changes, so this is an input with stamps but
    // without values, not a gap in the grid.
    for (TValueRow& row : x2)
        if (TimeAfter(row.Time, day + 6.0 / 24) && TimeBefore(row.Time, day + 12.0 / 24))
            row.Flags = vfNoValue;
    fx.Store(In, "0002", x2, Quarter);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001", In + "/0002"}, "X1 + X2");
    auto* def = p.VirtualDef.As<TViFormel>();
    def->InvalidSourceMode = 2; // an input without value stays without
    def->Condition[2] = "X1 >= 8";
    def->Formula[2] = "X1 * 10";
    def->Condition[3] = "X2 > 0";
    def->Formula[3] = "X2 * 1000";
    fx.AddVirtual(Out, p);

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    for (const TStoredValue& v : values) {
        const double hour = HourOf(v.Time);
        const bool x2Missing = hour > 6 && hour < 12 && !SameTime(v.Time, day + 1);
        // With X2 present its condition 1 > 0 holds, and being the last true one it wins over both
        // others: 1 * 1000.
        if (!x2Missing) { // the last true condition decides
            EXPECT_FLOAT_EQ(v.Value, 1000) << v.Time;
            EXPECT_EQ(v.Flags, 0) << v.Time;
        } else if (hour >= 8) { // only the pair that reads X1 alone still counts
            // At 08:15 the pair on X1 gives 82.5. At 07:00 its condition is false and the other
            // two pairs need X2, so nothing is left to give a value.
            EXPECT_FLOAT_EQ(v.Value, hour * 10) << v.Time;
            EXPECT_EQ(v.Flags, 0) << v.Time;
        } else {
            EXPECT_EQ(v.Value, 0) << v.Time;
            EXPECT_EQ(v.Flags, vfNoValueAtTime) << v.Time;
        }
    }
}

// Day means are taken from a day whose values are all excluded from statistics. With the tolerance
// at zero such a day could pass as complete, so the test makes sure that it yields no value rather
// than 7 or the mean of a neighbouring day.
TEST_F(VirtualSensorTest, DayMeanInputOfADayWithoutValidValueGivesNoValueAtZeroTolerance)
{
    const double day = At(2024, 3, 10);
    // 5 on the first day and 9 on the third; 7 on the second, every value left out of statistics.
    std::vector<TValueRow> rows = TVirtualFixture::Grid(
        day, day + 3, Quarter, [day](double t) { return TimeNotAfter(t, day + 1) ? 5.0 : 9.0; });
    for (TValueRow& row : rows)
        if (TimeAfter(row.Time, day + 1) && TimeNotAfter(row.Time, day + 2)) {
            // A number of its own, different from 5 and 9, would show at once if the excluded
            // values were used after all.
            row.Value = 7;
            row.Flags = vfNotForStatistics;
        }
    fx.AddMeasured(In, "0001", Quarter);
    fx.Store(In, "0001", rows, Quarter);
    TSsParameter source = fx.Params(In, "0001");
    source.Tolerance = 1; // complete by the share of valid values
    ASSERT_TRUE(WriteSensorParams(fx.StationFolder(In), "0001", source, 0));
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1");
    p.VirtualDef->SourceParam[1] = 1; // the day mean
    p.VirtualDef->InvalidSourceMode = 2; // an input without value stays without
    fx.AddVirtual(Out, p);

    const int tolerance = ProgramOptions.Tolerance_Percent;
    // A program-wide option, so it is put back right after the update. The assertions come later
    // because a failing ASSERT leaves the test and would carry the zero into the tests after it.
    ProgramOptions.Tolerance_Percent = 0;
    const TVSUpdateOutcome outcome = fx.Update(Out, "0001");
    ProgramOptions.Tolerance_Percent = tolerance;

    EXPECT_EQ(outcome, TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 3u * 96);
    for (const TStoredValue& v : values) {
        if (TimeAfter(v.Time, day + 1) && TimeNotAfter(v.Time, day + 2)) {
            // Only the bits of vfNoValue are compared, so other flags may be set beside them.
            EXPECT_EQ(v.Flags & vfNoValue, vfNoValue) << v.Time;
        } else {
            EXPECT_FLOAT_EQ(v.Value, TimeNotAfter(v.Time, day + 1) ? 5 : 9) << v.Time;
            EXPECT_EQ(v.Flags, 0) << v.Time;
        }
    }
}

// Checks the order in which conditions decide and how Y0 feeds the previous result into the next
// step.
TEST_F(VirtualSensorTest, ConditionsAndRunningTotal)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 1);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "Y0 + 1");
    auto* def = p.VirtualDef.As<TViFormel>();
    def->Formula[2] = "100";
    // The lower-case x1 is deliberate: it has to reach the same input as X1 in the other
    // condition.
    def->Condition[2] = "x1 >= 20";
    def->Formula[3] = "200";
    def->Condition[3] = "X1 >= 22"; // the later true condition decides
    // The expected first value is 1, not 6, so this start value must not take part in the stored
    // series.
    def->Y0 = 5;
    fx.AddVirtual(Out, p);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    // A running total starts from the stored value before the period, here none: 0.
    EXPECT_FLOAT_EQ(values[0].Value, 1);
    EXPECT_FLOAT_EQ(values[1].Value, 2);
    // Index n holds the stamp (n + 1) quarter hours into the day, so 20 * 4 - 1 = 79 is 20:00, the
    // first stamp where the condition for 100 holds.
    const TStoredValue at20 = values[20 * 4 - 1];
    EXPECT_FLOAT_EQ(at20.Value, 100);
    EXPECT_FLOAT_EQ(values[20 * 4].Value, 100);
    // 22:00, where both conditions are true and the later one gives 200.
    EXPECT_FLOAT_EQ(values[22 * 4 - 1].Value, 200);
}

// The store keeps floats while a formula computes in wider numbers, so a plain comparison of a
// stored decimal with the same decimal in a formula would fail. The test demands that both count
// as equal.
TEST_F(VirtualSensorTest, StoredDecimalsEqualTheSameDecimalsWrittenInAFormula)
{
    const double day = At(2024, 3, 10);
    // The rounding goes both ways: as a float 0.3 becomes about 0.30000001, above the decimal, and
    // 12.7 about 12.6999998, below it. The pattern repeats every three stamps.
    const double decimals[] = {0.3, 4.9, 12.7};
    fx.AddMeasured(In, "0001", Quarter);
    fx.Store(In, "0001",
             TVirtualFixture::Grid(day, day + 1, Quarter,
                                   [&](double t) { return decimals[int(std::lround(FractionPart(t) * 96)) % 3]; }),
             Quarter);
    // The main formula gives 0, so a stamp at which the equality fails cannot look like a success.
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "0");
    auto* def = p.VirtualDef.As<TViFormel>();
    // Formulas accept the decimal comma, as used here.
    def->Condition[2] = "(X1 = 0,3) OR (X1 = 4,9) OR (X1 = 12,7)";
    def->Formula[2] = "1";
    // Must be false for all three decimals: even 12.7, which passes the first two comparisons, is
    // not greater than itself. If it came out true, the later pair would win and store 2.
    def->Condition[3] = "(X1 > 0,3) AND (X1 > 4,9) AND (X1 > 12,7)";
    def->Formula[3] = "2";
    fx.AddVirtual(Out, p);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    for (const TStoredValue& v : values)
        EXPECT_EQ(v.Value, 1) << v.Time;
}

// Uses a step that does not fit into a day a whole number of times, to show that stamps are
// neither pulled to midnight nor shifted after it.
TEST_F(VirtualSensorTest, GridThatDoesNotDivideTheDayKeepsTheTimeOfEveryStamp)
{
    // 51.2 s: the grid runs on across midnight and meets it only every second day.
    constexpr int interval = 512;
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 3);
    // X1 * 0 adds nothing to the value but gives the sensor an input, whose data sets the range to
    // compute. Subtracting the first day leaves 0, 1 or 2 as the value.
    const QString dayFormula = QStringLiteral("X1 * 0 + YDATE - %1").arg(DayNumber(day));
    TSsParameter daySensor = FormulaSensor("0001", interval, {In + "/0001"}, dayFormula);
    fx.AddVirtual(Out, daySensor);
    TSsParameter tenthSensor = FormulaSensor("0002", interval, {In + "/0001"}, "X1 * 0 + YTIME");
    fx.AddVirtual(Out, tenthSensor);

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    EXPECT_EQ(fx.Update(Out, "0002"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> days = fx.Read(Out, "0001");
    const std::vector<TStoredValue> tenths = fx.Read(Out, "0002");
    // 3 * 864000 / 512 is 5062.5; the half step would lie past the end of the data, so 5062 values
    // are expected.
    ASSERT_EQ(days.size(), size_t(3 * TenthsPerDay / interval));
    ASSERT_EQ(tenths.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        // YDATE and YTIME name the stamp; a stamp at midnight is 0:00 of the new day to them.
        const std::int64_t sinceDay = std::int64_t(i + 1) * interval;
        ASSERT_EQ(days[i].Value, float(sinceDay / TenthsPerDay)) << i;
        ASSERT_EQ(tenths[i].Value, float(sinceDay % TenthsPerDay)) << i;
        ASSERT_EQ(std::llround((days[i].Time - day) * TenthsPerDay), sinceDay) << i;
        ASSERT_EQ(tenths[i].Time, days[i].Time) << i;
    }
    // In the store that stamp is the last value of the day before.
    const size_t midnight = 2 * TenthsPerDay / interval - 1;
    // Index 3374: 3375 * 512 is exactly two days. The stamp is compared without tolerance, so it
    // must be stored as the exact midnight.
    EXPECT_EQ(days[midnight].Time, day + 2);
    EXPECT_EQ(days[midnight].Value, 2);
    EXPECT_EQ(tenths[midnight].Value, 0);
}

TEST_F(VirtualSensorTest, TableSensorSwitchesTablesAtTheirDates)
{
    fx.AddMeasured(In, "0003", Quarter);
    fx.Store(In, "0003",
             TVirtualFixture::Grid(At(2024, 6, 29), At(2024, 7, 2), Quarter, [](double) { return 1.5; }),
             Quarter);
    TSsParameter p;
    // The interval is left as InitSensorParams sets it.
    InitSensorParams("0002", p);
    p.VirtualType = vtTable;
    p.VirtualDef = CreateVirtualDefinition(vtTable);
    p.VirtualDef->SourceStation[1] = In;
    p.VirtualDef->SourceSensor[1] = "0003";
    fx.AddVirtual(Out, p);
    // The later date comes first, and the rows of the first table below are also in falling order,
    // so the result must not depend on the order in which rows were entered.
    fx.MakeValidityList(Out, "STAB0002", {{At(2024, 7, 1), 2}, {At(2024, 1, 1), 1}});
    fx.MakeFloatTable(Out, "STABT001", {"INVAL", "OUTVAL"}, {{2, 20}, {1, 10}});
    fx.MakeFloatTable(Out, "STABT002", {"INVAL", "OUTVAL"}, {{1, 100}, {2, 200}});

    EXPECT_EQ(fx.Update(Out, "0002"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0002");
    ASSERT_EQ(values.size(), 3u * 96);
    for (const TStoredValue& v : values) {
        // A table takes effect after its date, not at it: the stamp 1 July 00:00 still uses table
        // 1 and 00:15 is the first to use table 2.
        const bool secondTable = TimeAfter(v.Time, At(2024, 7, 1));
        EXPECT_FLOAT_EQ(v.Value, secondTable ? 150 : 15) << v.Time;
    }
    EXPECT_FLOAT_EQ(values[2 * 96 - 1].Value, 15); // 1 July 00:00 closes 30 June
}

// Works on the table alone, without a sensor. Between the points the lookup is linear, and beyond
// them it goes on with the slope of the outermost pair.
TEST_F(VirtualSensorTest, ConversionTableInterpolatesAndExtrapolates)
{
    fx.MakeFloatTable(In, "STABT009", {"INVAL", "OUTVAL"}, {{1, 10}, {2, 20}});
    TConversionTable table;
    ASSERT_TRUE(table.Load(fx.StationFolder(In), "STABT009", "INVAL", {"OUTVAL"}, 0));
    EXPECT_DOUBLE_EQ(table.Lookup(1.5).at(0), 15);
    EXPECT_DOUBLE_EQ(table.Lookup(2).at(0), 20);
    // From the last point (2, 20) with slope 10: 20 + 10 = 30. Below the first point the same
    // slope leads from (1, 10) down to 0.
    EXPECT_DOUBLE_EQ(table.Lookup(3).at(0), 30);
    EXPECT_DOUBLE_EQ(table.Lookup(0).at(0), 0);
    // The number is filled up to three digits; a longer one is kept in full and not cut.
    EXPECT_EQ(ConversionTableName("STABT", 7), "STABT007");
    EXPECT_EQ(ConversionTableName("SETAT", 1234), "SETAT1234");
}

// The sensor reads a level and a factor, takes a minimum and a maximum for the level from its
// table, and weighs the two by the factor.
TEST_F(VirtualSensorTest, EtaSensorWeighsMinimumAndMaximum)
{
    const double day = At(2024, 3, 10);
    fx.AddMeasured(In, "0004", Quarter);
    fx.AddMeasured(In, "0005", Quarter);
    fx.Store(In, "0004", TVirtualFixture::Grid(day, day + 1, Quarter, [](double) { return 2.0; }), Quarter);
    fx.Store(In, "0005", TVirtualFixture::Grid(day, day + 1, Quarter, [](double) { return 0.25; }), Quarter);
    TSsParameter p;
    InitSensorParams("0003", p);
    p.VirtualType = vtEta;
    p.VirtualDef = CreateVirtualDefinition(vtEta);
    p.VirtualDef->SourceStation[1] = p.VirtualDef->SourceStation[2] = In;
    p.VirtualDef->SourceSensor[1] = "0004";
    p.VirtualDef->SourceSensor[2] = "0005";
    fx.AddVirtual(Out, p);
    fx.MakeValidityList(Out, "SETATV0", {{At(2024, 1, 1), 1}});
    // Level 2 meets a row exactly, giving 10 and 50. With the factor 0.25 the result is 0.25 * 10
    // + 0.75 * 50 = 40, so a factor of 0 stands for the maximum.
    fx.MakeFloatTable(Out, "SETAT001", {"WLEVEL", "QMIN", "QMAX"}, {{1, 5, 25}, {2, 10, 50}, {3, 15, 75}});

    EXPECT_EQ(fx.Update(Out, "0003"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0003");
    ASSERT_EQ(values.size(), 96u);
    for (const TStoredValue& v : values)
        EXPECT_FLOAT_EQ(v.Value, 40);
}

// The first source gives the values and the second the correction of their times. The shifting
// mode is checked through a stored update, the setting mode by calling CorrectStep directly.
TEST_F(VirtualSensorTest, TimeCorrectionShiftsOrSetsTheTime)
{
    const double day = At(2024, 5, 5);
    fx.AddMeasured(In, "0006", 0);
    fx.AddMeasured(In, "0007", Quarter);
    fx.Store(In, "0006", {{day + 0.25, 1, 0}, {day + 0.5, 2, 0}}, 0);
    fx.Store(In, "0007", TVirtualFixture::Grid(day, day + 1, Quarter, [](double) { return 2.0; }), Quarter);
    TSsParameter p;
    InitSensorParams("0004", p);
    // The result has to follow the two single stamps of source 1 and not a grid.
    p.Aperiodic = 1;
    p.Interval = 0;
    p.VirtualType = vtTimeCorrection;
    p.VirtualDef = CreateVirtualDefinition(vtTimeCorrection);
    auto* def = p.VirtualDef.As<TViTimeCorrection>();
    def->SourceStation[1] = def->SourceStation[2] = In;
    def->SourceSensor[1] = "0006";
    def->SourceSensor[2] = "0007";
    def->CorrectionMode = 1;
    // The correction is value times unit in seconds: 2 * 60 = 120 s, so 06:00 becomes 06:02.
    def->CorrectionUnit = 60;
    fx.AddVirtual(Out, p);

    EXPECT_EQ(fx.Update(Out, "0004"), TVSUpdateOutcome::Stored);
    std::vector<TStoredValue> values = fx.Read(Out, "0004");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(SameTime(values[0].Time, day + 0.25 + 120.0 / 86400));
    EXPECT_TRUE(SameTime(values[1].Time, day + 0.5 + 120.0 / 86400));
    EXPECT_FLOAT_EQ(values[1].Value, 2);

    // Mode 0 sets the time of day from source 2 (3600 s): both values would land at 01:00, and
    // the second is dropped; the station's offset (UTC + 1 h) is added.
    std::unique_ptr<TVirtualSensor> sensor;
    TSsParameter q = fx.Params(Out, "0004");
    auto* qdef = q.VirtualDef.As<TViTimeCorrection>();
    qdef->CorrectionMode = 0;
    qdef->CorrectionUnit = 1800;
    qdef->CorrectionUTC = 1;
    sensor = CreateVirtualSensor(q, 0, nullptr, Out, fx.Workspace());
    QString error;
    // No update runs here, so the sources must be opened by hand before CorrectStep can read the
    // correction.
    ASSERT_TRUE(sensor->OpenSources(error)) << error.toStdString();
    auto* correction = dynamic_cast<TVirtualTimeCorrectionSensor*>(sensor.get());
    ASSERT_NE(correction, nullptr);
    // The time of day of the argument, 06:00, is replaced: 2 * 1800 s gives 01:00, and the added
    // hour makes it 02:00.
    EXPECT_TRUE(SameTime(correction->CorrectStep(day + 0.25), day + 2.0 / 24));
}

// Two things about marks: a range that lies inside another is not computed a second time, and the
// marks are removed only after the values are stored, so that a cancelled update loses no work.
TEST_F(VirtualSensorTest, InvalidRangesInsideOthersAreDroppedAndMarksGoOnlyAfterTheStore)
{
    const double march10 = At(2024, 3, 10);
    StoreHourlyInput(march10 - 2, march10 + 5);
    // A dependant of the virtual sensor receives the computed periods as its marks.
    AddFormulaWithDependant("X1");

    fx.Mark(Out, "0001", march10, march10 + 2, In + "/0001");
    // From 06:00 to 18:00 on 11 March, fully inside the range above.
    fx.Mark(Out, "0001", march10 + 1.25, march10 + 1.75, In + "/0001");
    TFakeView cancelling;
    cancelling.cancel = true;
    EXPECT_EQ(fx.Update(Out, "0001", true, &cancelling), TVSUpdateOutcome::Cancelled);
    EXPECT_EQ(fx.Marks(Out, "0001").size(), 2u); // the next update does the work again
    EXPECT_TRUE(fx.Marks(Out, "0009").empty());

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());
    const auto marks = fx.Marks(Out, "0009");
    // One mark and not two: the inner range would have been passed on as a period of its own.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<0>(marks[0]), march10);
    EXPECT_DOUBLE_EQ(std::get<1>(marks[0]), march10 + 2); // days 10 and 11; 12 March is not computed
}

// An update that fails or is cancelled must release the store and leave a state from which the
// next one can go on. The same sensor goes through a failure, a full computation, a cancelled one
// and its completion.
TEST_F(VirtualSensorTest, ComputedDaysAreStoredAsTheyComeAndAFailedUpdateLeavesNothingHeld)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 3);
    // From 03:30 the result overflows the store's float: the update fails before a day is stored.
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 * 1E38");
    fx.AddVirtual(Out, p);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Failed);
    EXPECT_TRUE(fx.Read(Out, "0001").empty());

    // The failed update let go of the store.
    const auto setFormula = [&](const QString& formula) {
        TSsParameter q = fx.Params(Out, "0001");
        q.VirtualDef.As<TViFormel>()->Formula[1] = formula;
        ASSERT_TRUE(WriteSensorParams(fx.StationFolder(Out), "0001", q, 0));
    };
    setFormula("X1 + 1");
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    ASSERT_EQ(fx.Read(Out, "0001").size(), 3u * 96);

    // Cancelled at the first day change: the day computed is stored, the mark stays for the rest.
    setFormula("X1 + 2");
    // Here it is the mark that sends the update over days already stored; the input has nothing
    // new.
    fx.Mark(Out, "0001", day, day + 3, In + "/0001");
    TFakeView cancelling;
    cancelling.cancel = true;
    EXPECT_EQ(fx.Update(Out, "0001", true, &cancelling), TVSUpdateOutcome::Cancelled);
    // The whole mark stays, including the day already done, so the next update covers all three
    // days.
    EXPECT_EQ(fx.Marks(Out, "0001").size(), 1u);
    // Reads the mixed state on purpose: the first day follows the new formula, the other two still
    // the old one.
    for (const TStoredValue& v : fx.Read(Out, "0001"))
        EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) + (TimeNotAfter(v.Time, day + 1) ? 2 : 1)) << v.Time;

    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 3u * 96);
    for (const TStoredValue& v : values)
        EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) + 2) << v.Time;
}

// The mark for a full recomputation is a question to the user unless the update is silent or has
// no view. The three rounds cover declining, silence and a missing view.
TEST_F(VirtualSensorTest, FullRecomputationMarkIsAskedForUnlessSilent)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 2);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 + 1");
    fx.AddVirtual(Out, p);
    // Takes the place of an ordinary range here: it asks for everything to be computed again.
    ResetInvalidRanges(fx.StationFolder(Out), "0001");

    TFakeView declining;
    declining.answer = false;
    EXPECT_EQ(fx.Update(Out, "0001", false, &declining), TVSUpdateOutcome::Stored);
    // The question names the sensor as station/sensor and is put only once.
    EXPECT_EQ(declining.asked, QStringList{Out + "/0001"});
    EXPECT_TRUE(fx.Read(Out, "0001").empty());  // neither the whole range nor the new data
    EXPECT_TRUE(fx.Marks(Out, "0001").empty()); // the mark is gone

    ResetInvalidRanges(fx.StationFolder(Out), "0001");
    EXPECT_EQ(fx.Update(Out, "0001", true), TVSUpdateOutcome::Stored);
    EXPECT_EQ(fx.Read(Out, "0001").size(), 2u * 96);

    // With nobody to ask, the mark is carried out.
    ResetInvalidRanges(fx.StationFolder(Out), "0001");
    TSsParameter q = fx.Params(Out, "0001");
    // The formula is changed so that values computed now differ from those stored by the second
    // round; otherwise leaving the old ones in place would pass unnoticed.
    q.VirtualDef.As<TViFormel>()->Formula[1] = "X1 + 2";
    ASSERT_TRUE(WriteSensorParams(fx.StationFolder(Out), "0001", q, 0));
    EXPECT_EQ(fx.Update(Out, "0001", false, nullptr), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 2u * 96);
    // The stamp is 00:15, so 0.25 + 2 = 2.25.
    EXPECT_FLOAT_EQ(values[0].Value, HourOf(values[0].Time) + 2);
}

// After a cancelled full recomputation some days follow the new formula and some the old. A user
// who then declines the full recomputation must still end up with one formula throughout.
TEST_F(VirtualSensorTest, DeclinedRecalculationAfterACancelledOneLeavesNoMixOfFormulas)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 3);
    AddFormulaWithDependant("X1 + 1");

    // The formula changes; its whole recomputation is cancelled at the first day change.
    TSsParameter q = fx.Params(Out, "0001");
    q.VirtualDef.As<TViFormel>()->Formula[1] = "X1 + 2";
    ASSERT_TRUE(WriteSensorParams(fx.StationFolder(Out), "0001", q, 0));
    // Asks for the full recomputation, since a changed formula concerns all stored days.
    ResetInvalidRanges(fx.StationFolder(Out), "0001");
    TFakeView cancelling;
    cancelling.cancel = true;
    EXPECT_EQ(fx.Update(Out, "0001", true, &cancelling), TVSUpdateOutcome::Cancelled);
    // The sensors computed from it follow the day stored.
    auto marks = fx.Marks(Out, "0009");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<0>(marks[0]), day);
    EXPECT_DOUBLE_EQ(std::get<1>(marks[0]), day + 1);
    // Cleared so that the marks read at the end come from the second update alone.
    fx.ClearMarks(Out, "0009");

    // Declining the whole recomputation drops its mark but still finishes what was left.
    TFakeView declining;
    declining.answer = false;
    // Not silent, so the question is really asked.
    EXPECT_EQ(fx.Update(Out, "0001", false, &declining), TVSUpdateOutcome::Stored);
    EXPECT_EQ(declining.asked.size(), 1);
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 3u * 96);
    for (const TStoredValue& v : values)
        EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) + 2) << v.Time;
    marks = fx.Marks(Out, "0009");
    ASSERT_EQ(marks.size(), 1u);
    // The first day was finished and passed on by the cancelled run, so only the two remaining
    // days follow now.
    EXPECT_DOUBLE_EQ(std::get<0>(marks[0]), day + 1);
    EXPECT_DOUBLE_EQ(std::get<1>(marks[0]), day + 3);
}

// New input data and marks for the same days arrive together. The update has to join them without
// computing a day twice, and the marks of the dependant show how it divided the work.
TEST_F(VirtualSensorTest, NewDataExtendsFromTheDayBeforeTheLastStoredValue)
{
    const double may13 = At(2024, 5, 13);
    // The last day of the input ends at 08:00, so the end of the new data lies inside a day.
    StoreHourlyInput(may13 - 3, At(2024, 5, 20, 8));
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 * 10");
    fx.AddVirtual(Out, p);
    // Stored as computed, because days stored as measured would not be replaced. -1 cannot come
    // from X1 * 10, so it shows which values were left untouched. The last one is at 13:00 on 14
    // May, which makes 13 May the day to start from.
    fx.Store(Out, "0001",
             TVirtualFixture::Grid(may13 - 3, At(2024, 5, 14, 13), Quarter, [](double) { return -1.0; }),
             Quarter, true);
    TSsParameter dependant = FormulaSensor("0009", Quarter, {Out + "/0001"}, "X1");
    fx.AddVirtual(Out, dependant);

    // The transfer of the new data also marked its days: each day is computed once.
    MarkVirtualSensorsInvalid(fx.Workspace(), In + "/0001", At(2024, 5, 14), At(2024, 5, 20));
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const auto marks = fx.Marks(Out, "0009");
    // The periods come in the order in which they were computed, not by date: first the marked
    // days, then the new data before and after them.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_DOUBLE_EQ(std::get<0>(marks[0]), At(2024, 5, 14)); // the marked days
    EXPECT_DOUBLE_EQ(std::get<1>(marks[0]), At(2024, 5, 20));
    EXPECT_DOUBLE_EQ(std::get<0>(marks[1]), may13); // the new data around them, 13 May again in full
    EXPECT_DOUBLE_EQ(std::get<1>(marks[1]), At(2024, 5, 14));
    EXPECT_DOUBLE_EQ(std::get<0>(marks[2]), At(2024, 5, 20));
    EXPECT_DOUBLE_EQ(std::get<1>(marks[2]), At(2024, 5, 21));
    for (const TStoredValue& v : fx.Read(Out, "0001")) {
        // 13 May 00:00 closes 12 May and therefore keeps its old value.
        if (TimeNotAfter(v.Time, may13))
            EXPECT_FLOAT_EQ(v.Value, -1) << v.Time; // before 13 May: as stored
        else if (TimeNotAfter(v.Time, At(2024, 5, 20, 8)))
            EXPECT_FLOAT_EQ(v.Value, HourOf(v.Time) * 10) << v.Time;
        else
            EXPECT_EQ(v.Flags, vfNoValueAtTime) << v.Time;
    }
}

// Days entered as measured in a virtual sensor win over the formula, even in a full recomputation.
TEST_F(VirtualSensorTest, MeasuredDaysAreNeverReplaced)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 2);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1");
    fx.AddVirtual(Out, p);
    // A day of the virtual sensor entered by hand.
    fx.Store(Out, "0001", TVirtualFixture::Grid(day + 1, day + 2, Quarter, [](double) { return 7.0; }),
             Quarter);
    // Without this only new data would be looked at; the full recomputation is the stronger case,
    // as it goes over the hand-entered day as well.
    ResetInvalidRanges(fx.StationFolder(Out), "0001");
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    for (const TStoredValue& v : fx.Read(Out, "0001"))
        EXPECT_FLOAT_EQ(v.Value, TimeAfter(v.Time, day + 1) ? 7 : HourOf(v.Time)) << v.Time;
}

// Two sensors that read each other must end in one message and a failed update instead of an
// endless chain of updates.
TEST_F(VirtualSensorTest, CycleIsReportedAndNothingHangs)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 1);
    // The first source is sound and only the second closes the circle, so the check has to look at
    // all inputs and not just at X1.
    TSsParameter a = FormulaSensor("0001", Quarter, {In + "/0001", Out + "/0002"}, "X1 + X2");
    TSsParameter b = FormulaSensor("0002", Quarter, {Out + "/0001"}, "X1");
    fx.AddVirtual(Out, a);
    fx.AddVirtual(Out, b);
    TMessageCapture messages;
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Failed);
    ASSERT_EQ(messages.Messages().size(), 1);
    // The message lists the whole path and returns to the sensor it began with.
    EXPECT_EQ(messages.Messages()[0], "Virtual sensors refer to each other in a circle: " + Out +
                                          "/0001 -> " + Out + "/0002 -> " + Out + "/0001");
    EXPECT_TRUE(fx.Read(Out, "0001").empty());

    // A sensor that reads itself directly.
    TSsParameter self = FormulaSensor("0003", Quarter, {Out + "/0003"}, "X1");
    fx.AddVirtual(Out, self);
    // Cleared so that the count below belongs to the second case alone.
    messages.Clear();
    EXPECT_EQ(fx.Update(Out, "0003"), TVSUpdateOutcome::Failed);
    EXPECT_EQ(messages.Messages().size(), 1);
}

// An update holds a lock file in the station's folder. The test takes that lock itself to play the
// part of another update.
TEST_F(VirtualSensorTest, TwoUpdatesOfOneSensorNeverRunAtOnce)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 1);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1");
    fx.AddVirtual(Out, p);
    // The name has to match the one the update uses, with the sensor number in it. A wait of 0
    // means that the lock is either free now or the test stops.
    QLockFile other(fx.StationFolder(Out) + "VSU0001.lck");
    ASSERT_TRUE(other.tryLock(0));
    TVSUpdateRun update(CreateVirtualSensor(fx.Params(Out, "0001"), 0, nullptr, Out, fx.Workspace()), 0, 0,
                        true);
    // Shortened so that the update gives up quickly; fx.Update offers no access to this, hence the
    // run made by hand.
    update.LockWaitMilliseconds = 50;
    EXPECT_EQ(update.Execute(), TVSUpdateOutcome::Busy);
    EXPECT_TRUE(fx.Read(Out, "0001").empty());
    // Once released, the same sensor updates normally, so the refused run has left no lock of its
    // own.
    other.unlock();
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    EXPECT_EQ(fx.Read(Out, "0001").size(), 96u);
}

// Sensor 0042 is never made. This has an outcome of its own, apart from Failed, and the message
// names the source so that the user knows what to repair.
TEST_F(VirtualSensorTest, SourceThatCannotBeOpenedIsNamed)
{
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0042"}, "X1");
    fx.AddVirtual(Out, p);
    TMessageCapture messages;
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::SourcesFailed);
    EXPECT_EQ(messages.Messages(), QStringList{"Source sensor " + In + "/0042 could not be accessed!"});
}

// With no input there is no data to set the range, so the update takes the current day and the
// current time as its limit.
TEST_F(VirtualSensorTest, SensorWithoutInputsComputesOnlyUpToNow)
{
    const double now = At(2024, 3, 10, 6);
    // The clock is fixed at 06:00 so that the result does not depend on when the test runs. It is
    // reset before the assertions, since a failing ASSERT would leave it fixed for later tests.
    const TNowSource previous = SetNowSource([now] { return now; });
    TSsParameter p = FormulaSensor("0001", Quarter, {}, "3");
    fx.AddVirtual(Out, p);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    SetNowSource(previous);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u); // today only
    EXPECT_FLOAT_EQ(values[0].Value, 3);
    // The day is still filled up to midnight, with placeholders in place of values after 06:00.
    EXPECT_EQ(values.back().Flags, vfNoValueAtTime); // after now
}

// Computes single values from an input passed in directly. Neither sensor is entered in the
// workspace and no source is opened; the table sensor needs just its tables on disk.
TEST_F(VirtualSensorTest, LiveValues)
{
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 * 2");
    auto* def = p.VirtualDef.As<TViFormel>();
    def->Formula[2] = "-1";
    def->Condition[2] = "X1 > 100";
    auto sensor = CreateVirtualSensor(p, 0, nullptr, Out, fx.Workspace());
    // 3 leaves the condition false, so the main formula gives 6; 300 makes it true and the second
    // formula takes over with -1.
    sensor->CalcValue(3);
    EXPECT_FLOAT_EQ(sensor->ResultValue, 6);
    sensor->CalcValue(300);
    EXPECT_FLOAT_EQ(sensor->ResultValue, -1);

    TSsParameter t;
    InitSensorParams("0002", t);
    t.VirtualType = vtTable;
    t.VirtualDef = CreateVirtualDefinition(vtTable);
    fx.MakeValidityList(Out, "STAB0002", {{At(2000, 1, 1), 1}});
    fx.MakeFloatTable(Out, "STABT001", {"INVAL", "OUTVAL"}, {{0, 0}, {1, 10}});
    auto table = CreateVirtualSensor(t, 0, nullptr, Out, fx.Workspace());
    table->CalcValue(0.5f);
    // Halfway between (0, 0) and (1, 10).
    EXPECT_FLOAT_EQ(table->ResultValue, 5);
}

// The formula is compiled when the sensor is created, so a faulty one is refused there, before any
// update or store is involved.
TEST_F(VirtualSensorTest, FormulaThatDoesNotCompileMakesNoSensor)
{
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 +");
    EXPECT_THROW(CreateVirtualSensor(p, 0, nullptr, Out, fx.Workspace()), EExpression);
}

} // namespace

namespace {

// Without a grid the result gets exactly the stamps of input 1. The formula packs four variables
// into one number, each at its own scale, so that one comparison checks them all.
TEST_F(VirtualSensorTest, AperiodicSensorFollowsTheStampsOfInputOne)
{
    const double day = At(2024, 3, 10);
    fx.AddMeasured(In, "0008", 0);
    fx.Store(In, "0008", {{day + 1.0 / 24, 1, 0}, {day + 2.5 / 24, 2, 0}, {day + 5.0 / 24, 3, 0}}, 0);
    TSsParameter p =
        FormulaSensor("0001", 0, {In + "/0008"}, "X1 + DELTATIME / 36000 + VALPOS * 100 + X0 * 1000");
    fx.AddVirtual(Out, p);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(SameTime(values[0].Time, day + 1.0 / 24));
    EXPECT_FLOAT_EQ(values[0].Value, 1 + 1 + 100 + 1000); // X0 is X1 itself at the first step
    // From 01:00 to 02:30 are 1.5 h, the position is 2 and the previous input 1: 2 + 1.5 + 200 +
    // 1000 = 1203.5.
    EXPECT_FLOAT_EQ(values[1].Value, 2 + 1.5 + 200 + 1000);
    EXPECT_FLOAT_EQ(values[2].Value, 3 + 2.5 + 300 + 2000);
}

// The range statistic of the evaluations: the window in hours as the sum, 3600 s per hour as
// the integral.
class TWindowStatistic : public IRangeStatisticService {
public:
    double CalcRangeSum(TSensorData&, int mode, double start, double end) override
    {
        // Times are in days, so the difference times 24 is the window in hours.
        const double hours = (end - start) * 24;
        return mode == 0 ? hours : hours * 3600;
    }
};

// SUM and INTEGRATE get their results from a registered service, here replaced by one that returns
// the length of the window. The stored value therefore shows which window was passed and not what
// the input held.
TEST_F(VirtualSensorTest, SumAndIntegrateReadTheWindowBeforeTheStep)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 1);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "SUM(7; 9000)");
    auto* def = p.VirtualDef.As<TViFormel>();
    def->Condition[2] = "TRUE";
    // 36000 tenths are one hour. The sum gives 1, and the integral gives 3600, which the unit
    // 'min' divides by 60.
    def->Formula[2] = "SUM(1; 36000) + INTEGRATE(1; 36000; 'min')";
    fx.AddVirtual(Out, p);
    TWindowStatistic statistic;
    TService<IRangeStatisticService>::Register(&statistic);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    // The service is a local object known only by its pointer, so it is withdrawn before it goes
    // out of scope, and before an ASSERT could leave the test early.
    TService<IRangeStatisticService>::Register(nullptr);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    // There is no input 7: the main formula fails, and formula 2 gives 1 h + 60 min.
    for (const TStoredValue& v : values)
        EXPECT_NEAR(v.Value, 61, 1e-4) << v.Time;
}

// A window sum whose value tells which state of the source it read.
class TSourceStateStatistic : public IRangeStatisticService {
public:
    // Ignores the window and returns the current state, so a stored 1 or 2 tells during which of
    // the two updates the stamp was computed.
    double CalcRangeSum(TSensorData&, int, double, double) override { return state; }
    double state = 1;
};

// Values of a source day replaced (by an import, the editor or a raw transfer, which all mark the
// days they stored): the sums whose window reaches back into that day are computed again too, the
// next day's first hour among them, and no day beyond.
TEST_F(VirtualSensorTest, WindowSumsOfTheNextDayFollowValuesReplacedInTheSource)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 3);
    // A window of one hour: the sums up to 01:00 reach back into the day before.
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "SUM(1; 36000)");
    fx.AddVirtual(Out, p);
    TSourceStateStatistic statistic;
    TService<IRangeStatisticService>::Register(&statistic);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    // Stands for the replaced source values. From here on a recomputed stamp stores 2, while an
    // untouched one keeps its 1.
    statistic.state = 2;
    // Only the first day is marked in the source; that the second is computed too has to come from
    // the window of the formula.
    MarkVirtualSensorsInvalid(fx.Workspace(), In + "/0001", day, day + 1);
    EXPECT_EQ(fx.Update(Out, "0001"), TVSUpdateOutcome::Stored);
    TService<IRangeStatisticService>::Register(nullptr);
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 3u * 96);
    for (const TStoredValue& v : values)
        EXPECT_EQ(v.Value, TimeNotAfter(v.Time, day + 2) ? 2 : 1) << v.Time - day;
    EXPECT_TRUE(fx.Marks(Out, "0001").empty());
}

} // namespace

namespace {

// Reading a value is enough to start the update: this test never calls fx.Update, so the value can
// only come from the computation that the read sets off.
TEST_F(VirtualSensorTest, ReadingAVirtualSensorBringsItUpToDateFirst)
{
    // Connects the reading of sensors with the updates; both the read and the live value below go
    // through the registered services.
    RegisterVirtualSensorServices();
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day, day + 1);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 * 3");
    fx.AddVirtual(Out, p);
    double value = 0;
    std::uint16_t flags = 0;
    QString error;
    ReadSensorValueAt(fx.Workspace(), Out, "0001", day + 0.5, value, flags, 0, true, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The hour at noon is 12, times 3.
    EXPECT_DOUBLE_EQ(value, 36);
    EXPECT_EQ(flags, 0);
    EXPECT_FLOAT_EQ(TService<ILiveVirtualSensorService>::Get()->CalcLiveValue(p, 0, Out, fx.Workspace(), 2),
                    6);
}

} // namespace

namespace {

// Runs the update on its own thread with a given range, whose ends lie inside days, and checks
// which days that covers.
TEST_F(VirtualSensorTest, UpdateThreadComputesTheWholeDaysOfAnExplicitRange)
{
    const double day = At(2024, 3, 10);
    StoreHourlyInput(day - 1, day + 3);
    TSsParameter p = FormulaSensor("0001", Quarter, {In + "/0001"}, "X1 - 1");
    fx.AddVirtual(Out, p);
    // From 12:00 on the first day to 16:48 on the second. Both ends go back to the midnight before
    // them, so exactly one day is computed.
    TVSUpdateThread thread(CreateVirtualSensor(p, 0, nullptr, Out, fx.Workspace()), day + 0.5, day + 1.7,
                           true, nullptr);
    QString doneSensor;
    QObject::connect(&thread, &TVSUpdateThread::UpdateDone,
                     [&](const QString&, const QString& sensor, int) { doneSensor = sensor; });
    thread.start();
    // The limit of 60 s turns a hanging thread into a failed test.
    ASSERT_TRUE(thread.wait(QDeadlineTimer(60000)));
    // Handles events still queued for this thread. doneSensor is read only after this and after
    // the wait, so whichever thread runs the lambda, it is done by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(thread.Outcome(), TVSUpdateOutcome::Stored);
    EXPECT_EQ(doneSensor, "0001");
    const std::vector<TStoredValue> values = fx.Read(Out, "0001");
    ASSERT_EQ(values.size(), 96u);
    EXPECT_TRUE(SameTime(values.front().Time, day + 1.0 / 96));
    EXPECT_TRUE(SameTime(values.back().Time, day + 1));
    // The fourth stamp is 01:00: 1 - 1 = 0.
    EXPECT_FLOAT_EQ(values[3].Value, 0);
}

} // namespace

namespace {

// The sources begin two days before the first table is valid. The two kinds of sensor treat this
// differently, so both are checked on the same dates.
TEST_F(VirtualSensorTest, ValidityListStartingAfterTheSources)
{
    const double day = At(2024, 6, 29);
    fx.AddMeasured(In, "0004", Quarter);
    fx.AddMeasured(In, "0005", Quarter);
    fx.Store(In, "0004", TVirtualFixture::Grid(day, day + 3, Quarter, [](double) { return 1.5; }), Quarter);
    fx.Store(In, "0005", TVirtualFixture::Grid(day, day + 3, Quarter, [](double) { return 0.0; }), Quarter);

    // A table sensor computes from the first validity date on.
    TSsParameter table;
    InitSensorParams("0002", table);
    table.VirtualType = vtTable;
    table.VirtualDef = CreateVirtualDefinition(vtTable);
    table.VirtualDef->SourceStation[1] = In;
    table.VirtualDef->SourceSensor[1] = "0004";
    fx.AddVirtual(Out, table);
    fx.MakeValidityList(Out, "STAB0002", {{day + 2, 1}});
    fx.MakeFloatTable(Out, "STABT001", {"INVAL", "OUTVAL"}, {{1, 10}, {2, 20}});
    EXPECT_EQ(fx.Update(Out, "0002"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> tableValues = fx.Read(Out, "0002");
    // Only the last of the three days; the two before it have no table and get no values, not even
    // placeholders.
    ASSERT_EQ(tableValues.size(), 96u);
    EXPECT_TRUE(SameTime(tableValues.front().Time, day + 2 + 1.0 / 96));

    // An ETA sensor keeps its start and uses the first table.
    TSsParameter eta;
    InitSensorParams("0003", eta);
    eta.VirtualType = vtEta;
    eta.VirtualDef = CreateVirtualDefinition(vtEta);
    eta.VirtualDef->SourceStation[1] = eta.VirtualDef->SourceStation[2] = In;
    eta.VirtualDef->SourceSensor[1] = "0004";
    eta.VirtualDef->SourceSensor[2] = "0005";
    fx.AddVirtual(Out, eta);
    fx.MakeValidityList(Out, "SETATV0", {{day + 2, 1}});
    fx.MakeFloatTable(Out, "SETAT001", {"WLEVEL", "QMIN", "QMAX"}, {{1, 5, 25}, {2, 10, 50}});
    EXPECT_EQ(fx.Update(Out, "0003"), TVSUpdateOutcome::Stored);
    const std::vector<TStoredValue> etaValues = fx.Read(Out, "0003");
    ASSERT_EQ(etaValues.size(), 3u * 96);
    // Halfway between 25 and 50. The minimum would be 7.5 here, so the value also shows which of
    // the two the factor 0 selects.
    EXPECT_FLOAT_EQ(etaValues.front().Value, 37.5); // factor 0: the maximum at level 1.5
}

} // namespace
