#include "sonde/terminal/TerminalFeed.h"

TTerminalFeed::TResult TTerminalFeed::Take(const QByteArray& read)
{
    TResult result;
    result.CursorQuery = read.contains("\x1b[6n");
    if (read.isEmpty()) {
        result.Show = tail;
        tail.clear();
        return result;
    }
    QByteArray text = tail + read;
    tail.clear();
    // An ESC among the last 11 bytes may start a sequence whose rest is still on its way.
    const qsizetype lastEscape = text.lastIndexOf('\x1b');
    if (lastEscape >= 0 && lastEscape >= text.size() - 11) {
        tail = text.mid(lastEscape);
        text.truncate(lastEscape);
    }
    result.Show = text;
    return result;
}

QByteArray CursorPositionAnswer(int row, int col)
{
    return "\x1b[" + QByteArray::number(row) + ';' + QByteArray::number(col) + 'R';
}
