/*
 * Checks the SYNOP export at two levels. The report tests fill a set of readings directly and
 * compare the complete line of five-character groups, in which a missing reading shows as slashes.
 * The bulletin tests store series and parameters in the fixture workspace, and the export finds
 * the readings through two text files there, one listing stations and one assigning sensors to
 * quantities. The expected lines pin down rounding, the choice of groups by hour and the handling
 * of values too large for their digits, so a change in one rule can alter several cases.
 */
#include "export/batch/SynopBulletin.h"
#include "export/batch/SynopReport.h"

#include "core/stations/StationParams.h"
#include "tests/export_batch/BatchFixture.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace {

TEST(SynopReportTest, GroupsOfTheReportLine)
{
    // The hour decides which groups appear after 333: the maximum at 00 UTC, the minimum at 12 UTC
    // and neither at 06 UTC.
    const double at06 = seriestest::At(2026, 3, 11, 6);
    const double at00 = seriestest::At(2026, 3, 11);
    const double at12 = seriestest::At(2026, 3, 11, 12);
    using TFill = std::function<void(TSynopReadings&)>;
    // A case sets just the readings it is about. The remaining ones stay missing, which is why
    // most groups read as slashes.
    struct TCase {
        const char* What;
        double UtcTime;
        TFill Fill;
        const char* Line;
    } cases[] = {
        {"nothing", at06, [](TSynopReadings&) {},
         "12345 46/// ///// 1//// 2//// 3//// 4//// 5//// 7//// 8//// 333 6//// 7////"},
        {"60 m/s", at06,
         [](TSynopReadings& r) {
             // 275 degrees become 28, in tens of degrees.
             r.WindDirection = 275;
             // 60 m/s are 116.6 knots. That does not fit two digits, so the speed field shows 99
             // and an extra group 00117 carries the value.
             r.WindSpeed = 60;
         },
         "12345 46/// /2899 00117 1//// 2//// 3//// 4//// 5//// 7//// 8//// 333 6//// 7////"},
        {"0.3 mm", at06, [](TSynopReadings& r) { r.Precipitation24h = r.Precipitation3h = 0.3; },
         "12345 06/// ///// 1//// 2//// 3//// 4//// 5//// 69934 7//// 8//// 333 69937 70003"},
        {"2.6 mm", at06,
         [](TSynopReadings& r) {
             // The 24-hour sum appears as whole millimetres, 003, in the group ending in 4 and as
             // 26 tenths in the last group.
             r.Precipitation24h = 2.6;
             // A measured zero is written as 990, unlike a missing sum, which gives slashes.
             r.Precipitation3h = 0;
         },
         "12345 06/// ///// 1//// 2//// 3//// 4//// 5//// 60034 7//// 8//// 333 69907 70026"},
        {"temperature, computed dew point, pressures", at06,
         [](TSynopReadings& r) {
             // 2.5 m/s are 4.86 knots, written as 05.
             r.WindSpeed = 2.5;
             // The 1 after the group number marks a negative value; the half is rounded to the
             // even tenth, giving 022.
             r.Temperature = -2.25;
             // Without a measured dew point it is computed from humidity and temperature: -5.2,
             // written as 21052.
             r.Humidity = 80;
             r.Pressure = 987.64;
             // The fall of 1.36 gives 57014: 7 for falling, then 14 tenths.
             r.Pressure3hAgo = 989.0;
         },
         "12345 46/// ///05 11022 21052 39876 49876 57014 7//// 8//// 333 6//// 7////"},
        {"measured dew point and sea level, steady pressure", at06,
         [](TSynopReadings& r) {
             // A half again: 12.25 goes to the even tenth, 12.2.
             r.Temperature = 12.25;
             r.DewPoint = 9.5;
             r.Pressure = r.Pressure3hAgo = 1013.2;
             // Pressures round halves away from zero, so 1020.05 becomes 1020.1. The thousands
             // digit is dropped, which leaves 0201.
             r.SeaLevelPressure = 1020.05;
         },
         "12345 46/// ///// 10122 20095 30132 40201 54000 7//// 8//// 333 6//// 7////"},
        {"a rise too small for a tenth still counts as a rise", at06,
         [](TSynopReadings& r) {
             // The tendency digit comes from the unrounded difference of 0.02: 2 for rising,
             // although the amount reads 000. Without a temperature no sea-level pressure is
             // derived, hence 4////.
             r.Pressure = 1000.02;
             r.Pressure3hAgo = 1000.0;
         },
         "12345 46/// ///// 1//// 2//// 30000 4//// 52000 7//// 8//// 333 6//// 7////"},
        {"a fall too small for a tenth", at06,
         [](TSynopReadings& r) {
             r.Pressure = 999.98;
             r.Pressure3hAgo = 1000.0;
         },
         "12345 46/// ///// 1//// 2//// 30000 4//// 57000 7//// 8//// 333 6//// 7////"},
        {"maximum at 00 UTC, radiation", at00,
         [](TSynopReadings& r) {
             // Negative, and the half goes away from zero to 0.5, written as 11005.
             r.MaxTemperature24h = -0.45;
             // Must not show up in the line, because the minimum belongs to 12 UTC.
             r.MinTemperature24h = -7;
             // Divided by 10,000 and rounded this is 1235, the last four digits of 21235.
             r.Radiation24h = 12345678;
         },
         "12345 46/// ///// 1//// 2//// 3//// 4//// 5//// 7//// 8//// 333 11005 55508 21235 6//// 7////"},
        {"minimum at 12 UTC", at12,
         [](TSynopReadings& r) {
             r.MaxTemperature24h = 20;
             r.MinTemperature24h = 3.04;
         },
         "12345 46/// ///// 1//// 2//// 3//// 4//// 5//// 7//// 8//// 333 20030 6//// 7////"},
        {"beyond the digits", at06,
         [](TSynopReadings& r) {
             // 1200 mm fit neither the three digits of whole millimetres nor the four digits of
             // tenths, so both groups turn to slashes instead of showing a cut number.
             r.Precipitation24h = 1200;
             // About 1166 knots: too large even for the three digits of the extra group, which
             // becomes 00///.
             r.WindSpeed = 600;
             r.Temperature = 123.4;
             r.Pressure = 10000;
         },
         "12345 06/// ///99 00/// 1//// 2//// 3//// 4//// 5//// 6//// 7//// 8//// 333 6//// 7////"},
    };
    for (const TCase& c : cases) {
        TSynopReadings r;
        r.UtcTime = c.UtcTime;
        c.Fill(r);
        EXPECT_EQ(BuildSynopReportLine("12345", 0, r).toStdString(), c.Line) << c.What;
    }
    // The humidity comes first, then the temperature. These are the inputs of the computed dew
    // point in the table above.
    EXPECT_NEAR(DewPointMagnus(80, -2.25), -5.225, 0.001);
    EXPECT_NEAR(ReducePressureToSeaLevel(10, 100, 1000), 1012.2, 0.1);
}

