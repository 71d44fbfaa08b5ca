/*
 * Checks the text helpers by literal input and expected output: fixed-width fields, numbers, dates
 * and times, hex and copies between strings and streams. The number tests depend on the decimal
 * separator in the shared format settings, so they hold a TDecimalSeparator guard for the length
 * of a block and get the old settings back at its end. Larger groups run as a table of cases in
 * one loop that prints the input text with a failure, which tells the failing row from the others.
 */
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// The sum of day and day fraction can differ from a parsed value in the last bits, so results with
// a time of day are compared with EXPECT_DOUBLE_EQ and whole days exactly.
TDateTime DT(int y, int m, int d, int hh, int nn, int ss, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(hh, nn, ss, ms);
}

// Sets the system's decimal separator for the lifetime of the object.
class TDecimalSeparator {
public:
    // Keeps a full copy of the settings before changing the separator, so the destructor can put
    // everything back, also when a test is left early. Nested guards must end in reverse order.
    explicit TDecimalSeparator(QChar separator)
    {
        TFormatSettings settings = FormatSettings();
        previous = settings;
        settings.DecimalSeparator = separator;
        SetFormatSettings(settings);
    }
    ~TDecimalSeparator() { SetFormatSettings(previous); }

private:
    TFormatSettings previous;
};

}  // namespace

TEST(TextHelpers, FixedWidthTexts)
{
    EXPECT_EQ(Blanks(3), "   ");
    EXPECT_EQ(Blanks(-1), "");
    // A text that is too long loses its right end, even when the padding goes on the left: 12345
    // at width 3 becomes 123, not 345.
    EXPECT_EQ(PadLeft("12345", 3, u'0'), "123");
    EXPECT_EQ(PadLeft("7", 3, u'0'), "007");
    EXPECT_EQ(PadRight("ab", 4, u'-'), "ab--");
    EXPECT_EQ(PadRight("abcdef", 4, u'-'), "abcd");
    // Unlike PadRight, this one never cuts: the six characters left after trimming stay six at
    // width 4.
    EXPECT_EQ(TrimPadRight("  abcdef ", 4, u'-'), "abcdef");
    EXPECT_EQ(TrimPadRight("\tab\r\n", 4, u'-'), "ab--");
    EXPECT_EQ(LeftChars("abc", 5), "abc");
    EXPECT_EQ(RightChars("abcdef", 2), "ef");
    // Too many digits are cut on the right, which changes the number, so the width has to fit the
    // largest value.
    EXPECT_EQ(IntToZeroPadded(123456, 4), "1234");
    EXPECT_EQ(IntToZeroPadded(42, 4), "0042");
    EXPECT_EQ(BitsToText(0b1011, 6), "001011");
    EXPECT_EQ(BitsToText(5, 0), "");
    EXPECT_EQ(BoolToTF(true), u'T');
    EXPECT_EQ(BoolToTF(false), u'F');
    // Dots are dropped, letters raised and zeros put in front: ab.c-1 leaves the five characters
    // ABC-1 and gets three zeros. If nothing is left the result is 001, not 000.
    EXPECT_EQ(MakeIdentifierText("ab.c-1", 8), "000ABC-1");
    EXPECT_EQ(MakeIdentifierText("...", 3), "001");
    EXPECT_EQ(MakeIdentifierText("abcdef", 3), "ABC");

    // The character added is a forward slash, and a second call changes nothing because the text
    // already ends in one. An empty text becomes the root here, which WithTrailingSlash avoids.
    QString path = "/data/ws";
    AppendBackslash(path);
    EXPECT_EQ(path, "/data/ws/");
    AppendBackslash(path);
    EXPECT_EQ(path, "/data/ws/");
    QString empty;
    AppendBackslash(empty);
    EXPECT_EQ(empty, "/");
    // Joining paths: an empty folder stays empty instead of becoming the root.
    EXPECT_EQ(WithTrailingSlash("/data/ws"), "/data/ws/");
    EXPECT_EQ(WithTrailingSlash("/data/ws/"), "/data/ws/");
    EXPECT_EQ(WithTrailingSlash(""), "");
    EXPECT_EQ(WithoutTrailingSlash("/data/ws/"), "/data/ws");
    EXPECT_EQ(WithoutTrailingSlash("/data/ws"), "/data/ws");
    // The root keeps its slash, since without it the path would be empty.
    EXPECT_EQ(WithoutTrailingSlash("/"), "/");
}

