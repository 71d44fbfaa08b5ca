#pragma once

// The main window's dial-up connection for sending e-mail: the modem's serial port is claimed
// (taken from an alarm job that only waits for calls), the phone-book entry dialled or, when it
// is already up, adopted; a connection dialled here is hung up after sending, an adopted one is
// only forgotten. A busy port or a port-already-open error (602) leaves RetryPending set, so the
// heartbeat dials again on its next tick. Everything runs in the user-interface thread; the
// dial-up service's commands are heard when they end, so nothing here waits for them.

#include <QObject>
#include <QString>
#include <functional>

class IDialUpLink;

constexpr int DialErrorPortAlreadyOpen = 602;
// The owner codes of the serial-port table for the modem users here.
constexpr int DialUpPortOwner = 3;
constexpr int SmsSenderPortOwner = 200;

class TDialUpSession : public QObject {
    Q_OBJECT
public:
    struct THooks {
        std::function<void(const QString&)> ShowStatus;    // status bar panel 0; empty text clears it
        std::function<void(const QString&)> AddAlarmEntry; // an entry of the alarm list, not stored
    };

    TDialUpSession(IDialUpLink& link, THooks hooks, QObject* parent = nullptr);

    // Claims the modem port (none when 0), asks whether the entry's connection is up and then
    // adopts it or dials the entry; Connecting stays set meanwhile.
    void Connect(int modemPort, const QString& entry, const QString& user, const QString& password);
    // Ends the connection (error 0: as planned) and releases the port.
    void Disconnected(int error);
    // A state the dial-up service reports.
    void DialState(int state, int error);
    // Lets go of an adopted connection without hanging it up.
    void Forget();
    // Whether a connection dialled here or adopted is held (closing the program asks first).
    bool HoldsConnection() const { return !connection.isEmpty(); }
    // Hangs up a held connection (the close question's Yes).
    void HangUpHeld();

    bool Connecting = false;
    bool Connected = false;
    bool RetryPending = false;
    bool DialedHere = false;

    // How long a final status text stays before it is cleared.
    static constexpr int StatusClearMilliseconds = 2000;

private:
    void Adopt(const QString& entry);
    void Dial(const QString& entry, const QString& user, const QString& password);
    void ShowStatus(const QString& text) const;
    void ReleasePort();

    IDialUpLink& link;
    int claimedPort = 0; // the modem port while claimed here
    THooks hooks;
    QString connection; // the entry held, empty when none
    int connectAttempt = 0; // counts attempts and their ends, so that a late answer is known
};

// The status text of a dial-up state.
QString DialStateText(int state);
