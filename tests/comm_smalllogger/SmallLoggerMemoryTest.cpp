#include "comm/smalllogger/SmallLoggerMemory.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes += char(v);
    return bytes;
}

QString Repeat(const QString& text, int count) { return text.repeated(count); }

const TSmallLoggerSource Brontal{SmallLoggerBrontal, "V141", "0000012345", "0001"};

QString BrontalHead(const QString& interval) {
    return "K85 00010001K80080  V141K01100012345K012      00K06000000001K18 " + interval +
           "K100110 0 00K20        2";
}

// A memory image written through the ring as the logger does: bytes go to the cursor, which
// wraps from the last address to the ring start.
class TImage {
public:
    explicit TImage(int stationType) : Ring(SmallLoggerRingOf(stationType)), Image(Ring.Size + 2, char(0)) {
        Image.replace(2, 14, "AB12345678s001");
    }
    void At(int address) { Cursor = address; }
    int Address() const { return Cursor; }
    void Put(const QByteArray& bytes) {
        for (char b : bytes) {
            Image[Cursor + 2] = b;
            Cursor = Cursor + 1 >= Ring.Size ? Ring.RingStart : Cursor + 1;
        }
    }
    void SetWord(int address, int value) {
        Image[address + 2] = char(value >> 8);
        Image[address + 3] = char(value);
    }
    void SetPointers(int write, int newest, int oldest) {
        Image[0] = char(write >> 8);
        Image[1] = char(write);
        SetWord(Ring.RingStart - 4, newest);
        SetWord(Ring.RingStart - 2, oldest);
    }
    QByteArray Bytes() const { return Image; }
    TSmallLoggerRing Ring;

private:
    QByteArray Image;
    int Cursor = 0;
};

}  // namespace

TEST(SmallLoggerMemory, VersionFlagsAndHelpers) {
    EXPECT_TRUE(BrontalVersionFlags("X12"));
    EXPECT_TRUE(BrontalVersionFlags("V100"));
    EXPECT_FALSE(BrontalVersionFlags("V101"));
    EXPECT_TRUE(BrontalVersionFlags("V?"));  // not a number counts 0
    EXPECT_TRUE(CirrelVersionFlag("V206"));
    EXPECT_FALSE(CirrelVersionFlag("V207"));
    const QByteArray data = Bytes({0x41, 0x42, 0xFF, 0xFF});
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(data.data()), 4);
    EXPECT_EQ(BytesToText(span, 0, 2), "AB");
    EXPECT_EQ(BytesToText(span, 3, 9).size(), 1);
    EXPECT_EQ(Sum16Bytes(span, 0, 4), 0x41 + 0x42 + 0x1FE);
    EXPECT_EQ(SmallLoggerIntervalText(SmallLoggerBrontal, 11), "24 00 00");
    EXPECT_EQ(SmallLoggerIntervalText(SmallLoggerBrontal, 12), "");
    EXPECT_EQ(SmallLoggerIntervalText(SmallLoggerCirrel, 19), "24 00 00");
}

TEST(SmallLoggerMemory, StreamDayFillsTheGridBeforeAndAfterItsValues) {
    // One day from 06:00 at 15 minutes: absolute 0x100, +5, -2, end of day.
    const QByteArray stream = Bytes({0x00, 24, 3, 15, 6, 0, 0, 0, 1, 0, 254, 1, 0, 5, 130, 255});
    const TDecodedMemory decoded = DecodeBlockStream(stream, Brontal);
    const QString expected = BrontalHead("00 15 00") + "\rK30 15.03.24" + Repeat("800A", 24) + "010001050103" +
                             Repeat("800A", 69) + "K23        1\r";
    EXPECT_EQ(decoded.Items, expected);
    EXPECT_EQ(decoded.DateFrom, EncodeDate(2024, 3, 15));
    EXPECT_EQ(decoded.DateTo, EncodeDate(2024, 3, 15));
}

