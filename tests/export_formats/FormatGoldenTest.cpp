// Each format's file for a small series with the cases that matter, byte for byte against a file
// written by hand from the format's description.

#include "core/base/DateTexts.h"
#include "export/formats/CodeauExport.h"
#include "export/formats/FbsExport.h"
#include "export/formats/Gw1Export.h"
#include "export/formats/HzbExport.h"
#include "export/formats/Labdues2Export.h"
#include "export/formats/LuwgExport.h"
#include "export/formats/RawKRecordExport.h"
#include "export/formats/UvfExport.h"
#include "export/formats/ZrxpExport.h"
#include "tests/export_formats/FormatTestFixture.h"

#include <limits>

using namespace seriestest;

// The series crosses the turn of the century and holds both cases of the name: five flagged values
// from 0:00 to 4:00 as a run to thin, and the step from 1 January 10:00 to 3 January 8:00, which
// leaves 2 January without a value. It ends in a second flagged run that no valid value closes.
TEST_F(FormatTest, UvfThinsMissingRunsAndMarksDayGaps)
{
    store.Write({{At(1999, 12, 31, 22), 1.5, 0},
                 {At(1999, 12, 31, 23), 3.14159, 0},
                 {At(2000, 1, 1), 9, 0x1000},
                 {At(2000, 1, 1, 1), 9, 0x2000},
                 {At(2000, 1, 1, 2), 9, 0x1000},
                 {At(2000, 1, 1, 3), 9, 0x1000},
                 {At(2000, 1, 1, 4), 9, 0x1000},
                 {At(2000, 1, 1, 5), -2.5, 0},
                 {At(2000, 1, 1, 10), 4, 0},
                 {At(2000, 1, 3, 8), 5, 0},
                 {At(2000, 1, 3, 9), 9, 0x1000},
                 {At(2000, 1, 3, 10), 9, 0x1000}});
    p.Name = "Pegel Nord";
    p.Unit = "m";
    p.OutputUnit = "cm";
    p.Easting = 3512345.5f;
    p.Northing = 5812345.5f;
    p.Height1 = 101.5f;
    auto data = store.Open();
    // The range starts an hour before the first value, so the writer has to cope with a start that
    // has no value of its own.
    EXPECT_EQ(ExportUvf(*data, info, p, At(1999, 12, 31, 21), At(2000, 1, 3, 10)), "");
    EXPECT_EQ(Written(), Golden("uvf.uvf"));

    // Appending repeats the whole export, head included; the writer does not continue the series
    // already in the file, so the expected bytes are the golden file twice.
    info.Overwrite = false; // appended, and the same bytes again
    EXPECT_EQ(ExportUvf(*data, info, p, At(1999, 12, 31, 21), At(2000, 1, 3, 10)), "");
    EXPECT_EQ(Written(), Golden("uvf.uvf") + Golden("uvf.uvf"));
}

TEST_F(FormatTest, Gw1WritesTheStoredValuesWhateverTheirFlags)
{
    // The value at midnight of 2 March lies after the range's end at 12:00. The flagged 7 lies
    // inside it and counts as a stored value like the 12.5.
    store.Write(
        {{At(2005, 3, 1, 10, 15), 12.5, 0}, {At(2005, 3, 1, 10, 30), 7, 0x1000}, {At(2005, 3, 2), 1, 0}});
    info.FileName = "gw1.txt";
    p.Unit = " m ";
    // The clock is fixed for the export, since a byte-for-byte comparison cannot hold with a
    // moving one. The result is kept in a variable so that the clock is released before anything
    // is checked.
    SetNowSource([] { return At(2024, 5, 6, 7, 8, 9); });
    auto data = store.Open();
    // A factor of 10 with the switch on would turn 12.5 into 125. The writer has to read with the
    // switch off to get stored values, and must put it back because the cursor belongs to the
    // caller.
    data->Factor = 10;
    data->Transform = true;
    const QString error = ExportGw1Text(*data, info, p, At(2005, 3, 1), At(2005, 3, 1, 12));
    SetNowSource({});
    EXPECT_EQ(error, "");
    EXPECT_EQ(Written(), Golden("gw1.txt"));
    EXPECT_TRUE(data->Transform); // the cursor's switch is back
}

