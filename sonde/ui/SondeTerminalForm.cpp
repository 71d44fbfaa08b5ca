/*
 * Runs a dialog around a terminal emulator and one serial link. The first showEvent opens the
 * link, after which a timer passes received text through the feed to the emulator, and the
 * emulator's key callback sends typed bytes the other way. A file transfer gives the port to a
 * worker thread, and while that thread is joinable, keys, further transfers and the exit command
 * are refused. FinishTransfer, queued back to the window's thread, joins the worker and resumes
 * the timer. The port must stay open until the worker has been joined, which done sees to.
 */
#include "sonde/ui/SondeTerminalForm.h"

#include "comm/link/ComPortOwners.h"
#include "comm/link/LinkClock.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "sonde/link/ModBusKomObj.h"
#include "sonde/ui/EmulVT.h"
#include "platform/port/PexaPort.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Text numbers, used both as translation tags of the menu items and in LangText calls for the
// status line.
constexpr int TextWaitingForSonde = 9800;
constexpr int TextFileUpload = 9801;
constexpr int TextFileDownload = 9802;
constexpr int TextUploading = 9803;
constexpr int TextDownloading = 9804;
}  // namespace

TQuorvaneTerminalForm::TQuorvaneTerminalForm(int port, const QString& speed, QWidget* parent)
    : QDialog(parent), port(port), speed(speed)
{
    setObjectName("QuorvaneTerminalForm");
    setProperty("sondePort", port);
    // A fixed border with the system menu and a minimise button, no maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    emulator = new TEmulVT(this);
    emulator->MonoChrome = true;
    emulator->LineHeight = 14;
    emulator->CharWidth = 8;
    emulator->OnKeyBuffer = [this](const QByteArray& keys) { SendKeys(keys); };
    emulator->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(emulator, 1);
    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar");
    status = new QLabel(bar);
    status->setObjectName("StatusLabel");
    bar->addWidget(status, 1);
    layout->addWidget(bar);
    setFixedSize(684, 405);

    popup = new QMenu(this);
    popup->setObjectName("PopupMenu");
    // 'R' receives from the sonde and so asks for a name to save under; 'W' sends and asks for an
    // existing file. A cancelled dialog gives an empty name and starts nothing.
    const auto transferItem = [this](const char* name, int tag, char direction) {
        QAction* item = popup->addAction(QString(), this, [this, direction] {
            const QString file =
                direction == 'R' ? QFileDialog::getSaveFileName(this) : QFileDialog::getOpenFileName(this);
            if (!file.isEmpty())
                TransferFile(file, direction);
        });
        item->setObjectName(QLatin1String(name));
        SetTag(item, tag);
        return item;
    };
    uploadItem = transferItem("FileUploadMenuItem", TextFileUpload, 'W');
    downloadItem = transferItem("FileDownloadMenuItem", TextFileDownload, 'R');
    QAction* exitTty = popup->addAction(QString(), this, &TQuorvaneTerminalForm::ExitTtyMode);
    exitTty->setObjectName("ExitTTYModeMenuItem");
    SetTag(exitTty, 1133);
    connect(emulator, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->popup(emulator->mapToGlobal(at)); });

    timer = new QTimer(this);
    timer->setObjectName("Timer1");
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &TQuorvaneTerminalForm::Timer1Timer);
    // The menu items were created with empty text and a tag, so they must exist before the
    // translation runs.
    TranslateComponents(this);
    setWindowTitle(QStringLiteral("Terminal Mode"));
}

TQuorvaneTerminalForm::~TQuorvaneTerminalForm()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // here. Setting cancel first asks the transfer to stop early instead of making the join wait
    // for the whole file.
    cancel = true;
    if (transfer.joinable())
        transfer.join();
}

void TQuorvaneTerminalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come again, for example after minimising, and the flag keeps the link from
    // being opened twice. The zero timer lets this event finish before the port is opened, which
    // happens in the window's own thread.
    if (!started) {
        started = true;
        QTimer::singleShot(0, this, &TQuorvaneTerminalForm::StartLink);
    }
    emulator->setFocus();
}

QString TQuorvaneTerminalForm::StatusText() const { return status->text(); }

void TQuorvaneTerminalForm::SetStatusText(const QString& text) { status->setText(text); }

