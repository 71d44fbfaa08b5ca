#include "platform/dialup/DialUp.h"

#include <QProcess>

namespace {

// Bound on the commands that only ask or hang up, so a stuck tool never holds the caller long.
constexpr int ShortCommandMilliseconds = 10000;
constexpr int ErrorTextLength = 256;

QString Trimmed(const QByteArray& output)
{
    return QString::fromLocal8Bit(output).trimmed().left(ErrorTextLength);
}

} // namespace

QStringList DialUpArguments(const QString& command, const QString& entry, const QString& user)
{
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
    if (dialling) {
        dialling->disconnect();
        dialling->kill();
        dialling->waitForFinished(1000);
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
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The process belongs to this thread, so its end is heard here, never in another thread.
    connect(process, &QProcess::finished, this, [this, handler](int exitCode, QProcess::ExitStatus status) {
        const int error = status == QProcess::NormalExit ? exitCode : ErrorCannotStart;
        lastError = Trimmed(dialling->readAll());
        dialling.release()->deleteLater();
        if (handler)
            handler(error == 0 ? DialStateConnected : DialStateDisconnected, error);
    });
    process->start();
    if (!process->waitForStarted(ShortCommandMilliseconds)) {
        lastError = process->errorString();
        process->disconnect();
        dialling.reset();
        return ErrorCannotStart;
    }
    QString line = commands.PasswordLine;
    line.replace(QLatin1String("%PASSWORD%"), password);
    process->write(line.toLocal8Bit() + '\n');
    process->closeWriteChannel();
    return 0;
}

void TDialUp::HangUp(const QString& entry)
{
    QStringList arguments = DialUpArguments(commands.HangUp, entry, QString());
    if (arguments.isEmpty())
        return;
    QProcess process;
    process.start(arguments.takeFirst(), arguments);
    process.waitForFinished(ShortCommandMilliseconds);
}

bool TDialUp::ConnectionActive(const QString& entry)
{
    const QStringList names = ActiveConnections();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& name) { return name.compare(entry, Qt::CaseInsensitive) == 0; });
}

QString TDialUp::ErrorText(int error) const
{
    if (!lastError.isEmpty())
        return lastError;
    return QStringLiteral("Dial-up error %1").arg(error);
}

QStringList TDialUp::ActiveConnections() const
{
    return ListNames(commands.ListActive);
}

QStringList TDialUp::AllConnections() const
{
    return ListNames(commands.ListAll);
}

QStringList TDialUp::ListNames(const QString& command) const
{
    QStringList arguments = DialUpArguments(command, QString(), QString());
    if (arguments.isEmpty())
        return {};
    QProcess process;
    process.start(arguments.takeFirst(), arguments);
    if (!process.waitForFinished(ShortCommandMilliseconds) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString& line :
         QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    }
    return names;
}