TEST_F(FormatTest, RawKRecordsCoverWholeDaysWithExtremesAndContinuations)
{
    const double day1 = At(2005, 3, 1);
    // The day's extremes are passed apart from its values: -1 at 6:00:30 and 700.5 at 12:00 match
    // none of the four rows, so they cannot be derived from the rows. With two decimals 700 is
    // also too large for a value field, as the test of RawKValueText shows.
    store.WriteDayWithMomentary(day1,
                                {{At(2005, 3, 1, 10), 0.125, 0},
                                 {At(2005, 3, 1, 11), 700, 0},
                                 {At(2005, 3, 1, 12), 1, 0x1000},
                                 {At(2005, 3, 1, 13), -0.5, 0}},
                                -1, At(2005, 3, 1, 6, 0, 30), 700.5, At(2005, 3, 1, 12));
    std::vector<TValueRow> day2;
    // Forty values at 15-minute steps run from 0:15 to 10:00 and are meant to need continuation
    // records. i / 96.0 is a fraction of a day that binary numbers often cannot hold exactly, so
    // each stamp is rounded to milliseconds.
    for (int i = 1; i <= 40; ++i)
        day2.push_back({RoundToMilliseconds(At(2005, 3, 2) + i / 96.0), double(i), 0});
    day2.push_back({At(2005, 3, 3, 5), 99, 0}); // after the end's day
    store.Write(day2, 9000);
    auto data = store.Open();
    // The start at 14:00 is later than every row of 1 March, the last being at 13:00. Those rows
    // are exported only because the writer widens the range to whole days. The end, midnight of 3
    // March, closes 2 March and does not open another day.
    EXPECT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1, 14), At(2005, 3, 3)), "");
    EXPECT_EQ(Written(), Golden("rawk.txt"));

    // With this option the year 2005 takes the three places after the month as " 05"; without it
    // they hold "005", as in the test of a sensor with its own times.
    ProgramOptions._2DigitYear = true;
    EXPECT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1), At(2005, 3, 1, 23)), "");
    EXPECT_TRUE(Written().contains("K30 01 03 05K14")) << Written().toStdString();

    // A range without values is no error: the file still gets its head, numbered 0, and one record
    // numbered 1.
    EXPECT_EQ(ExportRawKRecords(*data, info, p, At(2006, 1, 1), At(2006, 1, 2)), ""); // nothing in range
    EXPECT_TRUE(Written().endsWith("K23        0\r\nK23        1\r\n"));
}

TEST_F(FormatTest, RawKRecordsOfASensorWithOwnTimes)
{
    // An interval of 0 in the store goes together with Aperiodic in the parameters: the stamps
    // follow no grid, so each value has to carry its own time in the record.
    store.Write({{At(2005, 3, 1, 10, 20, 5), 1.5, 0}, {At(2005, 3, 2), 2, 0}}, 0);
    p.Aperiodic = 1;
    p.Decimals = 1;
    auto data = store.Open();
    EXPECT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    const QList<QByteArray> lines = Written().split('\n');
    // Two records end in a line break, so the split gives a third, empty element. The carriage
    // return stays at the end of each line and is part of the expected text.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("K0600000"
                                  "0012"
                                  "K20        1K100101 1 01K23        0\r"));
    // Each value takes six places and its time six more: 1.5 with one decimal is "    15",
    // followed by 102005 for 10:20:05. Midnight of 2 March is written as 240000 of 1 March, so
    // both values share one record.
    EXPECT_EQ(lines[1], "K30 01 03005    15102005    20240000K23        1\r");
}

TEST(RawKValueText, RoundsHalvesToEvenAndMarksOverflow)
{
    // Scaling gives 12.5 and 13.5, both ties: they go to the even neighbours 12 and 14, where
    // rounding halves up would give 13 for the first.
    EXPECT_EQ(RawKValueText(0.125, 2), "    12");
    EXPECT_EQ(RawKValueText(0.135, 2), "    14");
    // The limits are not symmetric: 65519 is still written as a number, while 70000 and -32751
    // both become the mark -32765. A reader therefore cannot tell from the mark on which side the
    // value fell out.
    EXPECT_EQ(RawKValueText(700, 2), "-32765");
    EXPECT_EQ(RawKValueText(-327.51, 2), "-32765");
    EXPECT_EQ(RawKValueText(655.19, 2), " 65519");
}

