/*
 * Checks how dates and numbers are turned into text for exports, each against a table of expected
 * results. The formats are German, so the slash becomes a dot and day names are German.
 */
#include "core/base/DateHelpers.h"
#include "export/engine/ExportTextFormats.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// mm stands for the month, except right after the hours, where it means minutes as nn does: HH:mm
// gives 13:05.
TEST(ExportTextFormats, DateTimeFormats)
{
    TGermanFormats formats;
    const double t = EncodeDate(2005, 3, 2) + EncodeTime(13, 5, 9, 40);
    struct TCase {
        const char* Format;
        const char* Expected;
    } cases[] = {
        {"dd/mm/yyyy", "02.03.2005"},      {"dd.MM.yyyy", "02.03.2005"},   {"d.m.yy", "2.3.05"},
        {"hh:nn:ss", "13:05:09"},          {"HH:mm", "13:05"},             {"h:nn:ss ap", "1:05:09 PM"},
        {"hh:nn:ss.zzz", "13:05:09.040"},  {"yyyymmddhhnnss", "20050302130509"},
        {"'Tag' d, \"mm\" mm", "Tag 2, mm 03"}, {"dddd, d. mmmm", "Mittwoch, 2. März"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TExportDateTimeFormat(c.Format).Format(t), QString::fromUtf8(c.Expected)) << c.Format;
}

// Halves go away from zero, as -99.5 becoming -100 shows. 0.285 gives 0.28 because the stored
// double lies just under the half. A result of zero carries no minus sign.
TEST(ExportTextFormats, FixedNumbers)
{
    struct TCase {
        double Value;
        int Decimals;
        char Separator;
        const char* Expected;
    } cases[] = {{12.5, 2, ',', "12,50"},  {12.4, 0, ',', "12"},        {12.5, 0, ',', "13"},
                 {-0.001, 2, '.', "0.00"}, {-1.25, 1, '.', "-1.3"},     {0.125f, 2, '.', "0.13"},
                 {9.996, 2, '.', "10.00"}, {-99.5, 0, '.', "-100"},     {1234567.0, 3, ',', "1234567,000"},
                 {0.285, 2, '.', "0.28"},  {38413.0, 5, '.', "38413.00000"}};
    for (const TCase& c : cases) {
        std::string out;
        AppendFixed(out, c.Value, c.Decimals, c.Separator);
        EXPECT_EQ(out, c.Expected) << c.Value;
    }
}
