/*
 * Writes byte strings with terminal sequences to a TScreen and checks the cursor, the cells and
 * their attributes; the last test puts TTerminalFeed in front, which holds back bytes that may be
 * part of a sequence. A screen keeps an unfinished sequence between writes, so the way a case is
 * split into writes is part of the test. Sequences count rows and columns from 1, the screen from
 * 0, and rows below 0 are lines that scrolled off the top.
 */
#include "sonde/terminal/TerminalFeed.h"
#include "sonde/terminal/TerminalScreen.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// ESC stands in a literal of its own because a hex escape takes in the hex digits after it: \x1b7
// would be one number, not ESC and 7.
QByteArray Esc(const char* rest) { return QByteArray("\x1b") + rest; }

QByteArray RowText(const TScreen& s, int row, int from = 0, int count = TerminalLineCells)
{
    const TLine& line = s.Line(row);
    return QByteArray(line.Txt.data() + from, qMin(count, TerminalLineCells - from));
}

}  // namespace

// Writes that end in a cursor position and a row's text.
TEST(TerminalScreen, CursorAndTextTable)
{
    struct Case {
        const char* name;
        QList<QByteArray> writes;
        int row, col;
        int textRow;
        QByteArray text;  // the row's first cells
    };
    // The text is compared at its own length, so a blank at its end checks that the next cell is
    // empty. The tab goes from column 1 to column 8. In the pass-by case the count runs 4, 3, 2, 1
    // over abcd, and the even counts drop a and c.
    const Case cases[] = {
        {"plain text", {"abc"}, 0, 3, 0, "abc "},
        {"CR LF", {"ab\r\ncd"}, 1, 2, 1, "cd "},
        {"position", {Esc("[5;10H")}, 4, 9, 0, " "},
        {"home", {"xyz", Esc("[H")}, 0, 0, 0, "xyz"},
        {"clamped position", {Esc("[99;99H")}, 24, 79, 0, " "},
        {"f as H", {Esc("[2;3f") + "Q"}, 1, 3, 1, "  Q"},
        {"up clamped", {Esc("[3;1H") + Esc("[9A")}, 0, 0, 0, " "},
        {"down clamped", {Esc("[99B")}, 24, 0, 0, " "},
        {"right without wrap", {Esc("[200C")}, 0, 79, 0, " "},
        {"left clamped", {"ab" + Esc("[9D")}, 0, 0, 0, "ab"},
        {"tab", {"a\tb"}, 0, 9, 0, "a       b"},
        {"backspace", {"ab\bc"}, 0, 2, 0, "ac"},
        {"save and restore", {"ab" + Esc("7") + "cd" + Esc("8") + "X"}, 0, 3, 0, "abXd"},
        {"restore without save", {"ab" + Esc("[u")}, 0, 0, 0, "ab"},
        {"split sequence", {"a" + Esc("[2"), ";4HZ"}, 1, 4, 1, "   Z"},
        {"insert blanks", {"abcdef" + Esc("[1;3H") + Esc("[2@")}, 0, 2, 0, "ab  cdef"},
        {"delete characters", {"abcdef" + Esc("[1;2H") + Esc("[2P")}, 0, 1, 0, "adef  "},
        {"erase to end of line", {"abcdef" + Esc("[1;3H") + Esc("[K")}, 0, 2, 0, "ab    "},
        {"cursor query changes nothing", {"ab" + Esc("[6n")}, 0, 2, 0, "ab "},
        {"invalid sequence writes its byte", {Esc("Z")}, 0, 1, 0, "Z"},
        {"ESC SP F ignored", {Esc(" F") + "x"}, 0, 1, 0, "x"},
        {"pass-by drops even counts", {Esc("[1;4I") + "abcd"}, 0, 2, 0, "bd"},
    };
    for (const Case& c : cases) {
        TScreen s;
        for (const QByteArray& w : c.writes)
            s.WriteStr(w);
        EXPECT_EQ(s.Row, c.row) << c.name;
        EXPECT_EQ(s.Col, c.col) << c.name;
        EXPECT_EQ(RowText(s, c.textRow, 0, int(c.text.size())), c.text) << c.name;
    }
}

TEST(TerminalScreen, AttributesTable)
{
    struct Case {
        const char* name;
        QList<QByteArray> writes;
        std::uint8_t attribute;
    };
    // The low four bits are the foreground with 8 for bright, the high four the background with 8
    // for blink: ESC [ 44;5 m turns 0x07 into 0x40 + 0x80 + 0x07 = 0xC7. Reverse swaps the halves;
    // a later bright finds them swapped back and adds 8, so 0x70 becomes 0x0F.
    const Case cases[] = {
        {"bright red", {Esc("[1;31m")}, 0x09},
        {"split bright red", {Esc("[1"), ";31m"}, 0x09},
        {"reverse", {Esc("[7m")}, 0x70},
        {"reverse twice swaps back", {Esc("[7m"), Esc("[1m")}, 0x0F},
        {"background and blink", {Esc("[44;5m")}, 0xC7},
        {"reset by empty", {Esc("[31m"), Esc("[m")}, 0x07},
        {"reset by 27", {Esc("[1;7m"), Esc("[27m")}, 0x07},
        {"blanks and ? skipped", {Esc("[ 1?;31m")}, 0x09},
        {"hidden", {Esc("[8m")}, 0x00},
        {"bright off", {Esc("[1m"), Esc("[22m")}, 0x07},
    };
    for (const Case& c : cases) {
        TScreen s;
        for (const QByteArray& w : c.writes)
            s.WriteStr(w);
        // An attribute shows only in cells written after it, so one character is written to read
        // it.
        s.WriteStr("x");
        EXPECT_EQ(int(s.Line(0).Att[0]), int(c.attribute)) << c.name;
    }
}

