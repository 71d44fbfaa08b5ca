/*
 * Runs the request and reply traffic with one sonde over a claimed COM port. Login goes through
 * Connect, which opens the port, wakes the sonde and tries to identify it at one speed after
 * another, then reads the identification once and sends the password. Later exchanges go through
 * Transact, which sends a frame, collects the reply within a time budget and repeats the request
 * once. Address starts at 0 and takes the sonde's own address from the identification; from then
 * on replies are also checked against it.
 */
#include "sonde/link/ModBusKomObj.h"

#include "comm/link/ComPortOwners.h"
#include "comm/link/LinkClock.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "platform/port/Vport.h"

#include <QFileInfo>
#include <QFile>
#include <QStringList>
#include <cmath>

namespace {

constexpr int ReplyTimeoutMs = 1500;
constexpr int FrameGapMs = 120;
constexpr int PollStepMs = 20;
constexpr int IdentifyLength = 60;
constexpr int TextRevisionNoNumber = 9146;

QString OpenText(int port)
{
    const QString line = QStringLiteral("ASYNC/COM:%1").arg(port);
    if (!CommDebugMode)
        return line;
    return QStringLiteral("TRACE:V3KTrace") + QString::number(port).left(2) + QStringLiteral(".LOG/") + line;
}

}  // namespace

TModBusKomObj::TModBusKomObj(TSondeProgress progress) : progress(std::move(progress)) {}

TModBusKomObj::~TModBusKomObj() { ClosePort(); }

bool TModBusKomObj::Pause(int milliseconds) { return LinkPause(milliseconds, &Abort); }

bool TModBusKomObj::OpenPort(int ownerCode)
{
    if (vport)
        return true;
    // The lock is held from the owner check to the claim, so two links cannot both find the port
    // free and open it.
    std::lock_guard lock(ComPortLock);
    if (!IsValidComPort(Port) || ComPortOwner(Port) != ComPortFree)
        return false;
    auto line = std::make_unique<Vport>();
    line->SetCancelFlag(&Abort);
    if (line->Vopen(OpenText(Port)) < 0) {
        line->Vclose();
        return false;
    }
    SetComPortOwner(Port, ownerCode);
    // Port is public and may change while the line is open; ClosePort releases the number that was
    // really claimed.
    claimedPort = Port;
    vport = std::move(line);
    return true;
}

void TModBusKomObj::ClosePort()
{
    if (!vport)
        return;
    // The line is closed before the claim is given up, so nobody can claim a port that is still
    // open here.
    vport->Vclose();
    vport.reset();
    {
        std::lock_guard lock(ComPortLock);
        SetComPortOwner(claimedPort, ComPortFree);
    }
    claimedPort = 0;
}

int TModBusKomObj::ReadAvailable(char* buffer, int most)
{
    if (!vport || most <= 0)
        return 0;
    // The line returns what has come (it does not read all), so asking for all the room takes a
    // whole reply in one read; with nothing there it waits its short time-out for the first bytes.
    return qMax(0, vport->Vread(buffer, most));
}

int TModBusKomObj::WriteFrame(const QByteArray& frame)
{
    if (!vport)
        return 0;
    // Stale bytes are dropped before a request; asking first spares flushing the line every frame.
    if (vport->Vstat(PortStatWaiting) > 0)
        vport->Vctl(PortCtlDiscardInput, 0);
    return vport->Vwrite(frame.constData(), int(frame.size()));
}

// Collects bytes until they form a complete frame, the budget runs out or Abort is set. The budget
// is long while waiting for the sonde to start answering and short once a frame is under way.
QByteArray TModBusKomObj::ReceiveFrame(int timeoutMs)
{
    QByteArray received;
    int budget = timeoutMs > 0 ? timeoutMs : ReplyTimeoutMs;
    char buffer[SondeMaxFrame];
    while (budget > 0 && vport) {
        const int n = ReadAvailable(buffer, SondeMaxFrame - int(received.size()));
        if (n > 0) {
            received.append(buffer, n);
            // From the fourth byte on, each read resets the budget to 120 ms, six steps of 20 ms;
            // up to three bytes leave the long budget running.
            if (received.size() > 3)
                budget = FrameGapMs;
            if (SondeFrameComplete(received))
                break;
        }
        if (Abort)
            break;
        // One polling step, ended early by arriving bytes; the budget counts steps, so a frame
        // ends after six steps without new bytes.
        vport->Vwait(PortEventCanRead, LinkClock().ToRealMs(PollStepMs));
        budget -= PollStepMs;
    }
    // Checked again because the loop may end without a complete frame: one whose length byte does
    // not fit its size is still returned after the pause if its CRC matches.
    return SondeFrameValid(received) ? received : QByteArray();
}

