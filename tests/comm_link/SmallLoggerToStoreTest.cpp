// From a small logger's day records through the raw file into the sensor's store.

#include "comm/link/SensorReadMode.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "tests/comm_link/SimulatedSmallLogger.h"
#include "tests/core/WorkspaceFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const QString Station = QStringLiteral("0000000001");

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

struct TStoredRecord {
    int Seconds = 0; // after the start of the given day
    float Value = 0;
    std::uint16_t Flags = 0;
};

// Every stored record of the sensor, at most limit.
std::vector<TStoredRecord> StoredRecords(const TWorkspaceFixture& ws, const QString& sensor, double day,
                                         std::size_t limit = 100)
{
    TBinSensorData cursor(ws.StationFolder(Station), sensor, TDisplayChainParams{});
    std::vector<TStoredRecord> records;
    for (cursor.First(); !cursor.AtEnd && records.size() < limit; cursor.MoveBy(1))
        records.push_back(
            {int(std::lround((cursor.CurTime - day) * 86400)), cursor.CurValue, cursor.CurFlags});
    return records;
}

// Every stored value of the sensor as (seconds after the day's start, value).
std::vector<std::pair<int, float>> StoredValues(const TWorkspaceFixture& ws, const QString& sensor,
                                                double day)
{
    std::vector<std::pair<int, float>> values;
    for (const TStoredRecord& r : StoredRecords(ws, sensor, day))
        values.emplace_back(r.Seconds, r.Value);
    return values;
}

// The seconds of every record stored as a value (not left out as missing), after the day's start.
std::vector<int> ValueTimes(const TWorkspaceFixture& ws, const QString& sensor, double day)
{
    std::vector<int> times;
    for (const TStoredRecord& r : StoredRecords(ws, sensor, day, 2000))
        if (!(r.Flags & vfNotForStatistics))
            times.push_back(r.Seconds);
    return times;
}

void AddSensor(TWorkspaceFixture& ws, const QString& sensor, bool aperiodic)
{
    TSsParameter p;
    InitSensorParams(sensor, p);
    if (aperiodic) {
        p.Aperiodic = 1;
        p.Interval = 0;
    }
    ws.AddSensor(Station, p);
}

// A polling job's read of the stream: decoded, stored in the pool and converted with the job's
// rows. The file's name in the pool.
QString PollIntoThePool(const TWorkspaceFixture& ws, const QString& sensor, const QByteArray& stream,
                        TRawPoolOutcome& outcome)
{
    TSmallLoggerSource source{SmallLoggerQuintarra, "V120", Station, sensor};
    source.AperiodicSensor = LoadSensorAperiodic(ws.WorkspaceFolder(), Station, sensor, TWorkspaceFixture::Workspace);
    const TDecodedMemory decoded = DecodeBlockStream(stream, source);
    EXPECT_FALSE(decoded.Items.isEmpty());
    TRawFileToStore read;
    read.Station = Station;
    read.Sensor = sensor;
    read.From = decoded.DateFrom;
    read.To = decoded.DateTo;
    read.Content = decoded.Items.toLatin1();
    read.Mark = TRawFileMark::Job;
    const QString file = StoreRawDataFile(DefaultRawFolder(ws.WorkspaceFolder()), read);
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    run.JobRows = true;
    outcome = ConvertRawPool(run);
    return file;
}

// A day of a logger timing its values every 15 minutes from 00:00:00: a whole one closed, a
// shorter one still being recorded.
TSimulatedSmallLogger::TDay QuarterHourDay(int date, int values = 96, int decimals = 2)
{
    const bool whole = values == 96;
    return {.Date = date,
            .IntervalIndex = 9,
            .Values = values,
            .First = date,
            .TimeStep = 900,
            .AnnouncesNext = whole,
            .Closed = whole,
            .FromMidnight = true,
            .Decimals = decimals};
}

// Every quarter hour from first to last, in seconds.
std::vector<int> QuarterHours(int first, int last)
{
    std::vector<int> times;
    for (int t = first; t <= last; t += 900)
        times.push_back(t);
    return times;
}

} // namespace

