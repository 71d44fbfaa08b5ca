#include "core/ui/PlainTextLimit.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The length the memo's text takes when stored.
int StoredLength(const QTextDocument* document, int lineBreakLength)
{
    return document->characterCount() - 1 + (lineBreakLength - 1) * (document->blockCount() - 1);
}

// How many characters before end must go to free excess stored characters (all of them up to
// the start when that is not enough).
int CharactersToDrop(const QTextDocument* document, int end, int excess, int lineBreakLength)
{
    int count = 0;
    while (excess > 0 && count < end) {
        ++count;
        excess -= document->characterAt(end - count) == QChar::ParagraphSeparator ? lineBreakLength : 1;
    }
    return count;
}

}  // namespace

void LimitPlainTextLength(QPlainTextEdit* memo, int maxLength, int lineBreakLength)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength, lineBreakLength] {
        const QTextDocument* document = memo->document();
        int excess = StoredLength(document, lineBreakLength) - maxLength;
        if (excess <= 0)
            return;
        // The characters just typed or pasted stand before the cursor; what is still too much
        // goes from the end.
        QTextCursor cursor = memo->textCursor();
        int end = cursor.position();
        if (CharactersToDrop(document, end, excess, lineBreakLength) == end && end < document->characterCount() - 1)
            end = document->characterCount() - 1;
        const int count = CharactersToDrop(document, end, excess, lineBreakLength);
        cursor.setPosition(end - count);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
    });
}
