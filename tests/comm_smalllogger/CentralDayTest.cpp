/*
 * Checks how a central station's answer for one day becomes raw file texts. After nine station
 * digits the answer is a run of three-digit hexadecimal fields: eight head fields for each group,
 * then its values up to an end mark. The helpers that turn single fields into dates, times and
 * values are tested first, then whole answers built from them.
 */
#include "comm/smalllogger/CentralDay.h"

#include <gtest/gtest.h>

namespace {
const TDateTime FirstOfMarch2024 = EncodeDate(2024, 3, 1);  // day 61 of a leap year
}

TEST(CentralDay, HelpersAsTables) {
    EXPECT_EQ(DecimalStationNumber("123456789"), "0123456789");
    EXPECT_EQ(DecimalStationNumber("12345678x"), "");
    EXPECT_EQ(DayOfYearToDate(61, FirstOfMarch2024), FirstOfMarch2024);
    EXPECT_EQ(DayOfYearToDate(60, FirstOfMarch2024), EncodeDate(2024, 2, 29));
    // The answer carries no year, so a day after today is taken from the year before. There day 62
    // is 3 March, since 2023 has no 29 February.
    EXPECT_EQ(DayOfYearToDate(62, FirstOfMarch2024), EncodeDate(2023, 3, 3)) << "later than today: the year before";
    // The hour sits above the low six bits, which hold the minute: 11 * 64 + 5 = 709, or 2C5 in an
    // answer.
    EXPECT_EQ(PackedTimeText(11 * 64 + 5), "1105");
    struct TValue {
        int Number;
        bool Signed;
        const char* Text;
        const char* Item;
    };
    // Signed values keep the sign in bit 0x800 and the magnitude below it: 2304 = 0x900 gives
    // -256. Error codes count from 4080, so 4083 is Err.03; its item becomes 65520 + 3 when
    // unsigned and -32768 + code when signed.
    for (const TValue& c : {TValue{100, false, "100", "   100"}, TValue{4080, false, "4080", "  4080"},
                            TValue{2304, true, "-256", "  -256"}, TValue{2047, true, "2047", "  2047"},
                            TValue{4083, false, "Err.03", " 65523"}, TValue{4095 - 1, true, "Err.14", "-32754"}}) {
        EXPECT_EQ(CentralValueText(c.Number, c.Signed), c.Text) << c.Number;
        EXPECT_EQ(ValueFromErrText(CentralValueText(c.Number, c.Signed), c.Signed), c.Item) << c.Number;
    }
}

// Two groups: unsigned hourly values without times ended by FFE, then signed values with times
// ended by FFF; hexadecimal digits A-F partly written as ":" to "?".
TEST(CentralDay, GroupsBecomeRawFileTexts) {
    // In the first head, 03< is day 60, 018 is 24 values a day and so an hourly interval, and 0?:
    // with 2<5 gives 250 at 11:05. The second group's sensor field <02 is sensor 2 with its top
    // two bits set as flags.
    const QString answer = QStringLiteral("123456789"
                                          "001" "03<" "018" "005" "0?:" "2<5" "064" "1<0"
                                          "064" "065" "FF3" "FFE"
                                          "<02" "03C" "000" "001" "800" "000" "801" "000"
                                          "900" "040"
                                          "FFF\r");
    const TCentralDay day = ConvertCentralDay(answer, FirstOfMarch2024);
    EXPECT_EQ(day.Station, "0123456789");
    ASSERT_EQ(day.Groups.size(), 2);
    const QString head = "K80900      K01123456789K012      01";
    EXPECT_EQ(day.Groups[0].Sensor, "0001");
    EXPECT_EQ(day.Groups[0].Day, EncodeDate(2024, 2, 29));
    EXPECT_EQ(day.Groups[0].Items, "K85 00010001" + head + "K06000000001K100000 0 10K18 01:00:00K09    00005"
                                   "K20        0K23        0\rK30 29.02.24K14      100K15   000700"
                                   "K16      250K17   001105"
                                   "   100   101 65523K23        1\r");
    // 900 is -256 and its time field 040 is 64, so 01:00. The head's 800 is a negative zero and is
    // written as 0.
    EXPECT_EQ(day.Groups[1].Items, "K85 00010002" + head + "K06000000002K100000 1 00K18 00:00:00K09    00001"
                                   "K20        0K23        0\rK30 29.02.24K14       -1K15   000000"
                                   "K16        0K17   000000"
                                   "  -256 0100 K23        1\r");
}

TEST(CentralDay, AnswersWithoutGroups) {
    const TCentralDay empty = ConvertCentralDay(QStringLiteral("123456789???\r"), FirstOfMarch2024);
    EXPECT_EQ(empty.Station, "0123456789");
    EXPECT_TRUE(empty.Groups.isEmpty());
    // A sensor number of 1000 or more, a value count of FFF and a head too short end the answer.
    for (const char* rest : {"3E8" "03C" "018" "005" "000" "000" "000" "000" "064FFF",
                             "001" "03C" "FFF" "005" "000" "000" "000" "000" "064FFF",
                             "001" "03C" "018" "005" "000" "000" "000" "000"}) {
        // 3E8 is 1000. The third text stops right after its eight head fields, with neither a
        // value nor an end mark.
        EXPECT_TRUE(ConvertCentralDay("123456789" + QString::fromLatin1(rest), FirstOfMarch2024).Groups.isEmpty())
            << rest;
    }
    EXPECT_TRUE(ConvertCentralDay(QStringLiteral("12345/789001"), FirstOfMarch2024).Station.isEmpty());
}