TEST(TextHelpers, ReplacingAlwaysEnds)
{
    struct Case {
        const char *text, *oldText, *newText, *all, *first;
    };
    // Replaced text is not searched again: in "aab", turning "ab" into "b" gives "ab", which holds
    // the old text and still stays. Searching again would never end for "." to "..". An empty old
    // text changes nothing.
    const Case cases[] = {
        {"a.b", ".", "..", "a..b", "a..b"},
        {"aab", "ab", "b", "ab", "ab"},
        {"x.y.z", ".", "", "xyz", "xy.z"},
        {"abc", "", "x", "abc", "abc"},
        {"abc", "q", "x", "abc", "abc"},
    };
    for (const Case& c : cases) {
        QString all = c.text, first = c.text;
        ReplaceAllText(all, c.oldText, c.newText);
        ReplaceFirst(first, c.oldText, c.newText);
        EXPECT_EQ(all, c.all) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
    }
}

TEST(TextHelpers, NumbersInEitherConvention)
{
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        TDecimalSeparator guard(separator);
        // Both separators are read whatever the setting is. The second argument comes back when
        // there is no usable number: 1.234,5 has two separators and is refused, and 1e999 is
        // beyond the range of a double.
        EXPECT_DOUBLE_EQ(StrToFloatTolerant("12,5 mm", -1), 12.5);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant("12.5", -1), 12.5);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant("-1.5E3", -1), -1500);
        EXPECT_EQ(StrToFloatTolerant("abc", -7), -7);
        EXPECT_EQ(StrToFloatTolerant("1.234,5", -7), -7);
        EXPECT_EQ(StrToFloatTolerant("5 Meter", -7), -7);  // "5e" is no number
        EXPECT_EQ(StrToFloatTolerant("1e999", -7), -7);
    }
    {
        TDecimalSeparator guard(u'.');
        // Just the first separator is converted; the second comma stays as it is.
        EXPECT_EQ(LocalizeDecimalSeparator("1,5,6"), "1.5,6");
        EXPECT_DOUBLE_EQ(StrToFloatLocal(" 2,25 "), 2.25);
        EXPECT_THROW(StrToFloatLocal("2x"), EConvertError);
        EXPECT_THROW(StrToFloatLocal(""), EConvertError);
        double value = 0;
        EXPECT_TRUE(TryStrToFloatLocal(" 2,25 ", value));
        EXPECT_DOUBLE_EQ(value, 2.25);
        EXPECT_FALSE(TryStrToFloatLocal("2x", value));
    }
    {
        TDecimalSeparator guard(u',');
        EXPECT_EQ(LocalizeDecimalSeparator("1.5.6"), "1,5.6");
        EXPECT_DOUBLE_EQ(StrToFloatLocal("2.25"), 2.25);
    }
    {
        // With a separator that is neither dot nor comma the text is left alone.
        TDecimalSeparator guard(u'\'');
        EXPECT_EQ(LocalizeDecimalSeparator("1,5"), "1,5");
    }
}

