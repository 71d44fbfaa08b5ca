#include "core/ui/ProgramMessageBoxes.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramClosing.h"
#include "core/ui/PostedMessages.h"
#include "core/ui/QuestionBox.h"
#include "core/ui/TimerMessageForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

bool InUserInterfaceThread()
{
    return QThread::currentThread() == qApp->thread();
}

// Shows a box that a worker thread posted, unless the closing began meanwhile: the message then
// goes through the message service again, which no longer opens boxes.
void PostBox(std::function<void()> show, std::function<void()> whileClosing)
{
    QMetaObject::invokeMethod(
        qApp,
        [show = std::move(show), whileClosing = std::move(whileClosing)] {
            if (ClosingMessages())
                whileClosing();
            else
                ShowPostedInTurn(show);
        },
        Qt::QueuedConnection);
}

} // namespace

void InstallProgramMessageBoxes()
{
    SetMessageSink([](const QString& text) {
        auto show = [text] { QMessageBox::information(QApplication::activeWindow(), QStringLiteral("VANTOR 3"), text); };
        if (InUserInterfaceThread())
            show();
        else
            PostBox(show, [text] { ShowMessage(text); });
    });
    SetTimedMessageSink([](const QString& caption, const QString& text, int seconds) {
        auto show = [caption, text, seconds] { ShowTimedMessage(caption, text, seconds); };
        if (InUserInterfaceThread())
            show();
        else
            PostBox(show, [caption, text, seconds] { ShowSelfClosingMessage(caption, text, seconds); });
    });
    SetQuestionSink([](const TQuestion& question) {
        if (InUserInterfaceThread())
            return AskInQuestionBox(question, QApplication::activeWindow());
        // Asked again in the user-interface thread, where the closing may have begun meanwhile.
        bool answer = false;
        QMetaObject::invokeMethod(qApp, [&] { answer = AskUser(question); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
