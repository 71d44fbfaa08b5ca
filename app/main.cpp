#include "core/BlzPicture.h"
#include "core/LangTexts.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/ProgramOptions.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/MultiConfigForm.h"
#include "core/ui/TimerMessageForm.h"
#include "intake/ui/VSUpdateView.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "shell/ProgramSettings.h"
#include "shell/Startup.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace {

// Program log lines go to LogFiles/Vantor3.log in the program folder (and to stderr when the
// file cannot be written).
void InstallProgramLog()
{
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
// its message and never waits for the box.
void InstallMessageBoxes()
{
    SetMessageSink([](const QString& text) {
        auto show = [text] { QMessageBox::information(QApplication::activeWindow(), QStringLiteral("VANTOR 3"), text); };
        if (QThread::currentThread() == qApp->thread())
            show();
        else
            QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor3"));
    QApplication::setApplicationDisplayName(QStringLiteral("VANTOR 3"));
    RegisterBlzPictureFormat();

    TSingleInstanceGuard instance;
    if (!instance.TryAcquire()) {
        ShowTimedMessage(QStringLiteral("VANTOR3"), QStringLiteral("VANTOR3 is already running!"), 5);
        return 1;
    }

    SetProgramDir(ResolveProgramDir(QApplication::arguments(), QApplication::applicationDirPath()));
    QDir().mkpath(ProgramDir());
    InstallProgramLog();
    InstallMessageBoxes();
    RegisterVirtualSensorServices();
    RegisterVirtualSensorViews();

    const TSplashSettings early = ReadSplashSettings();
    if (early.LanguageOffset == EnglishOffset || early.LanguageOffset == FrenchOffset ||
        early.LanguageOffset == SpanishOffset)
        SetLanguageOffset(early.LanguageOffset);
    ProgramOptions.Load_Cfg_On_Demand = early.Load_Cfg_On_Demand;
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
    const int result = QApplication::exec();
    delete MultiConfigForm;
    MultiConfigForm = nullptr;
    delete DateTimeDialog;
    DateTimeDialog = nullptr;
    delete mainWindow;
    delete splash;
    return result;
}