TEST(SynopReportTest, PrecipitationStoredAsFloatKeepsTheTenthsItShows)
{
    // 0.7 mm and 0.9 mm stored in single precision read back a hair below their tenth.
    struct TCase {
        // Has to stay a float. Written as a double, 0.7 would not carry the error that 0.7f does:
        // about 0.69999999, which would lose a tenth if simply cut off.
        float Sum;
        const char* Line;
    } cases[] = {
        {0.7f, "12345 06/// ///// 1//// 2//// 3//// 4//// 5//// 69974 7//// 8//// 333 69977 70007"},
        {0.9f, "12345 06/// ///// 1//// 2//// 3//// 4//// 5//// 69994 7//// 8//// 333 69997 70009"},
        {0.9999999f, "12345 06/// ///// 1//// 2//// 3//// 4//// 5//// 60014 7//// 8//// 333 60017 70010"},
    };
    for (const TCase& c : cases) {
        TSynopReadings r;
        r.UtcTime = seriestest::At(2026, 3, 11, 6);
        // One sum fills both periods, so its digits appear in the group ending in 4 and again in
        // the one ending in 7. The third case must carry over to a full millimetre, 001.
        r.Precipitation24h = r.Precipitation3h = double(c.Sum);
        EXPECT_EQ(BuildSynopReportLine("12345", 0, r).toStdString(), c.Line) << c.Sum;
    }
}