// The logger times values to 2 s; values a minute apart whose times lie on half minutes round to
// one minute, and a day must not lose them for that.
TEST(SmallLoggerToStore, QuintarraDayOfHalfMinuteTimesIsStoredWhole)
{
    TWorkspaceFixture ws;
    AddSensor(ws, "0007", true);

    // 15 March 2024, values with times, 2 decimals: 1.00 at 90 s, 1.03 at 150 s, 1.04 at 210 s
    // (times in 2-second steps: 45, 75, 105).
    const QByteArray stream("\x00\x18\x03\x0F\x00\x00\x00\x00\x00\x01\x02"
                            "\xFE\x00\x64\x00\x2D"
                            "\x03\x00\x4B"
                            "\x01\x00\x69"
                            "\xFF",
                            23);
    const TDecodedMemory decoded =
        DecodeBlockStream(stream, {SmallLoggerQuintarra, "V120", Station, QStringLiteral("0007")});
    ASSERT_FALSE(decoded.Items.isEmpty());

    TRawTransferRequest request;
    request.Workspace = TWorkspaceFixture::Workspace;
    request.Text = decoded.Items.toLatin1();
    request.Quiet = true;
    const TRawTransferResult result = TransferRawFile(request);
    EXPECT_EQ(result.Code, "");
    EXPECT_EQ(result.DaysStored, 1);
    const auto values = StoredValues(ws, "0007", EncodeDate(2024, 3, 15));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, 90);
    EXPECT_EQ(values[1].first, 150);
    EXPECT_EQ(values[2].first, 210);
    EXPECT_FLOAT_EQ(values[0].second, 1.00f);
    EXPECT_FLOAT_EQ(values[1].second, 1.03f);
    EXPECT_FLOAT_EQ(values[2].second, 1.04f);
}

// The logger's day before may end with a value of its own at 24:00:00 while the next day begins
// with one at 00:00:00, and a day may hold nothing but its 00:00:00 value. Read by a job and
// converted from the pool: every instant is stored once, no day is refused or kept, and the raw
// file leaves the pool.
TEST(SmallLoggerToStore, MidnightValuesAreStoredOnceAndTheRawFileLeavesThePool)
{
    // 14 March 2024 with times, 2 decimals: 1.00 at 10:00:00, 1.01 at 23:58:00 (and 1.02 at
    // 24:00:00); 15 March: 1.02 at 00:00:00 (and 1.03 at 06:00:00).
    const QByteArray day14 =
        Bytes({24, 3, 14, 10, 0, 0, 1, 0, 1, 2, 254, 0x00, 0x64, 0x46, 0x50, 1, 0xA8, 0x84});
    const QByteArray ownMidnight = Bytes({1, 0xA8, 0xC0});
    const QByteArray day15 = Bytes({24, 3, 15, 0, 0, 0, 0, 0, 1, 2, 254, 0x00, 0x66, 0x00, 0x00});
    const QByteArray at6 = Bytes({1, 0x2A, 0x30});
    const QByteArray end = Bytes({255});
    const std::vector<std::pair<int, int>> to14 = {{36000, 100}, {86280, 101}, {86400, 102}};
    auto with6 = [&] {
        auto values = to14;
        values.emplace_back(86400 + 21600, 103);
        return values;
    };
    struct TCase {
        const char* Name;
        QByteArray Stream;
        std::vector<std::pair<int, int>> Stored; // seconds after 14 March 00:00, hundredths
    } cases[] = {
        {"day before ends at 24:00:00", Bytes({0}) + day14 + ownMidnight + end + day15 + at6 + end, with6()},
        {"day before ends at 23:58:00", Bytes({0}) + day14 + end + day15 + at6 + end, with6()},
        {"only 00:00:00 after a day ending at 24:00:00", Bytes({0}) + day14 + ownMidnight + end + day15 + end,
         to14},
        {"only 00:00:00 after a day ending at 23:58:00", Bytes({0}) + day14 + end + day15 + end, to14},
    };

    TWorkspaceFixture ws;
    int sensorNumber = 7;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString sensor = QString::number(sensorNumber++).rightJustified(4, u'0');
        AddSensor(ws, sensor, true);
        TRawPoolOutcome outcome;
        const QString file = PollIntoThePool(ws, sensor, c.Stream, outcome);
        EXPECT_EQ(outcome.Problems, 0);
        EXPECT_EQ(outcome.Removed, 1);
        EXPECT_FALSE(QFile::exists(DefaultRawFolder(ws.WorkspaceFolder()) + file));
        std::vector<std::pair<int, int>> stored;
        for (const auto& [seconds, value] : StoredValues(ws, sensor, EncodeDate(2024, 3, 14)))
            stored.emplace_back(seconds, int(std::lround(value * 100)));
        EXPECT_EQ(stored, c.Stored);
    }
}

