/*
 * Drives the logger's remote display without a link or a window: received bytes go in, and the
 * screen lines, the cursor and the bytes to send come out. Start takes the logger's first answer,
 * after which PressKey queues keys and Tick, called at a steady pace, takes received bytes and
 * hands out what to send, redraw or close. Time is counted in ticks, so the tests measure delays
 * by counting calls. Rows and columns of the cursor count from 1, while Line counts from 0.
 */
#include "comm/manual/RemoteDisplay.h"

#include <gtest/gtest.h>

namespace {

using TKey = TRemoteDisplay::TKey;
using TKeyResult = TRemoteDisplay::TKeyResult;

TEST(RemoteDisplayTest, EscapeSequencesMoveTheCursor)
{
    // Each case first puts the cursor at its start with an escape sequence and then interprets the
    // text. Targets outside the 4 by 20 screen are held at its edge: row 9, column 30 ends at 4,
    // 20, and "abc" written from column 19 leaves the cursor at 20.
    struct TCase {
        int startRow, startColumn;
        QByteArray text;
        int row, column;
    };
    const TCase cases[] = {
        {1, 1, "\x1b[2;5H", 2, 5},  {3, 7, "\x1b[H", 1, 1},     {1, 1, "\x1b[9;30H", 4, 20}, {2, 1, "\x1b[3A", 1, 1},
        {1, 1, "\x1b[2B", 3, 1},    {1, 1, "\x1b[9B", 4, 1},    {1, 4, "\x1b[C", 1, 5},      {1, 4, "\x1b[9D", 1, 1},
        {1, 1, "\x1b[3;4f", 3, 4},  {2, 3, "\x1b[s\x1b[H\x1b[u", 2, 3}, {1, 1, "\x1bX", 1, 1},
        {1, 1, "ab\r\n", 2, 1},     {1, 19, "abc", 1, 20},
    };
    for (const TCase& c : cases) {
        TRemoteDisplay display;
        display.Interpret(QByteArray("\x1b[") + QByteArray::number(c.startRow) + ';' +
                          QByteArray::number(c.startColumn) + 'H');
        display.Interpret(c.text);
        EXPECT_EQ(display.Row(), c.row) << c.text.toStdString();
        EXPECT_EQ(display.Column(), c.column) << c.text.toStdString();
    }
}

TEST(RemoteDisplayTest, TextClearsAndCutsTheLines)
{
    TRemoteDisplay display;
    // After the two lines are written the cursor goes back to row 1, column 3, and the rest of
    // that line is erased: "Menu" becomes "Me" and 14 blanks.
    display.Interpret("\x1b[2JMenu\r\nLevel 12.5 cm\x1b[1;3H\x1b[K");
    EXPECT_EQ(display.Line(0), "Me              ");
    EXPECT_EQ(display.Line(1).left(13), "Level 12.5 cm");
    // Characters beyond column 16 are kept until shown, then cut.
    display.Interpret("\x1b[3;15Habcdef");
    EXPECT_EQ(display.Line(2).size(), 20);
    // Shown itself cuts the stored lines to 16 columns, so the length of 20 has to be checked
    // before it. Six letters from column 15 reach column 20, and "ab" in columns 15 and 16
    // remains.
    const QString shown = display.Shown();
    EXPECT_EQ(display.Line(2), QString(14, ' ') + "ab");
    EXPECT_EQ(shown.split('\n').size(), 4);
    display.Interpret("\x1b[2;5H");
    // Each shown line takes 16 characters and a line break, so row 2, column 5 is at 17 + 4 = 21.
    EXPECT_EQ(display.CursorOffset(), 17 + 4);
    // An unknown final drops the characters its parameters announce.
    display.Interpret("\x1b[1;1H\x1b[1;2;3ZxyZW");
    EXPECT_EQ(display.Line(0).left(2), "ZW");
}

TEST(RemoteDisplayTest, KeysBecomeTheLoggersCodes)
{
    struct TCase {
        TKey key;
        char code;
        bool shift, ctrl;
        QByteArray sent;
    };
    // Letters are sent small unless shift is held, but C stays a capital, the same code the Clear
    // key sends. With ctrl a letter gives its control code: B is 0x42 and becomes 0x02.
    const TCase cases[] = {
        {TKey::Up, 0, false, false, "\x1b[A"}, {TKey::Down, 0, false, false, "\x1b[B"},
        {TKey::Right, 0, false, false, "\x1b[C"}, {TKey::Left, 0, false, false, "\x1b[D"},
        {TKey::Enter, 0, false, false, "\r"},  {TKey::Clear, 0, false, false, "C"},
        {TKey::Character, 'A', false, false, "a"}, {TKey::Character, 'A', true, false, "A"},
        {TKey::Character, '7', false, false, "7"}, {TKey::Character, 'B', false, true, "\x02"},
        {TKey::Character, 'C', false, false, "C"},
    };
    for (const TCase& c : cases) {
        TRemoteDisplay display;
        display.Start("\x11");
        EXPECT_EQ(display.PressKey(c.key, c.code, c.shift, c.ctrl), TKeyResult::Queued);
        EXPECT_EQ(display.Tick({}, false).Send, c.sent);
    }
}

TEST(RemoteDisplayTest, ControlMarkTurnsClearIntoDc4)
{
    TRemoteDisplay display;
    display.Start("\x11");
    // T is 0x54, so with ctrl it becomes 0x14, which is DC4. It also sets the mark that makes the
    // next Clear send DC4 instead of C; that Clear uses the mark up.
    display.PressKey(TKey::Character, 'T', false, true);
    EXPECT_EQ(display.Tick({}, false).Send, "\x14");
    EXPECT_TRUE(display.ControlMark());
    display.PressKey(TKey::Clear);
    EXPECT_EQ(display.Tick({}, false).Send, "\x14");
    EXPECT_FALSE(display.ControlMark());
    // Before the logger answered, Clear closes the window.
    TRemoteDisplay idle;
    EXPECT_EQ(idle.PressKey(TKey::Clear), TKeyResult::Close);
}

TEST(RemoteDisplayTest, KeysWaitWhileTheLoggerHoldsThemBack)
{
    TRemoteDisplay display;
    display.Start("Menu\x13");  // the start answer ends with DC3
    display.Tick({}, false);    // the answer is written: the lock runs 2 s
    EXPECT_EQ(display.PressKey(TKey::Enter), TKeyResult::Queued);
    // One key can wait during the lock; a second one is dropped, not queued behind it.
    EXPECT_EQ(display.PressKey(TKey::Up), TKeyResult::Dropped);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(display.Tick({}, false).Send.isEmpty());
    EXPECT_FALSE(display.ButtonsEnabled());
    // DC1 lifts the lock as soon as it is written.
    EXPECT_TRUE(display.Tick("\x11", false).Send.isEmpty());
    EXPECT_EQ(display.Tick({}, false).Send, "\r");
    EXPECT_TRUE(display.ButtonsEnabled());

    // Without DC1 the lock runs out after 2 s.
    TRemoteDisplay slow;
    slow.Start("\x13");
    slow.Tick({}, false);
    slow.PressKey(TKey::Down);
    // The count starts at 1 for the tick that wrote the answer. 18 empty ticks follow, and the
    // next one sends the key. The bound of 100 keeps a lock that never ends from hanging the test.
    int ticks = 1;
    while (slow.Tick({}, false).Send.isEmpty() && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 19);
}

TEST(RemoteDisplayTest, TheLoggersEndClosesTwoSecondsLater)
{
    TRemoteDisplay display;
    display.Start("\x11");
    display.Tick({}, false);
    display.Tick("(c) Logger", false);
    // Counts the ticks that do not close yet: 19 pass after the one that brought the end text, and
    // the 20th closes.
    int ticks = 0;
    while (!display.Tick({}, false).Close && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 19);
    EXPECT_EQ(display.Line(2), "E  Start/Operate");

    TRemoteDisplay unanswered;
    // An empty first answer means no logger is there, so the first tick already asks to close.
    unanswered.Start({});
    EXPECT_TRUE(unanswered.Tick({}, false).Close);
}

TEST(RemoteDisplayTest, SlowLinkWaitsLongerForShortPieces)
{
    TRemoteDisplay display;
    display.Start("\x11");
    // The second argument of Tick marks the slow link. Three characters are a short piece: four
    // ticks pass without a redraw, and the fifth redraws.
    display.Tick({}, true);
    display.Tick("abc", true);
    int ticks = 0;
    while (!display.Tick({}, true).Redraw && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 4);
}

}  // namespace