TEST(SmallLoggerMemory, AbsoluteValuesOfOldFirmwareBecomeErrorCodes) {
    struct TCase {
        int StationType;
        const char* Version;
        const char* Values;
    } cases[] = {
        {SmallLoggerBrontal, "V141", "800180037000"},
        {SmallLoggerCirrel, "V206", "800180037000"},
        {SmallLoggerCirrel, "V207", "FFF190007000"},
        {SmallLoggerQuintarra, "V120", "FFF190007000"},
    };
    for (const TCase& c : cases) {
        const int extra = c.StationType == SmallLoggerBrontal ? 1 : 2;
        QByteArray stream = Bytes({0x00, 24, 3, 15, 0, 0, 0, 0, 0});  // 5 minutes / no grid
        stream += QByteArray(extra, '\0');
        stream += Bytes({254, 0xFF, 0xF1, 254, 0x90, 0x00, 254, 0x70, 0x00, 255});
        const TSmallLoggerSource source{c.StationType, c.Version, "0000012345", "0001"};
        const QString items = DecodeBlockStream(stream, source).Items;
        const qsizetype day = items.indexOf("K30 15.03.24");
        ASSERT_GE(day, 0) << c.Version;
        EXPECT_EQ(items.mid(day + 12, 12), c.Values) << c.StationType << c.Version;
    }
}

TEST(SmallLoggerMemory, IncompleteOrUnreadableStreamsGiveNothing) {
    const QByteArray good = Bytes({0x00, 24, 3, 15, 6, 0, 0, 0, 1, 0, 254, 1, 0, 5, 255});
    ASSERT_FALSE(DecodeBlockStream(good, Brontal).Items.isEmpty());
    // Cut inside an absolute value, an interval index above 19, a date that does not exist, bytes
    // after the last day.
    EXPECT_TRUE(DecodeBlockStream(good.left(12), Brontal).Items.isEmpty());
    QByteArray badInterval = good;
    badInterval[8] = char(20);
    EXPECT_TRUE(DecodeBlockStream(badInterval, Brontal).Items.isEmpty());
    QByteArray badDate = good;
    badDate[2] = char(13);
    EXPECT_TRUE(DecodeBlockStream(badDate, Brontal).Items.isEmpty());
    EXPECT_TRUE(DecodeBlockStream(good + Bytes({1}), Brontal).Items.isEmpty());
    EXPECT_TRUE(DecodeBlockStream(Bytes({0}), Brontal).Items.isEmpty());
}

// The link tells a whole read by the logger's EOT; the stream ends where the logger's data end.
// The logger sends its newest day while it still records it, its next-day address set or not yet,
// or its last day is closed (announcing the next) and today has not begun. Each is complete, its
// last day filled.
TEST(SmallLoggerMemory, BlockStreamEndsWhereTheLoggersDataEnd)
{
    // A day from 06:00 at 15 minutes: 0x100, +5; next names the next day's address (0: none).
    auto day = [](int date, int next) { return Bytes({24, 3, date, 6, 0, 0, next, 1, 0, 254, 1, 0, 5}); };
    auto dayItems = [](const QString& date) {
        return "\rK30 " + date + Repeat("800A", 24) + "01000105" + Repeat("800A", 70);
    };
    const QString twoDays =
        BrontalHead("00 15 00") + dayItems("15.03.24") + dayItems("16.03.24") + "K23        1\r";
    const QString firstDay = BrontalHead("00 15 00") + dayItems("15.03.24") + "K23        1\r";
    const QByteArray closedFirst = Bytes({0}) + day(15, 1) + Bytes({255});
    struct TCase {
        const char* Name;
        QByteArray Stream;
        QString Items;
    } cases[] = {
        {"newest day still recorded", closedFirst + day(16, 0), twoDays},
        {"newest day ended", closedFirst + day(16, 0) + Bytes({255}), twoDays},
        {"newest day still recorded, its next-day address set early", closedFirst + day(16, 1), twoDays},
        {"only day still recorded, its next-day address set early", Bytes({0}) + day(15, 1), firstDay},
        {"last day closed at midnight, today not begun", closedFirst, firstDay},
    };
    for (const TCase& c : cases) {
        const TDecodedMemory decoded = DecodeBlockStream(c.Stream, Brontal);
        EXPECT_EQ(decoded.Items, c.Items) << c.Name;
        EXPECT_EQ(decoded.DateFrom, EncodeDate(2024, 3, 15)) << c.Name;
        EXPECT_EQ(decoded.DateTo, EncodeDate(2024, 3, c.Items == firstDay ? 15 : 16)) << c.Name;
    }
}