// A logger timing its values every 15 minutes feeds a periodic sensor; each of its days holds
// 00:00:00 to 23:45:00, and the format of its days (here their decimals) may change at midnight.
// The 00:00:00 value ends the day before all the same: 288 values in 288 places, nothing refused,
// and the raw file leaves the pool.
TEST(SmallLoggerToStore, PeriodicSensorStoresEveryValueWhenTheDayFormatChangesAtMidnight)
{
    for (const int decimalsFrom15 : {3, 2}) {
        SCOPED_TRACE(testing::Message() << decimalsFrom15 << " decimals from 15 March");
        TWorkspaceFixture ws;
        AddSensor(ws, "0007", false);
        // 14 March from 00:15:00 (the logger began then), 15 and 16 March whole, 17 March begun
        // with its 00:00:00 value.
        const QByteArray stream = TSimulatedSmallLogger::StreamOf(
            {{.Date = 14, .IntervalIndex = 9, .Values = 95, .First = 14, .TimeStep = 900},
             QuarterHourDay(15, 96, decimalsFrom15),
             QuarterHourDay(16, 96, decimalsFrom15),
             QuarterHourDay(17, 1, decimalsFrom15)});
        TRawPoolOutcome outcome;
        const QString file = PollIntoThePool(ws, "0007", stream, outcome);
        EXPECT_EQ(outcome.Problems, 0);
        EXPECT_FALSE(QFile::exists(DefaultRawFolder(ws.WorkspaceFolder()) + file));
        EXPECT_EQ(ValueTimes(ws, "0007", EncodeDate(2024, 3, 14)), QuarterHours(900, 3 * 86400));
        // 24:00 of 14 and 16 March: the first values of 15 and 17 March.
        const double scale = decimalsFrom15 == 3 ? 1000.0 : 100.0;
        const std::vector<TStoredRecord> records = StoredRecords(ws, "0007", EncodeDate(2024, 3, 14), 400);
        ASSERT_EQ(records.size(), 288u);
        EXPECT_FLOAT_EQ(records[95].Value, float((0x100 + 15) / scale));
        EXPECT_FLOAT_EQ(records[287].Value, float((0x100 + 17) / scale));
    }
}

// Polls of a periodic sensor fed by a timed logger read from the day of the last one: each read
// begins with a 00:00:00 value whose day before it does not hold. That value still reaches its
// place, the day before's stored values stay as they are, and no poll leaves its file in the pool.
TEST(SmallLoggerToStore, PeriodicSensorTakesTheFirstMidnightValueOfEveryPoll)
{
    TWorkspaceFixture ws;
    AddSensor(ws, "0007", false);
    const QString pool = DefaultRawFolder(ws.WorkspaceFolder());
    for (const int firstDay : {14, 15}) {
        SCOPED_TRACE(testing::Message() << "poll from " << firstDay << " March");
        TRawPoolOutcome outcome;
        const QString file = PollIntoThePool(
            ws, "0007",
            TSimulatedSmallLogger::StreamOf(
                {QuarterHourDay(firstDay), QuarterHourDay(firstDay + 1), QuarterHourDay(firstDay + 2, 1)}),
            outcome);
        EXPECT_EQ(outcome.Problems, 0);
        EXPECT_FALSE(QFile::exists(pool + file));
    }
    // 13 March holds its 24:00 only; 14 to 16 March are whole.
    EXPECT_EQ(ValueTimes(ws, "0007", EncodeDate(2024, 3, 14)), QuarterHours(0, 3 * 86400));
    const std::vector<TStoredRecord> records = StoredRecords(ws, "0007", EncodeDate(2024, 3, 13), 400);
    ASSERT_EQ(records.size(), 4u * 96);
    EXPECT_FLOAT_EQ(records[95].Value, 2.70f);      // 24:00 of 13 March: 14 March's first value
    EXPECT_FLOAT_EQ(records[96 + 95].Value, 2.71f); // 24:00 of 14 March: 15 March's first value
}

