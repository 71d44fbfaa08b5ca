// Every value written comes back through the cursor, bit for bit, whichever way it is read:
// forwards and backwards by values, in large steps, by days and by Locate. Days of changing
// length, gaps, midnight values and flags keep the block-crossing paths busy.

#include "core/base/NumericHelpers.h"
#include "tests/support/TestSensorStore.h"

#include <gtest/gtest.h>

using namespace seriestest;

namespace {

struct TReadValue {
    double Time;
    float Value;
    std::uint16_t Flags;
    bool operator==(const TReadValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TReadValue& v)
{
    return out << FormatYYYYMMDDHHNNSS(v.Time).toStdString() << " (" << v.Time << ") " << v.Value << " flags "
               << v.Flags;
}

constexpr double FirstDay = 45000;

// Forty days, some left out; day d holds a count that rises, falls and jumps, on irregular tenths
// of a second, the last value of every third day stamped at midnight. Then days on a quarter-hour
// grid up to midnight, the cursor's decoding keeping the times of the days before: the same grid
// again, with a value left out, on a half-hour grid, and full once more.
std::vector<TValueRow> WrittenRows()
{
    std::vector<TValueRow> rows;
    for (int d = 0; d < 40; ++d) {
        if (d % 9 == 4 || d == 20 || d == 21)
            continue;
        const int count = d == 30 ? 3000 : 1 + (d * 37) % 160;
        const std::int32_t step = (TenthsPerDay - 10) / count;
        for (int k = 0; k < count; ++k) {
            std::int32_t tenth = 1 + k * step + (k * 7) % 5;
            if (k == count - 1 && d % 3 == 0)
                tenth = TenthsPerDay;
            const int flags = k % 11 == 5 ? vfNoValue : k % 7 == 3 ? vfNotForStatistics : 0;
            rows.push_back({FirstDay + d + tenth / double(TenthsPerDay), d * 1000 + k * 0.25 - 77.125, flags});
        }
    }
    constexpr std::int32_t quarterHour = TenthsPerDay / 96;
    for (int d = 40; d < 46; ++d) {
        const std::int32_t step = d == 44 ? 2 * quarterHour : quarterHour;
        for (std::int32_t tenth = step; tenth <= TenthsPerDay; tenth += step) {
            if (d == 42 && tenth == 50 * quarterHour)
                continue;
            rows.push_back({FirstDay + d + tenth / double(TenthsPerDay), d * 10 + tenth * 1e-3, 0});
        }
    }
    return rows;
}

// What the cursor must show for the rows: the record's day and tenth, the value as stored (a
// float) through the output conversion.
std::vector<TReadValue> Expected(const std::vector<TValueRow>& rows, const TDisplayChainParams& params)
{
    std::vector<TReadValue> values;
    for (const TValueRow& row : rows) {
        double day;
        std::int32_t tenth;
        StorageDayAndTime(row.Time, day, tenth);
        const float stored = float(row.Value);
        values.push_back({day + tenth / double(TenthsPerDay),
                          params.Transform ? params.Factor * stored + params.Offset : stored,
                          std::uint16_t(row.Flags)});
    }
    return values;
}

TReadValue Current(const TBinSensorData& c)
{
    return {c.CurTime, c.CurValue, c.CurFlags};
}

class SensorStoreReadBack : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        rows = WrittenRows();
        store.Write(rows, 0);
        if (GetParam()) {
            params.Transform = true;
            params.Factor = 1.5f;
            params.Offset = -2.25f;
        }
        expected = Expected(rows, params);
        cursor = std::make_unique<TBinSensorData>(store.Folder(), TTestStore::Sensor, params);
    }

    TTestStore store;
    std::vector<TValueRow> rows;
    TDisplayChainParams params;
    std::vector<TReadValue> expected;
    std::unique_ptr<TBinSensorData> cursor;
};

} // namespace

TEST_P(SensorStoreReadBack, ForwardsAndBackwardsByValues)
{
    TBinSensorData& c = *cursor;
    std::vector<TReadValue> forwards;
    c.First();
    do {
        forwards.push_back(Current(c));
        c.MoveBy(1);
    } while (!c.AtEnd);
    EXPECT_EQ(forwards, expected);

    std::vector<TReadValue> backwards;
    c.Last();
    c.LastOfDay();
    do {
        backwards.push_back(Current(c));
        c.MoveBy(-1);
    } while (!c.AtBegin);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
}

