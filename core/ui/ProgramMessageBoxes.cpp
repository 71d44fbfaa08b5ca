#include "core/ui/ProgramMessageBoxes.h"

#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramClosing.h"
#include "core/ui/BoxCaption.h"
#include "core/ui/BoxText.h"
#include "core/ui/PostedMessages.h"
#include "core/ui/QuestionBox.h"
#include "core/ui/ScreenFit.h"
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

// A message box over the window that caused it, or over a stay-on-top window that would hide it.
void ShowMessageBox(TMessageIcon icon, const QString& text, const QString& caption)
{
    auto show = [icon, text, caption] {
        const QMessageBox::Icon boxIcon = icon == TMessageIcon::Error     ? QMessageBox::Critical
                                          : icon == TMessageIcon::Warning ? QMessageBox::Warning
                                                                          : QMessageBox::Information;
        auto* box = new QMessageBox(boxIcon, caption.isEmpty() ? QString::fromLatin1(ProgramTitle) : caption, BoxText(text), QMessageBox::Ok, MessageBoxOwner());
        box->setObjectName(QStringLiteral("ProgramMessageBox"));
        KeepCaptionWhole(*box);
        RunOwnedBox(box);
    };
    if (InUserInterfaceThread())
        show();
    else
        PostBox(show, [icon, text, caption] { ShowWithIcon(icon, text, caption); });
}

} // namespace

void InstallProgramMessageBoxes()
{
    SetMessageIconSink(ShowMessageBox);
    SetMessageSink([](const QString& text) { ShowMessageBox(TMessageIcon::Information, text, {}); });
    SetTimedMessageSink([](const QString& caption, const QString& text, int seconds) {
        auto show = [caption, text, seconds] { ShowTimedMessage(caption, text, seconds); };
        if (InUserInterfaceThread())
            show();
        else
            PostBox(show, [caption, text, seconds] { ShowSelfClosingMessage(caption, text, seconds); });
    });
    SetQuestionSink([](const TQuestion& question) {
        if (InUserInterfaceThread())
            return AskInQuestionBox(question, QuestionBoxParent());
        // Asked again in the user-interface thread, where the closing may have begun meanwhile.
        bool answer = false;
        QMetaObject::invokeMethod(qApp, [&] { answer = AskUser(question); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
