#pragma once

// The message box in which the program asks a question (the question sink's window).

#include "core/base/MessageService.h"

#include <memory>

class QMessageBox;
class QWidget;

// The box with the question's caption, text, icon and buttons; its default button is the one
// the question names (No or Cancel when NoByDefault, else Yes or OK).
std::unique_ptr<QMessageBox> MakeQuestionBox(const TQuestion& question, QWidget* parent);
// Asks in the box, modally; true when the user answered Yes or OK.
bool AskInQuestionBox(const TQuestion& question, QWidget* parent);
