/*
 * Gives the test programs their main and their shared helpers. The scope classes each replace one
 * process-wide setting and put the earlier one back when destroyed, so nested scopes must end in
 * reverse order. Other helpers run code in child processes, wait for a condition, or feed keys to
 * widgets. main prepares the environment before it creates the application, then runs the tests.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/TypedKeys.h"

#include "core/base/ProgramFolder.h"
#include "platform/CNumbers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

struct TMessageCapture::TState {
    mutable QMutex mutex;
    QStringList messages;
};

TMessageCapture::TMessageCapture() : state(new TState)
{
    // The sink holds the state pointer, not the capture object. The mutex lets messages arrive on
    // one thread while the test reads them on another.
    previous = SetMessageSink([s = state](const QString& text) {
        QMutexLocker lock(&s->mutex);
        s->messages << text;
    });
}

TMessageCapture::~TMessageCapture()
{
    // The old sink goes back first, because the capturing one still points at the state deleted
    // next.
    SetMessageSink(previous);
    delete state;
}

QStringList TMessageCapture::Messages() const
{
    QMutexLocker lock(&state->mutex);
    return state->messages;
}

void TMessageCapture::Clear()
{
    QMutexLocker lock(&state->mutex);
    state->messages.clear();
}

TFormatScope::TFormatScope(const TFormatSettings& settings) : previous(SetFormatSettings(settings)) {}

TFormatScope::~TFormatScope()
{
    SetFormatSettings(previous);
}

namespace {
TFormatSettings Formats(QLocale::Language language, QLocale::Country country, const char* shortDate,
                        QChar dateSeparator, QChar decimalSeparator)
{
    TFormatSettings settings;
    settings.Locale = QLocale(language, country);
    settings.ShortDateFormat = QString::fromLatin1(shortDate);
    settings.DateSeparator = dateSeparator;
    settings.TimeSeparator = u':';
    settings.DecimalSeparator = decimalSeparator;
    return settings;
}
} // namespace

TGermanFormats::TGermanFormats() : TFormatScope(Formats(QLocale::German, QLocale::Germany, "dd.MM.yyyy", u'.', u',')) {}

TEnglishFormats::TEnglishFormats()
    : TFormatScope(Formats(QLocale::English, QLocale::UnitedStates, "M/d/yyyy", u'/', u'.'))
{
}

QString TestDataPath(const QString& relative)
{
    return qEnvironmentVariable("VANTOR_TEST_DATA", QStringLiteral(VANTOR_SOURCE_DIR "/tests/data")) + '/' +
           relative;
}

QString BuiltProgramPath(const QString& name)
{
    return QStringLiteral(VANTOR_BINARY_DIR "/") + name;
}

// The child works on a copy of the process and leaves by _exit, so it neither runs the parent's
// exit handlers nor flushes its copied output buffers. A failed fork returns -1, which
// WaitChildProcess accepts.
int StartChildProcess(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return child;
}

// An exit code of 3 comes back as 3. A child ended by a signal, or one that never started, gives
// -1. Exit codes reach only 255, so -1 cannot be mistaken for one.
int WaitChildProcess(int pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int InChildProcess(const std::function<int()>& body)
{
    return WaitChildProcess(StartChildProcess(body));
}

int RunSecondUser(const QStringList& arguments)
{
    QProcess user;
    user.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    user.start(BuiltProgramPath(QStringLiteral("vantor_second_user")), arguments);
    // A program that fails to start also ends up here and gives -1. After the kill, the second
    // wait collects the process before the object goes.
    if (!user.waitForFinished(20000)) {
        user.kill();
        user.waitForFinished();
        return -1;
    }
    return user.exitStatus() == QProcess::NormalExit ? user.exitCode() : -1;
}

void ShowForALook(QWidget& window)
{
    if (!qEnvironmentVariableIsSet("VANTOR_SHOW_WINDOWS"))
        return;
    window.show();
    QEventLoop loop;
    const int seconds = qEnvironmentVariableIntValue("VANTOR_SHOW_SECONDS");
    // An unset or unreadable number of seconds counts as 0 and gives 2.5 seconds; a value of 10
    // gives 10000 ms.
    QTimer::singleShot(seconds > 0 ? seconds * 1000 : 2500, &loop, &QEventLoop::quit);
    loop.exec();
}

// Call this before the code that opens the box: the timer fires inside the box's own event loop,
// while the caller is blocked. The variable must live until then, and it stays 0 if no message box
// is active.
void PressEnterInNextMessageBox(int& defaultButton)
{
    defaultButton = 0;
    QTimer::singleShot(0, [&defaultButton] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        defaultButton = box->standardButton(box->defaultButton());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
    });
}

namespace {

// Checks condition after each step until it holds or timeoutMs have passed.
bool Poll(const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        step();
    }
    return true;
}

} // namespace

// Only sleeps between checks, so it suits work done by other threads. A condition that depends on
// events of this thread needs PumpUntil.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return Poll(condition, timeoutMs, [] { QThread::msleep(1); });
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return Poll(condition, timeoutMs, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is constructed, so it must be set before that. A
    // platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Settings and key files of a test run never touch the user's own config folder.
    QTemporaryDir settingsFolder;
    if (qEnvironmentVariableIsEmpty("VANTOR_SETTINGS_DIR"))
        qputenv("VANTOR_SETTINGS_DIR", settingsFolder.path().toLocal8Bit());
    QApplication app(argc, argv);
    KeepCNumbers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The old folder is read in the initialiser, before the body replaces it.
TProgramDirScope::TProgramDirScope(const QString& folder) : previous(ProgramDir())
{
    SetProgramDir(folder);
}

TProgramDirScope::~TProgramDirScope()
{
    SetProgramDir(previous);
}

TClockScope::TClockScope(TNowSource source) : previous(SetNowSource(std::move(source))) {}

TClockScope::~TClockScope()
{
    SetNowSource(std::move(previous));
}

// Qt's own road for a typed key through the shortcut map (the one its test library takes).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

// Returns true when a shortcut took the key; the widget then gets neither press nor release.
// Otherwise both are sent and the result is false, even if the widget used the key.
bool TypeKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // The focused widget comes first, as with real typing; target serves only when nothing has the
    // focus.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    if (qt_sendShortcutOverrideEvent(receiver, 0, key, modifiers, text))
        return true;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(receiver, &release);
    return false;
}
