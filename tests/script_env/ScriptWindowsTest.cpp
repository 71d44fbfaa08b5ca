// What script windows hand to their handlers: window key codes of Qt keys, the modifier texts of
// key and mouse events, and which names a window may have.

#include "script/env/ScriptWindows.h"

#include <gtest/gtest.h>

TEST(ScriptWindowsTest, KeysBecomeWindowKeyCodes)
{
    const std::pair<int, int> cases[] = {
        {Qt::Key_A, 65},     {Qt::Key_Z, 90},     {Qt::Key_0, 48},     {Qt::Key_F1, 112},   {Qt::Key_F12, 123},
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Escape, 27}, {Qt::Key_Left, 37}, {Qt::Key_Down, 40},
        {Qt::Key_Delete, 46}, {Qt::Key_Shift, 16}, {Qt::Key_Eacute, 0},
    };
    for (const auto& [key, code] : cases) {
        EXPECT_EQ(VirtualKeyCode(key), code) << key;
    }
}

TEST(ScriptWindowsTest, ModifierTexts)
{
    EXPECT_EQ(KeyShiftText(true, true, true), "SHIFTCTRLALT");
    EXPECT_EQ(KeyShiftText(false, true, true), "CTRLALT");
    EXPECT_EQ(KeyShiftText(false, false, false), "");
    // A mouse event names one modifier only: Ctrl before Alt before Shift.
    EXPECT_EQ(MouseShiftText(true, true, true), "CTRL");
    EXPECT_EQ(MouseShiftText(true, false, true), "ALT");
    EXPECT_EQ(MouseShiftText(true, false, false), "SHIFT");
    EXPECT_EQ(MouseShiftText(false, false, false), "");
}

TEST(ScriptWindowsTest, WindowNamesAreIdentifiers)
{
    for (const char* name : {"Main", "_w1", "FORM2"}) {
        EXPECT_TRUE(IsValidWindowName(name)) << name;
    }
    for (const char* name : {"", "1st", "my window", "a-b"}) {
        EXPECT_FALSE(IsValidWindowName(name)) << name;
    }
}
