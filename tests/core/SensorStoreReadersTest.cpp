// Flag marks and the single-value readers over a small workspace.

#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "tests/core/SensorStoreTestUtil.h"

#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"

#include <QDir>

using namespace storetest;

// Each case pairs a flag word and a mode with the text it must give. 0x6003 shows how a text is
// put together: in mode 2 it gives a backslash (written "\\" in the source), # and the low digits
// as a decimal in brackets, [3]. Mode 1 leaves the bracketed number off, and mode 3 gives no text
// for 0x7003.
TEST(SensorStoreReaders, FlagMarks)
{
    struct TCase {
        std::uint16_t flags;
        int mode;
        const char* text;
    } cases[] = {
        {0x1115, 2, "N/A"}, {0x1105, 2, ""},  {0x0165, 1, "@"},         {0x6003, 2, "\\# [3]"},
        {0x6003, 1, "\\#"}, {0x8000, 1, "#"}, {0x1000, 2, "-"},         {0x7003, 3, ""},
        {0x300A, 2, "-\\ [10]"},
    };
    // std::hex prints the flags of a failing case the way the table writes them.
    for (const TCase& c : cases)
        EXPECT_EQ(ValueFlagsText(c.flags, c.mode), QString::fromUtf8(c.text)) << std::hex << c.flags;
    // The short form differs from mode 2 above: a forward slash, no space before the bracket, and
    // nothing at all for 0x1000, which mode 2 shows as "-".
    EXPECT_EQ(ValueFlagsShortText(0x6003), "/#[3]");
    EXPECT_EQ(ValueFlagsShortText(0x1000), "");
    EXPECT_EQ(QualityCodeText(0x30), "?");
}

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own workspace and may
// delete or add files without disturbing the others.
class SensorStoreReaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = dir.path() + "/";
        station = BuildStationDir(workspace, "12");
        ASSERT_TRUE(QDir().mkpath(station));
        CreateSensorTable(station, 0);
        TSsParameter p;
        InitSensorParams("0001", p);
        p.OutputCalc = true;
        // The store keeps the unconverted values, so the readers' results below are twice the
        // numbers WriteGoldenStore writes.
        p.OutputFactor = 2;
        ASSERT_TRUE(WriteSensorParams(station, "0001", p, 0));
        WriteGoldenStore(station);
    }

    // Deletes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString workspace;
    QString station;
};

} // namespace

