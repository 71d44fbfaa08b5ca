// The names, keys and packed fields the polling and alarm configurations share.

#include "comm/records/ConfigTables.h"

#include <gtest/gtest.h>

TEST(ConfigTablesTest, NumberedNamesKeysAndPackedFields)
{
    // Numbers are padded with zeros to three digits.
    EXPECT_EQ(NumberedName("KAZAC", 7), "KAZAC007");
    EXPECT_EQ(NumberedName("KALML", 99, ".TXT"), "KALML099.TXT");
    EXPECT_EQ(NumberedName("KAZAC", 299), "KAZAC299");

    EXPECT_EQ(StationSensorKey("abc", "s1"), "ABC       S1  ");
    // Station and sensor are cut from the right, to "1234567890" and "0001", so numbers that
    // differ only beyond those places share one key.
    EXPECT_EQ(StationSensorKey("12345678901", "00012"), "12345678900001") << "cut to 10 and 4";

    EXPECT_EQ(BlankPackedField(), QString(PackedFieldWidth, ' '));
    EXPECT_EQ(PaddedPackedField("TF").size(), PackedFieldWidth);
    EXPECT_TRUE(PaddedPackedField("TF").startsWith("TF "));
    EXPECT_EQ(FlagText(true) + FlagText(false), "TF");
}
