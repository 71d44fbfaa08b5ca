#pragma once

class QPlainTextEdit;

// A memo that holds at most maxLength characters (a line break counts as one), like an edit's
// maximum length: what is typed or pasted beyond it is dropped at once, where it went in, so the
// memo never shows more than its table cell keeps.
void LimitPlainTextLength(QPlainTextEdit* memo, int maxLength);
