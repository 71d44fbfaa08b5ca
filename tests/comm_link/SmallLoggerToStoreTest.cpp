// From a small logger's day records through the raw file into the sensor's store.

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "tests/core/WorkspaceFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Station = QStringLiteral("0000000001");

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

// Every stored value of the sensor as (seconds after the day's start, value).
std::vector<std::pair<int, float>> StoredValues(const TWorkspaceFixture& ws, const QString& sensor,
                                                double day)
{
    TBinSensorData cursor(ws.StationFolder(Station), sensor, TDisplayChainParams{});
    std::vector<std::pair<int, float>> values;
    for (cursor.First(); !cursor.AtEnd && values.size() < 100; cursor.MoveBy(1))
        values.emplace_back(int(std::lround((cursor.CurTime - day) * 86400)), cursor.CurValue);
    return values;
}

} // namespace

// The logger times values to 2 s; values a minute apart whose times lie on half minutes round to
// one minute, and a day must not lose them for that.
TEST(SmallLoggerToStore, QuintarraDayOfHalfMinuteTimesIsStoredWhole)
{
    TWorkspaceFixture ws;
    TSsParameter p;
    InitSensorParams("0007", p);
    p.Aperiodic = 1;
    p.Interval = 0;
    ws.AddSensor(Station, p);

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
        TSsParameter p;
        InitSensorParams(sensor, p);
        p.Aperiodic = 1;
        p.Interval = 0;
        ws.AddSensor(Station, p);
        const TDecodedMemory decoded =
            DecodeBlockStream(c.Stream, {SmallLoggerQuintarra, "V120", Station, sensor});
        ASSERT_FALSE(decoded.Items.isEmpty());
        TRawFileToStore read;
        read.Station = Station;
        read.Sensor = sensor;
        read.From = decoded.DateFrom;
        read.To = decoded.DateTo;
        read.Content = decoded.Items.toLatin1();
        read.Mark = TRawFileMark::Job;
        const QString pool = DefaultRawFolder(ws.WorkspaceFolder());
        const QString file = StoreRawDataFile(pool, read);

        TRawPoolConversion run;
        run.Workspace = TWorkspaceFixture::Workspace;
        run.JobRows = true;
        const TRawPoolOutcome outcome = ConvertRawPool(run);
        EXPECT_EQ(outcome.Problems, 0);
        EXPECT_EQ(outcome.Removed, 1);
        EXPECT_FALSE(QFile::exists(pool + file));
        std::vector<std::pair<int, int>> stored;
        for (const auto& [seconds, value] : StoredValues(ws, sensor, EncodeDate(2024, 3, 14)))
            stored.emplace_back(seconds, int(std::lround(value * 100)));
        EXPECT_EQ(stored, c.Stored);
    }
}