TEST(SmallLoggerMemory, QuintarraImageWithTimesAndAChangedFormat) {
    TImage image(SmallLoggerQuintarra);
    const int oldest = 500;
    image.At(oldest + 1);
    // Day 1 carries times and 3 decimals; its end byte sits at the address it announces.
    const int day1End = oldest + 1 + 10 + 3 + 2 + 1 + 2 + 1 + 2;
    image.Put(Bytes({24, 1, 10, 0, 0, day1End >> 8, day1End & 0xFF, 0, 1, 3}));
    image.Put(Bytes({254, 0x00, 0x64, 0x00, 0x00}));  // 100 at 00:00:00
    image.Put(Bytes({3, 0x07, 0x26}));                 // +3 at 1830 * 2 s = 01:01:00
    image.Put(Bytes({1, 0x00, 0x2D}));                 // +1 at 45 * 2 s = 00:01:30
    ASSERT_EQ(image.Address(), day1End);
    image.Put(Bytes({255}));
    // Day 2 without times, 2 decimals, no grid.
    image.Put(Bytes({24, 1, 11, 0, 0, 0, 0, 0, 0, 2, 1, 255}));
    image.SetPointers(image.Address(), day1End, oldest);

    const TDecodedMemory decoded = DecodeMemoryImage(image.Bytes(), MemorySource(image.Bytes(), 81, "V120"));
    const QString expected =
        "K85 0001S001K80081  V120K01112345678K012      ABK0600000S001K18 00 00 01K100111 1 00K20        3"
        "\rK30 09.01.24K53        1"
        "0064180000" // midnight ends the day before, a day of its own
        "\rK30 10.01.24K53        0"
        "0067010100"
        "006800011E"
        "\rK30 11.01.24K100110 0 00K20        2"
        "0069"
        "K23        1\r";
    EXPECT_EQ(decoded.Items, expected);
    EXPECT_EQ(decoded.DateFrom, EncodeDate(2024, 1, 9));
    EXPECT_EQ(decoded.DateTo, EncodeDate(2024, 1, 11));
}

