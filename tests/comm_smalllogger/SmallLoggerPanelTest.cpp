/*
 * Checks the rules that turn logger indices and numbers into what the panel lists, accepts and
 * shows. Each test passes fixed input to free functions and compares the result, so the tests
 * share no state and need no order. The model constant matters throughout: the same index, unit or
 * error code can give a different result for another logger.
 */
#include "comm/smalllogger/SmallLoggerPanel.h"

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/LangTexts.h"

#include <gtest/gtest.h>

TEST(SmallLoggerPanel, ListItems) {
    const QStringList brontal = SmallLoggerIntervalItems(SmallLoggerBrontal);
    ASSERT_EQ(brontal.size(), 12);
    EXPECT_EQ(brontal.first(), "00:05");
    EXPECT_EQ(brontal.last(), "24:00");
    const QStringList cirrel = SmallLoggerIntervalItems(SmallLoggerCirrel);
    ASSERT_EQ(cirrel.size(), 20);
    EXPECT_EQ(cirrel[7], "00:10");
    // The leading blanks belong to the items: rates are padded to five characters.
    EXPECT_EQ(SmallLoggerBaudItems(SmallLoggerQuintarra),
              QStringList({"  300", " 1200", " 2400", " 4800", " 9600", "19200", "38400", "57600"}));
    EXPECT_EQ(SmallLoggerBaudItems(SmallLoggerCirrel).size(), 6);
}

TEST(SmallLoggerPanel, ChoicesTheLoggersTake) {
    EXPECT_EQ(AllowedBrontalStorageIndex(1, 0), 1);
    EXPECT_EQ(AllowedBrontalStorageIndex(2, 0), 1);
    EXPECT_EQ(AllowedBrontalStorageIndex(3, 0), 0);
    struct TQuery {
        int Query, Storage, Expected;
    };
    for (const TQuery& c : {TQuery{6, 10, 10},    // 00:06 does not divide 00:20
                            TQuery{5, 10, 5},     // 00:05 divides 00:20
                            TQuery{12, 9, 9},     // larger than the storage interval
                            TQuery{0, 10, 0}}) {  // no grid
        // A query index that does not fit is replaced by the storage index: 20 minutes divided by
        // 6 leaves 2, so index 6 becomes 10.
        EXPECT_EQ(AllowedQueryIndex(SmallLoggerQuintarra, c.Query, c.Storage), c.Expected) << c.Query << " " << c.Storage;
    }
    // A refused rate moves to a neighbouring one: in the Quintarra list index 0 (300) becomes 1
    // (1200) and index 6 (38400) becomes 5 (19200).
    EXPECT_EQ(AllowedBaudIndex(SmallLoggerQuintarra, 0), 1);
    EXPECT_EQ(AllowedBaudIndex(SmallLoggerQuintarra, 6), 5);
    EXPECT_EQ(AllowedBaudIndex(SmallLoggerCirrel, 0), 1);
    EXPECT_EQ(AllowedBaudIndex(SmallLoggerCirrel, 4), 4);
    // Times past 23:59, minutes past 59 and an unfilled mask all become 29:59, which itself passes
    // unchanged. A missing leading zero is added.
    for (const auto& [text, expected] : {std::pair{"24:00", "29:59"}, {"23:59", "23:59"}, {"12:60", "29:59"},
                                         {"__:__", "29:59"}, {"7:05", "07:05"}, {"29:59", "29:59"}})
        EXPECT_EQ(AllowedDtrText(text), expected) << text;
    // 29 * 60 + 59 = 1799.
    EXPECT_EQ(DtrMinutesOf("29:59"), 1799);
    EXPECT_EQ(DtrText(DtrMinutesOf("06:30")), "06:30");
}

TEST(SmallLoggerPanel, ValuesShownByUnit) {
    struct TCase {
        int Type;
        TParameterEdit Edit;
        TLoggerUnit Unit;
        // When true, the system length is shown in metres even with the unit Small, and its sign
        // is dropped: -3.2 gives "3.20".
        bool WaterLevel;
        double Value;
        const char* Text;
        const char* UnitLabel;
    };
    const TCase cases[] = {
        {SmallLoggerBrontal, TParameterEdit::SystemLength, TLoggerUnit::Small, true, 12.5, "12.50", "m"},
        {SmallLoggerBrontal, TParameterEdit::SystemLength, TLoggerUnit::Small, false, 12500, "12500", "mm"},
        {SmallLoggerCirrel, TParameterEdit::SystemLength, TLoggerUnit::Metre, true, -3.2, "3.20", "m"},
        {SmallLoggerCirrel, TParameterEdit::SystemLength, TLoggerUnit::Metre, false, -3.2, "-3.20", "m"},
        {SmallLoggerCirrel, TParameterEdit::Delta, TLoggerUnit::Small, true, 12, "12", "mm"},
        {SmallLoggerBrontal, TParameterEdit::Value, TLoggerUnit::Foot, true, 1.234, "1.23", "ft"},
        {SmallLoggerQuintarra, TParameterEdit::Circumference, TLoggerUnit::Small, true, 200, "200.0", "mm"},
        {SmallLoggerQuintarra, TParameterEdit::Circumference, TLoggerUnit::Foot, true, 0.656, "0.656", "ft"},
        {SmallLoggerQuintarra, TParameterEdit::Delta, TLoggerUnit::Metre, true, 0.005, ".005", "m"},
        {SmallLoggerQuintarra, TParameterEdit::Delta, TLoggerUnit::Small, true, 5, "5", "cm"},
        {SmallLoggerQuintarra, TParameterEdit::Value, TLoggerUnit::Metre, true, -1.5, "-1.500", "m"},
    };
    for (const TCase& c : cases) {
        const TShownValue shown = ShownParameter(c.Type, c.Edit, c.Unit, c.WaterLevel, c.Value);
        EXPECT_EQ(shown.Text, c.Text) << c.Type << " " << int(c.Edit);
        EXPECT_EQ(shown.Unit, c.UnitLabel) << c.Type << " " << int(c.Edit);
    }
}

TEST(SmallLoggerPanel, ErrorCodesAndTheNewValueNotice) {
    // The same code differs by model: 12 gives dashes and a notice time on a Cirrel, but "Err. 12"
    // on a Brontal.
    EXPECT_EQ(ShownErrorCode(SmallLoggerCirrel, 12).Text, "-------");
    EXPECT_EQ(ShownErrorCode(SmallLoggerCirrel, 12).NoticeSeconds, 360);
    EXPECT_EQ(ShownErrorCode(SmallLoggerBrontal, 11).NoticeSeconds, 40);
    EXPECT_EQ(ShownErrorCode(SmallLoggerBrontal, 12).Text, "Err. 12");
    EXPECT_EQ(ShownErrorCode(SmallLoggerQuintarra, 11).NoticeSeconds, 0);
    // 360 seconds are shown as whole minutes (360 / 60 = 6), 40 stay seconds.
    EXPECT_EQ(NewValueNotice(360), LangText1(5180, "6min."));
    EXPECT_EQ(NewValueNotice(40), LangText1(5180, "40sec."));
}