TEST_F(FormatTest, FbsSideBySideWithEmptyFields)
{
    TTestStore second;
    store.Write({{At(2005, 3, 1, 10, 15), 0.5, 0},
                 {At(2005, 3, 1, 10, 30), 1.25, 0},
                 {At(2005, 3, 1, 10, 45), 3, 0x1000},
                 {At(2005, 3, 1, 11), 0, 0}},
                9000);
    // The second sensor has values at 10:30 and 11:00 only, so the lines of the first sensor's
    // other times need an empty field for it. Its value at 12:00 is past the end.
    second.Write(
        {{At(2005, 3, 1, 10, 30), 12.5, 0}, {At(2005, 3, 1, 11), -3, 0}, {At(2005, 3, 1, 12), 1, 0}});
    TSsParameter p2;
    p.Nr = "0001";
    p.Unit = "mm";
    p.Decimals = 1;
    p2.Nr = "0002";
    p2.Unit = QString::fromUtf8(" °C ");
    p2.Decimals = 2;
    // Intervals count tenths of a second: 36000 is one hour, 9000 a quarter of an hour.
    p2.Interval = 36000;
    auto a = store.Open();
    auto b = second.Open();
    info.StationNumber = "00001234";
    EXPECT_EQ(ExportFbs({{a.get(), &p}, {b.get(), &p2}}, info, TFbsLayout::Fbs, At(2005, 3, 1, 10),
                        At(2005, 3, 1, 11)),
              "");
    EXPECT_EQ(Written(), Golden("fbs.dp"));

    // Both sensors now have the same interval, and the D line lists it once, as "1,15", instead of
    // once per sensor.
    p2.Interval = 9000;
    info.FirstIsPrecipitation = true;
    EXPECT_EQ(ExportFbs({{a.get(), &p}, {b.get(), &p2}}, info, TFbsLayout::Fbs, At(2005, 3, 1, 10),
                        At(2005, 3, 1, 10, 15)),
              "");
    // 615 is the minute of the day, 10 * 60 + 15, and the comma at the end leaves the second
    // sensor's field empty. The unit is trimmed and its degree sign is one byte. The literal is
    // broken after \xB0 because the C is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Written(), "T:ZUV Caldrix\r\nC:00001234\r\nN:2,0001,0002\r\nD:1,15\r\nU:mm,\xB0"
                         "C\r\n0000000000\r\n"
                         "05,03,01,615,0.5,\r\n");
    // A daily interval gives 0 in the D line, and a range without values still gets its head.
    p.Interval = 864000;
    EXPECT_EQ(ExportFbsSingle(*a, info, p, At(2006, 1, 1), At(2006, 1, 2)), "");
    EXPECT_TRUE(Written().contains("\r\nD:1,0\r\n"));
    EXPECT_EQ(ExportFbs({}, info, TFbsLayout::Fbs, At(2006, 1, 1), At(2006, 1, 2)),
              "Der FBS-Export nimmt 1 bis 6 Sensoren.");
}

TEST_F(FormatTest, FbsSensorsWhoseIntervalsDifferOnlyInSecondsListEachInterval)
{
    TTestStore second;
    store.Write({{At(2005, 3, 1, 10, 15), 1, 0}}, 9000);
    second.Write({{At(2005, 3, 1, 10, 15), 2, 0}}, 9300);
    TSsParameter p2 = p;
    p2.Interval = 9300; // 15 minutes 30 seconds
    auto a = store.Open();
    auto b = second.Open();
    EXPECT_EQ(ExportFbs({{a.get(), &p}, {b.get(), &p2}}, info, TFbsLayout::Fbs, At(2005, 3, 1), At(2005, 3, 2)),
              "");
    // Both intervals show as 15 whole minutes, but the comparison is made on the tenths of
    // seconds, 9000 against 9300. Comparing the printed minutes would wrongly give the short form
    // "1,15".
    EXPECT_TRUE(Written().contains("\r\nD:2,15,15\r\n")) << Written().toStdString();
}

