#pragma once

// What the sonde terminal does with each read from the port: it notices the cursor-position
// query (ESC [ 6 n) and holds back a tail that may be an escape sequence still incomplete, to
// show it with the next read.

#include <QByteArray>

class TTerminalFeed {
public:
    struct TResult {
        QByteArray Show;          // to write to the emulator
        bool CursorQuery = false; // the read held ESC [ 6 n, or finished one the last read began
    };
    TResult Take(const QByteArray& read);

private:
    QByteArray tail;
    // The last bytes of the previous read, shorter than a whole query: the start of one cut by
    // the read's end, never one already answered.
    QByteArray queryStart;
};

// The answer to the cursor-position query: ESC [ row ; column R, counted from 0.
QByteArray CursorPositionAnswer(int row, int col);
