/*
 * Checks the plain conversions behind the sonde protocol: seconds since 1970 to and from date
 * values, printf-like field formats to and from 16-byte values, and the bytes of a log record
 * request. ValueOf builds the raw bytes that the formatting tests hand in and the encoding tests
 * compare with. The format tests go through tables of cases, and a failing row is named by its
 * field.
 */
#include "sonde/protocol/QuorvaneSonde.h"
#include "sonde/protocol/SondeEncodings.h"
#include "tests/support/UserLocaleRun.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Copies the number's own bytes to the start of a zero-filled value, so the type at the call
// decides how many bytes count: std::uint8_t(31) gives 1F and then zeros, while an int32_t takes
// four bytes. T must not be larger than SondeValueSize.
template <typename T>
QByteArray ValueOf(T number)
{
    QByteArray value(SondeValueSize, '\0');
    std::memcpy(value.data(), &number, sizeof number);
    return value;
}

}  // namespace

TEST(SondeTime, ConvertsBothWaysWithoutZoneAndTruncates)
{
    EXPECT_DOUBLE_EQ(SondeTimeToDateTime(0), EncodeDate(1970, 1, 1));
    EXPECT_DOUBLE_EQ(SondeTimeToDateTime(86400), EncodeDate(1970, 1, 2));
    EXPECT_LT(SondeTimeToDateTime(-1), EncodeDate(1970, 1, 1));
    // 1.9 s gives 1: the fraction is cut, not rounded.
    EXPECT_EQ(DateTimeToSondeTime(EncodeDate(1970, 1, 1) + EncodeTime(0, 0, 1, 900)), 1);
    EXPECT_EQ(DateTimeToSondeTime(EncodeDate(1969, 12, 31)), -86400);
    EXPECT_EQ(DateTimeToSondeTime(SondeTimeToDateTime(1234567890)), 1234567890);
    // Date 0 lies more than 2^31 s before 1970, so the result would not fit in 32 bits.
    EXPECT_EQ(DateTimeToSondeTime(0), INT32_MIN) << "out of range is clamped";
}

