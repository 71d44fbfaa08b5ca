#include "core/ui/PlainTextLimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void LimitPlainTextLength(QPlainTextEdit* memo, int maxLength)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const int excess = memo->document()->characterCount() - 1 - maxLength;
        if (excess <= 0)
            return;
        QTextCursor cursor = memo->textCursor();
        const int end = cursor.position();
        if (end >= excess) {
            // The characters just typed or pasted stand before the cursor.
            cursor.setPosition(end - excess);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(maxLength);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
    });
}
