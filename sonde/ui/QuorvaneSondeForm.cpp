/*
 * Runs one sonde connection from the first show of the window to its close. Showing the window
 * creates the session and starts the timer; a tick then starts the connection on the worker, and
 * the result comes back to TakeConnection, which fills the pages and sets the login level. After
 * that, ticks step the current page while the session is idle. The pages share one state object
 * with the session, connection, level and tick counter, and reach the status bar and text prompt
 * through callbacks set here. Closing, handing over the port and destruction all go through
 * EndSession.
 */
#include "sonde/ui/QuorvaneSondeForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "sonde/ui/QVSondePasswordsForm.h"
#include "sonde/ui/SondeLogFilesPage.h"
#include "sonde/ui/SondeOnlinePage.h"
#include "sonde/ui/SondeParameterValuesPage.h"
#include "sonde/ui/SondeSensorSetupPage.h"
#include "sonde/ui/SondeSoftwarePage.h"
#include "sonde/ui/SondeSettings.h"
#include "sonde/ui/SondeSettingsPage.h"
#include "sonde/ui/SondeSystemPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int TextConnectFailed = 9147;
constexpr int TextConnecting = 9857;
}  // namespace

// The status bar's progress panel: the current step's share of the bar, filled by the step's
// own percentage.
class TSondeProgressPanel : public QWidget {
public:
    explicit TSondeProgressPanel(QWidget* parent) : QWidget(parent) { setFixedWidth(150); }
    // The percentage restarts at 0 with the new range, so the bar first shows just the share below
    // this step. Kept from the previous step, an old 100 would fill the new range at once.
    void SetRange(double from, double to)
    {
        start = from;
        end = to;
        percent = 0;
        update();
    }
    void SetPercent(int value)
    {
        percent = qBound(0, value, 100);
        update();
    }
    // Maps the step's percentage into its share of the whole bar: a step from 0.25 to 0.75 at 50
    // percent gives 0.25 + 0.5 * 0.5 = 0.5, painted as 75 of the panel's 150 pixels.
    double Filled() const { return start + (end - start) * percent / 100.0; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 2, int(Filled() * width()), height() - 4), Qt::blue);
    }

private:
    double start = 0, end = 1;
    int percent = 0;
};