// Opens the port, wakes the sonde with a break and connects. If opening or connecting fails,
// running stays false and the timer is not started, so the window remains open without receiving.
void TQuorvaneTerminalForm::StartLink()
{
    link = std::make_unique<TKomObj>(1, this);
    TKomPortParameter& path = link->Params.Path;
    path.KOMTYP = pkDirect;
    path.COMNR = port;
    // Surrounding blanks are accepted: " 9600 " gives 9600, while a text that is not a whole
    // number gives 19200.
    bool isNumber = false;
    const int baud = speed.trimmed().toInt(&isNumber);
    path.BAUDRATE = isNumber ? baud : 19200;
    path.DATENBITS = 8;
    path.PARITY = QLatin1Char('N');
    path.STOPBITS = 1;
    path.FLOWXONXOFF = true;
    if (link->OpenPort(ComPortInteractive)) {
        // The sonde wakes on a break of the open line; a line without one is no error.
        if (link->Port()->Vsetpar(QStringLiteral("BREAK=ON")) >= 0) {
            LinkPause(15, nullptr);
            link->Port()->Vsetpar(QStringLiteral("BREAK=OFF"));
        }
        if (link->Connect()) {
            running = true;
            SetStatusText(LangText(TextWaitingForSonde));
            timer->start();
            return;
        }
        link->ClosePort();
    }
}

// The feed is called on each tick with an open port, even when nothing arrived, so text it held
// back on the last tick can come out now. A cursor query is answered before this tick's text is
// written, with the position the emulator has at that moment.
void TQuorvaneTerminalForm::Timer1Timer()
{
    if (!link || !link->PortOpen)
        return;
    const TTerminalFeed::TResult result = feed.Take(link->ReadText());
    if (result.CursorQuery)
        link->SendKeepingInput(CursorPositionAnswer(emulator->Screen().Row, emulator->Screen().Col));
    if (!result.Show.isEmpty())
        emulator->WriteStr(result.Show);
}

void TQuorvaneTerminalForm::SendKeys(const QByteArray& keys)
{
    // During a transfer the worker uses the line, and typed bytes would get in between the XMODEM
    // blocks.
    if (link && link->PortOpen && !transfer.joinable())
        link->SendKeepingInput(keys);
}

void TQuorvaneTerminalForm::TransferFile(const QString& file, char direction)
{
    if (!link || !link->PortOpen || transfer.joinable())
        return;
    // The timer must stop before the worker starts, or Timer1Timer would read bytes that the
    // transfer is waiting for.
    timer->stop();
    uploadItem->setEnabled(false);
    downloadItem->setEnabled(false);
    const QString before = StatusText();
    SetStatusText(MergeStatusLine(before, LangText(direction == 'R' ? TextDownloading : TextUploading)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker keeps this plain pointer. It stays valid because the link is released after the
    // worker has been joined.
    Vport* line = link->Port();
    transfer = std::thread([this, line, file, direction, before] {
        XmodemTransferFile(line, file, direction, 60000, &cancel, {});
        // Widgets may be used in the window's thread alone, so the worker queues the status text
        // and the clean-up there as its last step.
        QMetaObject::invokeMethod(this, [this, before] {
            SetStatusText(before);
            FinishTransfer();
        }, Qt::QueuedConnection);
    });
}

void TQuorvaneTerminalForm::FinishTransfer()
{
    // The join is short, since queuing this call was the worker's last step. Afterwards the thread
    // is no longer joinable, which admits keys and new transfers again.
    if (transfer.joinable())
        transfer.join();
    QApplication::restoreOverrideCursor();
    uploadItem->setEnabled(true);
    downloadItem->setEnabled(true);
    if (running)
        timer->start();
}

// Sends a space, waits 500 ms, sends Q and waits another 200 ms. The timer is off during this, and
// the two ReadText calls drop the replies, so they do not show up in the emulator. The pauses are
// timers rather than sleeps, which keeps the window responsive.
void TQuorvaneTerminalForm::ExitTtyMode()
{
    if (!link || !link->PortOpen || transfer.joinable())
        return;
    timer->stop();
    link->SendText(" ", false);
    // The window may close meanwhile: each step checks that the link is still there.
    QTimer::singleShot(500, this, [this] {
        if (!link)
            return;
        link->ReadText();
        link->SendText("Q", false);
        QTimer::singleShot(200, this, [this] {
            if (!link)
                return;
            link->ReadText();
            if (running)
                timer->start();
        });
    });
}

// The order matters: the timer stops reading, the worker ends, and then the link is hung up,
// closed and released. Closing the port earlier would take it away from a running transfer.
void TQuorvaneTerminalForm::done(int result)
{
    timer->stop();
    cancel = true;
    if (transfer.joinable()) {
        transfer.join();
        QApplication::restoreOverrideCursor();
    }
    if (link) {
        if (link->LinkUp)
            link->HangUp();
        if (link->PortOpen)
            link->ClosePort();
        link.reset();
    }
    // With running cleared, FinishTransfer would no longer restart the timer.
    running = false;
    QDialog::done(result);
}