TEST(TextHelpers, SinglesReadOnlyWhatTheyCanKeep)
{
    TDecimalSeparator guard(u'.');
    float single = -1;
    // The largest single is about 3.4028e38, so 1e39 is refused here although a double holds it,
    // as the checks further down show.
    EXPECT_TRUE(TryStrToSingleLocal("3.4e38", single));
    EXPECT_FALSE(TryStrToSingleLocal("1e39", single));
    EXPECT_FALSE(TryStrToSingleLocal("-1e39", single));
    EXPECT_FLOAT_EQ(single, 3.4e38f);  // a refused text leaves the value as it was
    double value = -1;
    EXPECT_TRUE(TryStrToFloatLocal("1e39", value));
    EXPECT_FALSE(TryStrToFloatLocal("1e999", value));
    EXPECT_EQ(value, 1e39);
}

// A stored single is shown as its shortest decimal, rounded (half away from zero) where a format
// allows fewer decimals, never with the digits of its binary value.
TEST(TextHelpers, SinglesShowAsTyped)
{
    // The case 9.995 tells decimal from binary rounding: the nearest single lies slightly below
    // 9.995 and would round to 9.99, while its shortest decimal rounds to 10.00, shown as 10. A
    // negative value that rounds to zero loses its sign, as -0.0004 does.
    struct TCase {
        float value;
        const char* shortest;
        const char* twoAtMost;   // "0.##"
        const char* threeFixed;  // "0.000"
    } cases[] = {
        {123.45f, "123.45", "123.45", "123.450"},
        {0.1f, "0.1", "0.1", "0.100"},
        {4.9f, "4.9", "4.9", "4.900"},
        {12.7f, "12.7", "12.7", "12.700"},
        {518910.3f, "518910.3", "518910.3", "518910.300"},
        {-0.126f, "-0.126", "-0.13", "-0.126"},
        {0.125f, "0.125", "0.13", "0.125"},
        {9.995f, "9.995", "10", "9.995"},
        {-9.9996f, "-9.9996", "-10", "-10.000"},
        {-0.001f, "-0.001", "0", "-0.001"},
        {-0.0004f, "-0.0004", "0", "0.000"},
        {100, "100", "100", "100.000"},
        {0, "0", "0", "0.000"},
        {1e-5f, "1e-05", "0", "0.000"},
        {3e20f, "3e+20", "300000000000000000000", "300000000000000000000.000"},
    };
    {
        TDecimalSeparator guard(u'.');
        for (const TCase& c : cases) {
            EXPECT_EQ(SingleToText(c.value), c.shortest) << c.shortest;
            EXPECT_EQ(SingleToText(c.value, 2), c.twoAtMost) << c.shortest;
            EXPECT_EQ(SingleToFixedText(c.value, 3), c.threeFixed) << c.shortest;
            EXPECT_EQ(float(SingleAsDecimal(c.value)), c.value) << c.shortest;
            // The result is the double nearest to the shown digits, not the widened single:
            // 123.45f gives 123.45 instead of 123.44999695.
            EXPECT_EQ(SingleAsDecimal(c.value), QString(c.shortest).toDouble()) << c.shortest;
        }
        // Half goes away from zero; rounding half to even would give 12.
        EXPECT_EQ(SingleToText(12.5f, 0), "13");
        EXPECT_EQ(SingleToFixedText(12.4f, 0), "12");
    }
    TDecimalSeparator guard(u',');
    EXPECT_EQ(SingleToText(123.45f), "123,45");
    EXPECT_EQ(SingleToText(518910.3f, 3), "518910,3");
    EXPECT_EQ(SingleToFixedText(4.9f, 2), "4,90");
}

