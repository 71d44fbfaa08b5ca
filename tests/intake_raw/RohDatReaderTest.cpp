#include "intake/raw/RohDatReader.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"

#include <gtest/gtest.h>

namespace {

TRohDatReader ReaderOf(const QByteArray& text)
{
    TRohDatReader r;
    r.Reset();
    r.SetText(text);
    return r;
}

// Hexadecimal values without times, the given number of them, after a day item.
QByteArray Values(int count, const QByteArray& value = "0064")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += value;
    return out;
}

} // namespace

TEST(RohDatReader, PeriodicDayEndsAtTwentyFour)
{
    TRohDatReader r = ReaderOf("K100110 0 00\r\nK18 00:15:00K20        2K30 13.12.26\r\n" + Values(96) +
                               "K23      0 1");
    std::vector<QString> times;
    while (r.ReadNext(TRohDatReader::ValueItem))
        times.push_back(r.TimeText);
    ASSERT_EQ(times.size(), 96u);
    EXPECT_EQ(times[0], "00:15:00");
    EXPECT_EQ(times[1], "00:30:00");
    EXPECT_EQ(times[95], "24:00:00");
    EXPECT_DOUBLE_EQ(r.Time, EncodeDate(2026, 12, 14));
    EXPECT_FLOAT_EQ(r.Value, 1.0f);
    EXPECT_EQ(r.ValueText, "   1.00");
    EXPECT_EQ(r.StorageInterval, 900);
    EXPECT_EQ(r.Step, 900);
}

TEST(RohDatReader, BlockMarkersAreNeverReported)
{
    TRohDatReader r = ReaderOf("K23      0 0   K30 13.12.26K23      0 1");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::AnyItem));
    EXPECT_EQ(r.KCode, 30); // the blanks after the separator were skipped, the marker not reported
    EXPECT_EQ(r.Description, LangText(143));
    EXPECT_FALSE(r.ReadNext(TRohDatReader::KItem));
    EXPECT_TRUE(r.AtEnd || r.Position > r.TextLength);
}

TEST(RohDatReader, IntervalsAndSteps)
{
    // 7 minutes is no storage interval: it stays unset, but the step is recomputed from the
    // sample interval and the multiplier.
    TRohDatReader r = ReaderOf("K100110 0 00K27 00:01:00K09    00005K18 00:07:00K30 13.12.26" + Values(2));
    ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem));
    EXPECT_EQ(r.StorageInterval, -1);
    EXPECT_EQ(r.Step, 300);
    EXPECT_EQ(r.TimeText, "00:05:00");
    // K29 sets the running time.
    r = ReaderOf("K100110 0 00K18 00:15:00K30 13.12.26K29 06:00:00" + Values(1));
    ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem));
    EXPECT_EQ(r.TimeText, "06:15:00");
}

TEST(RohDatReader, ErrorValuesSignedAndUnsigned)
{
    struct {
        const char* format;
        const char* value;
        const char* text;
        int raw;
    } cases[] = {
        {"K100110 0 10", "FFF5", "Err.05", 65525}, // unsigned: logger error 5
        {"K100110 0 00", "FFF5", "    -11", -11}, // signed: a value
        {"K100110 0 00", "800A", "Err.10", -32758},
        {"K100110 0 00", "8000", "Err.00", -32768},
        {"K100110 0 10", "FFF0", "  65520", 65520},
    };
    for (const auto& c : cases) {
        TRohDatReader r = ReaderOf(QByteArray(c.format) + "K18 00:15:00K30 13.12.26" + c.value);
        ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem)) << c.value;
        EXPECT_EQ(r.ValueText, c.text) << c.format << c.value;
        EXPECT_EQ(r.RawValue, c.raw);
    }
}

TEST(RohDatReader, ValueItemsWithStatusAndTimes)
{
    // Hexadecimal with status and time, with seconds.
    TRohDatReader r = ReaderOf("K10011111 01K30 13.12.260A00640C1E05");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem));
    EXPECT_EQ(r.Status, 10);
    EXPECT_EQ(r.RawValue, 100);
    EXPECT_EQ(r.TimeText, "12:30:05");
    EXPECT_DOUBLE_EQ(r.Time, EncodeDate(2026, 12, 13) + (12 * 3600 + 30 * 60 + 5) / 86400.0);
    // Decimal with status and time without seconds: six time characters, hours at 2-3.
    r = ReaderOf("K10010011 01K20        1K30 13.12.26002  -123 0815 ");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem));
    EXPECT_EQ(r.Status, 2);
    EXPECT_FLOAT_EQ(r.Value, -12.3f);
    EXPECT_EQ(r.TimeText, "08:15:00");
    // An invalid time leaves the time as it was.
    const double before = r.Time;
    r.SetText("002  -123 9915 ");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::ValueItem));
    EXPECT_EQ(r.Time, before);
}

TEST(RohDatReader, StationAndSensorNumbers)
{
    TRohDatReader r = ReaderOf("K06 12340007K012      ABK01100000012K85 0001    K06 12340007K01199999999");
    while (r.ReadNext(TRohDatReader::KItem)) {
    }
    EXPECT_EQ(r.StationNumber, "AB00000012"); // the later K01 changes nothing
    EXPECT_EQ(r.SensorNumber, "0007");
    EXPECT_TRUE(r.SensorItemsEnabled);

    r = ReaderOf("K85 0000    K06 12340007K012      0A");
    while (r.ReadNext(TRohDatReader::KItem)) {
    }
    EXPECT_EQ(r.SensorNumber, "");
    EXPECT_EQ(r.StationNumber, "0A"); // a lone first part
}

TEST(RohDatReader, TruncatedAndGarbledItems)
{
    // A text that ends exactly with its last item is read completely; a cut item ends the reading.
    TRohDatReader r = ReaderOf("K100110 0 00K18 00:15:00K30 13.12.2600640065");
    int count = 0;
    while (r.ReadNext(TRohDatReader::ValueItem))
        ++count;
    EXPECT_EQ(count, 2);
    r = ReaderOf("K100110 0 00K18 00:15:00K30 13.12.26006400");
    count = 0;
    while (r.ReadNext(TRohDatReader::ValueItem))
        ++count;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(r.AtEnd);
    EXPECT_FALSE(ReaderOf("K30 13.12").ReadNext(TRohDatReader::AnyItem));

    // Non-numeric K53 and K85 items are reported with their position, not raised.
    r = ReaderOf("K85 0001    K53 xxxxxxxxK85 0ab1    ");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::KItem));
    EXPECT_TRUE(r.ItemError.isEmpty());
    ASSERT_TRUE(r.ReadNext(TRohDatReader::KItem));
    EXPECT_EQ(r.ItemError, "Storage delta \"K53 xxxxxxxx\" at position 13 is not a number.");
    ASSERT_TRUE(r.ReadNext(TRohDatReader::KItem));
    EXPECT_TRUE(r.ItemError.contains("at position 25"));
    EXPECT_FALSE(r.SensorItemsEnabled);
    EXPECT_EQ(ReaderOf("Kxx123456789").ReadNext(TRohDatReader::KItem), true);
}
