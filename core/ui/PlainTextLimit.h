#pragma once

class QPlainTextEdit;

// A memo that holds at most maxLength characters, like an edit's maximum length: what is typed or
// pasted beyond it is dropped at once, where it went in, so the memo never shows more than its
// table cell keeps. A line break counts as lineBreakLength characters (2 where the lines are
// stored joined with CR LF).
void LimitPlainTextLength(QPlainTextEdit* memo, int maxLength, int lineBreakLength = 1);