// Builds the pages and callbacks without opening the session; that waits for showEvent. The order
// of construction matters: pages that need another page's parts come after it, and the level
// buttons must exist before ApplyLanguage sets their captions.
TQuorvaneSondeForm::TQuorvaneSondeForm(const TSondeWindowInputs& inputs, QWidget* parent) : QWidget(parent, Qt::Window), state(inputs)
{
    setObjectName("QuorvaneSondeForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("sondePort", inputs.Port);
    // The window sees its keys before the focused control (FormKeyDown).
    qApp->installEventFilter(this);
    // Named by its port from the start: finding no sonde on a line can take many seconds.
    setWindowTitle(QStringLiteral("QUORVANE - COM %1").arg(inputs.Port));
    state.Translation.Load(ProgramDir(), LanguageOffset());
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("PageControl");
    systemPage = new TSondeSystemPage(state, pages);
    systemPage->AddGroup(LoginGroup());
    settingsPage = new TSondeSettingsPage(state, pages);
    settingsPage->TerminalModeEntered = [this] { HandOverPort(TShellWindow::SondeTerminal); };
    // The online page takes the circulator object from the system page, so that both pages'
    // buttons follow the same running state. The system page therefore has to be built first.
    onlinePage = new TSondeOnlinePage(state, systemPage->Circulator(), pages);
    // The timer is created further down. The callback reads the member when it is called, so the
    // page must not call it before the constructor has got that far.
    onlinePage->SetTimerInterval = [this](int milliseconds) { timer->setInterval(milliseconds); };
    logFilesPage = new TSondeLogFilesPage(state, pages);
    // The log file page builds and drives this group, but it is shown on the settings page. Its
    // controls still work on the log file page's state.
    settingsPage->AddGroup(logFilesPage->SettingsGroup());
    pages->addTab(systemPage, QStringLiteral("System"));
    pages->addTab(onlinePage, LangText(1116));
    SetTag(onlinePage, 1116);
    pages->addTab(logFilesPage, LangText(1040));
    SetTag(logFilesPage, 1040);
    setupPage = new TSondeParameterValuesPage(TSondeParameterValuesPage::Setup, state, pages);
    calibrationPage = new TSondeParameterValuesPage(TSondeParameterValuesPage::Calibration, state, pages);
    pages->addTab(setupPage, QStringLiteral("Parameter Setup"));
    pages->addTab(calibrationPage, QStringLiteral("Calibration"));
    pages->addTab(settingsPage, QStringLiteral("Settings"));
    softwarePage = new TSondeSoftwarePage(state, pages);
    // The sonde restarts: a fresh window connects to it again.
    softwarePage->Reopen = [this] { HandOverPort(TShellWindow::SondeWindow); };
    pages->addTab(softwarePage, QStringLiteral("Software"));
    sensorSetupPage = new TSondeSensorSetupPage(state, pages);
    pages->addTab(sensorSetupPage, QStringLiteral("Sensor Setup"));
    pages->setTabVisible(pages->indexOf(sensorSetupPage), false);  // until a login opens it
    layout->addWidget(pages, 1);
    // The page stays while monitoring runs.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        // Switching back raises currentChanged a second time; on that run the online page is
        // already current, so the condition is false and the handler ends there.
        if (onlinePage->Monitoring() && pages->currentWidget() != onlinePage)
            pages->setCurrentWidget(onlinePage);
    });
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar");
    statusText = new QLabel(status);
    statusText->setObjectName("StatusText");
    statusText->setFixedWidth(200);
    progress = new TSondeProgressPanel(status);
    progress->setObjectName("ProgressPanel");
    clockPanel = new QLabel(status);
    clockPanel->setObjectName("ClockPanel");
    status->addWidget(statusText);
    status->addWidget(progress);
    status->addWidget(clockPanel);
    layout->addWidget(status);
    // Pages report progress through this callback. It changes text and percentage only, so the
    // percentage fills whatever range was set last, which is the full bar after ClearProgress.
    state.ShowStatus = [this](const QString& text, int percent) {
        statusText->setText(text);
        progress->SetPercent(percent);
    };
    timer = new QTimer(this);
    timer->setObjectName("Timer");
    // The short first interval makes the connection start soon after the window is shown.
    // TakeConnection lengthens it to one second.
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &TQuorvaneSondeForm::TimerTick);
    state.AskText = [this](const QString& caption, const QString& prompt, const QString& proposal) -> std::optional<QString> {
        bool ok = false;
        const QString entered = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, proposal, &ok);
        // An empty optional means cancelled, while an accepted empty entry comes back as an empty
        // string. Callers rely on telling the two apart.
        return ok ? std::optional<QString>(entered) : std::nullopt;
    };
    AskPassword = [this](int level) -> std::optional<QString> {
        bool ok = false;
        const QString entered = QInputDialog::getText(this, LangText(936), LangText1(967, QString::number(level)),
                                                      QLineEdit::Password, {}, &ok);
        return ok ? std::optional<QString>(entered) : std::nullopt;
    };
    ApplyLanguage();
    resize(760, 520);
}

// Covers destruction without a close. After closeEvent the session is already gone and EndSession
// returns at once.
TQuorvaneSondeForm::~TQuorvaneSondeForm() { EndSession(loggedIn); }

QWidget* TQuorvaneSondeForm::LoginGroup()
{
    auto* group = new QGroupBox(LangText(936), this);
    group->setObjectName("LoginGroupBox");
    SetTag(group, 936);
    auto* grid = new QGridLayout(group);
    for (int level = 0; level < 4; ++level) {
        levelMarkers[level] = new QLabel(group);
        levelMarkers[level]->setObjectName(QStringLiteral("LevelMarker%1").arg(level));
        levelButtons[level] = new QPushButton(group);
        levelButtons[level]->setObjectName(QStringLiteral("LoginLevel%1Button").arg(level));
        // The buttons stay disabled until UpdateLoginControls runs after the connection, since
        // LoginLevel reads the passwords held by the connected sonde.
        levelButtons[level]->setEnabled(false);
        connect(levelButtons[level], &QPushButton::clicked, this, [this, level] { LoginLevel(level); });
        grid->addWidget(levelMarkers[level], level, 0);
        grid->addWidget(levelButtons[level], level, 1);
    }
    passwordsButton = new QPushButton(group);
    passwordsButton->setObjectName("SetPasswordsButton");
    SetTag(passwordsButton, 966);
    passwordsButton->setEnabled(false);
    connect(passwordsButton, &QPushButton::clicked, this, &TQuorvaneSondeForm::SetPasswords);
    grid->addWidget(passwordsButton, 1, 2);
    auto* options = new QPushButton(group);
    options->setObjectName("OptionsButton");
    SetTag(options, 68);
    connect(options, &QPushButton::clicked, this, [] { OpenShellWindow(TShellWindow::OptionsDialog, {}); });
    grid->addWidget(options, 0, 2);
    grid->setColumnStretch(3, 1);
    return group;
}