TEST_F(FormatTest, TextTableTakesTheProgramWideSettingsAndWrites24)
{
    store.Write({{At(2005, 3, 1, 12), 1.5, 0}, {At(2005, 3, 2), 2, 0}});
    ProgramOptions.With_Date = ProgramOptions.With_Time = ProgramOptions._00_As_24 = true;
    ProgramOptions.TimeFormat = 2;
    ProgramOptions.Separator = ";";
    ProgramOptions.Dec_Separator = 2;
    auto data = store.Open();
    EXPECT_EQ(ExportFbs({{data.get(), &p}}, info, TFbsLayout::TextTable, At(2005, 3, 1), At(2005, 3, 2)), "");
    // Midnight of 2 March becomes 24:00:00 of 1 March: the date has to go back a day together with
    // the change of the hour, or the value would move a day ahead.
    EXPECT_EQ(Written(), "01.03.2005;12:00:00;1,50\r\n01.03.2005;24:00:00;2,00\r\n");
}

// Midnight in December under every time format the settings offer (0 the system's long, 1 its
// short format) and the systems' formats of several countries: minutes, never the month, follow 24.
TEST_F(FormatTest, TextTableWritesMidnightAs24UnderEveryTimeFormat)
{
    store.Write({{At(2005, 12, 1, 12), 1.5, 0}, {At(2005, 12, 2), 2, 0}});
    ProgramOptions.With_Time = ProgramOptions._00_As_24 = true;
    ProgramOptions.With_Date = false;
    ProgramOptions.Separator = ";";
    ProgramOptions.Dec_Separator = 1;
    auto data = store.Open();
    struct TCase {
        const char* locale;
        int timeFormat;
        const char* noon;
        const char* midnight;
    };
    const TCase cases[] = {
        {"de_DE", 0, "12:00:00", "24:00:00"}, {"de_DE", 1, "12:00", "24:00"},
        {"de_DE", 2, "12:00:00", "24:00:00"}, {"de_DE", 3, "12:00", "24:00"},
        {"fr_FR", 0, "12:00:00", "24:00:00"}, {"fr_FR", 1, "12:00", "24:00"},
        {"en_GB", 0, "12:00:00", "24:00:00"}, {"en_GB", 1, "12:00", "24:00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.timeFormat));
        // The scope puts the locale's formats in force for one turn of the loop, so it must stand
        // before the export. Time formats 0 and 1 depend on it; 2 and 3 give the same text under
        // any locale here.
        const TFormatScope formats(FormatSettingsOf(QLocale(QLatin1String(c.locale))));
        ProgramOptions.TimeFormat = c.timeFormat;
        EXPECT_EQ(
            ExportFbs({{data.get(), &p}}, info, TFbsLayout::TextTable, At(2005, 12, 1), At(2005, 12, 2)), "");
        // Taking the month for the minutes would show as 24:12 here instead of 24:00.
        EXPECT_EQ(Written(), QByteArray(c.noon) + ";1.50\r\n" + c.midnight + ";2.00\r\n");
    }
}

TEST_F(FormatTest, HzbRecordsWithWidthsFlagsContinuationsAndCount)
{
    WriteHzbTable(out.path());
    // The first four rows try the value field: a plain number, a negative one, one too wide for
    // six places and a flagged one. Seven more quarter hours up to 12:30 lengthen the day,
    // midnight and 8:00 lead into the next, and 10:00 lies past the end.
    std::vector<TValueRow> rows = {{At(2005, 3, 1, 10), 12.5, 0},
                                   {At(2005, 3, 1, 10, 15), -1.5, 0},
                                   {At(2005, 3, 1, 10, 30), 12345.6, 0},
                                   {At(2005, 3, 1, 10, 45), 1, 0x1000}};
    for (int i = 1; i <= 7; ++i)
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1, 10, 45) + i / 96.0), double(i), 0});
    rows.push_back({At(2005, 3, 2), 3, 0});
    rows.push_back({At(2005, 3, 2, 8), 2, 0});
    rows.push_back({At(2005, 3, 2, 10), 9, 0});
    store.Write(rows, 9000);
    p.ValueWidth = 6;
    auto data = store.Open();
    TMessageCapture messages;
    EXPECT_EQ(ExportHzbDaf(*data, info, p, At(2005, 3, 1, 9), At(2005, 3, 2, 9)), "");
    EXPECT_EQ(Written(), Golden("hzb.dat"));

    // The table has no entry for this sensor. The writer must find that out before it touches the
    // target, since the file of the first export has to remain unchanged.
    info.SensorNumber = "0013";
    EXPECT_EQ(ExportHzbDaf(*data, info, p, At(2005, 3, 1, 9), At(2005, 3, 2, 9)),
              "Zu diesem Sensor ist keine Konfiguration eingetragen!");
    EXPECT_EQ(Written(), Golden("hzb.dat"));
    EXPECT_TRUE(messages.Messages().isEmpty()); // a worker thread's writer shows nothing
}

