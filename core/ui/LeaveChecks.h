#pragma once

// Checks of an edit's text that run when the edit is left and again when its window is
// confirmed (OK, Save, Apply). Qt sends editingFinished once per change, so a value refused on
// leaving would otherwise pass a second OK untouched and be stored.

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// The message that refuses a text; empty when the text passes.
using TTextCheck = std::function<QString(const QString& text)>;

// Runs check whenever edit is left: a refusal is shown and the focus goes back to the edit.
void CheckWhenLeft(QLineEdit* edit, TTextCheck check);

// The check of a number field whose value is kept as a single: a text the local reader cannot
// read as one (no number, nan, an infinity, beyond a single's range) is refused with the
// language text textId.
TTextCheck NumberCheck(int textId);

// Leaving an edit for this control runs no check: the control runs them itself (OK) or keeps
// nothing (Cancel), and one refusal shows one message.
void LeaveChecksSkippedFor(QWidget* control);

// Runs the checks of every enabled edit under root, in the order the edits were made. The first
// refusal is shown, its edit brought into view (every tab or page that holds it) and focused, and
// false returned; true when every check passes.
bool RecheckLeftFields(QWidget* root);