void TModBusKomObj::ClearLastError()
{
    LastFunction = LastReplyFunction = LastExceptionCode = 0;
    LastErrorText.clear();
}

QByteArray TModBusKomObj::Transact(std::uint8_t function, const QByteArray& data)
{
    SendRequest(function, data);
    return AwaitReply();
}

void TModBusKomObj::SendRequest(std::uint8_t function, const QByteArray& data)
{
    // Function and frame are kept for AwaitReply, which compares the reply with the one and sends
    // the other again. After an abort nothing is sent, and AwaitReply returns empty at once.
    requestFunction = function;
    requestFrame = BuildSondeFrame(Address, function, data);
    if (!Abort)
        WriteFrame(requestFrame);
}

QByteArray TModBusKomObj::AwaitReply()
{
    const std::uint8_t function = requestFunction;
    // The first pass waits for the frame SendRequest has already sent; only the second writes it
    // again.
    for (int attempt = 0; attempt < 2 && !Abort; ++attempt) {
        if (attempt > 0)
            WriteFrame(requestFrame);
        const QByteArray reply = ReceiveFrame(ReplyTimeoutMs);
        if (reply.isEmpty())
            continue;
        // While the address is unknown the sonde answers with its own, so only the function code
        // can be compared. A reply that does not match leads to the second try.
        if (Address == 0) {
            if (ReplyByte(reply, 1) == function)
                return reply;
            continue;
        }
        if (ReplyByte(reply, 0) == Address && ReplyByte(reply, 1) == function) {
            ClearLastError();
            return reply;
        }
        // Another valid frame counts as a refusal and is not tried again. A refused login
        // (function 65) comes back as 65 + 128 = 193, with the exception code in the third byte,
        // such as 129 for an invalid password.
        LastFunction = function;
        LastReplyFunction = ReplyByte(reply, 1);
        LastExceptionCode = ReplyByte(reply, 2);
        LastErrorText = SondeExceptionText(LastExceptionCode);
        return {};
    }
    return {};
}

QByteArray TModBusKomObj::TransactUntraced(std::uint8_t function, const QByteArray& data)
{
    if (!vport)
        return {};
    vport->Vsetpar(QStringLiteral("TRACEHIDE=ON"));
    const QByteArray reply = Transact(function, data);
    vport->Vsetpar(QStringLiteral("TRACEHIDE=OFF"));
    return reply;
}

// This and SetupLine use the line without testing for it, so Connect calls them only after
// OpenPort has succeeded.
void TModBusKomObj::SendBreak()
{
    // The sonde wakes on a break of the open line; a line that cannot send one is not an error.
    if (vport->Vsetpar(QStringLiteral("BREAK=ON")) >= 0) {
        Pause(15);
        vport->Vsetpar(QStringLiteral("BREAK=OFF"));
    }
}

void TModBusKomObj::SetupLine()
{
    // The frame goes on its own, so a line that refuses a parity (a pseudo-terminal) still gets
    // its speed.
    vport->Vsetpar(QStringLiteral("FRAME=") + Frame);
    vport->Vsetpar(QStringLiteral("SPEED=") + Speed + QStringLiteral(",FLOW=NONE"));
    Pause(300);
    vport->Vsetpar(QStringLiteral("DTR=ON,RTS=ON"));
    Pause(20);
    vport->Vsetpar(QStringLiteral("DTR=ON,RTS=ON"));
    vport->Vctl(PortCtlReadAll, 0);
    vport->Vctl(PortCtlReadTimeout, 1);
}

QString TModBusKomObj::Identify()
{
    // Transact sends up to twice, so three tries put up to 6 frames on the line and seven up to
    // 14.
    const int tries = ExtendedTimeout ? 7 : 3;
    for (int i = 0; i < tries; ++i) {
        if (Abort)
            return {};
        const QByteArray reply = Transact(64);
        if (reply.size() == IdentifyLength)
            return ReplyText(reply, 29, 16) + QStringLiteral(" / ") + ReplyText(reply, 20, 8);
    }
    return {};
}

