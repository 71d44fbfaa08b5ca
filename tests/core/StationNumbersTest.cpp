/*
 * Station numbers are brought to ten characters and sensor numbers to four, and whatever could
 * lead a path elsewhere is refused, by exception or by a false result.
 */
#include "core/base/StationNumbers.h"

#include <gtest/gtest.h>

TEST(StationNumbers, NormalisesToFixedWidthUpperCase)
{
    EXPECT_EQ(CheckedStationNumber("1234"), "0000001234");
    EXPECT_EQ(CheckedStationNumber(" ab12 "), "000000AB12");
    EXPECT_EQ(CheckedStationNumber("1234567890"), "1234567890");
    EXPECT_EQ(CheckedSensorNumber("1"), "0001");
    EXPECT_EQ(CheckedSensorNumber("w1"), "00W1");
    // The padded number 0000001234 is split after eight characters, giving 00000012.34.
    EXPECT_EQ(StationFolderName("1234"), "00000012.34");
    EXPECT_EQ(StationFolderPath("/ws", "1234"), "/ws/00000012.34");
    EXPECT_EQ(StationFolderPath("/ws/", "1234"), "/ws/00000012.34");
}

TEST(StationNumbers, RejectsNumbersThatCouldNameOtherPaths)
{
    // Eleven digits are one too many; they are refused, not cut.
    const char* badStations[] = {"", "   ", "12345678901", "../x", "a/b", "a\\b", "..", "c:", "a\nb"};
    for (const char* bad : badStations) {
        EXPECT_THROW(CheckedStationNumber(QString::fromUtf8(bad)), EInvalidNumber) << bad;
        QString result;
        EXPECT_FALSE(TryStationNumber(QString::fromUtf8(bad), result)) << bad;
        EXPECT_THROW(StationFolderName(QString::fromUtf8(bad)), EInvalidNumber) << bad;
    }
    const char* badSensors[] = {"", "12345", "../", "/", "a\\"};
    for (const char* bad : badSensors)
        EXPECT_THROW(CheckedSensorNumber(QString::fromUtf8(bad)), EInvalidNumber) << bad;
    // The message must say which kind of number was wrong, so its text is checked too.
    try {
        CheckedSensorNumber("../x");
        FAIL();
    } catch (const EInvalidNumber& e) {
        EXPECT_TRUE(e.Message().contains("sensor")) << e.what();
    }
}