TEST(TextHelpers, HexWithAndWithoutSign)
{
    struct Case {
        const char* text;
        bool isSigned;
        qint32 expected;
    };
    // With a sign, the number of digits sets the width: ff is one byte and gives -1, FFFE is two
    // bytes and gives -2. Blank or unreadable text gives -1 as well, so the result alone does not
    // tell it from a signed ff.
    const Case cases[] = {
        {"ff", true, -1},     {"ff", false, 255},         {"7F", true, 127},       {"FFFE", true, -2},
        {" 1a ", false, 26},  {"12G", false, -1},         {"", false, -1},         {"  ", true, -1},
        {"80", true, -128},   {"FFFFFFFF", false, -1},    {"7FFFFFFF", true, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToIntSigned(c.text, c.isSigned), c.expected) << c.text << " " << c.isSigned;
}

TEST(TextHelpers, TimeTexts)
{
    struct Case {
        const char* text;
        bool valid;
        int seconds;
    };
    // The conversion does not depend on validity: 24:00:01 is invalid but still gives 86401, and
    // in 12:3x:05 the unreadable minutes count as zero, which leaves 12 * 3600 + 5 = 43205.
    const Case cases[] = {
        {"24:00:00", true, 86400}, {"24:00:01", false, 86401}, {"23:59", true, 86340},
        {"2x:00:00", false, 0},    {"12:3x:05", false, 43205}, {"", true, 0},
        {"00:60:00", false, 3600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidTimeText(c.text), c.valid) << c.text;
        EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds) << c.text;
    }
    // Whole days are dropped: 90061 - 86400 = 3661 seconds, or 01:01:01.
    EXPECT_EQ(SecondsToTimeText(90061), "01:01:01");
    EXPECT_EQ(SecondsToTimeText(0), "00:00:00");
}

