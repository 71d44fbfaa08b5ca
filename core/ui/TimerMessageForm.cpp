/*
 * Shows a message that ends by its button or by a timer, whichever comes first; both lead to
 * CloseByOk. ShowTimedMessage creates the form on the heap and leaves running and freeing it to
 * RunOwnedBox, so the form must not be used after that call.
 */
#include "core/ui/TimerMessageForm.h"

#include "core/ui/BoxCaption.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/ScreenFit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TTimerMessageForm::TTimerMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("TimerMessageForm");
    // Keeps the owner search in ScreenFit from choosing this window, since a box opened over it
    // would go when the timer closes it.
    MarkClosesItself(*this);
    resize(231, 130);

    memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo");
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setBackgroundRole(QPalette::Window);
    memo->viewport()->setBackgroundRole(QPalette::Window);
    memo->setFocusPolicy(Qt::NoFocus);

    okButton = new QPushButton("OK", this);
    okButton->setObjectName("OKButton");
    okButton->setDefault(true);
    SetTag(okButton, 46);

    timer = new QTimer(this);
    timer->setObjectName("Timer");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo, 1);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);

    connect(okButton, &QPushButton::clicked, this, &TTimerMessageForm::CloseByOk);
    connect(timer, &QTimer::timeout, this, &TTimerMessageForm::CloseByOk);
    TranslateComponents(this);
}

void TTimerMessageForm::Prepare(const QString& caption, const QString& text, int seconds)
{
    // Appends, so a second Prepare on the same form keeps the earlier text above the new.
    memo->appendPlainText(text);
    SetBoxCaption(*this, caption);
    // QTimer counts in milliseconds: 5 seconds become 5000.
    timer->setInterval(seconds * 1000);
    timer->start();
}

int TTimerMessageForm::ShowFor(const QString& caption, const QString& text, int seconds)
{
    Prepare(caption, text, seconds);
    return exec();
}

void TTimerMessageForm::CloseByOk()
{
    // The timer repeats by default, so it is stopped before the dialog ends.
    timer->stop();
    done(QDialog::Accepted);
}

void ShowTimedMessage(const QString& caption, const QString& text, int seconds)
{
    auto* form = new TTimerMessageForm(MessageBoxOwner());
    form->Prepare(caption, text, seconds);
    RunOwnedBox(form);
}