TEST_F(FormatTest, HzbOfASensorWithOwnTimes)
{
    WriteHzbTable(out.path());
    store.Write({{At(2005, 3, 1, 10, 5), 1, 0}, {At(2005, 3, 2), 2, 0}}, 0);
    p.Aperiodic = 1;
    p.ValueWidth = 4;
    p.Decimals = 0;
    auto data = store.Open();
    EXPECT_EQ(ExportHzbDaf(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    const QList<QByteArray> records = Written().split('\n');
    ASSERT_EQ(records.size(), 6);
    // The head packs its fields without separators: station, sensor, A, value width 04, decimals
    // 00, a 1, then first and last time. The last time is midnight written as 2400 of the day
    // before.
    EXPECT_EQ(records[0].left(42), "00001234"
                                   "0012"
                                   "A"
                                   "04"
                                   "00"
                                   "1"
                                   "200503011005"
                                   "200503012400");
    EXPECT_EQ(records[0].mid(42, 5), "0000 ");
    // The first three records are head, so the data start at index 3: month and day, then time and
    // value by turns, each value padded with zeros to the width of 4.
    EXPECT_EQ(records[3].left(24), "0301 1005 0001 2400 0002");
    EXPECT_EQ(records[3].mid(78, 1), "6");
}

TEST(HzbValue, WidthSignAndNines)
{
    TGermanFormats formats;
    const struct {
        double value;
        bool invalid;
        int width, decimals;
        // The text is one flag place plus the width, in which sign and comma count. 12345.6
        // exceeds 999,99 and -123 needs four places, so both become nines with an F and lose their
        // sign. An invalid value keeps its figures behind the F. -0.001 rounds to zero but keeps
        // its minus.
        const char* text;
    } cases[] = {{12.5, false, 6, 2, " 012,50"},    {-1.5, false, 6, 2, " -01,50"},
                 {12345.6, false, 6, 2, "F999,99"}, {1, true, 6, 2, "F001,00"},
                 {-123, false, 3, 0, "F999"},       {-0.001, false, 5, 2, " -0,00"},
                 {-0.001, false, 6, 2, " -00,00"}};
    for (const auto& c : cases) {
        std::string text;
        AppendHzbValue(text, c.value, c.invalid, c.width, c.decimals);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

TEST_F(FormatTest, CodeauStatusLettersAndTheStationLine)
{
    store.Write({{At(2005, 3, 1, 10, 15), 3.5, 0},
                 {At(2005, 3, 1, 10, 30), -1, 0x5000},
                 {At(2005, 3, 1, 10, 45), 12.345, 0x2000}},
                9000);
    p.ValueWidth = 8;
    auto data = store.Open();
    EXPECT_EQ(ExportCodeau(*data, info, p, At(2005, 3, 1, 10), At(2005, 3, 1, 11)), "");
    EXPECT_EQ(Written(), Golden("codeau.txt"));

    QStringList days;
    // This adds 2 March and leaves 1 March in the store, as the last export of this test still
    // finds 3.50 there. The cursor is opened again after the write.
    store.Write({{At(2005, 3, 2, 1), 1, 0}}, 9000);
    data = store.Open();
    EXPECT_EQ(ExportCodeau(*data, info, p, At(2005, 3, 1), At(2005, 3, 3),
                           [&](const QString& day) { days << day; }),
              "");
    // The callback gets each day once, as text. Midnight of 3 March ends the range and is not
    // reported as a day of its own.
    EXPECT_EQ(days, QStringList({"01.03.2005", "02.03.2005"}));

    SetLanguageOffset(10000);
    EXPECT_EQ(ExportCodeau(*data, info, p, At(2005, 3, 1, 10), At(2005, 3, 1, 10, 15)), "");
    // With this language offset the first line is empty. The one value is padded to the width of
    // 8, and the unused columns of the line are filled with dots.
    EXPECT_EQ(Written(), "\r\n2005.03.01-10:15:00;    3.50; ........; ........\r\n");
}

TEST_F(FormatTest, ZrxpHeadersAndNilLinesAroundGaps)
{
    store.Write({{At(2005, 3, 1, 10), 1.5, 0},
                 {At(2005, 3, 1, 10, 15), 2, 0},
                 {At(2005, 3, 1, 11, 30), 3, 0},
                 {At(2005, 3, 1, 11, 45), 0, 0x2000},
                 {At(2005, 3, 1, 12), 0, 0x2000},
                 {At(2005, 3, 1, 12, 15), 0, 0x2000},
                 {At(2005, 3, 1, 12, 30), 4, 0},
                 {At(2005, 3, 1, 12, 45), 0, 0x2000},
                 {At(2005, 3, 1, 13), 5, 0},
                 {At(2005, 3, 1, 13, 15), 0, 0x2000}},
                9000);
    ProgramOptions.ZRXPUseConvNumber = true;
    info.FileName = "out.zrx";
    auto data = store.Open();
    // The end is passed by reference and changed by the writer, so it needs a variable and has to
    // be set again before an export over another range.
    double end = At(2005, 3, 2);
    EXPECT_EQ(ExportZrxp(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(Written(), Golden("zrxp.zrx"));
    // The flagged value at 13:15 does not count: the end goes back to the last valid value, at
    // 13:00.
    EXPECT_EQ(end, At(2005, 3, 1, 13)) << "the caller sees where the values stopped";

    ProgramOptions.ZRXPAperiodic = true;
    // x is no number, so the pattern cannot be resolved. The export still succeeds and writes
    // _ERROR in place of the conversion number.
    ProgramOptions.ZRXPConvNumber = "<STATION(x,2)>";
    end = At(2005, 3, 1, 10);
    EXPECT_EQ(ExportZrxp(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(Written(), "#CKONV_ERROR;*;\r\n#SANR0000001234;*;SNAMEPegel Nord;*;\r\n"
                         "#CNR0012;*;CMW96;*;CNAMEWasserstand;*;CTYPEn-min-ip;*;CUNITcm;*;\r\n"
                         "#RINVAL-777.0;*;RNR-1;*;\r\n20050301100000 1.50\r\n");

    ProgramOptions.ZRXPUseConvNumber = false;
    // An unusable sensor pattern drops the whole #CNR line, again without an error. ZRXPAperiodic
    // is still set from above, hence RNR-1.
    ProgramOptions.ZRXPSensorID = "<SENSOR(y,1)>";
    EXPECT_EQ(ExportZrxp(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(Written(), "#SANR0000001234;*;SNAMEPegel Nord;*;\r\n#RINVAL-777.0;*;RNR-1;*;\r\n"
                         "20050301100000 1.50\r\n");
}

// A gap of one slot and values off the grid: every stamp once, in time order, a nil line only
// where a slot is empty.
TEST_F(FormatTest, ZrxpGapOfOneSlotAndOffGridValuesKeepTheLinesInTimeOrder)
{
    store.Write({{At(2005, 3, 1, 10), 1, 0},
                 {At(2005, 3, 1, 10, 15), 2, 0},
                 {At(2005, 3, 1, 10, 45), 3, 0},
                 {At(2005, 3, 1, 10, 55), 4, 0},
                 {At(2005, 3, 1, 11, 10), 5, 0},
                 {At(2005, 3, 1, 11, 30), 6, 0}},
                9000);
    auto data = store.Open();
    double end = At(2005, 3, 2);
    EXPECT_EQ(ExportZrxp(*data, info, p, At(2005, 3, 1), end), "");
    // The next slot is counted from the last value, not from the clock's quarter hours. From 10:55
    // to 11:10 is exactly one interval, so no nil line is due; from 11:10 to 11:30 is more, and
    // the empty slot is 11:10 + 15 minutes = 11:25.
    EXPECT_EQ(Written(), "#SANR0000001234;*;SNAMEPegel Nord;*;\r\n"
                         "#CNR0012;*;CMW96;*;CNAMEWasserstand;*;CTYPEn-min-equi;*;CUNITcm;*;\r\n"
                         "#RINVAL-777.0;*;RNR96;*;\r\n"
                         "20050301100000 1.00\r\n20050301101500 2.00\r\n20050301103000 -777.0\r\n"
                         "20050301104500 3.00\r\n20050301105500 4.00\r\n20050301111000 5.00\r\n"
                         "20050301112500 -777.0\r\n20050301113000 6.00\r\n");
}

TEST_F(FormatTest, Labdues2SkipsValuesNotForStatisticsAndAlwaysReplaces)
{
    store.Write({{At(2005, 3, 1, 10, 15), 12.5, 0},
                 {At(2005, 3, 1, 10, 30), 7, 0x1000},
                 {At(2005, 3, 1, 10, 45), 1, 0x2000}},
                9000);
    QDir().mkpath(info.ExportPath);
    QFile old(Target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    // The old text must be on disk before the export, or the test could not tell replacing from
    // appending. Overwrite is off, which makes other writers append; this one ignores it.
    old.close();
    info.Overwrite = false;
    auto data = store.Open();
    EXPECT_EQ(ExportLabdues2(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    EXPECT_EQ(Written(), Golden("labdues2.txt"));
    // The station loses its leading zeros, and the sensor number is split before its last digit:
    // 0012 gives 001-2.
    EXPECT_EQ(Labdues2Identifier("0000001234", "0012"), "1234/001-2");
}

// A damaged day block can hold a float that is no number; the line carries a word for it, never
// bytes past the number's text.
TEST_F(FormatTest, ANonFiniteStoredValueIsWrittenAsAWord)
{
    // The flags are 0, so none of the three is skipped as invalid and each reaches the number
    // formatting. The export reports success, and the minus of the negative infinity is kept.
    store.Write({{At(2005, 3, 1, 10, 15), std::numeric_limits<double>::quiet_NaN(), 0},
                 {At(2005, 3, 1, 10, 30), std::numeric_limits<double>::infinity(), 0},
                 {At(2005, 3, 1, 10, 45), -std::numeric_limits<double>::infinity(), 0}},
                9000);
    auto data = store.Open();
    EXPECT_EQ(ExportLabdues2(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    EXPECT_EQ(Written().toStdString(), "53|9|4|1234/001-2|200503011015|330|28|NAN|||||||||\r\n"
                                       "53|9|4|1234/001-2|200503011030|330|28|INF|||||||||\r\n"
                                       "53|9|4|1234/001-2|200503011045|330|28|-INF|||||||||\r\n");
}

TEST_F(FormatTest, LuwgStopsAtTheLastValidValue)
{
    store.Write({{At(2005, 3, 1, 10, 15), 5.5, 0},
                 {At(2005, 3, 1, 10, 30), -5.5, 0x1000},
                 {At(2005, 3, 1, 10, 45), 123.456, 0},
                 {At(2005, 3, 1, 11), 8, 0x2000}},
                9000);
    auto data = store.Open();
    double end = At(2005, 3, 2);
    EXPECT_EQ(ExportLuwg(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(Written(), Golden("luwg.txt"));
    // The caller's end moves from 2 March back to 10:45. The flagged value at 11:00 does not
    // extend it, while the flagged one at 10:30 lies between valid values and does not stop the
    // export.
    EXPECT_EQ(end, At(2005, 3, 1, 10, 45));
}
