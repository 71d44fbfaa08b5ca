/*
 * Shows the state of a transfer in a single tool window that other threads may feed. A run gets
 * its callbacks from QueuedStatus; each wraps its argument in a piece of work that Queue posts to
 * the user-interface thread, where the window is found or created. ShowTransfer and ShowInfo swap
 * the transfer and information groups, so one replaces the other. SetRunning ties closing and
 * staying on top to the run, and eventFilter notices when the window that started it hides.
 * RegisterKvrStatusWindow has to switch the display on first, as queued work is dropped until
 * then.
 */
#include "comm/ui/KvrStatusWindow.h"

#include "comm/kvr7000/KvrCollection.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>

namespace {

struct TLamp {
    int Bit;
    const char* Text;
};
// The position in this table is also the index into lamps and the row in the status group. A new
// entry needs a higher LampCount as well.
constexpr std::array<TLamp, TKvrStatusWindow::LampCount> Lamps{{{0x01, "Manque Secteur"},
                                                                {0x02, "Effraction"},
                                                                {0x04, "Chien de garde"},
                                                                {0x08, "Panne Capteur"},
                                                                {0x10, "Batterie basse"},
                                                                {0x20, "Panne Carte"},
                                                                {0x40, "Autres"}}};
constexpr int LampSize = 12;

void Colour(QLabel* lamp, bool set)
{
    lamp->setProperty("set", set);
    // Half the lamp size as radius makes the square label a round lamp: 12 pixels wide, radius 6.
    lamp->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #404040; border-radius: %2px;")
            .arg(set ? QStringLiteral("red") : QStringLiteral("#00c000"))
            .arg(LampSize / 2));
}

// Becomes null by itself when the window is closed and deletes itself, so the next request with
// create set builds a new one.
QPointer<TKvrStatusWindow> Window;
std::atomic<bool> Registered{false};

// Work for the window, queued into the user-interface thread from whatever thread runs; work that
// arrives after the window was unregistered is dropped.
void Queue(std::function<void(TKvrStatusWindow&)> work)
{
    // The application object lives in the user-interface thread. The queued connection returns at
    // once even to a caller in that same thread, so updates run in the order they were posted.
    QMetaObject::invokeMethod(
        qApp,
        [work = std::move(work)] {
            // Tested when the work runs, not when it is queued; otherwise an update still waiting
            // at the switch-off would create the window again.
            if (Registered)
                work(*KvrStatusWindow(true));
        },
        Qt::QueuedConnection);
}

// Each callback captures a copy of its argument, because the caller's text or state may be gone by
// the time the work runs.
TKvrRunStatus QueuedStatus()
{
    TKvrRunStatus status;
    status.Caption = [](const QString& text) { Queue([text](TKvrStatusWindow& w) { w.SetCaption(text); }); };
    status.Information = [](const QString& text) {
        Queue([text](TKvrStatusWindow& w) { w.ShowInfo(text); });
    };
    status.Transfer = [](const TKvrTransferState& state) {
        Queue([state](TKvrStatusWindow& w) { w.ShowTransfer(state); });
    };
    status.Running = [](bool running) { Queue([running](TKvrStatusWindow& w) { w.SetRunning(running); }); };
    return status;
}

} // namespace

TKvrStatusWindow::TKvrStatusWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("KVRStatus"));
    setWindowTitle(QStringLiteral("KVRStatus"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildClockGroup());
    layout->addWidget(BuildStatusGroup());
    layout->addWidget(BuildTransferGroup());
    layout->addWidget(BuildInfoGroup());
    layout->addStretch();
    resize(242, 234);
    move(594, 301);
}

QGroupBox* TKvrStatusWindow::BuildClockGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Heure et date du poste"), this);
    group->setObjectName(QStringLiteral("ClockGroup"));
    auto* grid = new QGridLayout(group);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("ClockEdit"));
    datePicker = new QDateEdit(group);
    datePicker->setObjectName(QStringLiteral("DatePicker"));
    timePicker = new QTimeEdit(group);
    timePicker->setObjectName(QStringLiteral("TimePicker"));
    auto* nowButton = new QPushButton(QStringLiteral("actuellement :"), group);
    nowButton->setObjectName(QStringLiteral("NowButton"));
    auto* sendButton = new QPushButton(QStringLiteral("Le temps et une date au poste transférer"), group);
    sendButton->setObjectName(QStringLiteral("SendClockButton"));
    grid->addWidget(nowButton, 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(datePicker, 1, 0);
    grid->addWidget(timePicker, 1, 1);
    grid->addWidget(sendButton, 2, 0, 1, 2);
    group->hide();
    return group;
}

