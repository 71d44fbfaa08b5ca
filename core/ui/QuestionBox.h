#pragma once

// The message box in which the program asks a question (the question sink's window).

#include "core/base/MessageService.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;
class QWidget;

// The box with the question's caption, text, icon and buttons; its default button is the one
// the question names (No or Cancel when NoByDefault, else Yes or OK).
std::unique_ptr<QMessageBox> MakeQuestionBox(const TQuestion& question, QWidget* parent);
// While it lives, the program's questions are about window: they open over it, brought to the
// front (the program's end asks each window from the main window whether it may close).
class TQuestionsOver {
public:
    explicit TQuestionsOver(QWidget& window);
    ~TQuestionsOver();
    TQuestionsOver(const TQuestionsOver&) = delete;
    TQuestionsOver& operator=(const TQuestionsOver&) = delete;

private:
    QPointer<QWidget> previous;
};
// The window a question's box opens over: the window of a TQuestionsOver, unless a modal dialog
// holds the program (the box could not be answered under it); else the owner every message box
// has (MessageBoxOwner).
QWidget* QuestionBoxParent();
// Asks in the box, modally; true when the user answered Yes or OK.
bool AskInQuestionBox(const TQuestion& question, QWidget* parent);
