/*
 * Runs configured command-line tools as child processes to dial, hang up and list connections,
 * reporting back through callbacks driven by the event loop. A dial is held in a single slot until
 * its process ends, and that slot being filled is what refuses a second dial. List commands are
 * children of the service object, so several can run at once and all are killed with it. The text
 * left by a dial is kept for a later request for the error text.
 */
#include "platform/dialup/DialUp.h"

#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

// Bound on starting the connect command.
constexpr int StartMilliseconds = 10000;
constexpr int ErrorTextLength = 256;

QString Trimmed(const QByteArray& output)
{
    return QString::fromLocal8Bit(output).trimmed().left(ErrorTextLength);
}

// Starts a command without waiting for it; done hears its standard output when it ends, or none
// when it cannot start, fails or runs longer than limitMs (it is then killed). The process frees
// itself when it ends, and is freed with its owner.
void StartShortCommand(QStringList arguments, int limitMs, QObject* owner,
                       std::function<void(std::optional<QByteArray> output)> done)
{
    // With no program to run, done is called at once, before this function returns.
    if (arguments.isEmpty()) {
        done(std::nullopt);
        return;
    }
    auto* process = new QProcess(owner);
    process->setProgram(arguments.takeFirst());
    process->setArguments(arguments);
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, &QProcess::kill);
    // Disconnecting first keeps a later signal from calling done a second time. The process is
    // freed through the event loop because this runs inside one of its own signals.
    const auto finish = [process, done](std::optional<QByteArray> output) {
        process->disconnect();
        process->deleteLater();
        done(std::move(output));
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int exitCode, QProcess::ExitStatus status) {
                         const bool succeeded = status == QProcess::NormalExit && exitCode == 0;
                         finish(succeeded ? std::optional(process->readAllStandardOutput()) : std::nullopt);
                     });
    // A process that fails to start emits no finished signal, so this is its only report. Other
    // errors, such as a crash or the kill at the limit, are followed by finished and are left to
    // it.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    process->start();
    limit->start(limitMs);
}

// Blank lines are dropped and carriage returns trimmed: "a\r\n\nb\n" gives "a" and "b".
QStringList OutputLines(const QByteArray& output)
{
    QStringList names;
    for (const QString& line : QString::fromLocal8Bit(output).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    return names;
}

} // namespace

QStringList DialUpArguments(const QString& command, const QString& entry, const QString& user)
{
    // Splitting comes before replacing, so an entry name with spaces stays one argument.
    QStringList arguments = QProcess::splitCommand(command);
    for (QString& argument : arguments) {
        argument.replace(QLatin1String("%ENTRY%"), entry);
        argument.replace(QLatin1String("%USER%"), user);
    }
    return arguments;
}

TDialUp::TDialUp(TDialUpCommands value, QObject* parent) : QObject(parent), commands(std::move(value)) {}