// A day of values on an hourly grid ends with its own value at 24:00; the logger's next day
// carries times and begins with a value at 00:00:00, the same instant. The grid day's own value is
// kept and the instant is stored once.
TEST(SmallLoggerToStore, GridDayKeepsItsOwnMidnightValueBeforeATimedDay)
{
    TWorkspaceFixture ws;
    AddSensor(ws, "0007", true);
    // 14 March hourly from 00:00 (its 24th value, 0x100 + 14 + 12 * 3 - 11, lies at 24:00); 15
    // March timed, 0x100 + 40 at 00:00:00, + 3 at 01:00:00, - 1 at 02:00:00.
    const QByteArray stream = TSimulatedSmallLogger::StreamOf({{.Date = 14, .Values = 24, .First = 14},
                                                               {.Date = 15,
                                                                .IntervalIndex = 0,
                                                                .Values = 3,
                                                                .First = 40,
                                                                .TimeStep = 3600,
                                                                .AnnouncesNext = false,
                                                                .FromMidnight = true}});
    TRawPoolOutcome outcome;
    const QString file = PollIntoThePool(ws, "0007", stream, outcome);
    EXPECT_EQ(outcome.Problems, 0);
    EXPECT_FALSE(QFile::exists(DefaultRawFolder(ws.WorkspaceFolder()) + file));
    const std::vector<TStoredRecord> records = StoredRecords(ws, "0007", EncodeDate(2024, 3, 14));
    ASSERT_EQ(records.size(), 26u);
    EXPECT_EQ(records[23].Seconds, 86400);
    EXPECT_FLOAT_EQ(records[23].Value, (0x100 + 14 + 25) / 100.0f);
    EXPECT_EQ(records[24].Seconds, 86400 + 3600);
    EXPECT_FLOAT_EQ(records[24].Value, (0x100 + 40 + 3) / 100.0f);
}

namespace {

// Every record stored from 13 March 2024 on as (seconds, hundredths or thousandths, flags).
std::vector<std::tuple<int, int, int>> StoredSeries(const TWorkspaceFixture& ws, double scale)
{
    std::vector<std::tuple<int, int, int>> series;
    for (const TStoredRecord& r : StoredRecords(ws, "0007", EncodeDate(2024, 3, 13), 1000))
        series.emplace_back(r.Seconds, int(std::lround(r.Value * scale)), r.Flags);
    return series;
}

} // namespace

