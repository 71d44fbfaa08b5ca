/*
 * A source editor on QScintilla that marks breakpoints and the current line and turns certain keys
 * and clicks into signals. Callers count lines, columns and character positions from 1, while the
 * control counts from 0 and addresses text by UTF-8 byte, so the methods convert at the boundary.
 * ShowLineMarks redraws all marks from the lists given and keeps no state of its own. Mouse and
 * key handlers pass events to the base class except for the shortcuts they take over.
 */
#include "script/ui/SourceEdit.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The values are Scintilla marker numbers, and a higher number is drawn over a lower one. On a
// line that is both a breakpoint and current, the blue background therefore wins over the grey;
// keep this order.
enum TMarker { BreakpointGlyph, CurrentGlyph, BreakpointLine, CurrentLineBack };
constexpr int LineNumberMargin = 0;
constexpr int GlyphMargin = 1;
// Draws the text of marked lines white, as their dark backgrounds need.
constexpr int WhiteTextIndicator = 8;

bool IsIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

TSourceEdit::TSourceEdit(QWidget* parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("SourceEdit"));
    // Text is stored as UTF-8, so a control position is a byte offset and differs from a character
    // count as soon as non-ASCII text occurs.
    setUtf8(true);
    setEolMode(EolWindows);
    setIndentationsUseTabs(false);
    setTabWidth(2);
    setEdgeMode(EdgeNone);
    setMarginType(LineNumberMargin, NumberMargin);
    setMarginLineNumbers(LineNumberMargin, true);
    setMarginType(GlyphMargin, SymbolMargin);
    setMarginWidth(GlyphMargin, 16);
    // The whole gutter, line numbers included, sets breakpoints.
    setMarginSensitivity(LineNumberMargin, true);
    setMarginSensitivity(GlyphMargin, true);
    markerDefine(Circle, BreakpointGlyph);
    setMarkerBackgroundColor(Qt::red, BreakpointGlyph);
    markerDefine(RightArrow, CurrentGlyph);
    setMarkerBackgroundColor(Qt::blue, CurrentGlyph);
    markerDefine(Background, BreakpointLine);
    setMarkerBackgroundColor(QColor(0x80, 0x80, 0x80), BreakpointLine);
    markerDefine(Background, CurrentLineBack);
    setMarkerBackgroundColor(Qt::blue, CurrentLineBack);
    indicatorDefine(TextColorIndicator, WhiteTextIndicator);
    setIndicatorForegroundColor(Qt::white, WhiteTextIndicator);
    setBraceMatching(SloppyBraceMatch);
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                if (margin == GlyphMargin || margin == LineNumberMargin) {
                    // The control reports the first line as 0; listeners get it as 1, the
                    // numbering ShowLineMarks expects.
                    emit GutterClicked(line + 1);
                }
            });
    // The line numbers' margin follows the number of lines.
    connect(this, &QsciScintilla::linesChanged, this, [this] {
        // The leading 0 reserves one digit more than needed: 120 lines measure "0120".
        setMarginWidth(LineNumberMargin, QStringLiteral("0%1").arg(lines()));
    });
    SetHtmlHighlighting(false);
    // Measured after SetHtmlHighlighting has set the margin font, since the width depends on it.
    setMarginWidth(LineNumberMargin, QStringLiteral("000"));
}

// The new lexer is installed before the old one is deleted, so the editor never refers to a
// deleted lexer. On the first call there is no old one, and deleting null does nothing. Fonts
// belong to the lexer, so they are applied again each time.
void TSourceEdit::SetHtmlHighlighting(bool on)
{
    QsciLexer* old = lexer();
    setLexer(on ? static_cast<QsciLexer*>(new QsciLexerHTML(this)) : new QsciLexerPascal(this));
    delete old;
    ApplyFont();
}

void TSourceEdit::ApplyFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    lexer()->setDefaultFont(font);
    lexer()->setFont(font);
    setMarginsFont(font);
}

// Removes all earlier marks first, so callers pass the complete state each time. Breakpoints past
// the last line are skipped, and a current line of 0 means there is none.
void TSourceEdit::ShowLineMarks(const std::vector<int>& breakpoints, int currentLine)
{
    markerDeleteAll();
    clearIndicatorRange(0, 0, lines(), 0, WhiteTextIndicator);
    const auto whiteText = [this](int line) {
        QString lineText = text(line - 1);
        // The line end is not coloured: "x := 1;" with CR LF fills columns 0 to 7, not 9.
        while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r'))) {
            lineText.chop(1);
        }
        fillIndicatorRange(line - 1, 0, line - 1, int(lineText.size()), WhiteTextIndicator);
    };
    for (int line : breakpoints) {
        if (line <= lines()) {
            markerAdd(line - 1, BreakpointGlyph);
            markerAdd(line - 1, BreakpointLine);
            whiteText(line);
        }
    }
    if (currentLine > 0 && currentLine <= lines()) {
        markerAdd(currentLine - 1, CurrentGlyph);
        markerAdd(currentLine - 1, CurrentLineBack);
        whiteText(currentLine);
    }
}