TDialUp::~TDialUp()
{
    // The dialling process has no parent, so the child loop below would miss it. Disconnecting
    // keeps its handler from running on a half-destroyed object.
    if (dialling) {
        dialling->disconnect();
        dialling->kill();
        dialling->waitForFinished(1000);
    }
    // Unanswered list commands end with the service, quietly.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

int TDialUp::Dial(const QString& entry, const QString& user, const QString& password, TStateHandler handler)
{
    if (dialling)
        return ErrorBusy;
    QStringList arguments = DialUpArguments(commands.Connect, entry, user);
    if (arguments.isEmpty()) {
        lastError = QStringLiteral("No dial-up command configured");
        return ErrorCannotStart;
    }
    dialling = std::make_unique<QProcess>();
    QProcess* process = dialling.get();
    process->setProgram(arguments.takeFirst());
    process->setArguments(arguments);
    // Error output is merged in so that the final text, and the search for a busy port, cover both
    // streams.
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, &QProcess::kill);
    // The process belongs to this thread, so its end is heard here, never in another thread.
    connect(process, &QProcess::finished, this, [this, handler, limit](int exitCode, QProcess::ExitStatus status) {
        // The single-shot timer is still active when the process ended by itself; inactive means
        // it fired and killed the process.
        const bool timedOut = !limit->isActive();
        int error = timedOut ? ErrorTimedOut : status == QProcess::NormalExit ? exitCode : ErrorCannotStart;
        lastError = timedOut ? QStringLiteral("No answer from the dial-up command within %1 s")
                                   .arg(commands.DialMilliseconds / 1000)
                             : Trimmed(dialling->readAll());
        // An exit code of 4 with output containing "Device is not available" becomes 602 under the
        // default answers; without such a text it stays 4.
        if (error != 0 && !timedOut && PortWasBusy(lastError))
            error = ErrorPortAlreadyOpen;
        // The slot is emptied before the handler is called, so the handler may dial again straight
        // away. Deletion is deferred because the process is still emitting its signal.
        dialling.release()->deleteLater();
        if (handler)
            handler(error == 0 ? DialStateConnected : DialStateDisconnected, error);
    });
    process->start();
    limit->start(commands.DialMilliseconds);
    // This blocks the caller until the process has started, for at most StartMilliseconds. On
    // failure the handler is disconnected and never called; the return value is the only report.
    if (!process->waitForStarted(StartMilliseconds)) {
        lastError = process->errorString();
        process->disconnect();
        dialling.reset();
        return ErrorCannotStart;
    }
    QString line = commands.PasswordLine;
    line.replace(QLatin1String("%PASSWORD%"), password);
    // The line break ends the password line, and closing the channel gives the command its end of
    // input once the line is written.
    process->write(line.toLocal8Bit() + '\n');
    process->closeWriteChannel();
    return 0;
}

bool TDialUp::PortWasBusy(const QString& output) const
{
    const QStringList& answers = commands.PortBusyAnswers;
    // Empty answers are skipped because every text contains the empty string, which would turn
    // each failure into a busy port.
    return std::any_of(answers.cbegin(), answers.cend(), [&](const QString& answer) {
        return !answer.isEmpty() && output.contains(answer, Qt::CaseInsensitive);
    });
}

void TDialUp::HangUp(const QString& entry)
{
    // Detached, so that a hang-up started as the program closes still ends the connection, and
    // bounded by the system's timeout tool rather than by a timer of this program, which no event
    // loop may run any more: a stuck hang-up is ended like the other commands.
    const QStringList arguments = DialUpArguments(commands.HangUp, entry, QString());
    if (arguments.isEmpty())
        return;
    // The limit is passed in seconds with a decimal point: 10000 ms becomes "10.000".
    const QString limit = QString::number(commands.ShortCommandMilliseconds / 1000.0, 'f', 3);
    QProcess::startDetached(QStringLiteral("timeout"),
                            QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), limit} + arguments);
}

void TDialUp::AskConnectionActive(const QString& entry, std::function<void(bool active)> answer)
{
    ListActiveConnections([entry, answer = std::move(answer)](const QStringList& names) {
        answer(std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
            return name.compare(entry, Qt::CaseInsensitive) == 0;
        }));
    });
}

QString TDialUp::ErrorText(int error) const
{
    // The number is used only when the last outcome left no text, as when the tool exits with 4
    // and prints nothing: "Dial-up error 4".
    if (!lastError.isEmpty())
        return lastError;
    return QStringLiteral("Dial-up error %1").arg(error);
}

void TDialUp::ListActiveConnections(TNamesHandler handler)
{
    ListNames(commands.ListActive, std::move(handler));
}

void TDialUp::ListAllConnections(TNamesHandler handler)
{
    ListNames(commands.ListAll, std::move(handler));
}

void TDialUp::ListNames(const QString& command, TNamesHandler handler)
{
    // A failed command and one that prints nothing both reach the handler as an empty list.
    StartShortCommand(DialUpArguments(command, QString(), QString()), commands.ShortCommandMilliseconds, this,
                      [handler = std::move(handler)](std::optional<QByteArray> output) {
                          handler(output ? OutputLines(*output) : QStringList());
                      });
}
