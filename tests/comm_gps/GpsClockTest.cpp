#include "comm/gps/GpsClock.h"

#include <gtest/gtest.h>

namespace {

// A ZDA sentence with its checksum computed.
QByteArray Zda(const QByteArray& body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

}  // namespace

TEST(GpsClock, ZdaSentences)
{
    const QByteArray good = Zda("GPZDA,201530,04,03,2024,00,00");
    TGpsTime t;
    ASSERT_TRUE(ParseZdaSentence("$GPGGA,junk*00\r\n" + good, t));
    EXPECT_EQ(t.Date, EncodeDate(2024, 3, 4));
    EXPECT_EQ(t.Seconds, 20 * 3600 + 15 * 60 + 30);

    QByteArray bad = good;
    bad[9] = '6';  // one digit changed, checksum left
    EXPECT_FALSE(ParseZdaSentence(bad, t));
    EXPECT_FALSE(ParseZdaSentence(good.left(21), t)) << "20 characters after the name are not enough";
    EXPECT_FALSE(ParseZdaSentence(Zda("GPZDA,251530,04,03,2024,00,00"), t)) << "hour 25";
    EXPECT_FALSE(ParseZdaSentence(Zda("GPZDA,201530,34,03,2024,00,00"), t)) << "day 34";
    EXPECT_TRUE(NmeaChecksumValid(good));
    EXPECT_FALSE(NmeaChecksumValid("$GPZDA,201530"));
}

TEST(GpsClock, ClockIsSetOnlyWhenMoreThanThreeSecondsOffOnTheSameDay)
{
    const TGpsTime gps{EncodeDate(2024, 3, 4), 12 * 3600};
    const TDateTime noon = EncodeDate(2024, 3, 4) + 0.5;
    EXPECT_FALSE(GpsClockNeedsSetting(noon + 2 / 86400.0, gps));
    EXPECT_TRUE(GpsClockNeedsSetting(noon + 4 / 86400.0, gps));
    EXPECT_TRUE(GpsClockNeedsSetting(noon - 4 / 86400.0, gps));
    // At 23:59:59 with a sentence of the next day nothing changes.
    const TGpsTime midnight{EncodeDate(2024, 3, 5), 1};
    EXPECT_FALSE(GpsClockNeedsSetting(EncodeDate(2024, 3, 4) + EncodeTime(23, 59, 59), midnight));
}
