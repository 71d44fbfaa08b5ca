#pragma once

// A short text makes a narrow box whose caption the window manager cuts to "..."; these keep a
// box wide enough for its whole caption beside the title bar's buttons.

class QInputDialog;
class QMessageBox;

// Each after its caption and text are set.
void KeepCaptionWhole(QMessageBox& box);
void KeepCaptionWhole(QInputDialog& box);