QGroupBox* TKvrStatusWindow::BuildStatusGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Status \"local + instantané\""), this);
    group->setObjectName(QStringLiteral("StatusGroup"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < LampCount; ++i) {
        lamps[size_t(i)] = new QLabel(group);
        lamps[size_t(i)]->setObjectName(QStringLiteral("StatusLamp%1").arg(i + 1));
        lamps[size_t(i)]->setFixedSize(LampSize, LampSize);
        Colour(lamps[size_t(i)], false);
        auto* label = new QLabel(QString::fromLatin1(Lamps[size_t(i)].Text), group);
        label->setObjectName(QStringLiteral("StatusLampLabel%1").arg(i + 1));
        grid->addWidget(lamps[size_t(i)], i, 0);
        grid->addWidget(label, i, 1);
    }
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox* TKvrStatusWindow::BuildTransferGroup()
{
    transferGroup = new QGroupBox(QStringLiteral("KVR7000"), this);
    transferGroup->setObjectName(QStringLiteral("TransferGroup"));
    auto* layout = new QVBoxLayout(transferGroup);
    statusLabel = new QLabel(QStringLiteral("Status :"), transferGroup);
    statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    progressBar = new QProgressBar(transferGroup);
    progressBar->setObjectName(QStringLiteral("ProgressBar"));
    // Progress is shown in thousandths: a value of 250 fills a quarter of the bar.
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    attemptBar = new QSlider(Qt::Horizontal, transferGroup);
    attemptBar->setObjectName(QStringLiteral("AttemptTrackBar"));
    attemptBar->setRange(0, 10);
    attemptBar->setTickInterval(1);
    attemptBar->setTickPosition(QSlider::TicksBelow);
    // Disabled because it only displays the attempt number; the user must not drag it.
    attemptBar->setEnabled(false);
    layout->addWidget(statusLabel);
    layout->addWidget(progressBar);
    layout->addWidget(attemptBar);
    return transferGroup;
}

QGroupBox* TKvrStatusWindow::BuildInfoGroup()
{
    infoGroup = new QGroupBox(QStringLiteral("Information"), this);
    infoGroup->setObjectName(QStringLiteral("InfoGroup"));
    auto* layout = new QVBoxLayout(infoGroup);
    infoMemo = new QPlainTextEdit(infoGroup);
    infoMemo->setObjectName(QStringLiteral("InfoMemo"));
    infoMemo->setReadOnly(true);
    infoMemo->setMaximumHeight(80);
    layout->addWidget(infoMemo);
    infoGroup->hide();
    return infoGroup;
}

void TKvrStatusWindow::ShowWindow()
{
    if (!isVisible())
        show();
}

void TKvrStatusWindow::ShowStatusFlags(int statusByte)
{
    // Each lamp is set anew from its own bit, so a cleared bit turns its lamp green again. With
    // 0x12 (0x10 + 0x02) "Effraction" and "Batterie basse" are red and the other five green.
    for (int i = 0; i < LampCount; ++i)
        Colour(lamps[size_t(i)], (statusByte & Lamps[size_t(i)].Bit) != 0);
}

void TKvrStatusWindow::ShowClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    datePicker->setDate(now.date());
    timePicker->setTime(now.time());
}

void TKvrStatusWindow::ShowInfo(const QString& text)
{
    ShowWindow();
    transferGroup->hide();
    infoGroup->show();
    infoMemo->setStyleSheet(QStringLiteral("background-color: yellow; color: black;"));
    infoMemo->setPlainText(text);
}

void TKvrStatusWindow::ShowTransfer(const TKvrTransferState& state)
{
    ShowWindow();
    // isHidden looks at the group's own state, not at whether the window is on screen. The swap is
    // thus made just once, on the first transfer state after ShowInfo.
    if (transferGroup->isHidden()) {
        infoGroup->hide();
        transferGroup->show();
    }
    progressBar->setValue(qBound(0, state.Progress, 1000));
    // The slider limits the value to its range, so an attempt above 10 stays at the right end.
    attemptBar->setValue(state.Attempt);
    statusLabel->setText(QStringLiteral("Status : ") + state.Text);
    // Until a status is final, the lamps and the clock keep what the last final one showed.
    if (state.StatusFinal) {
        ShowStatusFlags(state.StatusByte);
        ShowClock();
    }
}