void TQuorvaneSondeForm::ApplyLanguage()
{
    TranslateComponents(this);
    // The level number is part of the caption, so one language text serves four buttons and the
    // caption is put together here, after the tagged texts are set.
    for (int level = 0; level < 4; ++level)
        levelButtons[level]->setText(LangText(965) + QStringLiteral(" %1").arg(level));
    for (TSondePage* page : Pages())
        page->ApplyLanguage();
}

QList<TSondePage*> TQuorvaneSondeForm::Pages() const
{
    return {systemPage, onlinePage, logFilesPage, setupPage, calibrationPage, settingsPage, softwarePage, sensorSetupPage};
}

void TQuorvaneSondeForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for example after being hidden. An existing session or
    // a running connection is kept instead of opening the port again.
    if (state.Session || connecting)
        return;
    QPointer<TSondeProgressPanel> panel(progress);
    state.Session = std::make_unique<TSondeSession>(this, state.Inputs.Port, state.Inputs.BaudRate,
                                                    [this](const QString& text, int percent) {
                                                        statusText->setText(text.trimmed());
                                                        progress->SetPercent(percent);
                                                    });
    timer->start();
}

void TQuorvaneSondeForm::TimerTick()
{
    // Pages time their work by this counter, which runs from 0 to 59. Because 60 is divisible by 2
    // and 5, rhythms taken modulo those numbers pass the wrap without a jump.
    state.TickCounter = (state.TickCounter + 1) % 60;
    if (!state.Connected) {
        if (!connecting && state.Session)
            StartConnect();
        return;
    }
    // While a job is running the page gets no step and the job's status text stays. Once idle, the
    // leftover text and percentage are cleared before the page may start its next exchange.
    if (state.Idle()) {
        ClearProgress();
        if (auto* page = qobject_cast<TSondePage*>(pages->currentWidget()))
            page->Tick();
    }
    // The online page shows the computer's time, the other pages the sonde's.
    clockPanel->setText(FormatTimeUser(pages->currentWidget() == onlinePage ? NowDateTime() : state.SondeTime(state.DownloadRunning)));
}

void TQuorvaneSondeForm::StartConnect()
{
    // Stops later ticks from starting a second connection while this one is still on the worker;
    // TakeConnection clears it for success and failure alike.
    connecting = true;
    setCursor(Qt::WaitCursor);
    statusText->setText(LangText1(TextConnecting, QString::number(state.Inputs.Port)));
    TSondeConnectOptions options;
    options.BaudScan = state.Inputs.BaudScan;
    options.ExtendedTimeout = state.Inputs.ExtendedTimeout;
    options.MasterPassword = SondeMasterPassword();
    options.DepthUnit = ProgramOptions.DepthUnit;
    // The worker fills this object and the completion callback reads it. Shared ownership keeps it
    // alive until both are done, even though this method has long returned.
    auto connection = std::make_shared<TSondeConnection>();
    QPointer<QWidget> window(this);
    const TSondeProgressRange range = [this, window](double start, double end, const QString& text) {
        // The range is reported from the worker. The queued call moves the widget updates to the
        // window's own thread, the only one allowed to touch widgets.
        QMetaObject::invokeMethod(this, [this, window, start, end, text] {
            if (!window)
                return;
            statusText->setText(text);
            progress->SetRange(start, end);
        }, Qt::QueuedConnection);
    };
    state.Session->Run([options, connection, range](TQuorvaneSonde& sonde) { *connection = ConnectSonde(sonde, options, range); },
                       [this, connection] { TakeConnection(*connection); });
}

void TQuorvaneSondeForm::TakeConnection(const TSondeConnection& connection)
{
    unsetCursor();
    connecting = false;
    if (!connection.Ok) {
        // The timer has to stop before the message appears. The session still exists and
        // connecting is already false, so a tick during the message would start another attempt.
        timer->stop();
        loggedIn = false;
        const QString port = QString::number(state.Inputs.Port);
        const QString noAnswer = LangText(1098) + QLatin1Char('\n') + LangText1(1099, port);
        // An empty error means that nothing answered, and the text then names the port. Otherwise
        // the connection's own error is shown.
        ShowMessage(connection.Error.isEmpty() ? noAnswer : LangText1(TextConnectFailed, connection.Error));
        close();
        return;
    }
    state.Connection = connection;
    // From here ticks take the page branch of TimerTick. The pages are filled first and the level
    // controls updated afterwards, because that update also calls into each page.
    state.Connected = true;
    loggedIn = true;
    // At one tick per second the tick counter counts seconds, unless the online page sets another
    // interval.
    timer->setInterval(1000);
    state.Level = InitialLoginLevel(state.Sonde().LevelPasswords);
    for (TSondePage* page : Pages())
        page->ShowSonde();
    UpdateLoginControls();
    ClearProgress();
    if (!connection.Warning.isEmpty())
        ShowMessage(connection.Warning);
}