int TSourceEdit::CaretLine() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

// Counts characters up to the caret's byte offset. After "äb" the offset is 3 bytes, but that is 2
// characters, so the result is 3, the position following them.
int TSourceEdit::CaretPosition() const
{
    const long bytes = SendScintilla(SCI_GETCURRENTPOS);
    return int(SendScintilla(SCI_COUNTCHARACTERS, 0L, bytes)) + 1;
}

// The inverse of CaretPosition: walks position - 1 characters from the start and returns the byte
// offset. 0 and negative positions give the start of the text.
long TSourceEdit::ControlPosition(int position) const
{
    return SendScintilla(SCI_POSITIONRELATIVE, 0L, long(qMax(0, position - 1)));
}

void TSourceEdit::SetCaretPosition(int position)
{
    SendScintilla(SCI_GOTOPOS, ControlPosition(position));
}

void TSourceEdit::SelectPositions(int position, int length, bool caretAtStart)
{
    const long start = ControlPosition(position);
    // The length is in characters too, so the end is found by walking on from the start. A length
    // of 0 or less just places the caret.
    const long end = length > 0 ? SendScintilla(SCI_POSITIONRELATIVE, start, long(length)) : start;
    if (caretAtStart) {
        // The first argument is the anchor and the second the caret, so swapping them selects the
        // same text with the caret in front.
        SendScintilla(SCI_SETSEL, end, start);
    } else {
        SendScintilla(SCI_SETSEL, start, end);
    }
}

QPoint TSourceEdit::CaretPoint() const
{
    const long position = SendScintilla(SCI_GETCURRENTPOS);
    return {int(SendScintilla(SCI_POINTXFROMPOSITION, 0L, position)),
            int(SendScintilla(SCI_POINTYFROMPOSITION, 0L, position))};
}

QString TSourceEdit::LineBeforeCaret() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return text(line).left(index);
}

void TSourceEdit::SetCaretLineColumn(int line, int column)
{
    setCursorPosition(qMax(0, line - 1), qMax(0, column - 1));
    // Opens a fold that would hide the line.
    ensureLineVisible(qMax(0, line - 1));
}

// Extends from the caret in both directions over letters, digits and underscores. In "foo := bar",
// column index 8 gives "bar" and index 3, just behind the word, gives "foo". With no such
// character on either side the result is empty.
QString TSourceEdit::WordAtCaret() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    const QString lineText = text(line);
    int start = qMin(index, int(lineText.size()));
    int end = start;
    while (start > 0 && IsIdentifierChar(lineText[start - 1])) {
        --start;
    }
    while (end < lineText.size() && IsIdentifierChar(lineText[end])) {
        ++end;
    }
    return lineText.mid(start, end - start);
}

void TSourceEdit::mousePressEvent(QMouseEvent* event)
{
    // The right button moves the caret too, so the value under the mouse is the word clicked.
    if (event->button() == Qt::RightButton) {
        const long position = SendScintilla(SCI_POSITIONFROMPOINT, long(event->position().x()),
                                            long(event->position().y()));
        SendScintilla(SCI_GOTOPOS, position);
    }
    QsciScintilla::mousePressEvent(event);
}

void TSourceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the caret and selection are settled when the signal's
    // receivers read them.
    QsciScintilla::mouseReleaseEvent(event);
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        emit CtrlMouseReleased();
    }
}

// The shortcuts do not reach the base class, where Ctrl+T, for one, would swap lines.
void TSourceEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_F1) {
        emit HelpKeyPressed();
    } else if (ctrl && event->key() == Qt::Key_Space) {
        emit ParameterKeyPressed();
    } else if (ctrl && event->key() == Qt::Key_T) {
        emit CompletionKeyPressed();
    } else {
        QsciScintilla::keyPressEvent(event);
    }
}

void TSourceEdit::keyReleaseEvent(QKeyEvent* event)
{
    QsciScintilla::keyReleaseEvent(event);
    // Letting go of Ctrl after a Ctrl+click types nothing: the value shown for the click stays.
    if (event->key() == Qt::Key_Control)
        return;
    // The key tested is the one released, so letting go of T in Ctrl+T is still reported.
    emit KeyReleased();
}