QString TModBusKomObj::Connect()
{
    Abort = false;
    QStringList tried;
    for (;;) {
        tried << Speed;
        if (Abort || !OpenPort(SondeOwnerCode(Port)))
            return {};
        SendBreak();
        SetupLine();
        const QString result = Identify();
        if (!result.isEmpty())
            return result;
        ClosePort();
        if (!BaudScan || Abort)
            return {};
        // From 19200 the scan goes on to 9600 and stops, as 19200 is already in the list. From any
        // third speed it tries 19200, then 9600. Speed keeps the value that worked, so the next
        // Connect starts there.
        const QString next = Speed == QLatin1String("19200") ? QStringLiteral("9600") : QStringLiteral("19200");
        if (tried.contains(next))
            return {};
        Speed = next;
    }
}

bool TModBusKomObj::ReadIdentification()
{
    const QByteArray reply = Transact(64);
    if (reply.size() != IdentifyLength)
        return false;
    // A revision that is no number cannot pick the first slot: the sonde is refused plainly.
    double revision = 0;
    if (!TryStrToFloatLocal(ReplyText(reply, 46, 5), revision)) {
        LastErrorText = LangText1(TextRevisionNoNumber, ReplyText(reply, 46, 5).trimmed());
        return false;
    }
    // Set only after the revision has been read as a number: on a failure Address stays 0, by
    // which Login knows to close the port.
    Address = ReplyByte(reply, 0);
    Manufacturer = ReplyText(reply, 3, 16);
    SerialNumber = ReplyText(reply, 20, 8);
    Model = ReplyText(reply, 29, 16);
    SoftwareRevision = ReplyText(reply, 46, 5);
    ModbusRevision = ReplyText(reply, 52, 5);
    // Revision 3.21 still gives slot 4, 3.30 gives 0.
    FirstSlot = revision <= 3.21 ? 4 : 0;
    return true;
}

QString TModBusKomObj::Login(int& level, const QByteArray& password)
{
    Abort = false;
    QString result = Connect();
    if (result.isEmpty())
        return {};
    // Done only while the address is unknown; a later login on the same object keeps the
    // identification it has.
    if (Address == 0 && !ReadIdentification())
        result.clear();
    if (Address == 0) {
        ClosePort();
        return result;
    }
    // The field is 9 bytes with at least one closing zero: a 3-byte password gets six zeros, one
    // of 8 bytes or more is cut to 8 and gets one.
    QByteArray field = password.left(8);
    field.append(QByteArray(9 - field.size(), '\0'));
    const QByteArray reply = TransactUntraced(65, field);
    // Six bytes are a frame with a single data byte, the granted level; an exception reply has
    // already become empty in AwaitReply.
    if (reply.size() == 6)
        level = ReplyByte(reply, 3);
    else
        result.clear();
    return result;
}

void TModBusKomObj::Logout()
{
    // The port is closed whether or not the sonde confirms. With Abort set no request goes out and
    // only the closing remains.
    for (int i = 0; i < 3 && vport; ++i)
        if (Transact(66).size() == 6)
            break;
    ClosePort();
}

bool TModBusKomObj::TransferFile(const QString& file, char direction, int timeoutMs)
{
    if (!vport)
        return false;
    const QString name = QFileInfo(file).fileName();
    const auto show = [&](qint64 bytes, int percent) {
        if (progress)
            progress(QStringLiteral("%1 (%2)").arg(name).arg(bytes), percent, 0, 0);
    };
    return XmodemTransferFile(vport.get(), file, direction, timeoutMs, &Abort, show).Success;
}

bool TModBusKomObj::SendSoftwareFile(const QString& file)
{
    if (!vport)
        return false;
    vport->Vsetpar(QStringLiteral("FRAME=8N1"));
    Pause(2000);
    vport->Vctl(PortCtlDiscardInput, 0);
    const bool sent = TransferFile(file, 'W', 15000);
    // Put back after a failed transfer too, since the framed requests depend on it.
    vport->Vsetpar(QStringLiteral("FRAME=") + Frame);
    return sent;
}
