#pragma once

// The screen of the terminal emulator: up to 25 rows of 81 cells (text and attribute), a cursor,
// a scroll region, a back-scroll buffer and the parser of the VT100/ANSI control sequences a
// sonde's text menus send. Parser state carries over between writes, so a sequence may arrive
// split. Every count and position from the data is clamped to the screen. No widgets here.

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

constexpr int TerminalMaxRows = 25;
constexpr int TerminalMaxCols = 80;
constexpr int TerminalLineCells = 81;
constexpr std::uint8_t NormalAttribute = 7;  // white on black

// Colours of attribute bits 0-2 (foreground) and 4-6 (background).
enum TBackColors : int { vtsBlack, vtsRed, vtsGreen, vtsYellow, vtsBlue, vtsMagenta, vtsCyan, vtsWhite };

struct TLine {
    std::array<char, TerminalLineCells> Txt;
    std::array<std::uint8_t, TerminalLineCells> Att;
    TLine() { Clear(NormalAttribute); }
    void Clear(std::uint8_t attribute)
    {
        Txt.fill(' ');
        Att.fill(attribute);
    }
};

class TScreen {
public:
    TScreen();

    int Rows() const { return int(screen.size()); }
    int Cols() const { return cols; }
    int BackRows() const { return backRows; }
    // Clamped to 1..25 and 1..80; both clear the screen.
    void SetRows(int rows);
    void SetCols(int value);
    void SetBackRows(int rows);
    // Xlat on: received bytes are not translated (translate-incoming is its opposite).
    void SetXlat(bool xlat);

    bool AutoLF = false;
    bool AutoCR = false;
    bool AutoWrap = false;
    int BackColor = vtsWhite;
    bool OptionBackColor = true;
    bool OptionCopyBackOnClear = false;

    int Row = 0;
    int Col = 0;
    std::uint8_t Attribute = NormalAttribute;
    bool CursorOff = false;

    void WriteChar(std::uint8_t ch);
    void WriteStr(const QByteArray& text);
    // Negative values give 0, values beyond the screen its last column or row.
    void SetCursor(int col, int row);
    void ClearScreen();
    // A byte typed by the user as the terminal sends it (the output table while translate-incoming
    // is off).
    std::uint8_t Outgoing(std::uint8_t ch) const { return translate ? ch : outTable[ch]; }

    // Rows 0..Rows-1 of the screen, -1 the newest back-scroll line down to -BackCount().
    const TLine& Line(int row) const;
    int BackCount() const { return int(back.size()); }

    // What changed since ResetChanged: rows and columns, or everything.
    int ChangedTop = 9999, ChangedBottom = -1, ChangedLeft = 9999, ChangedRight = -1;
    bool AllChanged = false;
    void ResetChanged();

    std::function<void()> OnBeep;
    std::function<void(bool visible)> OnCursorVisibility;
    std::function<void(const QString&)> OnDiagnostic;  // "Special key" lines of ESC [ 3 I

private:
    using TTable = std::array<std::uint8_t, 256>;
    static const TTable& AsciiTable();
    static const TTable& GraphicsTable();

    void Escape(std::uint8_t ch);
    void Dispatch(std::uint8_t final);
    void ControlSequence(std::uint8_t final);
    void Attributes();
    void Private(std::uint8_t final);
    void Report(const char* what, std::uint8_t final);
    void SaveCursor();
    // To the saved place (or home when none) and forgets it.
    void RestoreCursor();
    void WriteLiteral(std::uint8_t ch);
    void LineFeed();
    void ReverseIndex();
    void ScrollUp();
    void ScrollDown();
    void PushBack(const TLine& line);
    void InsertChars(int n);
    void DeleteChars(int n);
    // Column 0; false when the cursor is outside the scroll region, or when n lines do not fit
    // below it (the rows from the cursor to the region's bottom are then cleared).
    bool LinesFitRegion(int n);
    void InsertLines(int n);
    void DeleteLines(int n);
    void ClearRows(int from, int to, std::uint8_t attribute);
    void ClearLineFrom(int row, int col, std::uint8_t attribute);
    // Inline: every literal character marks its cell.
    void Mark(int row, int col)
    {
        ChangedTop = std::min(ChangedTop, row);
        ChangedBottom = std::max(ChangedBottom, row);
        ChangedLeft = std::min(ChangedLeft, col);
        ChangedRight = std::max(ChangedRight, col);
    }
    void SetTables(const TTable& table);
    // The numbers after "[" (blanks skipped; a missing one is absent).
    using TNumbers = QVarLengthArray<int, 16>;
    using TPresent = QVarLengthArray<bool, 16>;
    TNumbers Numbers(TPresent* present = nullptr) const;

    std::vector<TLine> screen;
    std::deque<TLine> back;  // front: the newest line
    int cols = TerminalMaxCols;
    int backRows = 0;
    int top = 0, bottom = TerminalMaxRows - 1;
    int savedRow = -1, savedCol = -1;
    bool reverse = false;
    bool alternate = false;
    bool translate = false, translateDefault = false;
    TTable inTable{}, outTable{};
    char designators[4] = {'B', 'B', 'B', 'B'};
    bool escaping = false;
    // The bytes after ESC of the sequence being read, held inline: menus send one every few bytes.
    static constexpr int SequenceCapacity = 80;
    std::array<char, SequenceCapacity> sequence{};
    int sequenceLength = 0;
    QByteArrayView Sequence() const { return {sequence.data(), sequenceLength}; }
    int passBy = 0;
    int reports = 0;
};
