// Alarm levels as the sensor dialog edits them: Add and grid edits follow one set of rules, and
// the stored order is upper levels then lower levels, each highest first.

#include "core/base/LangTexts.h"
#include "shell/dialogs/AlarmLevelList.h"

#include <gtest/gtest.h>

namespace {

// Copies the values in the list's own order, so comparing with a literal vector checks the sorting
// as well as the content.
std::vector<float> Values(const TAlarmLevelList& list, bool upper)
{
    std::vector<float> values;
    for (const TAlarmLimit& level : list.Side(upper))
        values.push_back(level.Value);
    return values;
}

}  // namespace

// Upper levels must lie above all lower ones, a value may occur once over both sides, and the two
// sides share one maximum. An empty string means the level was taken; any other result is the text
// shown and leaves the list as it was.
TEST(AlarmLevelList, AddKeepsSidesApartUniqueAndAtMostSix)
{
    TAlarmLevelList list;
    EXPECT_EQ(list.Add("10", "hoch", true), "");
    EXPECT_EQ(list.Add("8", "", true), "");
    EXPECT_EQ(list.Add("2", "", false), "");
    // The lowest upper level is 8, so a lower level of 9 would reach into the upper side.
    EXPECT_EQ(list.Add("9", "", false), LangText(874));
    EXPECT_EQ(list.Add("1", "", false), "");
    EXPECT_EQ(list.Add("1.5", "", true), LangText(874));
    // The 8 is stored as an upper level, yet it counts as a duplicate for the lower side too.
    EXPECT_EQ(list.Add("8", "", false), "Limit already exists!");
    EXPECT_EQ(list.Add("x", "", true), "Invalid Limit");
    EXPECT_EQ(Values(list, true), (std::vector<float>{10, 8}));
    EXPECT_EQ(Values(list, false), (std::vector<float>{2, 1}));
    EXPECT_EQ(list.Add("20", "", true), "");
    EXPECT_EQ(list.Add("0", "", false), "");
    // 20, 10, 8 above and 2, 1, 0 below make six together; 30 breaks no other rule.
    EXPECT_EQ(list.Add("30", "", true), "Maximum of 6 limits");
}

TEST(AlarmLevelList, GridEditsKeepTheSidesApartButMayMeetALevelOfTheirSide)
{
    TAlarmLevelList list;
    list.Add("10", "a", true);
    list.Add("8", "b", true);
    list.Add("2", "c", false);
    EXPECT_EQ(list.SetValue(true, 1, "1"), LangText(874));
    EXPECT_EQ(list.SetValue(true, 1, "?"), "Invalid Limit");
    EXPECT_EQ(Values(list, true), (std::vector<float>{10, 8}));
    // The level at index 1 was 8; as 12 it sorts to the front, so index 0 addresses it from here
    // on.
    EXPECT_EQ(list.SetValue(true, 1, "12"), "");
    EXPECT_EQ(Values(list, true), (std::vector<float>{12, 10}));
    EXPECT_EQ(list.SetValue(true, 0, "10"), "");  // a grid edit may meet a level of its own side
    EXPECT_EQ(Values(list, true), (std::vector<float>{10, 10}));
    // With both values at 10 the edited level keeps its place ahead of "a".
    EXPECT_EQ(list.Side(true)[0].Text, "b");
    EXPECT_EQ(list.SetValue(true, 0, "12"), "");  // unchanged value
}

TEST(AlarmLevelList, StoreWritesUpperThenLowerAndInactiveOnlyClearsTheCount)
{
    TSsParameter p;
    InitSensorParams("0001", p);
    TAlarmLevelList list;
    list.Add("2", "tief", false);
    list.Add("8", "hoch", true);
    list.Add("10", "sehr hoch", true);
    // The index counts in sorted order: 10 was added last but stands first among the upper levels.
    list.SetNotify(true, 0, 5, 6);
    list.Store(p, true, true);
    EXPECT_EQ(p.LimitCount, 3);
    EXPECT_EQ(p.NotifyAllLimits, 1);
    // The record's slots count from 1 and hold 10, 8, 2 here, so slot 3 is the lower level.
    EXPECT_EQ(p.LimitValue[1], 10);
    EXPECT_EQ(p.LimitNotifyUp[1], 5);
    EXPECT_EQ(p.LimitText[2], "hoch");
    EXPECT_EQ(p.LimitKind[3], 1);
    TAlarmLevelList reloaded;
    reloaded.Load(p);
    EXPECT_EQ(reloaded.Side(true), list.Side(true));
    EXPECT_EQ(reloaded.Side(false), list.Side(false));
    list.Store(p, false, true);
    EXPECT_EQ(p.LimitCount, 0);
    EXPECT_EQ(p.LimitValue[1], 10);
}
