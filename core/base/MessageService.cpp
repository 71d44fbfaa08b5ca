/*
 * Routes messages, questions and log lines to sinks that are installed from outside. One mutex
 * guards the sink slots; a sink is copied under it and called after its release. Icon and
 * self-closing messages fall back to the plain message sink when theirs is empty. Once closing is
 * set, further messages go to the log and the alarm list instead, and questions are answered No.
 */
#include "core/base/MessageService.h"
#include "core/base/MessageIcons.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramClosing.h"
#include "core/base/Services.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {
using TTextSink = std::function<void(const QString&)>;

QMutex sinkMutex;
TTextSink messageSink;
// This slot alone starts filled, so lines logged before a sink is installed still come out.
TTextSink logSink = [](const QString& line) { qWarning().noquote() << line; };
TQuestionSink questionSink;
TTimedMessageSink timedSink;
TMessageIconSink iconSink;

std::atomic<bool> closing{false};

void LogWhileClosing(const QString& text)
{
    // The log gets the line in either case; the alarm list gets the bare text only when its
    // service is there.
    LogProgramLine(QStringLiteral("Message while the program closes: ") + text);
    if (IAlarmListService* list = TService<IAlarmListService>::Get())
        list->AddAlarmListEntry(0, 0, NowDateTime(), 0, QString(), QString(), text, 0, 0, 0);
}

// The sink is called outside the lock, so it may itself show a message or log a line.
void CallSink(const TTextSink& slot, const QString& text)
{
    // slot refers to the shared variable and may be read only under the lock. The copy also keeps
    // the callable alive when another thread replaces the sink during the call.
    TTextSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = slot;
    }
    if (sink)
        sink(text);
}

template <class Sink>
Sink ReplaceSink(Sink& slot, Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    // The swap leaves the former sink in the parameter, which goes back to the caller. Passing an
    // empty sink clears the slot.
    std::swap(slot, sink);
    return sink;
}
}  // namespace

void ShowMessage(const QString& text)
{
    if (closing) {
        LogWhileClosing(text);
        return;
    }
    CallSink(messageSink, text);
}

TMessageSink SetMessageSink(TMessageSink sink)
{
    return ReplaceSink(messageSink, std::move(sink));
}

void ShowWithIcon(TMessageIcon icon, const QString& text, const QString& caption)
{
    TMessageIconSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = iconSink;
    }
    // While the program closes, no box opens: ShowMessage then logs it.
    if (sink && !closing)
        sink(icon, text, caption);
    else
        ShowMessage(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
}

void ShowWarning(const QString& text)
{
    ShowWithIcon(TMessageIcon::Warning, text);
}

void ShowError(const QString& text, const QString& caption)
{
    ShowWithIcon(TMessageIcon::Error, text, caption);
}

TMessageIconSink SetMessageIconSink(TMessageIconSink sink)
{
    return ReplaceSink(iconSink, std::move(sink));
}

void ShowSelfClosingMessage(const QString& caption, const QString& text, int seconds)
{
    // Tested before the timed sink is fetched, because that sink would still open a box.
    if (closing) {
        LogWhileClosing(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
        return;
    }
    TTimedMessageSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = timedSink;
    }
    if (sink)
        sink(caption, text, seconds);
    else
        ShowMessage(caption.isEmpty() ? text : caption + QLatin1Char('\n') + text);
}

TTimedMessageSink SetTimedMessageSink(TTimedMessageSink sink)
{
    return ReplaceSink(timedSink, std::move(sink));
}

bool AskUser(const TQuestion& question)
{
    if (closing) {
        // Unlike a message, the question goes to the log alone, without an alarm list entry.
        LogProgramLine(QStringLiteral("Question while the program closes, answered No: ") + question.Text);
        return false;
    }
    TQuestionSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = questionSink;
    }
    return sink && sink(question);
}

bool AskQuestion(const QString& text)
{
    return AskUser({.Text = text});
}

TQuestionSink SetQuestionSink(TQuestionSink sink)
{
    return ReplaceSink(questionSink, std::move(sink));
}

TQuestionSink SetQuestionSink(std::function<bool(const QString& text)> sink)
{
    // An empty function has to stay an empty sink. Wrapped in the lambda it would look installed,
    // and AskUser would call it and get std::bad_function_call instead of answering No.
    if (!sink)
        return SetQuestionSink(TQuestionSink());
    return SetQuestionSink(TQuestionSink([sink](const TQuestion& question) { return sink(question.Text); }));
}

void SetClosingMessages(bool on)
{
    closing = on;
}

bool ClosingMessages()
{
    return closing;
}

void LogProgramLine(const QString& line)
{
    // Closing is not tested here, since LogWhileClosing depends on this call.
    CallSink(logSink, line);
}

TProgramLogSink SetProgramLogSink(TProgramLogSink sink)
{
    return ReplaceSink(logSink, std::move(sink));
}
