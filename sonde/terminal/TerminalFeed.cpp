#include "sonde/terminal/TerminalFeed.h"

TTerminalFeed::TResult TTerminalFeed::Take(const QByteArray& read)
{
    static const QByteArray query("\x1b[6n");
    TResult result;
    const QByteArray scanned = queryStart + read;
    result.CursorQuery = scanned.contains(query);
    queryStart = scanned.right(query.size() - 1);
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