void TKvrStatusWindow::SetCaption(const QString& caption)
{
    ShowWindow();
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// The owner has to be settled before KeepOnTop, which uses it both for the flag and as transient
// parent. The end of a run does not look for an owner again: SetRunning(false) leaves this window
// on top as long as the known owner is visible.
void TKvrStatusWindow::SetRunning(bool running)
{
    this->running = running;
    if (running)
        FollowRunOwner(ShownStayOnTopWindow(this)); // the communication window that starts the run
    // The communication window that starts a run stays on top: the progress, and the run's closing
    // information after it, are seen over it only while this window does so too. Idle once that
    // window has gone, it would cover every other window and dialog.
    KeepOnTop(running || RunOwnerOnTop());
    if (running)
        raise();
}

// Moves the event filter from the former owner to the new one. Null ends the watching, and this
// window is never taken as its own owner, as it may itself be the stay-on-top window that was
// found.
void TKvrStatusWindow::FollowRunOwner(QWidget* owner)
{
    if (runOwner)
        runOwner->removeEventFilter(this);
    runOwner = owner != this ? owner : nullptr;
    if (runOwner)
        runOwner->installEventFilter(this);
}

bool TKvrStatusWindow::RunOwnerOnTop() const
{
    // An owner that was destroyed counts as not on top, since the QPointer is null by then.
    return runOwner && runOwner->isVisible();
}

void TKvrStatusWindow::KeepOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing a window flag hides a visible window, so its visibility is read beforehand and
        // show() is called again afterwards. A hidden window is shown too when it is put on top,
        // but not when it is released.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown || onTop)
            show();
    }
    // Of two stay-on-top windows the one that has the focus comes first: as a transient of the
    // communication window this window stays over it when that window takes the focus back.
    QWindow* over = onTop && RunOwnerOnTop() ? runOwner->windowHandle() : nullptr;
    // Without a native window there is nothing to attach. If the transient parent is already
    // right, leaving here spares the window the hiding and showing below.
    if (!windowHandle() || windowHandle()->transientParent() == over)
        return;
    windowHandle()->setTransientParent(over);
    // The window manager takes the new owner when the window is shown again.
    if (isVisible()) {
        // hide() sends no close event, so a running transfer cannot refuse it and WA_DeleteOnClose
        // does not act.
        hide();
        show();
    }
}

bool TKvrStatusWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == runOwner && event->type() == QEvent::Hide) {
        // The owner is dropped first, so that KeepOnTop finds none and clears the transient
        // parent. During a run the window then stays on top by itself; after a run it becomes an
        // ordinary window again.
        FollowRunOwner(nullptr);
        KeepOnTop(running);
    }
    return QWidget::eventFilter(watched, event);
}

bool TKvrStatusWindow::MayCloseWindow()
{
    return !running;
}

void TKvrStatusWindow::closeEvent(QCloseEvent* event)
{
    // An ignored close also keeps the object alive, because WA_DeleteOnClose acts only on an
    // accepted one.
    if (!MayCloseWindow())
        event->ignore();
    else
        event->accept();
}

// For the user-interface thread only: it creates widgets and uses Window without a lock. Other
// threads have to go through Queue.
TKvrStatusWindow* KvrStatusWindow(bool create)
{
    if (!Window && create) {
        Window = new TKvrStatusWindow;
        Window->ShowWindow();
    }
    return Window;
}

void RegisterKvrStatusWindow(bool on)
{
    // Cleared before the window is deleted, so that updates still in the queue find it false and
    // do not bring the window back.
    Registered = on;
    SetKvrStatusDisplay(on ? QueuedStatus : std::function<TKvrRunStatus()>());
    // Deleting goes past closeEvent, so the window goes even while a transfer runs. Without a
    // window this deletes null, which does nothing.
    if (!on)
        delete Window.data();
    RegisterShellWindow(TShellWindow::KvrStatus, on ? TShellWindowOpener([](const TShellWindowRequest&) {
                            KvrStatusWindow(true)->raise();
                            return true;
                        })
                                                    : TShellWindowOpener());
}
