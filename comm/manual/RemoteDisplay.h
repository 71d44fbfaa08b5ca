#pragma once

// The logger's small display as the remote operation shows it: four lines written by the
// characters and escape sequences the logger sends, the key codes sent back, at most one key
// waiting, the button lock the logger sets with DC3 and lifts with DC1, and the countdowns of
// the window's 100 ms tick. No link and no widgets: the window feeds it what arrived and sends
// what it returns.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

class TRemoteDisplay {
public:
    static constexpr int Rows = 4;
    static constexpr int Columns = 20;
    static constexpr int ShownColumns = 16;
    static constexpr int TickMs = 100;

    TRemoteDisplay();

    // The start lines, the cursor at column 1, row 1, the countdowns at 0.
    void Reset();
    // The logger's answer to the start: empty, and the window closes at the next tick.
    void Start(const QByteArray& answer);
    bool Active() const { return active; }

    // Writes received text into the display.
    void Interpret(const QByteArray& text);
    // The lines cut to their visible 16 characters (the stored lines are cut as well), joined
    // by LF, and the offset of the cursor's character in that text.
    QString Shown();
    int CursorOffset() const;
    int Row() const { return row; }
    int Column() const { return column; }
    QString Line(int index) const { return lines[index]; }

    struct TTick {
        bool Redraw = false;  // the display changed
        QByteArray Send;      // the waiting key, now due
        bool Close = false;
    };
    // One timer tick with what arrived since the last one; satellite: the slow link of link
    // type 7, whose short pieces wait longer before they are written.
    TTick Tick(const QByteArray& received, bool satellite);
    bool ButtonsEnabled() const { return buttonsEnabled; }

    enum class TKey { Up, Down, Right, Left, Enter, Clear, Character };
    enum class TKeyResult { Queued, Dropped, Close, Ignored };
    // A key of the window: a button, a cursor key, Enter, Escape, or a character key (code
    // "0"-"9", "A"-"Z" with Shift and Ctrl).
    TKeyResult PressKey(TKey key, char code = 0, bool shift = false, bool ctrl = false);
    bool KeyWaiting() const { return !pending.isEmpty(); }
    bool ControlMark() const { return controlMark; }

private:
    void Write(char c);
    int Escape(const QByteArray& text, int at);
    TKeyResult Queue(const QByteArray& key);
    TKeyResult ClearKey();

    std::array<QString, Rows> lines;
    int row = 1;
    int column = 1;
    int savedRow = 1;
    int savedColumn = 1;
    QByteArray received;
    QByteArray pending;
    bool controlMark = false;
    int quietTime = 0;
    int buttonLock = 0;
    int closing = 0;
    bool active = false;
    bool buttonsEnabled = false;
};