// The store's day runs from just after midnight to midnight: a value the logger keeps at 00:00:00
// as the first of its day is the day before's last, written at 24:00:00 in the day before's own
// block, in whatever format it comes. A grid day before that holds 24:00 with a value of its own
// keeps it; a timed day's own 24:00:00 gives way to it, as a stored one does to a later read that
// begins with this day. A day before that the text does not hold gets a day of its own, stored as
// delta, and the text switches back for the next day. A format change leaves storage delta off.
TEST(SmallLoggerMemory, TimedValueAtMidnightEndsTheDayBefore) {
    const TSmallLoggerSource quintarra{SmallLoggerQuintarra, "V120", "0012345678", "0001"};
    const QString head =
        "K85 00010001K80081  V120K01112345678K012      00K06000000001K18 00 00 01K100111 1 00K20        2";
    const QString hourlyHead =
        "K85 00010001K80081  V120K01112345678K012      00K06000000001K18 01 00 00K100110 0 00K20        2";
    // Day 15.03.24 with times: 0x66 at 00:00:00, 0x67 at 06:00:00; the last day.
    const QByteArray midnightDay =
        Bytes({24, 3, 15, 0, 0, 0, 0, 0, 1, 2, 254, 0x00, 0x66, 0x00, 0x00, 1, 0x2A, 0x30, 255});
    // The same with 3 decimals.
    QByteArray midnightDay3 = midnightDay;
    midnightDay3[9] = 3;
    // A day with times before it: 0x64 at 10:00:00, 0x65 at 23:58:00.
    auto dayBefore = [](int day) {
        return Bytes({24, 3, day, 10, 0, 0, 1, 0, 1, 2, 254, 0x00, 0x64, 0x46, 0x50, 1, 0xA8, 0x84, 255});
    };
    // The same day ending with a value of its own at 24:00:00 (+1 at 43200 * 2 s).
    auto dayBeforeToMidnight = [&](int day) { return dayBefore(day).chopped(1) + Bytes({1, 0xA8, 0xC0, 255}); };
    // Day 15.03.24 holding nothing but 0x66 at 00:00:00.
    const QByteArray midnightOnly = Bytes({24, 3, 15, 0, 0, 0, 0, 0, 1, 2, 254, 0x00, 0x66, 0x00, 0x00, 255});
    QByteArray midnightOnlyAnnouncing = midnightOnly; // a next day follows
    midnightOnlyAnnouncing[6] = 1;
    // Hourly days without times: 14.03.24 from 23:00 with 0x64 (its grid's last place, 24:00), or
    // from 22:00 (then 24:00 is filled as missing); 16.03.24 from 00:00 with 0x67, still recorded.
    const QByteArray hourly14 = Bytes({24, 3, 14, 23, 0, 0, 1, 12, 0, 2, 254, 0x00, 0x64, 255});
    QByteArray hourly14Early = hourly14;
    hourly14Early[3] = 22;
    const QByteArray hourly16 = Bytes({24, 3, 16, 0, 0, 0, 0, 12, 0, 2, 254, 0x00, 0x67});
    const QString hourly14Items = "\rK30 14.03.24" + Repeat("800A", 23) + "0064";
    const QString hourly16Items = "\rK30 16.03.24"
                                  "0067" +
                                  Repeat("800A", 23);

    const QString before = "00640A0000" "0065173A00";
    const QString midnight = "\rK30 15.03.24" "0067060000" "K23        1\r";
    const QString deltaOn = "K53        1";
    const QString deltaOff = "K53        0";
    const QString end = "K23        1\r";
    struct TCase {
        const char* Name;
        QByteArray Stream;
        QString Items;
        int FirstDay, LastDay;
    } cases[] = {
        {"after the day before", Bytes({0}) + dayBefore(14) + midnightDay,
         head + "\rK30 14.03.24" + before + "0066180000" + midnight, 14, 15},
        {"after the day before, with other decimals", Bytes({0}) + dayBefore(14) + midnightDay3,
         head + "\rK30 14.03.24" + before + "K100111 1 00K20        3" + "0066180000" + midnight,
         14, 15},
        {"after an earlier day", Bytes({0}) + dayBefore(12) + midnightDay,
         head + "\rK30 12.03.24" + before + "\rK30 14.03.24" + deltaOn + "0066180000" + "\rK30 15.03.24" +
             deltaOff + "0067060000" + end,
         12, 15},
        {"first of the stream", Bytes({0}) + midnightDay,
         head + "\rK30 14.03.24" + deltaOn + "0066180000" + "\rK30 15.03.24" + deltaOff + "0067060000" + end,
         14, 15},
        // The day before holds that instant already: it is written once.
        {"after a day ending at 24:00:00", Bytes({0}) + dayBeforeToMidnight(14) + midnightDay,
         head + "\rK30 14.03.24" + before + "0066180000" + midnight, 14, 15},
        // A day left without values is no day of the text.
        {"alone in its day", Bytes({0}) + dayBefore(14) + midnightOnly,
         head + "\rK30 14.03.24" + before + "0066180000" + end, 14, 14},
        {"alone in its day after a day ending at 24:00:00",
         Bytes({0}) + dayBeforeToMidnight(14) + midnightOnly,
         head + "\rK30 14.03.24" + before + "0066180000" + end, 14, 14},
        {"alone in the only day", Bytes({0}) + midnightOnly,
         head + "\rK30 14.03.24" + deltaOn + "0066180000" + end, 14, 14},
        // Between hourly days: the grid's own 24:00 is kept; a grid filled up to 24:00 gives that
        // place to the value, which carries the format items of its day.
        {"after a grid whose last place holds a value",
         Bytes({0}) + hourly14 + midnightOnlyAnnouncing + hourly16,
         hourlyHead + hourly14Items + hourly16Items + end, 14, 16},
        {"after a grid filled up to 24:00", Bytes({0}) + hourly14Early + midnightOnlyAnnouncing + hourly16,
         hourlyHead + "\rK30 14.03.24" + Repeat("800A", 22) + "0064" + "K100111 1 00K20        2" +
             "0066180000" + "\rK30 16.03.24K100110 0 00K20        2" + "0067" +
             Repeat("800A", 23) + end,
         14, 16},
    };
    for (const TCase& c : cases) {
        const TDecodedMemory decoded = DecodeBlockStream(c.Stream, quintarra);
        EXPECT_EQ(decoded.Items.toStdString(), c.Items.toStdString()) << c.Name;
        EXPECT_EQ(decoded.DateFrom, EncodeDate(2024, 3, c.FirstDay)) << c.Name;
        EXPECT_EQ(decoded.DateTo, EncodeDate(2024, 3, c.LastDay)) << c.Name;
    }
}