TEST_P(SensorStoreReadBack, LargeStepsLandOnTheValueCountedTo)
{
    TBinSensorData& c = *cursor;
    for (int step : {37, 160, 1999}) {
        c.First();
        for (size_t i = 0; i + step < expected.size(); i += step) {
            ASSERT_EQ(Current(c), expected[i]) << "step " << step;
            c.MoveBy(step);
        }
        c.Last();
        c.LastOfDay();
        for (size_t i = expected.size() - 1; i >= size_t(step); i -= step) {
            ASSERT_EQ(Current(c), expected[i]) << "step -" << step;
            c.MoveBy(-step);
        }
    }
}

TEST_P(SensorStoreReadBack, ByDaysAndByLocate)
{
    TBinSensorData& c = *cursor;
    std::vector<TReadValue> byDays;
    c.First();
    for (;;) {
        c.LastOfDay();
        const int count = c.BlockCount;
        c.FirstOfDay();
        for (int i = 1; i <= count; ++i) {
            byDays.push_back(Current(c));
            if (i < count)
                c.MoveBy(1);
        }
        c.MoveByDays(1);
        if (c.AtEnd)
            break;
    }
    EXPECT_EQ(byDays, expected);

    // Every stored time is found; a time just before a value stands on that value.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(c.Locate(expected[i].Time)) << expected[i];
        ASSERT_EQ(Current(c), expected[i]);
    }
    for (size_t i = expected.size(); i-- > 1;) {
        const double before = expected[i].Time - 0.5 / TenthsPerDay;
        if (before <= expected[i - 1].Time)
            continue;
        EXPECT_FALSE(c.Locate(before));
        ASSERT_EQ(Current(c), expected[i]) << "before " << expected[i];
    }
}

// A reader that goes forwards by time, as a recompute reads its inputs: stored times one after
// the other, some twice, some skipped, and times between them. Every read lands where a cursor
// sent there from the first value lands.
TEST_P(SensorStoreReadBack, ForwardReadsByTimeLandWhereASearchLands)
{
    TBinSensorData& c = *cursor;
    TBinSensorData searched(store.Folder(), TTestStore::Sensor, params);
    std::vector<double> times;
    for (size_t i = 0; i < expected.size(); i += 1 + i % 3) {
        times.push_back(expected[i].Time);
        if (i % 5 == 0)
            times.push_back(expected[i].Time);
        if (i + 1 < expected.size() && i % 4 == 1 &&
            DayOfTimeStamp(expected[i].Time) == DayOfTimeStamp(expected[i + 1].Time))
            times.push_back((expected[i].Time + expected[i + 1].Time) / 2);
    }
    times.push_back(expected.back().Time + 1);
    c.First();
    for (const double t : times) {
        searched.First();
        const bool found = searched.Locate(t);
        ASSERT_EQ(c.Locate(t), found) << FormatYYYYMMDDHHNNSS(t).toStdString();
        ASSERT_EQ(Current(c), Current(searched));
        ASSERT_EQ(c.AtEnd, searched.AtEnd);
    }
}

// Interpolated reads going forwards: a stored time gives the value as it stands, a time between
// two values of a day the straight line between them.
TEST_P(SensorStoreReadBack, ForwardInterpolatedReads)
{
    TBinSensorData& c = *cursor;
    c.First();
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        const TReadValue& a = expected[i];
        const TReadValue& b = expected[i + 1];
        std::uint16_t flags = 0;
        ASSERT_EQ(c.InterpolatedValue(a.Time, flags), double(a.Value)) << a;
        ASSERT_EQ(flags, a.Flags) << a;
        if (DayOfTimeStamp(a.Time) != DayOfTimeStamp(b.Time) || i % 2 == 0)
            continue;
        const double t = a.Time + (b.Time - a.Time) / 3;
        ASSERT_EQ(c.InterpolatedValue(t, flags), InterpolateLinear(a.Value, b.Value, a.Time, b.Time, t)) << a;
        ASSERT_EQ(flags, a.Flags | b.Flags) << a;
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndConverted, SensorStoreReadBack, ::testing::Bool());