// A logger timing its values every 15 minutes feeds a periodic sensor and is polled while it
// records a day, then once more after the day closed; its day format may change at the midnight
// before. Each poll stores what the logger sent up to then and nothing later (no value after 20:45
// before the logger recorded it), every raw file leaves the pool, and the store ends as one read of
// the same memory leaves it. A day closed at 23:45, its 24:00 value coming with the next poll, is
// stored at once and completed then.
TEST(SmallLoggerToStore, TimedLoggerPolledDuringTheDayStoresOnlyWhatItSentAndTheNextPollCompletesIt)
{
    using TDays = std::vector<TSimulatedSmallLogger::TDay>;
    auto streamOf = [](const TDays& days) {
        QByteArray stream(1, '\0');
        for (const TSimulatedSmallLogger::TDay& day : days)
            stream += TSimulatedSmallLogger::DayRecord(day);
        return stream;
    };
    for (const int decimals : {2, 3}) {
        const TDays oneRead = {QuarterHourDay(14), QuarterHourDay(15, 96, decimals), QuarterHourDay(16, 1, decimals)};
        struct TCase {
            const char* Name;
            std::vector<TDays> Polls;
            int LastSentOnFirstPoll; // seconds of 15 March
        } cases[] = {
            {"polled at 20:45, then after midnight",
             {{QuarterHourDay(14), QuarterHourDay(15, 84, decimals)}, {oneRead[1], oneRead[2]}},
             20 * 3600 + 45 * 60},
            {"closed at 23:45, its 24:00 with the next poll", {{oneRead[0], oneRead[1]}, {oneRead[2]}},
             23 * 3600 + 45 * 60},
        };
        const double scale = decimals == 3 ? 1000.0 : 100.0;
        TWorkspaceFixture reference;
        AddSensor(reference, "0007", false);
        TRawPoolOutcome outcome;
        PollIntoThePool(reference, "0007", streamOf(oneRead), outcome);
        ASSERT_EQ(outcome.Problems, 0);
        const auto expected = StoredSeries(reference, scale);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << decimals << " decimals from 15 March");
            TWorkspaceFixture ws;
            AddSensor(ws, "0007", false);
            for (std::size_t poll = 0; poll < c.Polls.size(); ++poll) {
                const QString file = PollIntoThePool(ws, "0007", streamOf(c.Polls[poll]), outcome);
                EXPECT_EQ(outcome.Problems, 0) << "poll " << poll + 1;
                EXPECT_FALSE(QFile::exists(DefaultRawFolder(ws.WorkspaceFolder()) + file)) << "poll " << poll + 1;
                if (poll == 0) {
                    // 13 March holds its 24:00 only; nothing after the last value sent is a value.
                    EXPECT_EQ(ValueTimes(ws, "0007", EncodeDate(2024, 3, 14)),
                              QuarterHours(0, 86400 + c.LastSentOnFirstPoll));
                    EXPECT_EQ(StoredRecords(ws, "0007", EncodeDate(2024, 3, 13), 1000).size(), 3u * 96);
                }
            }
            EXPECT_EQ(StoredSeries(ws, scale), expected);
        }
        // 15 March whole, its 21:00 value the logger's own: 0x100 + 15 + 42 * 3 - 42.
        EXPECT_EQ(ValueTimes(reference, "0007", EncodeDate(2024, 3, 14)), QuarterHours(0, 2 * 86400));
        ASSERT_EQ(expected.size(), 3u * 96);
        EXPECT_EQ(std::get<1>(expected[96 + 96 + 83]), 0x100 + 15 + 42 * 3 - 42);
    }
}

// A timed day ending with a value of its own at 24:00:00 and the next day's value at 00:00:00 are
// one instant; the store keeps the same one of them whether one read brings both days or the
// polls split between them.
TEST(SmallLoggerToStore, SharedMidnightKeepsTheSameValueHoweverThePollsSplit)
{
    // 14 March every 15 minutes from 00:15:00 to 24:00:00 (last value 0x100 + 14 + 48 * 3 - 47),
    // 15 March from 00:00:00 (0x100 + 15) to 20:45:00.
    const TSimulatedSmallLogger::TDay day14{.Date = 14, .IntervalIndex = 9, .Values = 96, .First = 14, .TimeStep = 900};
    const TSimulatedSmallLogger::TDay day15 = QuarterHourDay(15, 84);
    const std::vector<std::vector<TSimulatedSmallLogger::TDay>> splits[] = {
        {{day14, day15}},
        {{day14}, {day15}},
    };
    std::vector<float> atMidnight;
    for (const auto& polls : splits) {
        TWorkspaceFixture ws;
        AddSensor(ws, "0007", false);
        for (const auto& days : polls) {
            QByteArray stream(1, '\0');
            for (const auto& day : days)
                stream += TSimulatedSmallLogger::DayRecord(day);
            TRawPoolOutcome outcome;
            PollIntoThePool(ws, "0007", stream, outcome);
            EXPECT_EQ(outcome.Problems, 0);
        }
        const std::vector<TStoredRecord> records = StoredRecords(ws, "0007", EncodeDate(2024, 3, 14), 400);
        ASSERT_GE(records.size(), 96u);
        EXPECT_EQ(records[95].Seconds, 86400);
        atMidnight.push_back(records[95].Value);
    }
    EXPECT_FLOAT_EQ(atMidnight[0], atMidnight[1]) << "one read against two";
    EXPECT_FLOAT_EQ(atMidnight[0], (0x100 + 15) / 100.0f);
}