// The last timed day of a read is one the logger still records, or closed with its 24:00 value
// still to come: after its last value it is filled as missing at every place of its interval up to
// 24:00:00, so a periodic sensor stores it at once and a later read completes it. A day that ends
// at 24:00:00, or whose values keep no interval, gets nothing.
TEST(SmallLoggerMemory, LastTimedDayIsFilledAsMissingAfterItsLastValue) {
    const TSmallLoggerSource quintarra{SmallLoggerQuintarra, "V120", "0012345678", "0001"};
    // 15.03.24 with times at 6 hours (interval index 16): 0x64 at 06:00:00, 0x65 at 12:00:00.
    const QByteArray day = Bytes({24, 3, 15, 6, 0, 0, 0, 16, 1, 2, 254, 0x00, 0x64, 0x2A, 0x30, 1, 0x54, 0x60});
    QByteArray withoutInterval = day;
    withoutInterval[7] = 0;
    const QString values = "\rK30 15.03.24" "0064060000" "00650C0000";
    const QString end = "K23        1\r";
    struct TCase {
        const char* Name;
        QByteArray Stream;
        QString Tail;
    } cases[] = {
        {"still recorded", Bytes({0}) + day, values + "800A120000" "800A180000" + end},
        {"closed at 18:00:00", Bytes({0}) + day + Bytes({1, 0x7E, 0x90, 255}),
         values + "0066120000" "800A180000" + end},
        {"closed at 24:00:00", Bytes({0}) + day + Bytes({1, 0x7E, 0x90, 1, 0xA8, 0xC0, 255}),
         values + "0066120000" "0067180000" + end},
        {"without an interval", Bytes({0}) + withoutInterval, values + end},
    };
    for (const TCase& c : cases) {
        const TDecodedMemory decoded = DecodeBlockStream(c.Stream, quintarra);
        EXPECT_TRUE(decoded.Items.endsWith(c.Tail)) << c.Name << ": " << decoded.Items.toStdString();
    }
}

// A timed day without values, the first of a stream or its only one just begun, is no day of the
// text; a stream left without any holds no day to store.
TEST(SmallLoggerMemory, TimedDaysWithoutValuesAreLeftOut) {
    const TSmallLoggerSource quintarra{SmallLoggerQuintarra, "V120", "0012345678", "0001"};
    const QString head =
        "K85 00010001K80081  V120K01112345678K012      00K06000000001K18 00 00 01K100111 1 00K20        2";
    const QByteArray empty14 = Bytes({24, 3, 14, 0, 0, 0, 1, 0, 1, 2, 255});
    const QByteArray begun15 = Bytes({24, 3, 15, 0, 0, 0, 0, 0, 1, 2});
    const QByteArray valued15 = begun15 + Bytes({254, 0x00, 0x67, 0x2A, 0x30});  // 0x67 at 06:00:00

    const TDecodedMemory afterEmpty = DecodeBlockStream(Bytes({0}) + empty14 + valued15, quintarra);
    EXPECT_TRUE(afterEmpty.HoldsDays);
    EXPECT_EQ(afterEmpty.Items, head + "\rK30 15.03.24" "0067060000" "K23        1\r");
    EXPECT_EQ(afterEmpty.DateFrom, EncodeDate(2024, 3, 15));

    for (const QByteArray& stream : {Bytes({0}) + begun15, Bytes({0}) + empty14 + begun15}) {
        const TDecodedMemory none = DecodeBlockStream(stream, quintarra);
        EXPECT_FALSE(none.HoldsDays);
        EXPECT_EQ(none.Items, head + "K23        1\r");
    }
}

