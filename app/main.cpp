#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "automation/ui/AlarmAddressForm.h"
#include "automation/ui/JobWindows.h"
#include "automation/wiring/AlarmRunService.h"
#include "automation/wiring/ConfigJobService.h"
#include "automation/wiring/GpsClockService.h"
#include "automation/wiring/JobHostService.h"
#include "automation/wiring/PollingRunService.h"
#include "automation/wiring/RunWindowFactory.h"
#include "comm/link/LinkSetup.h"
#include "comm/ui/AzaListDlgForm.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseSessions.h"
#include "core/map/BlzPicture.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/MultiConfigForm.h"
#include "core/ui/TimerMessageForm.h"
#include "platform/settings/ProtectedText.h"
#include "script/env/ScriptServices.h"
#include "script/ui/MainWindowPlugins.h"
#include "shell/ProgramLanguage.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/statistics/RangeStatisticService.h"
#include "intake/formula/FormulaCheckService.h"
#include "intake/ui/VSUpdateView.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "graph/ui/GraphWindowService.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/autoimport/AutoImportStart.h"
#include "shell/Startup.h"
#include "shell/ui/AutoImportForm.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QTextStream>
#include <QThread>

namespace {

constexpr int ProgramFolderUnusableText = 7150;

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

// User messages become message boxes in the user-interface thread; a worker thread only posts
// its message and never waits for the box. Without a screen (the offscreen platform) nobody could
// close a box, so the message goes to stderr.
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
    SetMessageSink([](const QString& text) {
        auto show = [text] { QMessageBox::information(QApplication::activeWindow(), QStringLiteral("VANTOR 3"), text); };
        if (QThread::currentThread() == qApp->thread())
            show();
        else
            QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
    });
    SetTimedMessageSink([](const QString& caption, const QString& text, int seconds) {
        auto show = [caption, text, seconds] { ShowTimedMessage(caption, text, seconds); };
        if (QThread::currentThread() == qApp->thread())
            show();
        else
            QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
    });
    // A question waits for its answer; from a worker thread it is asked in the user-interface thread.
    SetQuestionSink([](const QString& text) {
        auto ask = [text] {
            return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("VANTOR 3"), text) ==
                   QMessageBox::Yes;
        };
        if (QThread::currentThread() == qApp->thread())
            return ask();
        bool answer = false;
        QMetaObject::invokeMethod(qApp, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}

int RunProgram()
{
    // Jobs and outgoing messages live for the whole run: the main window's show handler loads
    // the jobs, its heartbeat ticks them and sends what the queue holds.
    TJobScheduler jobScheduler;
    TMessageQueue messageQueue([] { return UseLocalMessageTables ? LocalMessageDir : SharedMessageDir; });
    TService<IJobSchedulerService>::Register(&jobScheduler);
    TService<IMessageQueueService>::Register(&messageQueue);
    StartCommLink();
    RegisterProtocolFileViews();
    RegisterConfigListWindows();
    RegisterAutomationWindows();
    RegisterPollingRunService(true);
    SetRunWindowFactory(OpenCommRunWindow);
    RegisterAlarmRunService(true);
    RegisterGpsClockService(true);
    RegisterConfigJobService(true);
    RegisterJobHostService(true);

    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    QApplication::processEvents();

    RunMainBlock();
    auto* mainWindow = new TVantor3Form;
    // Shared windows that live for the whole run.
    DateTimeDialog = new TDateTimeDialog;
    MultiConfigForm = new TMultiConfigForm;
    mainWindow->SetSplash(splash);
    mainWindow->show();
    StartAutoImport(mainWindow->Heartbeat());
    const int result = QApplication::exec();
    delete MultiConfigForm;
    MultiConfigForm = nullptr;
    delete DateTimeDialog;
    DateTimeDialog = nullptr;
    delete mainWindow;
    delete splash;
    RegisterJobHostService(false);
    RegisterConfigJobService(false);
    RegisterGpsClockService(false);
    RegisterAlarmRunService(false);
    RegisterPollingRunService(false);
    TService<IMessageQueueService>::Register(nullptr);
    TService<IJobSchedulerService>::Register(nullptr);
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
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
    QApplication::setApplicationName(QStringLiteral("Vantor3"));
    RegisterBlzPictureFormat();
    RegisterRangeStatisticService();
    RegisterVirtualSensorServices();
    RegisterFormulaCheckService();
    RegisterVirtualSensorViews();
    RegisterPeriodStatisticService();
    RegisterGraphWindowService();
    RegisterStationDialog();
    RegisterSensorDialog();
    RegisterScriptServices(true);
    RegisterScriptWindows(true);
    RegisterAutoImportForm();
    // Qt's own options are gone from the arguments now.
    const TCommandLine commandLine = ParseCommandLine(QApplication::arguments());
    if (commandLine.Action == TCommandLine::TAction::Error) {
        QTextStream(stderr) << "vantor3: " << commandLine.Error << '\n' << CommandLineUsage();
        return 2;
    }

    TSingleInstanceGuard instance;
    if (!instance.TryAcquire()) {
        ShowTimedMessage(QStringLiteral("VANTOR3"), QStringLiteral("VANTOR3 is already running!"), 5);
        return 1;
    }
    // Set only now: the window system appends it to every other window title, which would name
    // the program twice in the box above.
    QApplication::setApplicationDisplayName(QStringLiteral("VANTOR 3"));

    const TSplashSettings early = ReadSplashSettings();
    SetProgramLanguage(StartLanguageOffset(early.LanguageOffset, QLocale::system()));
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
    if (folder.Created)
        LogProgramLine(QStringLiteral("Program folder %1 created").arg(programDir));

    try {
        return RunProgram();
    } catch (...) {
        ReportUncaughtError(std::current_exception());
        return 1;
    }
}
