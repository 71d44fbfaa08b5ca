/*
 * Checks the two readers that turn the text fields of an import line into numbers and times. The
 * number reader is compared with the general local-format reader, over a list of awkward texts and
 * a long computed sweep, once with the formats in place and once with German ones. The time reader
 * is checked against a table of texts with the expected seconds of the day.
 */
#include "intake/import/ImportValueText.h"

#include "core/base/TextHelpers.h"
#include "tests/support/TestSupport.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {

std::optional<double> Storable(const QString& text)
{
    double value = 0;
    return ReadStorableNumber(text, value) ? std::optional<double>(value) : std::nullopt;
}

// The finite check after narrowing to float refuses what a stored value cannot hold: 1e39 is a
// fine double but exceeds the float range of about 3.4e38.
std::optional<double> General(const QString& text)
{
    double value = 0;
    return TryStrToFloatLocal(text, value) && std::isfinite(float(value)) ? std::optional<double>(value)
                                                                          : std::nullopt;
}

// Both readers give the same bits, or both refuse.
void ExpectSameAsGeneralReader(const QString& text)
{
    const std::optional<double> ours = Storable(text);
    const std::optional<double> general = General(text);
    // Stops here when only one reader refuses, as there would be no pair of values to compare.
    ASSERT_EQ(ours.has_value(), general.has_value()) << text.toStdString();
    if (ours) {
        // Comparing bits also tells -0 from 0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*ours), std::bit_cast<std::uint64_t>(*general)) << text.toStdString();
    }
}

void ExpectSameForTextsAndSweep()
{
    for (const char* text : {"12.5", "12,5", "-0", "+0", "-0.0", "+.5", ",5", "5.", "5,", "007", "-", "+", ".", ",",
                             "1.2.3", "1,2.3", "1.2,3", "1e3", "1,5e-2", " 1.5", "1.5 ", "1_5", "0x10", "1e39",
                             "123456789012345678901234567890.123456789012345678901234567890123",
                             "0.000000000000000000000000000000000000000000001"})
        ExpectSameAsGeneralReader(QString::fromLatin1(text));
    // The numbers of logger files: a few decimals, around every order of magnitude.
    char text[64];
    // The exponent i % 13 - 6 runs from -6 to 6. As 13 is odd, each exponent meets both formats in
    // turn, and %.9g also yields exponent notation for the very small numbers.
    for (int i = 0; i < 20000; ++i) {
        const double x = std::sin(i * 0.37) * std::pow(10.0, i % 13 - 6);
        std::snprintf(text, sizeof text, i % 2 ? "%.2f" : "%.9g", x);
        ExpectSameAsGeneralReader(QString::fromLatin1(text));
        // The same number with a comma, so that each run sees both decimal separators.
        ExpectSameAsGeneralReader(QString::fromLatin1(text).replace('.', ','));
    }
}

} // namespace

TEST(ImportValueText, PlainNumbersReadBitForBitAsTheGeneralReaderReadsThem)
{
    // Has to come before the German formats are set, or both runs would test the same separator.
    ExpectSameForTextsAndSweep();
    TGermanFormats german; // "," as the decimal separator
    ExpectSameForTextsAndSweep();
}

// Digits without colons are split by their count: "7" is 7 hours, "1430" is 14:30 (14 x 3600 + 30
// x 60 = 52200) and "93000" is 9:30:00, while the three digits of "123" are refused. "24:00" reads
// as 0 seconds of the next day. On the 12-hour clock 12 AM is hour 0 and 12 PM is noon, so
// "12:15:00 AM" gives 900, and hours 0 and 13 are refused.
TEST(ImportValueText, ImportTimesInTheirShortAndSeparatedForms)
{
    TGermanFormats german;
    const struct {
        const char* Text;
        bool Read;
        double Seconds;
        bool NextDay;
    } cases[] = {
        {"10:00:00", true, 36000, false},
        {" 10:00 ", true, 36000, false},
        {":30", true, 1800, false},
        {"1430", true, 52200, false},
        {"143005", true, 52205, false},
        {"93000", true, 34200, false},
        {"0", true, 0, false},
        {"7", true, 25200, false},
        {"10:00:30,5", true, 36030.5, false},
        {"10:00:30.5", true, 36030.5, false},
        {"24:00", true, 0, true},
        {"2400", true, 0, true},
        {"25:00", false, 0, false},
        {"10:61", false, 0, false},
        {"10:00:60", false, 0, false},
        {"1:2:3:4", false, 0, false},
        {"10:", false, 0, false},
        {"123", false, 0, false},
        {"", false, 0, false},
        {"a:00", false, 0, false},
        // NaN would pass every range check: a conversion error skips the line.
        {"10:15:nan", false, 0, false},
        {"10:15:inf", false, 0, false},
        {"10:15:1e999", false, 0, false},
        {"-1:00", false, 0, false},
        // A 12-hour clock, its marker after or before the time.
        {"12:15:00 AM", true, 900, false},
        {"12:00:00 PM", true, 43200, false},
        {"1:05:09 pm", true, 46800 + 309, false},
        {"11:59 P", true, 86340, false},
        {"AM 9:30", true, 34200, false},
        {"13:00 PM", false, 0, false},
        {"0:30 AM", false, 0, false},
        {"AM", false, 0, false},
    };
    for (const auto& c : cases) {
        // Starts at a value no time can have, so a reader that reports success without setting it
        // is noticed.
        double fraction = -1;
        bool nextDay = false;
        ASSERT_EQ(ReadImportTime(QString::fromLatin1(c.Text), fraction, nextDay), c.Read) << c.Text;
        if (c.Read) {
            // The result is a fraction of a day, hence the factor of 86400 seconds.
            EXPECT_NEAR(fraction * 86400, c.Seconds, 1e-6) << c.Text;
            EXPECT_EQ(nextDay, c.NextDay) << c.Text;
        }
    }
}