TEST(SynopReportTest, HalvesStoredAsFloatRoundAsTheyShow)
{
    // 0.35 and 1013.35 read back a hair below their half, -0.05 a hair beyond it; the tenths
    // are rounded from the halves the program shows: to even for the temperature, away from
    // zero for the maximum, the pressures, the tendency and the 24-hour sum.
    TSynopReadings full;
    full.UtcTime = seriestest::At(2026, 3, 11, 0);
    full.Temperature = full.MaxTemperature24h = double(0.35f);
    full.Pressure = double(1013.35f);
    // The difference to the pressure above is shown as 0.05 and rounds up to one tenth, hence
    // 52001.
    full.Pressure3hAgo = double(1013.30f);
    // The two precipitation groups do not round alike: 0.35 gives 3 tenths in 69934 but 4 in
    // 70004.
    full.Precipitation24h = double(0.35f);
    TSynopReadings below;
    below.UtcTime = full.UtcTime;
    // Rounded to even this is 0, yet the sign digit stays: 11000, not 10000. Rounding the raw
    // float would give a full tenth.
    below.Temperature = double(-0.05f);
    struct TCase {
        TSynopReadings Readings;
        const char* Line;
    } cases[] = {
        {full, "12345 06/// ///// 10004 2//// 30134 40134 52001 69934 7//// 8//// 333 10004 6//// 70004"},
        {below, "12345 46/// ///// 11000 2//// 3//// 4//// 5//// 7//// 8//// 333 1//// 6//// 7////"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildSynopReportLine("12345", 0, c.Readings).toStdString(), c.Line);
}

class SynopBulletinTest : public BatchFixture {
protected:
    // Writes the station list in mixed forms, short and padded numbers with a blank line between,
    // then two days of series for station 1 and the station parameters.
    void SetUp() override
    {
        // Station 1 reports temperature (0002) and precipitation (0001); station 2 has a time
        // zone of UTC+1 and no values; station 9 does not exist.
        WriteFile(ws.WorkspaceFolder() + "SYNOP_STATIONS.TXT", "1\r\n\r\n0000000002\r\n9\r\n");
        // Sensor numbers may be short as well: 1 means sensor 0001.
        WriteFile(ws.WorkspaceFolder() + "SYNOP_PARAMS.TXT", "Precipitation=1\r\nAirTemperature=0002\r\n");
        const QString station = ws.StationFolder("0000000001");
        for (const char* sensor : {"0001", "0002"})
            ASSERT_TRUE(CreateSensorDataStore(station, sensor, 1));
        std::vector<TValueRow> temperature, rain;
        for (int hour = 1; hour <= 48; ++hour) {
            const double t = Day(10) + hour / 24.0;
            // Rises to 8.5 at hour 23 and falls from 9.0 at hour 24, so neighbouring hours differ
            // and a report read at the wrong hour shows a different temperature.
            temperature.push_back({t, hour < 24 ? -3.0 + hour * 0.5 : 15.0 - hour * 0.25, 0});
            rain.push_back({t, hour % 6 == 0 ? 0.2 : 0.0, 0});
        }
        seriestest::WriteStoreRows(station, "0002", temperature);
        seriestest::WriteStoreRows(station, "0001", rain);
        TMsParameter p;
        ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, p));
        // The altitude has a decimal comma. The wmo_id appears at the start of the station's
        // report line; station 2 has none and reports 00000.
        p.IniText = "altitude=112,5\r\nwmo_id=10999";
        ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), "0000000001", p, 1));
        ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000002", 1, p));
        p.TimeZone = 26;
        ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), "0000000002", p, 1));
    }
    static void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // An unreadable file gives "<missing>", which no expected bulletin matches.
    QByteArray Read(const QString& name) const
    {
        QFile file(out.path() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(SynopBulletinTest, OneFileForAllStationsMatchesTheGoldenBulletin)
{
    // The name template holds the time but no station, so the reports of the whole list go into
    // synop_2026031100.txt.
    RunSynopExport(out.path(), "synop_<DATETIME(yyyymmddhh)>.txt", 1, Day(11), false, true, false, 0);
    QFile golden(TestDataPath("export/synop_bulletin.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(Read("synop_2026031100.txt").toStdString(), golden.readAll().toStdString());
}

TEST_F(SynopBulletinTest, FilePerStationAppendedOrNew)
{
    // The first flag after the time is true here and makes the second run append, so header and
    // end mark are found twice.
    for (int run = 0; run < 2; ++run)
        RunSynopExport(out.path(), "<STATION(1,10)>.txt", 1, Day(11) + 0.25, true, false, false, -1.0 / 24);
    const QByteArray first = Read("0000000001.txt");
    EXPECT_EQ(first.count("AAXX 11054\r\n"), 2) << first.toStdString();
    EXPECT_EQ(first.count("NNNN\r\n"), 2);
    // The offset of one hour moves 06:00 to 05:00, hour 29 of the series: 15 - 29 * 0.25 = 7.75,
    // rounded to the even tenth 7.8.
    EXPECT_TRUE(first.contains("10999 06/// ///// 10078 "));
    // Without its time zone a station is read at the UTC time; the station of UTC+1 an hour later.
    EXPECT_EQ(Read("0000000002.txt").count("NNNN\r\n"), 2);
    // A listed station that does not exist still gets its file with header and end mark, but no
    // report line in between.
    EXPECT_EQ(Read("0000000009.txt"), "AAXX 11054\r\nNNNN\r\nAAXX 11054\r\nNNNN\r\n");
    RunSynopExport(out.path(), "<STATION(1,10)>.txt", 1, Day(11) + 0.25, false, false, false, -1.0 / 24);
    // With the flag off the file is replaced, so one bulletin is left of the three runs.
    EXPECT_EQ(Read("0000000009.txt"), "AAXX 11054\r\nNNNN\r\n");
    QString report;
    EXPECT_FALSE(BuildSynopReport(1, "0000000009", false, report, Day(11)));
    EXPECT_TRUE(report.isEmpty());
}

TEST_F(SynopBulletinTest, StationTimeZoneMovesTheDataTime)
{
    const QString station = ws.StationFolder("0000000002");
    ASSERT_TRUE(CreateSensorDataStore(station, "0002", 1));
    // Different values at 06:00 and 07:00 reveal which hour is read.
    seriestest::WriteStoreRows(station, "0002",
                               {{Day(11) + 6.0 / 24, 4.0, 0}, {Day(11) + 7.0 / 24, 5.0, 0}});
    QString report;
    ASSERT_TRUE(BuildSynopReport(1, "0000000002", false, report, Day(11) + 6.0 / 24));
    // At 06:00 UTC the station's own time is 07:00, so 5.0 is expected and not 4.0.
    EXPECT_TRUE(report.startsWith("00000 46/// ///// 10050 ")) << report.toStdString();
    // With the flag set to true the report also contains lines with "->"; the calls above pass
    // false.
    ASSERT_TRUE(BuildSynopReport(1, "0000000001", true, report, Day(11)));
    EXPECT_TRUE(report.contains("    -> ")) << report.toStdString();
}

} // namespace
