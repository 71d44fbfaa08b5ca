#pragma once

// What the sonde terminal does with each read from the port: it notices the cursor-position
// query (ESC [ 6 n) and holds back a tail that may be an escape sequence still incomplete, to
// show it with the next read.

#include <QByteArray>

class TTerminalFeed {
public:
    struct TResult {
        QByteArray Show;          // to write to the emulator
        bool CursorQuery = false; // the read held ESC [ 6 n
    };
    TResult Take(const QByteArray& read);

private:
    QByteArray tail;
};

// The answer to the cursor-position query: ESC [ row ; column R, counted from 0.
QByteArray CursorPositionAnswer(int row, int col);
