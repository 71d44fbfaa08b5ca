#pragma once

// A short text makes a narrow box whose caption the window manager cuts to "..."; these keep a
// box wide enough for its whole caption beside the title bar's buttons.

class QInputDialog;
class QMessageBox;
class QString;
class QWidget;

// Gives a box its caption. A box without caption shows none: the window system would show the
// program's name on a window whose title is empty.
void SetBoxCaption(QWidget& box, const QString& caption);

// Each after its caption and text are set.
void KeepCaptionWhole(QMessageBox& box);
void KeepCaptionWhole(QInputDialog& box);
