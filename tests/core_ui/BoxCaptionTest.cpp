// Boxes with a short text stay wide enough for their whole caption beside the title bar's
// buttons, so the window manager does not cut it to "...".

#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/ui/ProgramMessageBoxes.h"
#include "core/ui/QuestionBox.h"
#include "core/ui/TimerMessageForm.h"
#include "tests/app_wiring/ProgramBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

int CaptionWidth(const QWidget& box)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle());
}

} // namespace

TEST(BoxCaptionTest, AShortMessageOrQuestionKeepsTheCaptionWhole)
{
    const TMessageSink messages = SetMessageSink({});
    const TMessageIconSink icons = SetMessageIconSink({});
    const TQuestionSink questions = SetQuestionSink(TQuestionSink());
    const TTimedMessageSink timed = SetTimedMessageSink({});
    InstallProgramMessageBoxes();
    int width = 0;
    int captionWidth = 0;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        width = box->width();
        captionWidth = CaptionWidth(*box);
        static_cast<QDialog*>(box)->accept();
    });
    ShowMessage(QStringLiteral("x"));
    SetMessageSink(messages);
    SetMessageIconSink(icons);
    SetQuestionSink(questions);
    SetTimedMessageSink(timed);
    EXPECT_GT(captionWidth, 0);
    EXPECT_GE(width, captionWidth + 120);

    const std::unique_ptr<QMessageBox> question =
        MakeQuestionBox({.Text = QStringLiteral("Go?"), .Caption = QStringLiteral("Year/Longterm report")}, nullptr);
    question->show();
    EXPECT_GE(question->width(), CaptionWidth(*question) + 120);
    question->close();
}

// A window that closes and frees itself while a box stands over it (the small-logger window one
// second after a failed read, under the read's message) takes the box with it; the caller goes
// on and takes the question as not answered.
TEST(BoxCaptionTest, BoxesOverAWindowFreedMeanwhileGoWithIt)
{
    TProgramBoxes boxes;
    const auto freedMeanwhile = [](const std::function<void()>& showBox) {
        auto* owner = new QDialog;
        owner->setAttribute(Qt::WA_DeleteOnClose);
        owner->setModal(true);
        owner->show();
        QApplication::setActiveWindow(owner);
        QTimer::singleShot(50, owner, &QWidget::close);
        showBox();
    };
    freedMeanwhile([] { ShowMessage(QStringLiteral("Read failed")); });
    freedMeanwhile([] { ShowTimedMessage(QStringLiteral("Caption"), QStringLiteral("Other device"), 5); });
    bool answer = true;
    freedMeanwhile([&] { answer = AskUser({.Text = QStringLiteral("Delete?"), .NoByDefault = true}); });
    EXPECT_FALSE(answer);
}

// The table layer's message puts the engine's own words on a line of their own with a carriage
// return; shown as it stands, the two ran together ("...cannot be accessedNot a table file").
TEST(BoxCaptionTest, ACarriageReturnInAMessageOrQuestionBreaksTheLine)
{
    TProgramBoxes boxes;
    QString shown;
    const auto readText = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->done(QMessageBox::Cancel);
        });
    };
    readText();
    ShowMessage(QStringLiteral("Table T cannot be accessed\rNot a table file"));
    EXPECT_EQ(shown, QStringLiteral("Table T cannot be accessed\nNot a table file"));
    readText();
    AskUser({.Text = QStringLiteral("First\r\nSecond\rThird")});
    EXPECT_EQ(shown, QStringLiteral("First\nSecond\nThird"));
}

// A question or a timed message without caption shows none: an empty title would be shown by
// the window system as the program's name.
TEST(BoxCaptionTest, ABoxWithoutCaptionShowsNoneInsteadOfTheProgramsName)
{
    const std::unique_ptr<QMessageBox> question = MakeQuestionBox({.Text = QStringLiteral("Delete?"), .Caption = {}}, nullptr);
    TTimerMessageForm timed;
    timed.Prepare(QString(), QStringLiteral("Failed."), 5);
    for (const QWidget* box : std::initializer_list<const QWidget*>{question.get(), &timed}) {
        EXPECT_FALSE(box->windowTitle().isEmpty()) << box->objectName().toStdString();
        EXPECT_TRUE(box->windowTitle().trimmed().isEmpty()) << box->objectName().toStdString();
    }
}
