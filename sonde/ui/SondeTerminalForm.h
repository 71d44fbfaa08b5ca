#pragma once

// The sonde terminal: a modal window that talks to a sonde in its TTY mode through the terminal
// emulator, over the sonde's serial port as a plain direct line. It answers the sonde's cursor
// query, shows received text one tick late when it may end in an unfinished sequence, and moves
// files by XMODEM on a worker thread.

#include "comm/link/KomObj.h"
#include "sonde/terminal/TerminalFeed.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QMenu;
class QTimer;
class TEmulVT;

class TQuorvaneTerminalForm : public QDialog, public IKomOwner {
    Q_OBJECT
public:
    // speed: the baud rate text (19200 when it is not a number).
    TQuorvaneTerminalForm(int port, const QString& speed, QWidget* parent = nullptr);
    ~TQuorvaneTerminalForm() override;

    TEmulVT* Emulator() const { return emulator; }
    bool Running() const { return running; }
    // One tick of the receive timer (the timer calls it every 100 ms).
    void Timer1Timer();
    void SendKeys(const QByteArray& keys);
    // Sends or receives a file by XMODEM; done runs in this window's thread afterwards.
    void TransferFile(const QString& file, char direction);
    void ExitTtyMode();

    QString StatusText() const override;
    void SetStatusText(const QString& text) override;
    const std::atomic<bool>* CancelFlag() const override { return &cancel; }
    void PortMessage(const QString& text) override { SetStatusText(text); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void StartLink();
    void FinishTransfer();

    int port;
    QString speed;
    TEmulVT* emulator;
    QLabel* status;
    QTimer* timer;
    QMenu* popup;
    QAction* uploadItem;
    QAction* downloadItem;
    std::unique_ptr<TKomObj> link;
    TTerminalFeed feed;
    bool running = false;
    bool started = false;
    std::atomic<bool> cancel{false};
    std::thread transfer;
};
