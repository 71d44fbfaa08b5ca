/*
 * Emulates a terminal screen: the bytes written to it change a grid of characters and attributes,
 * a cursor and a history of scrolled-off lines. WriteChar takes each byte past a bypass count, the
 * translation and any open escape sequence, in that order, before it acts on controls and plain
 * text. Escape collects a sequence, which may span several calls; Dispatch carries it out and then
 * clears it, with ControlSequence handling those that begin with ESC [. Line feeds and line edits
 * move rows between the margins top and bottom, and changes are recorded through Mark or
 * AllChanged for whoever draws the screen.
 */
#include "sonde/terminal/TerminalScreen.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

// Off unless asked for (QT_LOGGING_RULES="vantor.sonde.terminal.debug=true"): menus send queries it reports.
Q_LOGGING_CATEGORY(TerminalLog, "vantor.sonde.terminal", QtWarningMsg)

namespace {

// 0xA0..0xFF of the received character set, in the terminal's own code page.
constexpr std::uint8_t HighHalf[96] = {
    0xB1, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, 0xB3, 0x15, 0x20, 0x43, 0xA6, 0xAE, 0xAA, 0xC4, 0x52, 0xC4,
    0xF8, 0xF1, 0xFD, 0x20, 0x27, 0xE6, 0x14, 0xFA, 0x2C, 0x20, 0xA7, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0xED, 0x55, 0x55, 0x55, 0x55, 0x59, 0x70, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x49,
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0xED, 0x97, 0xA3, 0x96, 0x9A, 0x79, 0x70, 0x98};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Built once on first use. Codes below 0x80 map to themselves, 0x80..0x9F to a space, and the rest
// through HighHalf.
const TScreen::TTable& TScreen::AsciiTable()
{
    static const TTable table = [] {
        TTable t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = i < 0x80 ? std::uint8_t(i) : i < 0xA0 ? 0x20 : HighHalf[i - 0xA0];
        return t;
    }();
    return table;
}

// The ASCII table with eleven codes replaced: 0x71 gives 0xC4, for example, while 0x41 stays 0x41.
const TScreen::TTable& TScreen::GraphicsTable()
{
    static const TTable table = [] {
        TTable t = AsciiTable();
        const std::pair<int, int> lines[] = {{0x6A, 0xD9}, {0x6B, 0xBF}, {0x6C, 0xDA}, {0x6D, 0xC0},
                                             {0x6E, 0xC5}, {0x71, 0xC4}, {0x74, 0xC3}, {0x75, 0xB4},
                                             {0x76, 0xC1}, {0x77, 0xC2}, {0x78, 0xB3}};
        for (const auto& [from, to] : lines)
            t[size_t(from)] = std::uint8_t(to);
        return t;
    }();
    return table;
}

TScreen::TScreen() : screen(TerminalMaxRows)
{
    SetTables(AsciiTable());
}

void TScreen::SetTables(const TTable& table)
{
    inTable = table;
    outTable = table;
}

// The margins are reset along with the size, because scrolling erases and inserts rows at them and
// an old bottom could lie beyond a smaller screen.
void TScreen::SetRows(int rows)
{
    screen.resize(size_t(std::clamp(rows, 1, TerminalMaxRows)));
    top = 0;
    bottom = Rows() - 1;
    ClearScreen();
}

void TScreen::SetCols(int value)
{
    cols = std::clamp(value, 1, TerminalMaxCols);
    ClearScreen();
}

// The history holds at most backRows - 1 lines, so 0 and 1 both leave it empty. The oldest lines
// are at the back and go first.
void TScreen::SetBackRows(int rows)
{
    backRows = std::clamp(rows, 0, 10000);
    while (int(back.size()) > std::max(0, backRows - 1))
        back.pop_back();
}

// The flag is inverted: SetXlat(false) sends bytes through inTable. The default is kept apart
// because sequences can switch translate, and ESC ( 0 or ESC ( B brings the default back.
void TScreen::SetXlat(bool xlat) { translate = translateDefault = !xlat; }

// Negative rows reach into the history: -1 is the line that scrolled off last. A row beyond the
// history gives the first screen row, one below the screen the last.
const TLine& TScreen::Line(int row) const
{
    if (row < 0 && -row <= int(back.size()))
        return back[size_t(-row - 1)];
    return screen[size_t(std::clamp(row, 0, Rows() - 1))];
}

// Sets an empty area, with its top and left beyond its bottom and right.
void TScreen::ResetChanged()
{
    ChangedTop = ChangedLeft = 9999;
    ChangedBottom = ChangedRight = -1;
    AllChanged = false;
}

void TScreen::SetCursor(int col, int row)
{
    Col = std::clamp(col, 0, cols - 1);
    Row = std::clamp(row, 0, Rows() - 1);
}

void TScreen::SaveCursor()
{
    savedRow = Row;
    savedCol = Col;
}

// The saved position is used up: a second restore without a save goes to column 0, row 0.
// SetCursor clamps it in case the screen has become smaller since.
void TScreen::RestoreCursor()
{
    SetCursor(savedRow < 0 ? 0 : savedCol, savedRow < 0 ? 0 : savedRow);
    savedRow = savedCol = -1;
}

// Keeps the current Attribute and paints the blank cells with it; the cursor goes to the top left.
void TScreen::ClearScreen()
{
    for (TLine& line : screen)
        line.Clear(Attribute);
    Row = Col = 0;
    AllChanged = true;
}

void TScreen::WriteStr(const QByteArray& text)
{
    for (const char c : text)
        WriteChar(std::uint8_t(c));
}

void TScreen::WriteChar(std::uint8_t ch)
{
    // While the count runs, bytes skip translation, controls and escape handling; those met at an
    // odd count are written and the others dropped. A count of 4 drops the first byte, writes the
    // second, drops the third and writes the fourth.
    if (passBy > 0) {
        const bool odd = passBy % 2 == 1;
        --passBy;
        if (odd)
            WriteLiteral(ch);
        return;
    }
    if (translate)
        ch = inTable[ch];
    if (escaping) {
        Escape(ch);
        return;
    }
    switch (ch) {
    case 0: break;
    case 7:
        if (OnBeep)
            OnBeep();
        break;
    case 8: Col = std::max(0, Col - 1); break;
    // Goes to the next multiple of 8: column 5 gives 8, and 8 gives 16. The result may pass cols,
    // in which case the next character wraps if AutoWrap is on.
    case 9: Col = std::min(TerminalMaxCols, (Col / 8 + 1) * 8); break;
    case 10:
        LineFeed();
        if (AutoCR)
            Col = 0;
        break;
    case 13:
        Col = 0;
        if (AutoLF)
            LineFeed();
        break;
    case 14: SetTables(GraphicsTable()); break;
    case 15: SetTables(AsciiTable()); break;
    case 27:
        sequenceLength = 0;
        escaping = true;
        break;
    default: WriteLiteral(ch); break;
    }
}

// Wrapping waits for the next character: with 80 columns, writing at column 79 leaves Col at 80,
// and only another character moves to the next row. A full last column therefore causes no scroll
// by itself.
void TScreen::WriteLiteral(std::uint8_t ch)
{
    if (Col >= cols && AutoWrap) {
        Col = 0;
        if (Row >= Rows() - 1)
            ScrollUp();
        else
            ++Row;
    }
    Row = std::clamp(Row, 0, Rows() - 1);
    // Col may equal TerminalMaxCols, so a line needs a cell at that index too.
    Col = std::clamp(Col, 0, TerminalMaxCols);
    TLine& line = screen[size_t(Row)];
    line.Txt[size_t(Col)] = char(alternate ? ch | 0x80 : ch);
    line.Att[size_t(Col)] = Attribute;
    Mark(Row, Col);
    if (Col < TerminalMaxCols)
        ++Col;
}

// Scrolls only on the bottom margin. Below the region the cursor moves down and stops at the last
// row; the column stays as it is.
void TScreen::LineFeed()
{
    if (Row == bottom)
        ScrollUp();
    else if (Row < Rows() - 1)
        ++Row;
}

void TScreen::ReverseIndex()
{
    if (Row == top)
        ScrollDown();
    else if (Row > 0)
        --Row;
}

void TScreen::PushBack(const TLine& line)
{
    if (backRows <= 1)
        return;
    // Works on a copy, so that recolouring leaves the screen's own line alone. Bits 4 to 6 are the
    // background: 0x17 with BackColor 4 becomes 0x47.
    TLine kept = line;
    if (OptionBackColor)
        for (std::uint8_t& a : kept.Att)
            a = std::uint8_t((a & 0x8F) | (BackColor & 7) << 4);
    back.push_front(kept);
    while (int(back.size()) > backRows - 1)
        back.pop_back();
}

void TScreen::ScrollUp()
{
    // The line must be saved before it is erased. Erasing first and inserting after keeps the row
    // count and leaves the rows outside the margins in place.
    PushBack(screen[size_t(top)]);
    screen.erase(screen.begin() + top);
    screen.insert(screen.begin() + bottom, TLine());
    AllChanged = true;
}

// The line pushed out at the bottom is lost; only ScrollUp feeds the history.
void TScreen::ScrollDown()
{
    screen.erase(screen.begin() + bottom);
    screen.insert(screen.begin() + top, TLine());
    AllChanged = true;
}

void TScreen::Escape(std::uint8_t ch)
{
    const char c = char(ch);
    const QByteArrayView buffer = Sequence();
    // Tested before the digits below, because '7' and '8' are complete commands directly after
    // ESC. The check for 0 is needed since strchr also finds the terminating zero.
    if (buffer.isEmpty() && std::strchr("78<=>DEHM", c) && c != 0) {
        Dispatch(ch);
    } else if (buffer.size() == 1 && std::strchr("()*+", buffer[0])) {
        // Whatever follows one of "()*+" ends the sequence, even the digit in ESC ( 0, so this too
        // comes before the collecting branch.
        Dispatch(ch);
    } else if (c == ' ' || IsDigit(c) || c == ';' || c == '?' || (buffer.isEmpty() && c != 0 && std::strchr("()*+[", c))) {
        sequence[size_t(sequenceLength++)] = c;
        // An overlong sequence is dropped with a beep, and the bytes after it are treated as
        // ordinary input again.
        if (sequenceLength >= SequenceCapacity) {
            if (OnBeep)
                OnBeep();
            sequenceLength = 0;
            escaping = false;
        }
    } else {
        Dispatch(ch);
    }
}

void TScreen::Report(const char* what, std::uint8_t final)
{
    reports = (reports + 1) & 0xFFFF;
    qCDebug(TerminalLog).noquote() << QStringLiteral("%1 %2%3%4")
                                          .arg(reports, 4, 16, QLatin1Char('0'))
                                          .arg(QLatin1String(what), QString::fromLatin1(Sequence()), QChar(final));
}

// Runs once the final byte is known. Sequence() must stay intact until the end, as
// ControlSequence, Attributes and Report all read it.
void TScreen::Dispatch(std::uint8_t final)
{
    const char f = char(final);
    const QByteArrayView buffer = Sequence();
    if (buffer.isEmpty()) {
        switch (f) {
        case '7': SaveCursor(); break;
        case '8': RestoreCursor(); break;
        case '<':
        case '=':
        case '>':
        case 'H': break;
        case 'D':
        case 'E': Report("Unimplemented Escape Sequence: ", final); break;
        case 'M': ReverseIndex(); break;
        default:
            // An unknown character directly after ESC is reported and also shown as text.
            Report("Invalid Escape Sequence: ", final);
            WriteLiteral(final);
            break;
        }
    } else if (buffer.size() == 1 && std::strchr("()*+", buffer[0])) {
        // The position in "()*+" is the index: '(' gives 0 and '+' gives 3. Only '(' with '0' or
        // 'B' changes the tables; other choices are just recorded.
        designators[std::strchr("()*+", buffer[0]) - "()*+"] = f;
        if (buffer[0] == '(' && (f == '0' || f == 'B')) {
            SetTables(f == '0' ? GraphicsTable() : AsciiTable());
            translate = translateDefault;
        }
    } else if (buffer == " " && f == 'F') {
    } else if (buffer.startsWith('[')) {
        ControlSequence(final);
    } else {
        Report("Invalid Escape Sequence: ", final);
    }
    sequenceLength = 0;
    escaping = false;
}

// Reads the numbers after the leading '[': "[5;12" gives 5 and 12. An empty place gives 0 with
// present false, so callers can tell it from a typed 0. The result has at least one entry, which
// makes n[0] valid even for "[" alone. Other characters such as '?' are skipped.
TScreen::TNumbers TScreen::Numbers(TPresent* present) const
{
    const QByteArrayView buffer = Sequence();
    TNumbers numbers;
    int value = 0;
    bool digits = false;
    const auto end = [&] {
        numbers.push_back(value);
        if (present)
            present->push_back(digits);
        value = 0;
        digits = false;
    };
    for (qsizetype i = 1; i < buffer.size(); ++i) {
        const char c = buffer[i];
        if (IsDigit(c)) {
            // The cap keeps a long run of digits from overflowing.
            value = std::min(value * 10 + (c - '0'), 9999);
            digits = true;
        } else if (c == ';') {
            end();
        }
    }
    end();
    return numbers;
}

void TScreen::ControlSequence(std::uint8_t final)
{
    TPresent present;
    const TNumbers n = Numbers(&present);
    const int first = n[0];
    // For counts, a missing number and 0 both mean 1.
    const int atLeastOne = std::max(1, first);
    switch (char(final)) {
    case '@': InsertChars(atLeastOne); break;
    case 'A': Row = std::max(0, Row - atLeastOne); break;
    case 'B': Row = std::min(Rows() - 1, Row + atLeastOne); break;
    case 'C':
        Col += atLeastOne;
        if (Col >= cols) {
            if (AutoWrap) {
                // The overrun carries into the next row: column 78 plus 5 is 83, which with 80
                // columns gives column 3. At the last row the cursor stays there and nothing
                // scrolls.
                Col = std::min(Col - cols, cols - 1);
                Row = std::min(Rows() - 1, Row + 1);
            } else {
                Col = cols - 1;
            }
        }
        break;
    case 'D': Col = std::max(0, Col - atLeastOne); break;
    case 'H':
    // Positions arrive as row;column counted from 1: "5;10" sets Row 4 and Col 9. Missing numbers
    // lead to the top left, as SetCursor raises -1 to 0.
    case 'f': SetCursor((n.size() > 1 && present[1] ? n[1] : 1) - 1, first - 1); break;
    case 'I': Private(final); break;
    case 'J':
        if (first == 0) {
            // The attribute is reset before clearing, so text written afterwards is in the normal
            // attribute as well.
            Attribute = NormalAttribute;
            ClearLineFrom(Row, Col, Attribute);
            ClearRows(Row + 1, Rows() - 1, Attribute);
        } else if (first == 1) {
            ClearRows(0, Row, Attribute);
        } else if (first == 2) {
            // Lines go in from the top down, so the bottom row ends up as the newest in the
            // history. This must precede ClearScreen.
            if (OptionCopyBackOnClear && backRows >= Rows())
                for (const TLine& line : screen)
                    PushBack(line);
            ClearScreen();
        } else {
            Report("Invalid Escape Sequence: ", final);
        }
        break;
    case 'K': ClearLineFrom(Row, Col, Attribute); break;
    case 'L': InsertLines(atLeastOne); break;
    case 'M': DeleteLines(atLeastOne); break;
    case 'P': DeleteChars(atLeastOne); break;
    case 'S': ScrollUp(); break;
    case 'T':
    case 'n': Report("Unimplemented Escape Sequence: ", final); break;
    case 'g':
    case '>': break;
    case 'h':
    case 'l': {
        const bool on = final == 'h';
        // sequence[0] is '['. The length is checked first, since the array may still hold a '?'
        // from an earlier sequence.
        if (sequenceLength < 2 || sequence[1] != '?') {
            Report("Unimplemented Escape Sequence: ", final);
        } else if (first == 7) {
            AutoWrap = on;
        } else if (first == 25) {
            CursorOff = !on;
            if (OnCursorVisibility)
                OnCursorVisibility(on);
        } else if (first != 1 && first != 4) {
            Report("Unimplemented Escape Sequence: ", final);
        }
        break;
    }
    case 'm': Attributes(); break;
    case 'r': {
        // Margins arrive counted from 1: "3;10" sets top 2 and bottom 9. A missing bottom reads as
        // 1, so it fails the test below and the whole screen becomes the region, as for any other
        // unusable pair.
        const int t = first, b = n.size() > 1 && present[1] ? n[1] : 1;
        if (t == 0 || t >= b || b > Rows()) {
            top = 0;
            bottom = Rows() - 1;
        } else {
            top = t - 1;
            bottom = b - 1;
        }
        break;
    }
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: Report("Invalid Escape Sequence: ", final); break;
    }
}

// Handles ESC [ ... I, where the first number selects the action.
void TScreen::Private(std::uint8_t final)
{
    TPresent present;
    const TNumbers n = Numbers(&present);
    const auto at = [&n](qsizetype i) { return i < n.size() ? n[i] : 0; };
    switch (n[0]) {
    case 0: translate = true; break;
    case 4: translate = false; break;
    // Starts the bypass count that WriteChar runs down; without a second number it is 1, which
    // writes just the next byte literally.
    case 1: passBy = n.size() > 1 && present[1] ? std::min(n[1], 9999) : 1; break;
    case 2: break;
    // Each pair of numbers is shown with its second byte first: 59;0;68;0 after the 3 gives "003B
    // 0044". Missing numbers read as 0.
    case 3:
        if (OnDiagnostic)
            // Only the key's hexadecimal digits are upper case, not the words before them.
            OnDiagnostic(QStringLiteral("Special key ") + QStringLiteral("%1%2 %3%4")
                                                               .arg(at(2) & 0xFF, 2, 16, QLatin1Char('0'))
                                                               .arg(at(1) & 0xFF, 2, 16, QLatin1Char('0'))
                                                               .arg(at(4) & 0xFF, 2, 16, QLatin1Char('0'))
                                                               .arg(at(3) & 0xFF, 2, 16, QLatin1Char('0'))
                                                               .toUpper());
        break;
    default: Report("Unimplemented Escape Sequence: ", final); break;
    }
}

// Applies the numbers one after another, so later ones build on earlier ones. Empty places are
// skipped and do not reset as a typed 0 does. Bits 0 to 2 of Attribute are the foreground, 4 to 6
// the background.
void TScreen::Attributes()
{
    const QByteArrayView buffer = Sequence();
    if (buffer == "[") {
        Attribute = NormalAttribute;
        reverse = false;
        return;
    }
    qsizetype i = 1;
    while (i < buffer.size()) {
        if (!IsDigit(buffer[i])) {
            ++i;
            continue;
        }
        int value = 0;
        while (i < buffer.size() && IsDigit(buffer[i]))
            value = std::min(value * 10 + (buffer[i++] - '0'), 9999);
        // 31 turns 0x07 into 0x01; in the branch below, 44 turns 0x07 into 0x47.
        if (value >= 30 && value <= 37) {
            Attribute = std::uint8_t((Attribute & ~0x07) | (value - 30));
        } else if (value >= 40 && value <= 47) {
            Attribute = std::uint8_t((Attribute & ~0x70) | (value - 40) << 4);
        } else {
            switch (value) {
            case 0:
            case 27:
                Attribute = NormalAttribute;
                reverse = false;
                break;
            case 1: Attribute |= 0x08; break;
            case 4: break;
            case 5: Attribute |= 0x80; break;
            // Only noted here: the swap waits for the end of the list, so colours that follow in
            // the same sequence are swapped too.
            case 7: reverse = true; break;
            case 8: Attribute = 0; break;
            case 10: alternate = false; break;
            case 12: alternate = true; break;
            case 22: Attribute &= std::uint8_t(~0x08); break;
            default: Report("Invalid Escape Sequence: ", 'm'); break;
            }
        }
    }
    // Exchanges foreground and background and keeps bits 3 and 7: 0x07 becomes 0x70.
    if (reverse)
        Attribute = std::uint8_t((Attribute & 0x88) | (Attribute & 0x07) << 4 | (Attribute & 0x70) >> 4);
}

// Clears past cols to the end of the stored line, so no old text remains in cells beyond the
// current width. A row outside the screen is ignored.
void TScreen::ClearLineFrom(int row, int col, std::uint8_t attribute)
{
    if (row < 0 || row >= Rows())
        return;
    TLine& line = screen[size_t(row)];
    for (int c = std::clamp(col, 0, TerminalMaxCols); c < TerminalLineCells; ++c) {
        line.Txt[size_t(c)] = ' ';
        line.Att[size_t(c)] = attribute;
    }
    Mark(row, col);
    Mark(row, TerminalMaxCols);
}

// Does nothing when from lies beyond to, as when clearing below the last row.
void TScreen::ClearRows(int from, int to, std::uint8_t attribute)
{
    for (int r = std::max(0, from); r <= std::min(to, Rows() - 1); ++r)
        ClearLineFrom(r, 0, attribute);
}

void TScreen::InsertChars(int n)
{
    // Col can stand at or past cols after a full row or a tab, so it is limited before it serves
    // as an index.
    const int col = std::min(Col, cols);
    if (cols - col - n <= 0) {
        ClearLineFrom(Row, col, Attribute);
        return;
    }
    TLine& line = screen[size_t(Row)];
    // Runs from right to left so that each cell is read before it is overwritten. With 80 columns,
    // column 10 and n = 3, cell 79 takes 76 and finally 13 takes 10; cells 10 to 12 are then
    // blanked.
    for (int c = cols - 1; c >= col + n; --c) {
        line.Txt[size_t(c)] = line.Txt[size_t(c - n)];
        line.Att[size_t(c)] = line.Att[size_t(c - n)];
    }
    for (int c = col; c < col + n; ++c) {
        line.Txt[size_t(c)] = ' ';
        line.Att[size_t(c)] = Attribute;
    }
    Mark(Row, col);
    Mark(Row, cols - 1);
}

void TScreen::DeleteChars(int n)
{
    const int col = std::min(Col, cols);
    // Without this limit the blanking below would start left of the cursor.
    n = std::min(n, cols - col);
    TLine& line = screen[size_t(Row)];
    // Runs from left to right, since cells move left here: with column 10 and n = 3, cell 10 takes
    // 13.
    for (int c = col; c + n < cols; ++c) {
        line.Txt[size_t(c)] = line.Txt[size_t(c + n)];
        line.Att[size_t(c)] = line.Att[size_t(c + n)];
    }
    for (int c = cols - n; c < cols; ++c) {
        line.Txt[size_t(c)] = ' ';
        line.Att[size_t(c)] = NormalAttribute;
    }
    Mark(Row, col);
    Mark(Row, cols - 1);
}

// Prepares an insertion or deletion of n lines and tells whether rows still have to be moved. Col
// goes to 0 even when the answer is false. With Row 5 and bottom 9, n = 4 gives true; n = 5
// reaches past the region, so rows 5 to 9 are simply cleared and the caller is done.
bool TScreen::LinesFitRegion(int n)
{
    Col = 0;
    if (Row < top || Row > bottom)
        return false;
    if (Row + n > bottom) {
        ClearRows(Row, bottom, Attribute);
        return false;
    }
    return true;
}

void TScreen::InsertLines(int n)
{
    if (!LinesFitRegion(n))
        return;
    for (int i = 0; i < n; ++i) {
        // The bottom row leaves before the blank one enters at the cursor, so rows below the
        // region keep their places.
        screen.erase(screen.begin() + bottom);
        TLine blank;
        blank.Clear(Attribute);
        screen.insert(screen.begin() + Row, blank);
    }
    AllChanged = true;
}

// The reverse of InsertLines: rows leave at the cursor and blank ones enter at the bottom margin.
// Deleted lines do not go into the history.
void TScreen::DeleteLines(int n)
{
    if (!LinesFitRegion(n))
        return;
    for (int i = 0; i < n; ++i) {
        screen.erase(screen.begin() + Row);
        screen.insert(screen.begin() + bottom, TLine());
    }
    AllChanged = true;
}
