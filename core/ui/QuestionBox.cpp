/*
 * Builds a message box from a question, picks the window it opens over and turns the clicked
 * button into true or false. That window comes from one shared pointer, which each TQuestionsOver
 * sets and later puts back, so these objects must end in the reverse order of their creation, as
 * nested scopes do.
 */
#include "core/ui/QuestionBox.h"

#include "core/ui/BoxCaption.h"
#include "core/ui/BoxText.h"
#include "core/ui/ScreenFit.h"

#include <QApplication>

#include <QMessageBox>

namespace {

QMessageBox::Icon BoxIcon(TQuestionIcon icon)
{
    switch (icon) {
    case TQuestionIcon::Information: return QMessageBox::Information;
    case TQuestionIcon::Warning: return QMessageBox::Warning;
    case TQuestionIcon::Question: break;
    }
    return QMessageBox::Question;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeQuestionBox(const TQuestion& question, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(BoxIcon(question.Icon), QString(), BoxText(question.Text),
                                             QMessageBox::NoButton, parent);
    SetBoxCaption(*box, question.Caption);
    box->setObjectName(QStringLiteral("QuestionBox"));
    const QMessageBox::StandardButton yes =
        question.Buttons == TQuestionButtons::OkCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const bool hasNo =
        question.Buttons == TQuestionButtons::YesNo || question.Buttons == TQuestionButtons::YesNoCancel;
    box->addButton(yes);
    if (hasNo)
        box->addButton(QMessageBox::No);
    if (question.Buttons != TQuestionButtons::YesNo)
        box->addButton(QMessageBox::Cancel);
    // With Yes, No and Cancel the refusing default is No; with OK and Cancel there is no No
    // button, so Cancel takes its place.
    const QMessageBox::StandardButton no = hasNo ? QMessageBox::No : QMessageBox::Cancel;
    box->setDefaultButton(question.NoByDefault ? no : yes);
    KeepCaptionWhole(*box);
    return box;
}

namespace {
QPointer<QWidget> questionsOver;
} // namespace

TQuestionsOver::TQuestionsOver(QWidget& window) : previous(questionsOver)
{
    questionsOver = window.window();
}

TQuestionsOver::~TQuestionsOver()
{
    questionsOver = previous;
}

QWidget* QuestionBoxParent()
{
    if (!questionsOver || !questionsOver->isVisible() || QApplication::activeModalWidget())
        return MessageBoxOwner();
    BringToFront(*questionsOver);
    return questionsOver;
}

bool AskInQuestionBox(const TQuestion& question, QWidget* parent)
{
    // RunOwnedBox deletes the box itself, so ownership is given up here. If the box is freed while
    // it is open, for instance along with its parent, the callback never runs and the answer stays
    // NoButton, which counts as a refusal.
    QMessageBox* box = MakeQuestionBox(question, parent).release();
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    RunOwnedBox(box, [&] { answer = box->standardButton(box->clickedButton()); });
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}