TEST(SmallLoggerMemory, CirrelImageAcrossTheRingEnd) {
    TImage image(SmallLoggerCirrel);
    const int oldest = image.Ring.Size - 4;
    image.At(oldest + 1);
    // The header runs over the last address into the ring start; the day ends there too.
    const int day1End = image.Ring.RingStart + 7 + 3;
    image.Put(Bytes({24, 2, 29, 23, 0, day1End >> 8, day1End & 0xFF, 12, 0, 2}));  // hourly
    image.Put(Bytes({254, 0x01, 0x00}));
    ASSERT_EQ(image.Address(), day1End);
    image.Put(Bytes({255}));
    image.Put(Bytes({24, 3, 1, 0, 0, 0, 0, 12, 0, 2, 254, 0x02, 0x00}));
    image.SetPointers(image.Address(), day1End, oldest);

    const TDecodedMemory decoded = DecodeMemoryImage(image.Bytes(), MemorySource(image.Bytes(), 82, "V210"));
    ASSERT_FALSE(decoded.Items.isEmpty());
    EXPECT_TRUE(decoded.Items.contains("\rK30 29.02.24" + Repeat("800A", 23) + "0100\rK30 01.03.24"));
    // The unfinished last day is filled up to midnight.
    EXPECT_TRUE(decoded.Items.endsWith("\rK30 01.03.240200" + Repeat("800A", 23) + "K23        1\r"));
}

TEST(SmallLoggerMemory, BadAddressesEndDecodingAsFailed) {
    auto brontalDay = [](TImage& image, int next) {
        image.Put(Bytes({24, 5, 1, 0, 0, next >> 8, next & 0xFF, 11, 0, 254, 0, 7}));
    };
    auto decode = [](const TImage& image, int stationType) {
        return DecodeMemoryImage(image.Bytes(), MemorySource(image.Bytes(), stationType, "V141")).Items;
    };
    const int oldest = 100;
    const int day1End = oldest + 1 + 12;

    // Two days; the first announces its end at next.
    auto twoDays = [&](int next) {
        TImage image(SmallLoggerBrontal);
        image.At(oldest + 1);
        brontalDay(image, next);
        image.Put(Bytes({255}));
        brontalDay(image, 0);
        image.SetPointers(image.Address(), day1End, oldest);
        return image;
    };
    const TImage good = twoDays(day1End);
    ASSERT_FALSE(decode(good, SmallLoggerBrontal).isEmpty());
    // A next-day address outside the ring, and one pointing back to the first day.
    for (int next : {10, oldest}) EXPECT_TRUE(decode(twoDays(next), SmallLoggerBrontal).isEmpty()) << next;

    // Pointers outside the ring; a write address above the Quintarra's memory.
    TImage outside = good;
    outside.SetPointers(good.Ring.Size + 1, day1End, oldest);
    EXPECT_TRUE(decode(outside, SmallLoggerBrontal).isEmpty());
    outside.SetPointers(day1End + 13, day1End, 20);
    EXPECT_TRUE(decode(outside, SmallLoggerBrontal).isEmpty());
    TImage quintarra(SmallLoggerQuintarra);
    quintarra.SetPointers(0x9000, 600, 500);
    TMemoryAddresses addresses;
    EXPECT_FALSE(ReadMemoryAddresses(quintarra.Bytes(), SmallLoggerQuintarra, addresses));
    EXPECT_TRUE(decode(quintarra, SmallLoggerQuintarra).isEmpty());
    // A short image.
    EXPECT_TRUE(DecodeMemoryImage(good.Bytes().left(100), Brontal).Items.isEmpty());
}

TEST(SmallLoggerMemory, BrontalThreeDecimalsOnlyFromNewFirmwareWithTheFlag) {
    struct TCase {
        const char* Version;
        int Flags;
        char Decimals;
    } cases[] = {{"V141", 0x01, '3'}, {"V141", 0x03, '2'}, {"V141", 0x00, '2'}, {"V140", 0x01, '2'}};
    for (const TCase& c : cases) {
        TImage image(SmallLoggerBrontal);
        image.At(25);
        image.Put(Bytes({c.Flags}));
        image.At(101);
        image.Put(Bytes({24, 5, 1, 0, 0, 0, 0, 11, 0, 254, 0, 7}));
        image.SetPointers(image.Address(), 100, 100);
        const QString items = DecodeMemoryImage(image.Bytes(), MemorySource(image.Bytes(), 80, c.Version)).Items;
        ASSERT_FALSE(items.isEmpty()) << c.Version;
        EXPECT_TRUE(items.contains(QString("K20        ") + c.Decimals)) << c.Version << c.Flags;
    }
}
