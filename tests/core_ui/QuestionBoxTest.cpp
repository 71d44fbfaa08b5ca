// The program's question box: caption, icon, buttons and the default button as the question
// names them, so that Enter answers a question that deletes with No.

#include "core/ui/QuestionBox.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Collects the set from the buttons the box really holds, so their order does not matter. A button
// that is not a standard one maps to NoButton, which is 0 and adds nothing.
QMessageBox::StandardButtons Buttons(const QMessageBox& box)
{
    QMessageBox::StandardButtons buttons;
    for (QAbstractButton* button : box.buttons())
        buttons |= box.standardButton(button);
    return buttons;
}

}  // namespace

TEST(QuestionBoxTest, TheBoxHasTheQuestionsCaptionIconButtonsAndDefault)
{
    // NoByDefault moves the default to the button that declines: No where there is one, as with
    // YesNoCancel, otherwise Cancel, as with OkCancel. Without it the default is Yes here. The
    // first case sets only the text and so pins down the defaults of the other fields.
    const struct {
        TQuestion question;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
    } cases[] = {
        {{.Text = "Plain?"}, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question},
        {{.Text = "Delete?", .Caption = "Protocol / record", .Icon = TQuestionIcon::Warning, .NoByDefault = true},
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No,
         QMessageBox::Warning},
        {{.Text = "Leave?", .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true},
         QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel,
         QMessageBox::Question},
        {{.Text = "Replace?", .Buttons = TQuestionButtons::YesNoCancel, .NoByDefault = true},
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::No,
         QMessageBox::Question},
        {{.Text = "Connected?", .Caption = {}, .Icon = TQuestionIcon::Information, .Buttons = TQuestionButtons::YesCancel},
         QMessageBox::Yes | QMessageBox::Cancel,
         QMessageBox::Yes,
         QMessageBox::Information},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<QMessageBox> box = MakeQuestionBox(c.question, nullptr);
        // Never an empty title, which the window system would show as the program's name.
        EXPECT_FALSE(box->windowTitle().isEmpty()) << c.question.Text.toStdString();
        // Trimmed because an empty caption must still give a title that is not empty: in the last
        // case the title may hold only white space.
        EXPECT_EQ(box->windowTitle().trimmed(), c.question.Caption) << c.question.Text.toStdString();
        EXPECT_EQ(box->text(), c.question.Text);
        EXPECT_EQ(box->icon(), c.icon) << c.question.Text.toStdString();
        EXPECT_EQ(Buttons(*box), c.buttons) << c.question.Text.toStdString();
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.question.Text.toStdString();
        if (c.question.NoByDefault)
            ShowForALook(*box);
    }
    EXPECT_EQ(TQuestion().Caption, "VANTOR 3");
}

TEST(QuestionBoxTest, EnterAnswersWithTheDefaultButton)
{
    for (const bool noByDefault : {false, true}) {
        // Queued before the question is asked, because AskInQuestionBox does not return until it
        // is answered. The timer fires in the event loop of the open box, which is the active
        // modal widget by then.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                // The key goes to the box and not to a button, so the box has to pick its default
                // button itself.
                QApplication::sendEvent(box, &enter);
            }
        });
        // Enter means Yes and gives true when noByDefault is false; when it is true, Enter means
        // No and gives false.
        EXPECT_EQ(AskInQuestionBox({.Text = "Delete?", .NoByDefault = noByDefault}, nullptr), !noByDefault);
    }
}