TEST_F(SensorStoreReaderFixture, ValueAtTimeAndLastValidTime)
{
    // The start values differ from the expected results, so the checks fail if a successful read
    // leaves value or error untouched.
    double value = -1;
    std::uint16_t flags = 0;
    QString error = "x";
    ReadSensorValueAt(workspace, "12", "1", March(1, 3), value, flags, 0, false, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(value, 9.0); // 4.5 through the output factor 2
    EXPECT_EQ(flags, 0);
    // 03:30 lies between the hourly values of 03:00 and 04:00. The reader does not interpolate: it
    // resets the 9.0 of the read before to 0 and sets both 0x1000 and 0x2000.
    ReadSensorValueAt(workspace, "12", "1", March(1, 3, 30), value, flags, 0, false, error);
    EXPECT_EQ(error, "Value not found!");
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(flags, 0x3000);

    double time = 0;
    ReadSensorLastValidTime(workspace, "12", "1", time, 0, error);
    EXPECT_EQ(error, "");
    // The tolerance is in days, about 0.09 milliseconds.
    EXPECT_NEAR(time, March(5, 18), 1e-9);

    // Missing files and bad numbers become error texts.
    ReadSensorValueAt(workspace, "12", "2", March(1, 3), value, flags, 0, false, error);
    EXPECT_TRUE(error.contains(QDir(station).filePath("SSV0002.DB"))) << error.toStdString();
    EXPECT_EQ(flags, 0x3000);
    // The index stays and only the data file goes, so the error must now name SSD0001 instead of
    // an SSV table.
    QFile::remove(DataFilePath(station, "1"));
    ReadSensorValueAt(workspace, "12", "1", March(1, 3), value, flags, 0, false, error);
    EXPECT_TRUE(error.contains(QDir(station).filePath("SSD0001"))) << error.toStdString();
    ReadSensorValueAt(workspace, "../12", "1", March(1, 3), value, flags, 0, false, error);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SensorStoreReaderFixture, SumAndExtremesOverHalfOpenPeriods)
{
    double sum = 0;
    std::uint16_t flags = 0;
    QString error;
    // (1 March 00:00, 2 March 00:00]: the 24 hourly values, the midnight one included.
    ReadSensorSum(workspace, "12", "1", March(1), March(2), false, 0, sum, flags, 0, false, error);
    EXPECT_EQ(error, "");
    // The hours 1 to 24 hold 1.5 times the hour: 1.5 * 300 = 450, doubled to 900. Without the
    // midnight value it would be 828.
    EXPECT_EQ(sum, 900.0);
    // 2 March: values flagged 0x2000 are left out (10 + 14 + 0 + 20 + 16), doubled by the output.
    ReadSensorSum(workspace, "12", "1", March(2), March(3), false, 0, sum, flags, 0, false, error);
    EXPECT_EQ(sum, 120.0);
    EXPECT_EQ(flags, 0);
    // The only value lies exactly at start (excluded); a value follows after end.
    ReadSensorSum(workspace, "12", "1", March(5, 12), March(5, 13), false, 0, sum, flags, 0, false, error);
    EXPECT_EQ(error, "No valid value!");
    EXPECT_EQ(flags, 0x3000);
    // ... or the series ends there.
    ReadSensorSum(workspace, "12", "1", March(5, 18), March(6), false, 0, sum, flags, 0, false, error);
    EXPECT_EQ(error, "Value not found!");
    EXPECT_EQ(flags, 0x3000);

    double minimum = 0, maximum = 0;
    ReadSensorMinMax(workspace, "12", "1", March(2), March(3), minimum, maximum, flags, 0, error);
    EXPECT_EQ(error, "");
    // The minimum is the 0 stored at 12:00 with flag 0x1000, so that flag does not exclude a
    // value; the next smallest, 10, would give 20. The maximum is 20 * 2.
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, 40.0);
    EXPECT_EQ(flags, 0);

    // The range statistic comes from the evaluations; without them the reader says so.
    ReadSensorSum(workspace, "12", "1", March(2), March(3), true, 0, sum, flags, 0, false, error);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SensorStoreReaderFixture, SensorShowingItsPartnersDataReadsThePartnersStore)
{
    const QString own = BuildStationDir(workspace, "34");
    ASSERT_TRUE(QDir().mkpath(own));
    // The sensor's own store exists but stays empty, so a value read below can only come from the
    // partner.
    ASSERT_TRUE(CreateSensorDataStore(own, "5", 0));
    TSsParameter record;
    InitSensorParams("0005", record);
    record.Name = "Own";
    record.RedundantMode = 1;
    record.RedDataFrom = 1;
    record.RedStation = "12";
    record.RedSensor = "1";
    record.RedFactorA = 3;
    record.RedOffsetB = 1;

    // These three go in naming the sensor itself and are overwritten with the partner's, as is the
    // record.
    QString folder = own, stationNumber = "0000000034", sensorNumber = "0005";
    auto cursor = TBinSensorData::CreateFromParams(folder, stationNumber, sensorNumber, record, 0);
    EXPECT_EQ(folder, station);
    EXPECT_EQ(stationNumber, "0000000012");
    EXPECT_EQ(sensorNumber, "0001");
    // The record is the partner's, with the sensor's own identity and conversion put back.
    EXPECT_EQ(record.Nr, "0005");
    // Name and OutputCalc tell the two records apart: the partner has OutputCalc on with factor 2,
    // which would change the 5.5 below if it were kept.
    EXPECT_EQ(record.Name, "Own");
    EXPECT_FALSE(record.OutputCalc);
    EXPECT_TRUE(cursor->Linked);
    cursor->First();
    EXPECT_EQ(cursor->CurValue, 5.5f); // 3 * 1.5 + 1, no output conversion of its own
    FreeVirtualDefinition(record);
}
