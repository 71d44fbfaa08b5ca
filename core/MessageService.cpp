/*
 * Passes messages and log lines to replaceable sinks guarded by one mutex. Senders copy the sink
 * under the lock and call it after unlocking, so a sink may itself send or set sinks without
 * deadlock.
 */
#include "core/MessageService.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex sinkMutex;
TMessageSink messageSink;
TProgramLogSink logSink = [](const QString& line) { qWarning().noquote() << line; };
}  // namespace

void ShowMessage(const QString& text)
{
    TMessageSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = messageSink;
    }
    if (sink)
        sink(text);
}

TMessageSink SetMessageSink(TMessageSink sink)
{
    QMutexLocker lock(&sinkMutex);
    // The swap leaves the previous sink in the parameter, for the caller to restore later.
    std::swap(messageSink, sink);
    return sink;
}

void LogProgramLine(const QString& line)
{
    TProgramLogSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = logSink;
    }
    if (sink)
        sink(line);
}

TProgramLogSink SetProgramLogSink(TProgramLogSink sink)
{
    QMutexLocker lock(&sinkMutex);
    std::swap(logSink, sink);
    return sink;
}