void TQuorvaneSondeForm::LoginLevel(int level)
{
    const QStringList& passwords = state.Sonde().LevelPasswords;
    if (LevelOpensWithoutPassword(level, passwords)) {
        state.Level = level;
    } else if (const std::optional<QString> entered = AskPassword(level)) {
        if (PasswordOpensLevel(level, *entered, passwords, SondeMasterPassword()))
            state.Level = level;
        else
            ShowMessage(LangText(968) + QLatin1Char('\n') + LangText(969));
    }
    UpdateLoginControls();
}

void TQuorvaneSondeForm::SetPasswords()
{
    auto* dialog = new TQVSondePasswordsForm(state, this);
    // The controls depend on the passwords, which the dialog may have changed, so they are worked
    // out again however it closes.
    connect(dialog, &QDialog::finished, this, &TQuorvaneSondeForm::UpdateLoginControls);
    dialog->open();
}

void TQuorvaneSondeForm::UpdateLoginControls()
{
    const TSondeLevelStates states = state.LevelStates();
    passwordsButton->setEnabled(states.Passwords);
    for (int level = 0; level < 4; ++level) {
        levelButtons[level]->setEnabled(states.LevelButton[level]);
        levelMarkers[level]->setText(level == state.Level ? QStringLiteral("\u25B6") : QString());
    }
    // Sensor setups are a service task: the page is there only at the highest level.
    pages->setTabVisible(pages->indexOf(sensorSetupPage), ProgramOptions.ServiceMode && state.Level == 3);
    for (TSondePage* page : Pages())
        page->UpdateLevel();
}

void TQuorvaneSondeForm::ClearProgress()
{
    progress->SetRange(0, 1);
    statusText->clear();
}

bool TQuorvaneSondeForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the application and sees the keys of other windows too. Comparing
    // window() limits it to controls inside this one, so open dialogs keep their own keys. The
    // cast relies on the widget test before it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        return FormKeyDown(static_cast<const QKeyEvent&>(*event));
    return QWidget::eventFilter(watched, event);
}

bool TQuorvaneSondeForm::FormKeyDown(const QKeyEvent& key)
{
    // Space captures a sample of a manual run, whatever control has the focus.
    if (key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier && pages->currentWidget() == onlinePage &&
        onlinePage->CaptureAllowed()) {
        onlinePage->Capture();
        // Returning true consumes the key, so a focused button is not pressed by the same Space.
        return true;
    }
    if (key.key() == Qt::Key_F6)
        return HandWindowKeyToShell(Qt::Key_F6, key.modifiers().testFlag(Qt::ShiftModifier));
    return false;
}

bool TQuorvaneSondeForm::MayCloseWindow()
{
    if (onlinePage->Monitoring()) {
        ShowWarning(LangText(978));
        return false;
    }
    return true;
}

void TQuorvaneSondeForm::closeEvent(QCloseEvent* event)
{
    if (!MayCloseWindow()) {
        event->ignore();
        return;
    }
    onlinePage->SaveMonitoringSettings();
    timer->stop();
    EndSession(loggedIn);
    loggedIn = false;
    event->accept();
}

void TQuorvaneSondeForm::EndSession(bool logout)
{
    if (!state.Session)
        return;
    // The logout choice is stored in the session and must be set before the session is destroyed
    // below.
    state.Session->EndWithLogout = logout;
    // A running job is told to abort first, so that destroying the session need not wait for a
    // long exchange to finish by itself.
    if (state.Session->Busy())
        state.Session->Abort();
    state.Session.reset();
    // Ticks and outside callers now see an unconnected window, so TimerTick no longer reaches a
    // page.
    state.Connected = false;
}

void TQuorvaneSondeForm::HandOverPort(TShellWindow next)
{
    hide();
    timer->stop();
    // This session must be gone before the next window opens one on the same port. No logout is
    // requested.
    EndSession(false);
    loggedIn = false;
    if (next == TShellWindow::SondeWindow) {
        // The restarted sonde gets a window with this one's inputs, where this one stood.
        auto* fresh = new TQuorvaneSondeForm(state.Inputs);
        fresh->setGeometry(geometry());
        fresh->show();
    } else {
        TShellWindowRequest request;
        request.Port = state.Inputs.Port;
        request.Text = state.Inputs.BaudRate;
        OpenShellWindow(next, request);
    }
    // closeEvent runs as usual, but finds no session left to end.
    close();
}
