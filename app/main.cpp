#include "app/wiring/ProgramClosing.h"
#include "app/wiring/ProgramParts.h"
#include "app/wiring/ServiceSlots.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramClosing.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseSessions.h"
#include "core/ui/ProgramEnd.h"
#include "core/ui/ProgramMessageBoxes.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/TimerMessageForm.h"
#include "platform/CNumbers.h"
#include "platform/settings/ProtectedText.h"
#include "platform/table/Table.h"
#include "shell/ProgramLanguage.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/autoimport/AutoImportStart.h"
#include "shell/command/CommandSocketService.h"
#include "shell/ui/DesktopCommands.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

constexpr int ProgramFolderUnusableText = 7150;
constexpr int AlreadyRunningText = 7158;

// An exception that leaves an event handler would end the program in the middle of the event
// loop: it is logged and shown instead, and the program runs on.
class TVantor3Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ReportUncaughtError(std::current_exception());
            return false;
        }
    }
};

QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Program log lines go to LogFiles/Vantor3.log in the program folder (and to stderr when the
// file cannot be written).
void InstallProgramLog()
{
    QDir().mkpath(ProgramDir() + QStringLiteral("/LogFiles"));
    SetProgramLogSink([](const QString& line) {
        static QMutex mutex;
        const QMutexLocker lock(&mutex);
        const QString text = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line;
        QFile file(ProgramDir() + QStringLiteral("/LogFiles/Vantor3.log"));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(text.toUtf8() + '\n');
        else
            qWarning().noquote() << text;
    });
}

// User messages become message boxes in the user-interface thread. Without a screen (the
// offscreen platform) nobody could close a box, so the message goes to stderr.
void InstallMessageBoxes()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        SetMessageSink([](const QString& text) { QTextStream(stderr) << text << '\n'; });
        SetTimedMessageSink([](const QString& caption, const QString& text, int) {
            QTextStream(stderr) << caption << '\n' << text << '\n';
        });
        return;
    }
    InstallProgramMessageBoxes();
}

int RunProgram()
{
    // Jobs and outgoing messages live for the whole run: the main window's show handler loads
    // the jobs, its heartbeat ticks them and sends what the queue holds.
    TJobScheduler jobScheduler;
    TMessageQueue messageQueue([] { return UseLocalMessageTables ? LocalMessageDir : SharedMessageDir; });
    TService<IJobSchedulerService>::Register(&jobScheduler);
    TService<IMessageQueueService>::Register(&messageQueue);
    StartProgramServices();

    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    QApplication::processEvents();

    RunMainBlock();
    auto* mainWindow = new TVantor3Form;
    CreateLastingWindows();
    LogEmptyRequiredSlots();
    mainWindow->SetSplash(splash);
    StartCommandInterface(mainWindow->Heartbeat());  // the show handler opens its server
    mainWindow->show();
    StartAutoImport(mainWindow->Heartbeat(),
                    [mainWindow](const QString& text) { mainWindow->ShowStatusText(text); });
    StartDesktopCommands();
    const int result = QApplication::exec();
    if (!CloseProgram(mainWindow, splash.data(), QDeadlineTimer(ProgramClosingBoundMs)))
        LeaveWithWorkRunning(result);
    TService<IMessageQueueService>::Register(nullptr);
    TService<IJobSchedulerService>::Register(nullptr);
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A pipe to an outside program that ended, or a peer that closed its socket, makes the write
    // fail with EPIPE; by default the signal would end the whole program with every job in it.
    std::signal(SIGPIPE, SIG_IGN);
    // Help and version need no screen: answered before the application object exists.
    const TCommandLine asked = ParseCommandLine(RawArguments(argc, argv));
    if (asked.Action == TCommandLine::TAction::Help) {
        QTextStream(stdout) << CommandLineUsage();
        return 0;
    }
    if (asked.Action == TCommandLine::TAction::Version) {
        QTextStream(stdout) << "vantor3 " << ProgramVersion << '\n';
        return 0;
    }

    TVantor3Application app(argc, argv);
    KeepCNumbers();
    QApplication::setApplicationName(QStringLiteral("Vantor3"));
    KeepWindowsOnScreen(app);
    EndEventLoopWithLastWindow(app);
    RegisterProgramParts();
    // Qt's own options are gone from the arguments now.
    const TCommandLine commandLine = ParseCommandLine(QApplication::arguments());
    if (commandLine.Action == TCommandLine::TAction::Error) {
        QTextStream(stderr) << "vantor3: " << commandLine.Error << '\n' << CommandLineUsage();
        return 2;
    }

    // The language comes first: the box of a second start speaks it too.
    const TSplashSettings early = ReadSplashSettings();
    SetProgramLanguage(StartLanguageOffset(early.LanguageOffset, QLocale::system()));
    TSingleInstanceGuard instance;
    if (!instance.TryAcquire()) {
        ShowTimedMessage(QStringLiteral("VANTOR3"), LangText(AlreadyRunningText), 5);
        return 1;
    }
    ProgramOptions.Load_Cfg_On_Demand = early.Load_Cfg_On_Demand;
    InstallMessageBoxes();

    const QString programDir =
        ResolveProgramDir(QApplication::arguments(), QApplication::applicationDirPath());
    const TProgramFolderState folder = PrepareProgramFolder(programDir);
    if (!folder.Problem.isEmpty()) {
        ShowMessage(
            LangText2(ProgramFolderUnusableText, QDir::toNativeSeparators(programDir), folder.Problem));
        return 1;
    }
    SetProgramDir(programDir);
    InstallProgramLog();
    SetProtectionLogSink(LogProgramLine);
    SetTableLogSink(LogProgramLine);
    if (folder.Created)
        LogProgramLine(QStringLiteral("Program folder %1 created").arg(programDir));

    try {
        return RunProgram();
    } catch (...) {
        ReportUncaughtError(std::current_exception());
        return 1;
    }
}
