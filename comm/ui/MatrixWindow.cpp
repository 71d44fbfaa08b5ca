/*
 * Mirrors a logger's display and passes key presses to it over a link served by the run's thread.
 * The first showEvent posts the read of the opening answer; Started gives that answer to the
 * display object and starts the timer. From then on Tick feeds in the received bytes, redraws,
 * sends what the display object wants sent and closes on its request. Buttons and keyboard meet in
 * Press, which sends nothing itself. EndSession ends the link once, whether closeEvent or the
 * destructor gets there first.
 */
#include "comm/ui/MatrixWindow.h"

#include "comm/link/KomObj.h"
#include "comm/ui/LinkWindows.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace {

constexpr int NoOperationText = 5101;
constexpr int KeyDroppedText = 9573;
constexpr int NoOperationSeconds = 5;

using TKey = TRemoteDisplay::TKey;

}  // namespace

TUV3KMatrixDlgFrm::TUV3KMatrixDlgFrm(TLinkSession& session, bool satellite, QWidget* parent)
    : QDialog(parent), session(session), satellite(satellite)
{
    setObjectName("UV3KMatrixDlgFrm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QGridLayout(this);
    memo = new QPlainTextEdit(this);
    memo->setObjectName("MyMemo");
    memo->setReadOnly(true);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFixedSize(memo->fontMetrics().horizontalAdvance(QString(20, 'M')),
                       memo->fontMetrics().lineSpacing() * 5 + 8);
    // The memo has the focus while the display runs; without the filter it would use the arrow
    // keys itself for scrolling.
    memo->installEventFilter(this);
    layout->addWidget(memo, 0, 0, 1, 4);
    struct TButton {
        const char* name;
        const char* text;
        TKey key;
        int row, column;
    };
    const TButton keys[] = {{"ButUp", "\u25B2", TKey::Up, 1, 1},    {"ButLeft", "\u25C0", TKey::Left, 2, 0},
                            {"ButRight", "\u25B6", TKey::Right, 2, 2}, {"ButDown", "\u25BC", TKey::Down, 3, 1},
                            {"ButClear", "C", TKey::Clear, 1, 3},    {"ButEnter", "E", TKey::Enter, 3, 3}};
    for (const TButton& key : keys) {
        auto* button = new QPushButton(QString::fromUtf8(key.text), this);
        button->setObjectName(key.name);
        // A click must not take the focus from the memo, or the keyboard would stop reaching the
        // logger.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, k = key.key] { Press(k); });
        layout->addWidget(button, key.row, key.column);
        buttons << button;
    }
    keyState = new QLabel(this);
    keyState->setObjectName("KeyState");
    layout->addWidget(keyState, 4, 0, 1, 4);
    timer = new QTimer(this);
    timer->setObjectName("MyTimer");
    timer->setInterval(TRemoteDisplay::TickMs);
    connect(timer, &QTimer::timeout, this, &TUV3KMatrixDlgFrm::Tick);
    ApplyLanguage();
    ShowDisplay();
    EnableButtons(false);
}

TUV3KMatrixDlgFrm::~TUV3KMatrixDlgFrm() { EndSession(); }

void TUV3KMatrixDlgFrm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(5100));
}

void TUV3KMatrixDlgFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The event comes again each time the dialog is shown, but the opening answer may be read only
    // once.
    if (started)
        return;
    started = true;
    display.Reset();
    ShowDisplay();
    PostToLink<QByteArray>(
        session, this, [](TKomObj& kom) { return kom.ReadDC1Answer(); },
        [this](const QByteArray& answer) { Started(answer); });
}

void TUV3KMatrixDlgFrm::Started(const QByteArray& answer)
{
    display.Start(answer);
    if (answer.isEmpty()) {
        ShowSelfClosingMessage(windowTitle(), LangText(NoOperationText), NoOperationSeconds);
    } else {
        session.CollectReceived(true);
        EnableButtons(true);
        memo->setFocus();
    }
    // Starts after an empty answer too, since Tick is where a request of the display object to
    // close is carried out.
    timer->start();
}

void TUV3KMatrixDlgFrm::Tick()
{
    const TRemoteDisplay::TTick tick = display.Tick(session.TakeReceived(), satellite);
    if (tick.Redraw)
        ShowDisplay();
    if (!tick.Send.isEmpty()) {
        // A key is going out now, so the notice about a dropped one no longer applies.
        keyState->clear();
        const QByteArray key = tick.Send;
        session.Post([key](TKomObj& kom) { kom.SendText(key, true); });
    }
    EnableButtons(display.ButtonsEnabled());
    // Comes last, so that a key from this same tick is posted before the closing text of
    // EndSession.
    if (tick.Close)
        close();
}

void TUV3KMatrixDlgFrm::ShowDisplay()
{
    memo->setPlainText(display.Shown());
    QTextCursor cursor = memo->textCursor();
    // Selecting the one character at the cursor offset makes the logger's cursor visible as a
    // block. setPlainText drops the selection, so it is made again on every redraw.
    cursor.setPosition(display.CursorOffset());
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

void TUV3KMatrixDlgFrm::EnableButtons(bool enabled)
{
    for (QPushButton* button : buttons)
        button->setEnabled(enabled);
}

void TUV3KMatrixDlgFrm::Press(TKey key, char code, bool shift, bool ctrl)
{
    // An accepted key needs nothing more here: it goes out when a later Tick returns it in Send.
    switch (display.PressKey(key, code, shift, ctrl)) {
    case TRemoteDisplay::TKeyResult::Dropped:
        keyState->setText(LangText(KeyDroppedText));
        break;
    case TRemoteDisplay::TKeyResult::Close:
        close();
        break;
    default:
        break;
    }
}

void TUV3KMatrixDlgFrm::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up: Press(TKey::Up); break;
    case Qt::Key_Down: Press(TKey::Down); break;
    case Qt::Key_Left: Press(TKey::Left); break;
    case Qt::Key_Right: Press(TKey::Right); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Press(TKey::Enter); break;
    // Handled here because QDialog would otherwise close the window on Escape.
    case Qt::Key_Escape: Press(TKey::Clear); break;
    default:
        // Qt's codes for these keys equal the ASCII digits and capitals, so the cast to char is
        // exact. The A key gives 'A' with or without Shift; the shift flag alone tells the two
        // apart.
        if ((event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) ||
            (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z))
            Press(TKey::Character, char(event->key()), shift, ctrl);
        break;
    }
    event->accept();  // every key belongs to the logger
}

bool TUV3KMatrixDlgFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memo && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The flag lets the second caller return at once. The closing text has to be posted before Close,
// while the session still takes work. In the destructor the timer can still be stopped, as child
// objects are deleted only after its body.
void TUV3KMatrixDlgFrm::EndSession()
{
    if (sessionEnded)
        return;
    sessionEnded = true;
    timer->stop();
    session.CollectReceived(false);
    session.Post([](TKomObj& kom) { kom.SendText("A\r", true); });
    session.Close();
}

void TUV3KMatrixDlgFrm::closeEvent(QCloseEvent* event)
{
    EndSession();
    QDialog::closeEvent(event);
}
