#pragma once

// The script editor's source control: the text with CR LF line breaks, a gutter of line numbers
// and debug glyphs, Pascal or HTML highlighting, and the conversion between the editor's 1-based
// character positions (line breaks counting two) and the control's own.

#include <Qsci/qsciscintilla.h>

class TSourceEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSourceEdit(QWidget* parent = nullptr);

    void SetHtmlHighlighting(bool on);
    // Draws the breakpoint and current-line marks from scratch, so they stay on their line
    // numbers whatever was inserted or deleted above them.
    void ShowLineMarks(const std::vector<int>& breakpoints, int currentLine);

    // 1-based line of the caret, and the caret as a 1-based character position.
    int CaretLine() const;
    int CaretPosition() const;
    void SetCaretPosition(int position);
    // Selects the characters from position (1-based) on; the caret at the selection's end, or at
    // its start with caretAtStart.
    void SelectPositions(int position, int length, bool caretAtStart = false);
    // The caret's pixel position in the control.
    QPoint CaretPoint() const;
    // The caret's line up to the caret, for what looks only at the text just before it.
    QString LineBeforeCaret() const;
    void SetCaretLineColumn(int line, int column);
    // The identifier under the caret (letters, digits, "_").
    QString WordAtCaret() const;

signals:
    void GutterClicked(int line);                  // 1-based
    void CtrlMouseReleased();
    void KeyReleased();
    // The editor's own keys, taken before the control's key bindings (Ctrl+T would swap lines).
    void HelpKeyPressed();        // F1
    void ParameterKeyPressed();   // Ctrl+Space
    void CompletionKeyPressed();  // Ctrl+T

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The control's byte position of a 1-based character position.
    long ControlPosition(int position) const;
    void ApplyFont();
};
