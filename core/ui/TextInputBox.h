#pragma once

// Input boxes. One for a text that is stored in a column of fixed width stops typing at that
// width, so the text is neither refused nor cut on saving.

#include <QString>

class QInputDialog;
class QWidget;

// Fills a box with its caption (kept whole), prompt and preset text, and names its controls for
// tests: InputEdit, InputButtons, OkButton, CancelButton.
void PrepareInputBox(QInputDialog& box, const QString& caption, const QString& prompt, const QString& text);

// Asks for a text of at most maxLength characters: the answer in answer; false on Cancel (answer
// then unchanged).
bool AskTextWithin(QWidget* parent, const QString& caption, const QString& prompt, QString& answer, int maxLength);
