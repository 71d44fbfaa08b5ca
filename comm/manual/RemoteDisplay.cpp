/*
 * Keeps a four-line text display with a cursor, fed by received bytes and driven by a timer. Tick
 * gathers the bytes until the link falls quiet, then Interpret draws them through Write and
 * Escape. In the other direction PressKey puts a key into the single waiting slot, and a later
 * Tick hands it back for sending once no button lock is running. The countdowns are in
 * milliseconds and drop by TickMs per Tick, so they are right only if Tick is called at that
 * interval. Nothing is locked: all calls belong in one thread.
 */
#include "comm/manual/RemoteDisplay.h"

#include <algorithm>

namespace {

constexpr char Esc = 0x1B;
constexpr char Dc1 = 0x11;
constexpr char Dc3 = 0x13;
constexpr char Dc4 = 0x14;
constexpr int MaxParameters = 21;
constexpr int NotGiven = 255;
constexpr int LockAfterDc3Ms = 2000;
constexpr int CloseAfterEndMs = 2000;
constexpr int SatelliteQuietMs = 500;
constexpr int SatelliteShortText = 20;

const QString Blank16(TRemoteDisplay::ShownColumns, QLatin1Char(' '));

// A missing parameter counts as 1: ESC[A moves up one row, ESC[3A three.
int AtLeastOne(int value) { return value == 0 || value == NotGiven ? 1 : value; }

}  // namespace

TRemoteDisplay::TRemoteDisplay() { Reset(); }

void TRemoteDisplay::Reset()
{
    lines = {Blank16, Blank16, QStringLiteral("E  Start/Operate"), QStringLiteral("C  End  / Break ")};
    row = column = savedRow = savedColumn = 1;
    quietTime = buttonLock = closing = 0;
    buttonsEnabled = false;
}

void TRemoteDisplay::Start(const QByteArray& answer)
{
    if (answer.isEmpty()) {
        // One tick's worth: the next Tick lowers 100 to 0 and reports Close.
        closing = TickMs;
        return;
    }
    active = true;
    // The answer is not drawn here; the first Tick that brings no text interprets it.
    received = answer;
    buttonsEnabled = true;
}

void TRemoteDisplay::Write(char c)
{
    QString& line = lines[row - 1];
    if (line.size() < column)
        line = line.leftJustified(column, QLatin1Char(' '));
    line[column - 1] = QChar::fromLatin1(c);
    // There is no wrapping: at column 20 the cursor stays, and further characters overwrite that
    // column.
    column = std::min(column + 1, Columns);
}

// The escape sequence at text[at] (the ESC); returns the index after what it consumed.
int TRemoteDisplay::Escape(const QByteArray& text, int at)
{
    // An ESC without "[" swallows the byte after it. The result may lie past the end of the text,
    // which ends the loop in Interpret.
    if (at + 1 >= text.size() || text[at + 1] != '[')
        return at + 2;
    int i = at + 2;
    int params[MaxParameters];
    std::fill(std::begin(params), std::end(params), NotGiven);
    int count = 0;
    while (count < MaxParameters) {
        int value = 0;
        // The cap at 9999 keeps a long run of digits from overflowing the int.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            value = std::min(value * 10 + (text[i++] - '0'), 9999);
        params[count++] = value;
        if (i < text.size() && text[i] == ';')
            ++i;
        else
            break;
    }
    if (i >= text.size())
        return i;
    // Upper and lower case final letters act alike, so "s" and "u" save and restore the cursor
    // just as "S" and "U" do.
    const char final = char(QChar::fromLatin1(text[i]).toUpper().toLatin1());
    ++i;
    switch (final) {
    case 'A': row = std::max(1, row - AtLeastOne(params[0])); break;
    case 'B': row = std::min(Rows, row + AtLeastOne(params[0])); break;
    case 'C': column = std::min(Columns, column + AtLeastOne(params[0])); break;
    case 'D': column = std::max(1, column - AtLeastOne(params[0])); break;
    case 'H':
    case 'F':
        // ESC[2;5H goes to row 2, column 5; ESC[H goes to 1, 1; ESC[9;30H is held at row 4, column
        // 20.
        row = std::clamp(AtLeastOne(params[0]), 1, Rows);
        column = std::clamp(AtLeastOne(params[1]), 1, Columns);
        break;
    case 'J':
        if (params[0] == 2) {
            lines.fill(Blank16);
            row = column = 1;
        }
        break;
    case 'K': {
        QString& line = lines[row - 1];
        // Blanks from the cursor to the line's end without moving the cursor: with 16 characters
        // and column 5, the last 12. A cursor beyond the stored text has nothing to blank.
        if (line.size() >= column)
            line.replace(column - 1, line.size() - column + 1, QString(line.size() - column + 1, QLatin1Char(' ')));
        break;
    }
    case 'S':
        savedRow = row;
        savedColumn = column;
        break;
    case 'U':
        row = savedRow;
        column = savedColumn;
        break;
    case '=':
    case '?':
    case 'M':
        break;
    default:
        i += count - 1;
        break;
    }
    return i;
}