// A logger whose times lie off its interval's places (started at 00:05, or timing 2 s after the
// quarter hour) polled during the day into an aperiodic sensor: the day it finishes holds every
// value it sent once, at its time, and nothing between them.
TEST(SmallLoggerToStore, LoggerOffItsIntervalsPlacesLeavesNoMissingValuesBetweenItsValues)
{
    for (const int offset : {300, 2}) {
        SCOPED_TRACE(testing::Message() << "times " << offset << " s after the quarter hour");
        auto day = [offset](int date, int values) {
            TSimulatedSmallLogger::TDay d = QuarterHourDay(date, values);
            d.TimeOffset = offset;
            return d;
        };
        TWorkspaceFixture ws;
        AddSensor(ws, "0007", true);
        TRawPoolOutcome outcome;
        // Polled at 08:10, then after midnight.
        for (const QByteArray& stream : {TSimulatedSmallLogger::StreamOf({day(14, 96), day(15, 33)}),
                                         TSimulatedSmallLogger::StreamOf({day(15, 96), day(16, 1)})}) {
            PollIntoThePool(ws, "0007", stream, outcome);
            EXPECT_EQ(outcome.Problems, 0);
        }
        std::vector<int> expected;
        for (int k = 0; k < 96; ++k)
            expected.push_back(offset + k * 900);
        std::vector<int> stored;
        for (const TStoredRecord& r : StoredRecords(ws, "0007", EncodeDate(2024, 3, 15), 1000))
            if (r.Seconds > 0 && r.Seconds <= 86400) {
                stored.push_back(r.Seconds);
                EXPECT_FALSE(r.Flags & vfNotForStatistics) << r.Seconds;
            }
        EXPECT_EQ(stored, expected);
    }
}

// A logger polled at 08:10 whose clock is then set 7 minutes on (the small-logger window's "set
// time"), polled again after midnight, into an aperiodic sensor: the store holds the values it
// sent, at their times, and nothing it did not send.
TEST(SmallLoggerToStore, ALoggerWhoseClockIsSetAfterAPollGetsNoInventedRecords)
{
    TWorkspaceFixture ws;
    AddSensor(ws, "0007", true);
    TSimulatedSmallLogger::TDay reset = QuarterHourDay(15, 96);
    reset.ClockSetBefore = 33;
    reset.ClockShift = 420;
    TSimulatedSmallLogger::TDay next = QuarterHourDay(16, 1);
    next.TimeOffset = 420;
    TRawPoolOutcome outcome;
    for (const QByteArray& stream : {TSimulatedSmallLogger::StreamOf({QuarterHourDay(14), QuarterHourDay(15, 33)}),
                                     TSimulatedSmallLogger::StreamOf({reset, next})}) {
        PollIntoThePool(ws, "0007", stream, outcome);
        EXPECT_EQ(outcome.Problems, 0);
    }
    std::vector<int> sent;
    for (int k = 1; k < 96; ++k)
        sent.push_back(k * 900 + (k >= 33 ? 420 : 0));
    std::vector<int> stored;
    for (const TStoredRecord& r : StoredRecords(ws, "0007", EncodeDate(2024, 3, 15), 1000))
        if (r.Seconds > 0) {
            stored.push_back(r.Seconds);
            EXPECT_FALSE(r.Flags & vfNotForStatistics) << r.Seconds;
        }
    sent.push_back(86400 + 420); // 16 March's one value, and nothing after it
    EXPECT_EQ(stored, sent);
}