TEST(TerminalScreen, ClearingUsesTheRightAttribute)
{
    TScreen s;
    s.WriteStr(Esc("[44m") + "abc" + Esc("[2J"));
    EXPECT_EQ(s.Row, 0);
    EXPECT_EQ(s.Col, 0);
    EXPECT_EQ(int(s.Line(10).Att[5]), 0x47) << "ESC [ 2 J clears with the current attribute";
    s.WriteStr(Esc("[44m") + Esc("[5;1H") + Esc("[J"));
    EXPECT_EQ(int(s.Line(4).Att[0]), 0x07) << "ESC [ J resets the attribute first";
    EXPECT_EQ(int(s.Line(0).Att[0]), 0x47);
}

TEST(TerminalScreen, LongLinesWrapOnlyWhenAsked)
{
    TScreen s;
    // The 80 letters fill columns 0 to 79, b goes to column 80 and c over it, as the cursor stops
    // there.
    s.WriteStr(QByteArray(80, 'a') + "bc");
    EXPECT_EQ(s.Line(0).Txt[80], 'c') << "the 81st cell is overwritten";
    EXPECT_EQ(s.Row, 0);
    EXPECT_EQ(s.Col, 80);

    TScreen wrapping;
    // ESC [ ?7h turns wrapping on. The b no longer fits on the last row, so the screen scrolls and
    // the full row moves up to row 23.
    wrapping.WriteStr(Esc("[?7h") + Esc("[25;1H") + QByteArray(80, 'a') + "b");
    EXPECT_EQ(wrapping.Row, 24);
    EXPECT_EQ(wrapping.Line(24).Txt[0], 'b');
    EXPECT_EQ(wrapping.Line(23).Txt[0], 'a') << "the last row scrolled up";
}

TEST(TerminalScreen, ScrollRegionAndLines)
{
    TScreen s;
    s.WriteStr(Esc("[10;5r") + Esc("[25;1H") + "\n");
    EXPECT_EQ(s.Row, 24) << "a rejected region is the whole screen: the line feed scrolls";
    TScreen r;
    for (int i = 0; i < 6; ++i)
        r.WriteStr(Esc(QStringLiteral("[%1;1H").arg(i + 1).toLatin1().constData()) + QByteArray(1, char('A' + i)));
    // The region is rows 1 to 4. The line feed at its bottom drops B, moves C, D and E up and
    // leaves row 4 blank, while A and F stay.
    r.WriteStr(Esc("[2;5r") + Esc("[5;1H") + "\n");
    EXPECT_EQ(RowText(r, 0, 0, 1) + RowText(r, 1, 0, 1) + RowText(r, 3, 0, 1) + RowText(r, 4, 0, 1) +
                  RowText(r, 5, 0, 1),
              "ACE F") << "only the region scrolled";
    r.WriteStr(Esc("[2;1H") + Esc("[L"));
    EXPECT_EQ(RowText(r, 1, 0, 1) + RowText(r, 2, 0, 1), " C");
    r.WriteStr(Esc("[M"));
    EXPECT_EQ(RowText(r, 1, 0, 1) + RowText(r, 2, 0, 1), "CD");
    r.WriteStr(Esc("[2;1H") + Esc("M"));
    EXPECT_EQ(RowText(r, 1, 0, 1) + RowText(r, 2, 0, 1), " C") << "reverse index at the region top scrolls down";
}

TEST(TerminalScreen, DeleteCharsBlanksTheLineEnd)
{
    TScreen s;
    // Three cells deleted at column 10 move the rest left, which leaves columns 77 to 79 to fill.
    // They get attribute 7, not the 0x47 just set.
    s.WriteStr(QByteArray(80, 'x') + Esc("[1;11H") + Esc("[44m") + Esc("[3P"));
    for (int c = 77; c < 80; ++c) {
        EXPECT_EQ(s.Line(0).Txt[size_t(c)], ' ');
        EXPECT_EQ(int(s.Line(0).Att[size_t(c)]), 7);
    }
    EXPECT_EQ(s.Line(0).Txt[76], 'x');
}

