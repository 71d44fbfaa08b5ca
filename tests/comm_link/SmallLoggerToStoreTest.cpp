// From a small logger's day records through the raw file into the sensor's store.

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "intake/raw/RawTransfer.h"
#include "tests/core/WorkspaceFixture.h"

#include <gtest/gtest.h>

namespace {

const QString Station = QStringLiteral("0000000001");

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
