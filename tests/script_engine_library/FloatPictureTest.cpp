/*
 * Checks two ways of turning a double into text: by a picture such as 0.00, and in a general form
 * that takes no picture. The decimal and thousands characters are passed with the calls, so the
 * tests set up no regional settings.
 */
#include "script/engine/runtime/FloatPicture.h"

#include <gtest/gtest.h>

TEST(FloatPictureTest, PicturesOfTheValueFormats)
{
    // A value that rounds to zero loses its minus: -0.001 gives 0.00. Semicolons split a picture
    // into sections for positive, negative and zero values, and the negative section replaces the
    // minus, so -5 becomes (5.00).
    const struct {
        const char* Picture;
        double Value;
        const char* Expected;
    } cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", 2, "2.00"},
        {"0.00", -0.001, "0.00"},
        {"0.00", -7.5, "-7.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"#.##", 0.5, ".5"},
        {"0.###", 1.5, "1.5"},
        {"000", 7, "007"},
        {"0", 2.7, "3"},
        {"0.00E+00", 12345.678, "1.23E+04"},
        {"0.0e-00", 0.00012, "1.2e-04"},
        {"0.0E-0", 250, "2.5E2"},
        {"'Level: '0.0' m'", 2.26, "Level: 2.3 m"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(FormatFloatPicture(item.Picture, item.Value, u'.', u',').toStdString(), item.Expected)
            << item.Picture << " " << item.Value;
    }
    // Comma and point keep their meaning inside the picture; only the characters written out are
    // swapped.
    EXPECT_EQ(FormatFloatPicture("#,##0.00", 1234.5, u',', u'.'), "1.234,50");
}

TEST(FloatPictureTest, GeneralConversion)
{
    // Plain digits reach from 0.0001 up to 15 whole digits; 1e-5 and 1e15 already take the
    // exponent form.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {0.1, "0.1"},
        {-2, "-2"},         {1e20, "1E20"},
        {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"},
        {1e-5, "1E-5"},     {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FormatFloatGeneral(value, u'.').toStdString(), expected) << value;
    }
    EXPECT_EQ(FormatFloatGeneral(2.5, u','), "2,5");
}