TEST(SondeValue, FormatsEveryTypeLetter)
{
    struct Case {
        const char* field;
        QByteArray value;
        const char* text;
    };
    // Fills the whole value and leaves no room for a closing zero, so the formatter must stop at
    // the value's end.
    QByteArray text16 = QByteArray("ABCDEFGHIJKLMNOP");
    // Without l an integer is read from one byte, with l from four; d is no type letter and gives
    // an empty text. The huge width is cut to 64, hence 60 blanks before 1.00.
    const Case cases[] = {
        {"%6.2f", ValueOf(3.14159f), "  3.14"},
        {"%lf", ValueOf(2.5), "2.500000"},
        {"%.1E", ValueOf(1500.0f), "1.5E+03"},
        {"%c", QByteArray("Q") + QByteArray(15, '\0'), "Q"},
        {"%cf", QByteArray("Z") + QByteArray(15, '\0'), "Z"},  // C before F
        {"%d", ValueOf(42), ""},
        {"%i", ValueOf(std::int8_t(-3)), "-3"},
        {"%li", ValueOf(std::int32_t(-70000)), "-70000"},
        {"%u", ValueOf(std::uint8_t(200)), "200"},
        {"%lu", ValueOf(std::uint32_t(4000000000u)), "4000000000"},
        {"%X", ValueOf(std::uint8_t(31)), "1F"},
        {"%4X", ValueOf(std::uint8_t(31)), "  1F"},
        {"%lX", ValueOf(std::uint32_t(0xABCDEF)), "ABCDEF"},
        {"%s", QByteArray("abc") + QByteArray(13, '\0'), "abc"},
        {"%s", text16, "ABCDEFGHIJKLMNOP"},
        // Sonde fields never reach printf as they stand: widths and flags are bounded.
        {"%999999.2f", ValueOf(1.0f), "                                                            1.00"},
        {"%n%f", ValueOf(1.0f), "1.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSondeValue(c.field, c.value), QLatin1String(c.text)) << c.field;
}

TEST(SondeValue, ParsesFlagsWidthAndPrecisionOfTheFirstPercent)
{
    struct Case {
        QString field;
        const char* flags;
        int width, precision;
        TSondeType type;
    };
    // Minus 1 means that no number was given, while a point with nothing after it gives precision
    // 0. Only the first percent counts: x%2%3.1f has width 2 and no precision, yet its type letter
    // is still found behind the second percent.
    const Case cases[] = {
        {"%-+ 06.3f", "-+ 0", 6, 3, TSondeType::Float},
        {"%00f", "00", -1, -1, TSondeType::Float},
        {"%.f", "", -1, 0, TSondeType::Float},
        {"%5.", "", 5, 0, TSondeType::None},
        {"x%2%3.1f", "", 2, -1, TSondeType::Float},
        {"%99999999999.2f", "", 0, 2, TSondeType::Float},  // no int: 0
        {"%2147483647.99f", "", 64, 64, TSondeType::Float},
        {"6.2f", "", -1, -1, TSondeType::Float},           // no percent: nothing but the letter
        {"%", "", -1, -1, TSondeType::None},
        {"%ls", "", -1, -1, TSondeType::Text},
        {QString::fromUtf8("%\u00df"), "", -1, -1, TSondeType::Text},  // upper case "SS"
        {QString::fromUtf8("%4\u0131"), "", 4, -1, TSondeType::Int},   // dotless i: upper case "I"
    };
    for (const Case& c : cases) {
        const TSondeFormat format = ParseSondeFormat(c.field);
        const std::string name = c.field.toStdString();
        EXPECT_EQ(format.Flags, QLatin1String(c.flags)) << name;
        EXPECT_EQ(format.Width, c.width) << name;
        EXPECT_EQ(format.Precision, c.precision) << name;
        EXPECT_EQ(format.Type, c.type) << name;
    }
    EXPECT_TRUE(ParseSondeFormat("%lf").Long);
    EXPECT_TRUE(ParseSondeFormat("%hT").High);
    EXPECT_EQ(ParseSondeFormat("%.2e").Letter, 'e');
    EXPECT_EQ(ParseSondeFormat("%.2E").Letter, 'E');
}

TEST(SondeValue, EncodesTypedTexts)
{
    float f;
    // The typed comma counts as a decimal point, and the number is rounded to the field's two
    // decimals before it is stored as a float.
    const QByteArray rounded = EncodeSondeValue("3,14159", "%6.2f");
    std::memcpy(&f, rounded.constData(), 4);
    EXPECT_FLOAT_EQ(f, 3.14f);
    double d;
    const QByteArray wide = EncodeSondeValue("2.25", "%lf");
    std::memcpy(&d, wide.constData(), 8);
    EXPECT_DOUBLE_EQ(d, 2.25);
    EXPECT_EQ(EncodeSondeValue("1F", "%X"), ValueOf(std::uint8_t(31)));
    EXPECT_EQ(EncodeSondeValue("$1F", "%X"), ValueOf(std::uint8_t(31)));
    EXPECT_EQ(EncodeSondeValue("-70000", "%li"), ValueOf(std::int32_t(-70000)));
    EXPECT_EQ(EncodeSondeValue("12345678901234567890", "%S"), QByteArray("1234567890123456"));
    EXPECT_EQ(EncodeSondeValue("ab", "%S"), QByteArray("ab") + QByteArray(14, '\0'));
    EXPECT_EQ(EncodeSondeValue("", "%c"), QByteArray(16, '\0'));
    EXPECT_EQ(EncodeSondeValue("123", "%T"), QByteArray(16, '\0'));
    // Text that is not wholly a number throws; 12x is not taken as 12.
    EXPECT_THROW(EncodeSondeValue("abc", "%f"), EConvertError);
    EXPECT_THROW(EncodeSondeValue("12x", "%i"), EConvertError);
}

// Run as it stands and, by the test after it, under a German and a French user's locale.
TEST(SondeValue, NumbersKeepThePoint)
{
    float f;
    const QByteArray rounded = EncodeSondeValue("3,14159", "%6.2f");
    std::memcpy(&f, rounded.constData(), 4);
    EXPECT_FLOAT_EQ(f, 3.14f);
    EXPECT_EQ(FormatSondeValue("%6.2f", ValueOf(2.5f)), "  2.50");
    EXPECT_EQ(FormatSondeValue("%.1le", ValueOf(1500.0)), "1.5e+03");
}

TEST(SondeValue, NumbersUnderADecimalCommaLocaleKeepThePoint)
{
    // Names the test above by suite and test name, so renaming that test means changing this text
    // too.
    ExpectPassingUnderDecimalCommaLocales(QStringLiteral("SondeValue.NumbersKeepThePoint"));
}

TEST(SondeValue, DecimalsAndUnitSystems)
{
    EXPECT_EQ(SondeFormatDecimals("%6.2f"), 2);
    // A format without a precision counts as 0 decimals, not as the -1 that ParseSondeFormat
    // gives.
    EXPECT_EQ(SondeFormatDecimals("%i"), 0);
    EXPECT_EQ(SondeFormatDecimals("%.4lf"), 4);
    EXPECT_TRUE(IsParameterOfUnitSystem(19, 0));
    EXPECT_TRUE(IsParameterOfUnitSystem(26, 2));
    EXPECT_FALSE(IsParameterOfUnitSystem(26, 1));
    EXPECT_TRUE(IsParameterOfUnitSystem(33, 3));
    EXPECT_FALSE(IsParameterOfUnitSystem(5, 0));
}

TEST(SondeProtocol, RecordRequestCarriesTheIndexLowByteFirst)
{
    // 70000 is 0x011170, sent as 70 11 01 in three bytes after the file number 4.
    EXPECT_EQ(LogRecordRequest(4, 70000), QByteArray::fromHex("0004701101" "80"));
    EXPECT_EQ(LogRecordRequest(1, 0), QByteArray::fromHex("0001000000" "80"));
}
