/*
 * Runs one dial-up attempt at a time: Connect claims the serial port and asks the link whether the
 * entry is up, and the answer leads to Adopt or Dial. Disconnected, Forget and HangUpHeld end an
 * attempt, give the port back and raise connectAttempt. The link's callbacks compare that counter
 * with the number they captured, so a late answer cannot change the state of a newer attempt. The
 * port stays claimed from Connect until one of these three ends it.
 */
#include "shell/DialUpSession.h"

#include "core/base/Services.h"
#include "platform/dialup/DialUp.h"

#include <QPointer>
#include <QTimer>

// The header has its own copy of this error code and does not include the platform's dial-up
// header; the build stops if the two values differ.
static_assert(DialErrorPortAlreadyOpen == TDialUp::ErrorPortAlreadyOpen);

TDialUpSession::TDialUpSession(IDialUpLink& link, THooks hooks, QObject* parent)
    : QObject(parent), link(link), hooks(std::move(hooks))
{
}

void TDialUpSession::Connect(int modemPort, const QString& entry, const QString& user,
                             const QString& password)
{
    RetryPending = false;
    Connecting = true;
    IComPortClaimService* claims = TService<IComPortClaimService>::Get();
    if (modemPort > 0 && claims && !claims->ClaimComPort(modemPort, DialUpPortOwner)) {
        RetryPending = true;
        ShowStatus(QStringLiteral("Port for RAS Access not available"));
        Connecting = false;
        return;
    }
    // Zero records that nothing was claimed, because no port was given or no claim service is
    // registered; ReleasePort then does nothing.
    claimedPort = modemPort > 0 && claims ? modemPort : 0;
    const int attempt = ++connectAttempt;
    QPointer<TDialUpSession> self(this);
    link.AskConnectionActive(entry, [self, attempt, entry, user, password](bool active) {
        // An answer after the attempt was given up (or the session freed) is dropped.
        if (!self || self->connectAttempt != attempt || !self->Connecting)
            return;
        if (active)
            self->Adopt(entry);
        else
            self->Dial(entry, user, password);
    });
}

void TDialUpSession::Adopt(const QString& entry)
{
    connection = entry;
    Connected = true;
    Connecting = false;
    DialedHere = false;
}

void TDialUpSession::Dial(const QString& entry, const QString& user, const QString& password)
{
    connection = entry;
    DialedHere = true;
    const int attempt = connectAttempt;
    QPointer<TDialUpSession> self(this);
    const int error = link.Dial(entry, user, password, [self, attempt, entry](int state, int code) {
        if (!self)
            return;
        if (self->connectAttempt == attempt)
            self->DialState(state, code);
        else if (state == DialStateConnected)
            self->link.HangUp(entry); // given up meanwhile, so nobody would ever end this line
    });
    // A dial refused at once takes the same path as a later failure, so port, flags and status are
    // reset in one place.
    if (error != 0)
        Disconnected(error);
}

void TDialUpSession::DialState(int state, int error)
{
    ShowStatus(DialStateText(state));
    if (state == DialStateConnected) {
        Connected = true;
        Connecting = false;
        RetryPending = false;
    } else if (state == DialStateDisconnected) {
        Disconnected(error);
    }
}

void TDialUpSession::Disconnected(int error)
{
    // Raised before the hang-up below, so a disconnected state the link then reports for this line
    // no longer matches and cannot lead back here.
    ++connectAttempt;
    Connecting = false;
    ReleasePort();
    if (error != 0) {
        RetryPending = error == DialErrorPortAlreadyOpen;
        const QString text = link.ErrorText(error);
        ShowStatus(text);
        if (hooks.AddAlarmEntry)
            hooks.AddAlarmEntry(text);
    }
    // A failed dial is hung up as well, since Dial sets connection and DialedHere before the link
    // answers.
    if (!connection.isEmpty() && DialedHere)
        link.HangUp(connection);
    connection.clear();
    Connected = false;
    DialedHere = false;
    if (error == 0) {
        RetryPending = false;
        ShowStatus(QStringLiteral("Disconnected"));
    }
    // With this as its context, the timer call is dropped by Qt if the session is deleted first.
    QTimer::singleShot(StatusClearMilliseconds, this, [this] { ShowStatus(QString()); });
}

void TDialUpSession::Forget()
{
    ++connectAttempt;
    Connecting = false;
    connection.clear();
    Connected = false;
    RetryPending = false;
    DialedHere = false;
    ReleasePort();
    ShowStatus(QString());
}

void TDialUpSession::HangUpHeld()
{
    ++connectAttempt;
    Connecting = false;
    // An adopted entry is hung up here too, unlike in Disconnected, and RetryPending keeps its
    // value.
    if (!connection.isEmpty())
        link.HangUp(connection);
    connection.clear();
    Connected = false;
    DialedHere = false;
    ReleasePort();
}

void TDialUpSession::ShowStatus(const QString& text) const
{
    if (hooks.ShowStatus)
        hooks.ShowStatus(text);
}

void TDialUpSession::ReleasePort()
{
    if (claimedPort <= 0)
        return;
    if (IComPortClaimService* claims = TService<IComPortClaimService>::Get())
        claims->ReleaseComPort(claimedPort, DialUpPortOwner);
    claimedPort = 0;
}

QString DialStateText(int state)
{
    switch (state) {
    case DialStateConnected:
        return QStringLiteral("Connected");
    case DialStateDisconnected:
        return QStringLiteral("Disconnected");
    default:
        return QStringLiteral("Connection state #%1").arg(state);
    }
}
