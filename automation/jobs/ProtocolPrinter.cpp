/*
 * Empties the three protocol buffers, writes each text to a file and passes the file to that
 * printer's destination. PrintProtocolBuffers drives the round, and a failure at one printer is
 * logged without stopping the others. The process start goes through a replaceable runner.
 */
#include "automation/jobs/ProtocolPrinter.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "platform/files/FileReplace.h"
#include "shell/AlarmList.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <mutex>

namespace {

bool StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

TPrintRunner& Runner()
{
    static TPrintRunner runner = StartDetached;
    return runner;
}

QString TakeBuffer(int printer)
{
    std::lock_guard lock(ProtocolLogLock);
    QString text;
    // Swapping under the lock takes the text and leaves the buffer empty in one step, so the
    // slower file and printer work can run without holding ProtocolLogLock.
    text.swap(ProtocolLogs[printer - 1]);
    return text;
}

// Hands bytes on after what the printer device (or file) at path already holds.
bool AppendToPath(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // flush is part of the test because write may only have filled QFile's buffer; a device error
    // can show up just then.
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush();
}

void SendToPrinter(const QString& file, const QString& destination)
{
    if (destination.isEmpty())
        return;
    bool handedOn = false;
    if (destination.startsWith('/')) {
        QFile source(file);
        handedOn = source.open(QIODevice::ReadOnly) &&
                   AppendToPath(destination, source.readAll());
    } else {
        // With the default runner, true means that lp was started, not that it printed.
        handedOn = Runner()(QStringLiteral("lp"), {QStringLiteral("-d"), destination, file});
    }
    if (!handedOn)
        LogProgramLine(QStringLiteral("Protocol %1 could not be printed on %2").arg(file, destination));
}

}  // namespace

TPrintRunner SetPrintRunner(TPrintRunner runner)
{
    TPrintRunner previous = Runner();
    // An empty runner brings back the default, so Runner() stays callable.
    Runner() = runner ? std::move(runner) : TPrintRunner(StartDetached);
    return previous;
}

void PrintProtocolBuffers()
{
    for (int printer = 1; printer <= 3; ++printer) {
        const QString text = TakeBuffer(printer);
        if (text.isEmpty())
            continue;
        const QString file = QDir(ProgramDataDir).filePath(QStringLiteral("Prt%1.txt").arg(printer));
        if (const QString error = ReplaceFileContents(file, text.toUtf8()); !error.isEmpty()) {
            LogProgramLine(QStringLiteral("Protocol file %1 could not be written: %2").arg(file, error));
            continue;
        }
        SendToPrinter(file, CurrentProgramOptions().PrinterPath[printer - 1]);
    }
}