TEST(TerminalScreen, HugeCountsStayOnTheScreen)
{
    TScreen s;
    s.WriteStr(QByteArray(80, 'x') + Esc("[1;1H") + Esc("[9999@") + Esc("[9999P") + Esc("[9999L") + Esc("[9999M") +
               Esc("[9999;9999H") + Esc("[9999C") + "y");
    EXPECT_LE(s.Col, TerminalMaxCols);
    EXPECT_LE(s.Row, 24);
    s.SetRows(99);
    s.SetCols(500);
    EXPECT_EQ(s.Rows(), 25);
    EXPECT_EQ(s.Cols(), 80);
    s.SetRows(0);
    EXPECT_EQ(s.Rows(), 1);
    QByteArray longSequence = Esc("[");
    longSequence += QByteArray(200, '1');
    int beeps = 0;
    s.OnBeep = [&beeps] { ++beeps; };
    s.WriteStr(longSequence + "z");
    EXPECT_EQ(beeps, 1) << "an overlong sequence is abandoned";
}

TEST(TerminalScreen, TranslationAndBackScroll)
{
    TScreen s;
    s.SetXlat(false);
    // 0xE4 is ä in Latin-1 and 0x84 the same letter in code page 437; 0xC4 there is the horizontal
    // line that q stands for in line drawing.
    s.WriteChar(0xE4);
    EXPECT_EQ(std::uint8_t(s.Line(0).Txt[0]), 0x84);
    s.WriteStr("\x0e" "q");
    EXPECT_EQ(std::uint8_t(s.Line(0).Txt[1]), 0xC4) << "line drawing after SO";

    TScreen back;
    back.SetBackRows(100);
    // The first 24 line feeds bring the cursor to the last row and the other 150 scroll, so 0 to
    // 149 leave the screen and 149 is the nearest back line. Asking for 100 back rows keeps 99
    // lines.
    for (int i = 0; i < 150 + 24; ++i)
        back.WriteStr(QByteArray::number(i) + "\r\n");
    EXPECT_EQ(back.BackCount(), 99);
    EXPECT_EQ(RowText(back, -1, 0, 3), "149");
    EXPECT_EQ(int(back.Line(-1).Att[0]), 0x77) << "back lines take the back colour";
}

TEST(TerminalScreen, CursorVisibilityEvent)
{
    TScreen s;
    QList<bool> seen;
    s.OnCursorVisibility = [&seen](bool visible) { seen << visible; };
    s.WriteStr(Esc("[?25l") + Esc("[?25h"));
    EXPECT_EQ(seen, (QList<bool>{false, true}));
    EXPECT_FALSE(s.CursorOff);
}

TEST(TerminalScreen, SpecialKeyLineKeepsItsWordsAndUpperCasesTheKey)
{
    TScreen s;
    QStringList lines;
    s.OnDiagnostic = [&lines](const QString& line) { lines << line; };
    // After the leading 3 the numbers come in pairs, low byte first: 171 and 13 are AB and 0D,
    // shown as 0DAB.
    s.WriteStr(Esc("[3;171;13;254;10I"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Special key 0DAB 0AFE")});
}

TEST(TerminalFeed, HoldsBackAnUnfinishedTailAndSeesTheCursorQuery)
{
    TTerminalFeed feed;
    TTerminalFeed::TResult first = feed.Take("Menu" + Esc("[2"));
    EXPECT_EQ(first.Show, "Menu");
    EXPECT_FALSE(first.CursorQuery);
    TScreen s;
    s.WriteStr(first.Show);
    EXPECT_EQ(feed.Take("J").Show, "") << "a sequence near the end waits for one more tick";
    const TTerminalFeed::TResult second = feed.Take({});
    EXPECT_EQ(second.Show, Esc("[2J"));
    s.WriteStr(second.Show);
    EXPECT_EQ(s.Row, 0);
    EXPECT_EQ(s.Line(0).Txt[0], ' ') << "the whole sequence was interpreted";

    // The query is reported at once, though its bytes are still held back from the screen.
    const TTerminalFeed::TResult query = feed.Take(Esc("[6n"));
    EXPECT_TRUE(query.CursorQuery);
    EXPECT_EQ(query.Show, "");
    EXPECT_EQ(feed.Take({}).Show, Esc("[6n")) << "an empty read shows what was held back";
    // The ESC stands 16 bytes before the end here.
    EXPECT_EQ(feed.Take("abcdefghijkl" + Esc("[1m") + "0123456789xy").Show, "abcdefghijkl" + Esc("[1m") + "0123456789xy")
        << "an ESC earlier than the last 11 bytes is not held back";
    EXPECT_EQ(CursorPositionAnswer(3, 10), Esc("[3;10R"));

    // A query cut by the end of a read is seen with the read that finishes it, and answered once.
    EXPECT_FALSE(feed.Take("Select" + Esc("[6")).CursorQuery);
    EXPECT_TRUE(feed.Take("n").CursorQuery);
    // The query already reported is still among the held bytes and must not be reported again.
    EXPECT_FALSE(feed.Take("more").CursorQuery);
    EXPECT_TRUE(feed.Take(Esc("[6n")).CursorQuery);
    EXPECT_FALSE(feed.Take({}).CursorQuery) << "an empty read asks nothing again";
}