void TRemoteDisplay::Interpret(const QByteArray& text)
{
    // The whole text is searched before drawing, and it is still drawn: the window stays for 2000
    // ms, or 20 ticks.
    if (text.toUpper().contains("(C)"))
        closing = CloseAfterEndMs;
    for (int i = 0; i < text.size();) {
        const char c = text[i];
        if (c == Esc) {
            i = Escape(text, i);
            continue;
        }
        // LF keeps the column and does not scroll at row 4. DC1 sets the lock to 1, which runs out
        // within the same Tick; DC3 sets 2000, which lapses after 20 ticks even if no DC1 follows.
        if (c == '\n')
            row = std::min(row + 1, Rows);
        else if (c == '\r')
            column = 1;
        else if (c == Dc1)
            buttonLock = 1;
        else if (c == Dc3)
            buttonLock = LockAfterDc3Ms;
        else if (quint8(c) >= 32)
            Write(c);
        ++i;
    }
}

QString TRemoteDisplay::Shown()
{
    for (QString& line : lines)
        line.truncate(ShownColumns);
    return QStringList(lines.begin(), lines.end()).join(QLatin1Char('\n'));
}

int TRemoteDisplay::CursorOffset() const
{
    // Each shown line takes 16 characters plus the LF, so row 2, column 5 gives 17 + 4 = 21.
    // Columns past 16 are held at the line's end.
    return (row - 1) * (ShownColumns + 1) + std::min(column - 1, ShownColumns);
}

TRemoteDisplay::TTick TRemoteDisplay::Tick(const QByteArray& text, bool satellite)
{
    TTick tick;
    if (text.isEmpty()) {
        quietTime -= TickMs;
        if (quietTime < 1 && !received.isEmpty()) {
            Interpret(received);
            received.clear();
            tick.Redraw = true;
            quietTime = 0;
        }
    } else {
        received += text;
        // On the satellite link, fewer than 20 collected bytes wait for five empty ticks (500 ms);
        // otherwise the first empty tick draws them. Waiting keeps an escape sequence that arrives
        // in pieces together.
        quietTime = satellite && received.size() < SatelliteShortText ? SatelliteQuietMs : 1;
    }
    if (buttonLock > 0) {
        buttonLock -= TickMs;
        if (buttonLock < 1)
            buttonsEnabled = true;
    }
    if (!pending.isEmpty()) {
        if (buttonLock < 1) {
            tick.Send = std::exchange(pending, {});
        } else {
            buttonsEnabled = false;
        }
    }
    // Comes last so that it overrules the buttons enabled by an expired lock above.
    if (closing > 0) {
        buttonsEnabled = false;
        closing -= TickMs;
        if (closing < 1) {
            Reset();
            tick.Redraw = true;
            tick.Close = true;
        }
    }
    return tick;
}

TRemoteDisplay::TKeyResult TRemoteDisplay::Queue(const QByteArray& key)
{
    // A second key pressed before the first is sent is lost, not lined up.
    if (!pending.isEmpty())
        return TKeyResult::Dropped;
    pending = key;
    return TKeyResult::Queued;
}

TRemoteDisplay::TKeyResult TRemoteDisplay::ClearKey()
{
    if (!active)
        return TKeyResult::Close;
    // With the mark set, the clear key sends DC4 and drops the mark; otherwise it sends "C".
    if (controlMark) {
        controlMark = false;
        return Queue(QByteArray(1, Dc4));
    }
    return Queue("C");
}

TRemoteDisplay::TKeyResult TRemoteDisplay::PressKey(TKey key, char code, bool shift, bool ctrl)
{
    switch (key) {
    case TKey::Up: return Queue("\x1b[A");
    case TKey::Down: return Queue("\x1b[B");
    case TKey::Right: return Queue("\x1b[C");
    case TKey::Left: return Queue("\x1b[D");
    case TKey::Enter:
        controlMark = false;
        return Queue("\r");
    case TKey::Clear: return ClearKey();
    case TKey::Character: break;
    }
    const bool letter = code >= 'A' && code <= 'Z';
    if (!letter && !(code >= '0' && code <= '9'))
        return TKeyResult::Ignored;
    if (ctrl) {
        // Keeps the low five bits: "T" (0x54) and "4" (0x34) both become 0x14, which is DC4 and
        // toggles the mark.
        const char control = char(code & 0x1F);
        if (control == Dc4)
            controlMark = !controlMark;
        return Queue(QByteArray(1, control));
    }
    // A plain C acts as the clear key; only with the mark set does it go out as a letter.
    if (code == 'C' && !controlMark)
        return ClearKey();
    return Queue(QByteArray(1, shift || !letter ? code : char(code - 'A' + 'a')));
}