TEST(TextHelpers, PositionalDates)
{
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // Two-digit years up to 49 belong to 2000 and those from 50 to 1900. When a digit stands in
    // place of the second dot, three digits form the year: 995 is 1995 and 095 is 2095.
    const Case cases[] = {
        {"01.02.49", D(2049, 2, 1)},   {"01.02.50", D(1950, 2, 1)},   {"01.02.2021", D(2021, 2, 1)},
        {"01.02995", D(1995, 2, 1)},   {"01.02095", D(2095, 2, 1)},   {"31.02.21", MissingValue},
        {"01.02.", MissingValue},      {"01.02.xx", MissingValue},    {"01.02.20x1", MissingValue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDotDate(c.text), c.expected) << c.text;

    EXPECT_EQ(DateToDDMMYY(D(2021, 2, 1)), "010221");
    EXPECT_EQ(DateToDottedDDMMYY(D(1999, 12, 31)), "31.12.99");

    EXPECT_EQ(ParseCompactDateTime("20210230"), MissingValue);
    // Hour 25 runs over into the next day, while a day that does not exist, such as 30 February,
    // is refused.
    EXPECT_DOUBLE_EQ(ParseCompactDateTime("20210201253000"), DT(2021, 2, 2, 1, 30, 0));
    EXPECT_EQ(ParseCompactDateTime("20210201"), D(2021, 2, 1));
    EXPECT_DOUBLE_EQ(ParseCompactDateTime("2021020112xx30"), DT(2021, 2, 1, 12, 0, 30));

    EXPECT_TRUE(IsLeapYearOfDate(D(2000, 6, 1)));
    EXPECT_FALSE(IsLeapYearOfDate(D(1900, 6, 1)));
    // The day changes at noon: 11:59 still counts as day 1, 13:00 already as day 2.
    EXPECT_EQ(DayOfYearRounded(DT(2021, 1, 1, 11, 59, 0)), 1);
    EXPECT_EQ(DayOfYearRounded(DT(2021, 1, 1, 13, 0, 0)), 2);
    EXPECT_EQ(YearStartOf(DT(2021, 8, 9, 10, 0, 0)), D(2021, 1, 1));
}

TEST(TextHelpers, StorageDayOnTheTenthGrid)
{
    // Midnight closes the day before it. On the tenth grid 40 ms and even 50 ms after midnight
    // fall back to midnight and so to 1 March; 100 ms is the first tenth of 2 March.
    TDateTime stamp = DT(2021, 3, 2, 0, 0, 0, 40);
    EXPECT_EQ(DayOfTimeStampTenths(stamp), D(2021, 3, 1));
    EXPECT_EQ(DayOfTimeStamp(stamp), D(2021, 3, 2));
    EXPECT_EQ(DayOfTimeStampTenths(DT(2021, 3, 2, 0, 0, 0, 50)), D(2021, 3, 1));
    EXPECT_EQ(DayOfTimeStampTenths(DT(2021, 3, 2, 0, 0, 0, 100)), D(2021, 3, 2));
    EXPECT_EQ(DayOfTimeStampTenths(D(2021, 3, 2)), D(2021, 3, 1));
}

TEST(TextHelpers, StorageIntervals)
{
    int count = 0;
    for (int seconds = -1; seconds <= 86400; ++seconds)
        count += IsValidStorageInterval(seconds) ? 1 : 0;
    // The count notices an interval added to or lost from the accepted set. Dividing the day
    // evenly is not enough: 8, 9, 16, 24, 40 and 45 all divide 86400 and are refused.
    EXPECT_EQ(count, 30);
    EXPECT_TRUE(IsValidStorageInterval(600));
    EXPECT_TRUE(IsValidStorageInterval(86400));
    for (int seconds : {0, 8, 9, 16, 24, 40, 45, 172800})
        EXPECT_FALSE(IsValidStorageInterval(seconds)) << seconds;
}

TEST(TextHelpers, StreamCopiesKeepEveryByte)
{
    // As 7 is odd, i * 7 passes through all 256 byte values twice in 512 steps, zero bytes
    // included, so a copy that stops at a zero would show.
    QByteArray data(512, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    QByteArray text("head");
    // The bytes are appended to what the string already holds, and the result counts the new bytes
    // alone.
    EXPECT_EQ(ReadStreamToString(source, text, data.size()), 512);
    EXPECT_EQ(text, QByteArray("head") + data);
    source.seek(0);
    EXPECT_EQ(ReadStreamToString(source, text, 0), 0);

    for (int length : {0, 1, 255, 256, 257, 700}) {
        QByteArray payload;
        for (int i = 0; i < length; ++i)
            payload += char('a' + i % 26);
        QByteArray written;
        QBuffer sink(&written);
        sink.open(QIODevice::WriteOnly);
        WriteStringToStream(payload, sink, payload.size());
        EXPECT_EQ(written, payload) << length;
    }

    QByteArray memory;
    QBuffer memoryStream(&memory);
    memoryStream.open(QIODevice::WriteOnly);
    EXPECT_EQ(WriteStringToMemoryStream("abc", memoryStream), 3);
    EXPECT_EQ(WriteStringToMemoryStream("", memoryStream), 0);
    EXPECT_EQ(memory, "abc");
}

TEST(TextHelpers, FilesAreDeletedEvenWhenReadOnly)
{
    QTemporaryDir dir;
    QString name = dir.filePath("ro.txt");
    auto stream = std::make_unique<QFile>(name);
    ASSERT_TRUE(stream->open(QIODevice::WriteOnly));
    stream->write("x");
    FreeFileStreamAndClose(stream);
    EXPECT_FALSE(stream);
    FreeFileStreamAndClose(stream);  // an empty reference is fine

    // On Windows a read-only file resists a plain delete, so the helper has to get past that
    // attribute.
    QFile::setPermissions(name, QFile::ReadOwner);
    EXPECT_TRUE(DeleteFileForced(name));
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_FALSE(DeleteFileForced(name));
}

TEST(TextHelpers, EnglishUSLocale)
{
    TFormatSettings previous = FormatSettings();
    TFormatSettings settings = previous;
    settings.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    SetFormatSettings(settings);
    EXPECT_TRUE(IsEnglishUSLocale());
    settings.Locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    SetFormatSettings(settings);
    EXPECT_FALSE(IsEnglishUSLocale());
    // Restored by hand, without a guard. The checks above are EXPECT, not ASSERT, so a failing one
    // still lets the test reach this line.
    SetFormatSettings(previous);
}
