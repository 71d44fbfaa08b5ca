/*
 * Opens, connects, uses and closes one communication link: a serial line, a modem, ISDN, TAPI, a
 * central station or an infrared device. OpenPort claims a COM port in the shared owner table,
 * Connect sets the line and dials or wakes the device by the kind in Params.Path, the send and
 * read methods move bytes, and HangUp and then ClosePort undo the two steps. They share the port
 * object, LinkUp, Dialled and the remembered claim, and leave failures in ErrorCode and ErrorText.
 * Waits go through Pause, whose result stops the loops once the owner cancels, except where a
 * sequence has to finish.
 */
#include "comm/link/KomObj.h"

#include "comm/link/ComPortClaims.h"
#include "comm/link/ComPortOwners.h"
#include "comm/link/LinkClock.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "platform/port/PexaPort.h"
#include "platform/port/PortOpenText.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

constexpr int MaxReadChunk = 384;
constexpr int ReadFailedText = 5349;
constexpr int ReadFailedSeconds = 5;
const QString StatusSeparator = QStringLiteral("  -  ");

// The lines of an answer list, upper-cased, up to its first empty line.
QStringList AnswerList(const QString& text)
{
    QStringList answers;
    for (const QString& line : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n')) {
        // An empty entry would be found in whatever text arrives, so the list has to stop before
        // it.
        if (line.isEmpty())
            break;
        // Upper case because ModemCommand compares with received text that it has upper-cased.
        answers << line.toUpper();
    }
    return answers;
}

// An empty list matches nothing, so a command without error answers can fail by time-out or cancel
// alone.
bool ContainsAny(const QString& text, const QStringList& answers)
{
    for (const QString& answer : answers)
        if (text.contains(answer))
            return true;
    return false;
}

QString LibraryError(TPexaPort& port)
{
    QString text;
    port.Verror(text);
    return text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(text);
}

}  // namespace

// Keeps the part up to the first separator and replaces the rest: "COM3  -  dialling" with
// "connected" becomes "COM3  -  connected". A line without a separator is kept whole as the first
// part.
QString MergeStatusLine(const QString& line, const QString& text)
{
    if (line.isEmpty())
        return text;
    const int at = line.indexOf(StatusSeparator);
    return at < 0 ? line + StatusSeparator + text : line.left(at + StatusSeparator.size()) + text;
}

TKomObj::TKomObj(int workspace, IKomOwner* owner) : Workspace(workspace), owner(owner)
{
    ImmediateTransfer = CurrentProgramOptions().Immediate_Rawdata_Transfer;
}

TKomObj::~TKomObj()
{
    // A claim taken over without a port being opened counts too; otherwise its table entry would
    // stay occupied.
    if (PortOpen || port || claimedPort > 0)
        ClosePort();
}

void TKomObj::SetStatus(const QString& text, int mode)
{
    if (!owner)
        return;
    // Mode 2 replaces just the part after the separator; other modes replace the whole line.
    owner->SetStatusText(mode == 2 ? MergeStatusLine(owner->StatusText(), text) : text);
}

bool TKomObj::NotCancelled() const
{
    // An object without an owner counts as cancelled, so loops that test this do not run; an owner
    // without a flag counts as not cancelled.
    if (!owner)
        return false;
    const std::atomic<bool>* flag = owner->CancelFlag();
    return !(flag && flag->load());
}

bool TKomObj::Pause(int milliseconds) const { return Pause(milliseconds, false); }

// True means that the caller may go on. With evenWhenCancelled no flag is passed to the wait and
// the result is true, which line sequences need to keep their timing after a cancel.
bool TKomObj::Pause(int milliseconds, bool evenWhenCancelled) const
{
    if (!evenWhenCancelled && !NotCancelled())
        return false;
    LinkPause(milliseconds, evenWhenCancelled || !owner ? nullptr : owner->CancelFlag());
    return evenWhenCancelled || NotCancelled();
}

void TKomObj::Fail(int code, const QString& text)
{
    ErrorCode = code;
    ErrorText = text;
}

void TKomObj::EndRead(bool manual)
{
    if (NotCancelled() && !Alive) {
        if (manual)
            ShowSelfClosingMessage({}, LangText(ReadFailedText), ReadFailedSeconds);
        // An error recorded earlier is more precise than "no answer" and is kept.
        if (ErrorCode < 1)
            ErrorCode = keNoAnswer;
    }
    // Cleared so that the next manual read has to show a sign of life of its own.
    if (manual)
        Alive = false;
}

int TKomObj::SetLine(const QString& parameters) { return port ? port->Vsetpar(parameters) : -1; }

void TKomObj::ClearInput()
{
    if (port)
        port->ClearInput();
}

void TKomObj::Drain(int milliseconds)
{
    if (port)
        port->Vctl(PortCtlDrain, milliseconds);
}

void TKomObj::WriteRaw(const QByteArray& bytes)
{
    if (port && !bytes.isEmpty())
        port->Vwrite(bytes.constData(), int(bytes.size()));
}

QString TKomObj::FrameText() const
{
    // Unexpected settings fall back to 8 data bits, no parity and 1 stop bit: 7, E and 1 give
    // "7E1", while 0, null and 0 give "8N1".
    const TKomPortParameter& path = Params.Path;
    return QString::number(path.DATENBITS == 7 ? 7 : 8) + (path.PARITY.isNull() ? QChar('N') : path.PARITY) +
           QString::number(path.STOPBITS == 2 ? 2 : 1);
}

// The lock is held from the look at the owner table until the new owner is entered, so two objects
// cannot both find the port free. ISDN and TAPI have no entry in the table and are merely probed
// here.
bool TKomObj::OpenPort(int ownerCode)
{
    QString message;
    {
        std::lock_guard lock(ComPortLock);
        PortOpen = false;
        const int kind = Params.Path.KOMTYP;
        const std::atomic<bool>* cancel = owner ? owner->CancelFlag() : nullptr;
        if (kind == pkIsdnCapi || kind == pkTapi) {
            const QString name = kind == pkIsdnCapi ? QStringLiteral("CAPI (X.75)")
                                                    : QStringLiteral("Windows TAPI ") + Params.Path.MDMNAME;
            const QString probe = kind == pkIsdnCapi ? QStringLiteral("X.75/CAPI:*")
                                                     : QStringLiteral("TAPI:*,DEVICENAME=") +
                                                           QuotePortValue(Params.Path.MDMNAME.trimmed());
            port = std::make_unique<TPexaPort>(1);
            port->SetCancelFlag(cancel);
            if (port->Vopen(probe) < 0) {
                Fail(kind == pkIsdnCapi ? keIsdnCapi : keTapi, LangText1(5339, name) + LibraryError(*port));
                message = ErrorText;
                port.reset();
            } else {
                // The probe was just a test that the driver answers; Connect opens a new port
                // object with the number to call.
                port->Vclose();
                PortOpen = true;
            }
        } else {
            const int number = Params.Path.COMNR;
            const QString portName = QStringLiteral("COM%1").arg(number);
            // A number outside the table counts as free here and is refused by the range check
            // below.
            std::int32_t holder = IsValidComPort(number) ? ComPortOwner(number) : ComPortFree;
            if (claimedPort == number && claimedOwner == ownerCode && holder == ownerCode)
                holder = ComPortFree; // claimed for this object already
            if (!IsValidComPort(number)) {
                Fail(keOpenPort + number, LangText1(5339, portName));
                message = ErrorText;
            } else {
                // A waiting alarm job gives way to other users but not to another alarm job.
                // FreeComPortFromAlarmJob needs ComPortLock, which is held here.
                if (IsAlarmJobOwner(holder) && !IsAlarmJobOwner(ownerCode) &&
                    FreeComPortFromAlarmJob(number, holder - ComPortAlarmBase) && ComPortOwner(number) == ComPortFree)
                    holder = ComPortFree;
                if (holder != ComPortFree) {
                    // An alarm job that finds the port held by another alarm job fails without a
                    // message, and ErrorText is then empty.
                    if (!(IsAlarmJobOwner(holder) && IsAlarmJobOwner(ownerCode)))
                        message = LangText1(5339, portName) + ComPortOwnerText(holder);
                    ErrorText = message;
                } else {
                    port = std::make_unique<TPexaPort>(1);
                    port->SetCancelFlag(cancel);
                    // The trace layer goes in front of the port layer: for COM3 the text becomes
                    // "TRACE:V3KTrace3.LOG/ASYNC/COM:3".
                    const QString trace = CommDebugMode ? QStringLiteral("TRACE:V3KTrace%1.LOG/").arg(number) : QString();
                    if (port->Vopen(trace + QStringLiteral("ASYNC/COM:%1").arg(number)) < 0) {
                        Fail(keOpenPort + number, LangText1(5339, portName) + LibraryError(*port));
                        message = ErrorText;
                        port.reset();
                    } else {
                        // Entered after the open has succeeded, so a failed open adds no claim.
                        // Number and owner are remembered because ClosePort releases by both.
                        SetComPortOwner(number, ownerCode);
                        claimedPort = number;
                        claimedOwner = ownerCode;
                        PortOpen = true;
                    }
                }
            }
        }
    }
    // Told after the lock is released, so an owner that takes its time over the message holds up
    // no other claim.
    if (!message.isEmpty() && owner)
        owner->PortMessage(message);
    return PortOpen;
}

// The caller must already have entered ownerCode in the owner table. This just remembers the
// claim, so that OpenPort with the same code accepts the port as its own and ClosePort releases
// it.
void TKomObj::TakeOverPortClaim(int number, int ownerCode)
{
    claimedPort = number;
    claimedOwner = ownerCode;
}

void TKomObj::ClosePort()
{
    std::lock_guard lock(ComPortLock);
    // The port is closed before its claim is released, so the next owner does not find it still
    // open.
    if (port && port->Handle() >= 0)
        port->Vclose();
    // Releases the entry only while it still holds this object's code; a port that has passed to
    // someone else stays theirs.
    if (claimedPort > 0)
        ReleaseComPortOf(claimedPort, claimedOwner);
    claimedPort = 0;
    port.reset();
    PortOpen = false;
}

// Opens a port whose library dials by itself and waits for the link. Connect has set LinkUp to
// false before, so the early return and the failed link both leave it false.
void TKomObj::ConnectByLibrary(const QString& openText, int code, const QString& name)
{
    port = std::make_unique<TPexaPort>(1);
    port->SetCancelFlag(owner ? owner->CancelFlag() : nullptr);
    if (port->Vopen(openText) < 0) {
        Fail(code, LangText1(5339, name) + LibraryError(*port));
        port.reset();
        return;
    }
    // A library that connects reports its link state until it is up or has failed.
    QElapsedTimer stopwatch;
    stopwatch.start();
    int state = 0;
    // Bits 0x01 and 0x10 both end the wait, but only 0x01 means connected: state 0x10 leaves the
    // loop and goes to the failure branch, as do a negative state and a cancel while the link is
    // not up.
    while ((state = port->Vstat(PortStatLink)) >= 0 && !(state & 0x11) && NotCancelled())
        Pause(50);
    if (state > 0 && (state & 1)) {
        LinkUp = true;
        Dialled = true;
        port->Vctl(PortCtlReadAll, 0);
        port->Vctl(PortCtlReadTimeout, 1);
    } else {
        port->Vclose();
        Fail(code, LangText1(5340, Params.CallNumber));
    }
}

bool TKomObj::Connect()
{
    // Direct lines and infrared devices report no connection, so the link counts as up from the
    // start; the kinds that dial or log in set it to false first.
    LinkUp = true;
    Dialled = false;
    const TKomPortParameter& path = Params.Path;
    const int kind = path.KOMTYP;
    // A range test, so it relies on the infrared kinds standing next to each other in the
    // enumeration.
    Infrared = kind >= pkIrdaBivex && kind <= pkIrdaBuiltIn;
    if (kind != pkIsdnCapi && kind != pkTapi) {
        SetLine(QStringLiteral("FRAME=%1,SPEED=%2").arg(FrameText()).arg(path.BAUDRATE));
        SetLine(path.FLOWXONXOFF ? QStringLiteral("FLOW=XONXOFF") : QStringLiteral("FLOW=NONE"));
        // The pauses of the line set-up are kept even after a cancel, so the signals keep their
        // timing.
        Pause(300, true);
        SetLine(QStringLiteral("DTR=ON,RTS=ON"));
        Pause(20, true);
        SetLine(QStringLiteral("DTR=ON,RTS=ON"));
        if (port) {
            port->Vctl(PortCtlReadAll, 0);
            port->Vctl(PortCtlReadTimeout, 1);
        }
    }
    const int portNumber = path.COMNR;
    switch (kind) {
    case pkIsdnCapi: {
        LinkUp = false;
        QString text = QStringLiteral("X.75");
        if (CommDebugMode)
            text += QStringLiteral("/TRACE:V3KTraceCAPI.LOG");
        // MDMTIMEOUT is in seconds and the library option in milliseconds: 60 becomes 60000.
        text += QStringLiteral("/CAPI:") + QuotePortValue(Params.CallNumber) +
                QStringLiteral(",OTIMEOUT=%1").arg(path.MDMTIMEOUT * 1000);
        // For ISDN this field is the prefix of a private exchange; for a modem the same field is
        // the command put before the number.
        if (!path.MDMANWAHL.isEmpty())
            text += QStringLiteral(",LINE=PBX,DIALPREFIX=") + QuotePortValue(path.MDMANWAHL);
        ConnectByLibrary(text, keIsdnCapi, QStringLiteral("CAPI (X.75)"));
        break;
    }
    case pkTapi: {
        LinkUp = false;
        const QString text = (CommDebugMode ? QStringLiteral("TRACE:V3KTraceTAPI.LOG/") : QString()) +
                             QStringLiteral("TAPI:") + QuotePortValue(Params.CallNumber) +
                             QStringLiteral(",DEVICENAME=") + QuotePortValue(path.MDMNAME.trimmed()) +
                             QStringLiteral(",DIRECTADDRESS=ON");
        ConnectByLibrary(text, keTapi, QStringLiteral("Windows TAPI ") + path.MDMNAME);
        break;
    }
    case pkHayesModem:
    case pkIsdnTerminal:
    case pkHybridModem:
    case pkV23Modem:
        LinkUp = false;
        // Test, initialisation and dialling form a chain in which a failed step skips the later
        // ones. The test gets three tries of 3 seconds, the initialisation a single one of 5
        // seconds.
        if (!ModemCommand(path.MDMTEST, path.MDMCMDOK, 3000, 3, path.MDMCMDERROR)) {
            Fail(keNoModem + portNumber, LangText1(5342, path.MDMNAME));
        } else if (!ModemCommand(path.MDMINIT, path.MDMCMDOK, 5000, 1, path.MDMCMDERROR)) {
            Fail(keRefused + portNumber, LangText1(5341, path.MDMINIT));
        } else if (ModemCommand(path.MDMANWAHL + Params.CallNumber + path.MDMANWAHLPOST, path.MDMVERBINDUNGOK,
                                path.MDMTIMEOUT * 1000, 1, path.MDMVERBINDUNGERROR)) {
            LinkUp = true;
            Dialled = true;
        } else {
            // The modem may still be dialling or half connected, so it is hung up before the
            // failure is recorded.
            ModemHangUp(4);
            Fail(keDial + portNumber, LangText1(5340, Params.CallNumber));
        }
        break;
    case pkCentralStation:
        LinkUp = false;
        SetStatus(QStringLiteral("STX"), 1);
        // The station must acknowledge STX (0x02) with ACK (0x06) before it is sent the number,
        // which it acknowledges the same way.
        if (!CentralCommand(QByteArray(1, 0x02), QByteArray(1, 0x06), 5000, 3)) {
            Fail(keNoModem + portNumber, QStringLiteral("Die Zentrale bringt keine Bereitmeldung auf STX !"));
            break;
        }
        SetStatus(Params.CallNumber, 1);
        if (CentralCommand(Params.CallNumber.toLatin1() + '\r', QByteArray(1, 0x06), 5000, 3))
            LinkUp = true;
        else
            Fail(keRefused + portNumber,
                 QStringLiteral("Die Zentrale nimmt die Rufnummer %1 nicht an !").arg(Params.CallNumber));
        break;
    case pkIrdaBivex:
        WakeBivex(true);
        break;
    case pkIrdaBrisko:
        WakeBrisko();
        break;
    default:
        break;
    }
    return LinkUp;
}

// Announces the wanted speed to the device with one byte sent while DTR is off, then switches the
// line to it. With wake set, the line first goes to 9600 baud 8N1 and sends a run of RTS changes
// and zero bytes.
void TKomObj::WakeBivex(bool wake)
{
    const TKomPortParameter& path = Params.Path;
    if (wake) {
        SetLine(QStringLiteral("FRAME=8N1,SPEED=9600"));
        SetLine(QStringLiteral("DTR=ON,RTS=ON"));
        Pause(500, true);
        for (const char* rts : {"RTS=OFF", "RTS=ON", "RTS=OFF"}) {
            SetLine(QString::fromLatin1(rts));
            Pause(10, true);
        }
        WriteRaw(QByteArray(20, '\0'));
        // 20 bytes of 10 bits take about 20.8 ms at 9600 baud, so 22 ms lets them leave before DTR
        // changes.
        Drain(22);
    } else {
        SetLine(QStringLiteral("RTS=OFF"));
    }
    Pause(20, true);
    SetLine(QStringLiteral("DTR=OFF"));
    Pause(5, true);
    // For example, 57600 baud is announced as 'q'; a speed not listed, such as 9600, sends a zero
    // byte.
    const char speedByte = path.BAUDRATE == 115200 ? 'p'
                         : path.BAUDRATE == 57600  ? 'q'
                         : path.BAUDRATE == 38400  ? 'r'
                         : path.BAUDRATE == 19200  ? 's'
                                                   : '\0';
    WriteRaw(QByteArray(1, speedByte));
    // The byte must be out before the speed changes below; at 9600 baud it takes about 1 ms.
    Pause(2, true);
    SetLine(QStringLiteral("DTR=ON"));
    Pause(10, true);
    SetLine(QStringLiteral("FRAME=%1,SPEED=%2").arg(FrameText()).arg(path.BAUDRATE));
    SetLine(QStringLiteral("DTR=ON"));
}

// The wake-up byte goes out as 8N1 at the configured speed after both control lines were off and
// on again. The configured frame is set afterwards, once the byte has had 2 ms to leave.
void TKomObj::WakeBrisko()
{
    SetLine(QStringLiteral("FRAME=8N1,SPEED=%1").arg(Params.Path.BAUDRATE));
    Pause(200, true);
    SetLine(QStringLiteral("DTR=OFF,RTS=OFF"));
    Pause(200, true);
    SetLine(QStringLiteral("DTR=ON,RTS=ON"));
    Pause(50, true);
    WriteRaw(QByteArray(1, '\0'));
    Pause(2, true);
    SetLine(QStringLiteral("FRAME=") + FrameText());
}

void TKomObj::HangUp()
{
    const int kind = Params.Path.KOMTYP;
    if (Dialled) {
        // Cleared before the attempt, so a second HangUp does not send the hang-up command again.
        Dialled = false;
        if (kind == pkIsdnCapi || kind == pkTapi) {
            if (port) {
                if (kind == pkIsdnCapi)
                    port->Vctl(PortCtlIsdnHangUp, 2000);
                // These kinds have no control lines to drop; closing the port ends the call.
                port->Vclose();
            }
        } else if (!ModemHangUp(1)) {
            Fail(keHangUp + Params.Path.COMNR, LangText1(5343, Params.Path.MDMNAME));
        }
    }
    if (kind != pkIsdnCapi && kind != pkTapi)
        SetLine(QStringLiteral("DTR=OFF,RTS=OFF"));
    if (kind == pkIrdaBrisko) {
        WriteRaw(QByteArray(1000, '\0'));
        Drain(1000);
    }
    LinkUp = false;
}

// Without discardAfter old input is cleared first, so that what is read next belongs to this text.
// With it, whatever arrived up to the end of sending is thrown away instead.
void TKomObj::SendText(const QByteArray& text, bool discardAfter)
{
    if (!discardAfter)
        ClearInput();
    WriteRaw(text);
    Drain(100);
    if (discardAfter)
        ClearInput();
}

void TKomObj::SendKeepingInput(const QByteArray& text)
{
    WriteRaw(text);
    Drain(100);
}

QByteArray TKomObj::ReadText()
{
    if (!port)
        return {};
    // Asks for at least one byte, even when none is waiting, and for at most 384: of 1000 waiting
    // bytes the rest stays for later calls.
    QByteArray buffer(qBound(1, port->BytesWaiting(), MaxReadChunk), '\0');
    const int n = port->Vread(buffer.data(), int(buffer.size()));
    return n > 0 ? buffer.left(n) : QByteArray();
}

// A wanted count of 0 or less means whatever is waiting, but at least one byte. The buffer must
// have room for most bytes; a failed read returns 0.
int TKomObj::ReadBytes(char* buffer, int wanted, int most)
{
    if (most <= 0 || !port)
        return 0;
    if (wanted <= 0)
        wanted = qMax(1, port->BytesWaiting());
    const int n = port->Vread(buffer, qMin(most, wanted));
    return qMax(0, n);
}

TPortTexts TKomObj::GetPortTexts() const
{
    // The first six characters and the next three are passed on separately: "123456789" gives
    // "123456" and "789".
    const QString serial = Params.StationSerial;
    return {QStringLiteral("COM%1").arg(Params.Path.COMNR), QString::number(Params.Path.BAUDRATE), FrameText(),
            serial.left(6).trimmed(), serial.mid(6, 3)};
}

// Sends a modem text byte by byte and carries out its escapes: "~" waits 500 ms and sends nothing,
// "^" turns the next character into a control character, and "^^" sends "^" itself.
void TKomObj::WriteModemText(const QString& text, int pauseAfterEach)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('~')) {
            Pause(500, true);
            continue;
        }
        char out = char(c.toLatin1());
        // "^M" gives 0x4D & 0x1F = 0x0D, a carriage return. A "^" at the very end has no partner
        // and is sent as it is.
        if (c == QLatin1Char('^') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out = next == QLatin1Char('^') ? '^' : char(next.toLatin1() & 0x1F);
        }
        WriteRaw(QByteArray(1, out));
        if (pauseAfterEach > 0)
            Pause(pauseAfterEach, true);
    }
}

void TKomObj::WriteModemString(const QString& text) { WriteModemText(text, 0); }

void TKomObj::WriteModemStringSlow(const QString& text) { WriteModemText(text, 20); }

void TKomObj::DrainModemAnswer()
{
    // The limit shrinks with the speed: 208 ms at 2400 baud, 52 ms at 9600. qMax keeps a speed of
    // 0 from dividing by zero.
    const int limit = 500000 / qMax(1, Params.Path.BAUDRATE);
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    while (clock.Elapsed(stopwatch) < limit) {
        Pause(20, true);
        // The first read without data ends the draining before the limit.
        if (ReadText().isEmpty())
            break;
    }
}

// Sends the command with a carriage return and collects the reply until it contains an accepted or
// an error answer or the time is up. An error answer ends the current attempt, not the remaining
// tries.
bool TKomObj::ModemCommand(const QString& command, const QString& okAnswers, int timeoutMs, int tries,
                           const QString& errorAnswers)
{
    // The hang-up command is sent even after a cancel.
    const bool hangUp = !command.isEmpty() && command == Params.Path.MDMENDE;
    const QStringList ok = AnswerList(okAnswers);
    const QStringList errors = AnswerList(errorAnswers);
    const TLinkClock& clock = LinkClock();
    bool success = false;
    for (int attempt = 0; attempt < tries && !success && (hangUp || NotCancelled()); ++attempt) {
        ClearInput();
        WriteModemString(command + QLatin1Char('\r'));
        QString received;
        bool answered = false;
        QElapsedTimer stopwatch;
        // Started after the command is out, so the pauses that "~" adds to it do not use up the
        // time-out.
        stopwatch.start();
        while (clock.Elapsed(stopwatch) < timeoutMs && Pause(100, hangUp)) {
            // Collected over the reads because an answer can arrive in pieces, such as "O" and
            // then "K".
            received += QString::fromLatin1(ReadText()).toUpper();
            // Tested before the error answers, so when a reply contains both, the command counts
            // as accepted.
            if (ContainsAny(received, ok)) {
                success = answered = true;
                break;
            }
            if (ContainsAny(received, errors)) {
                answered = true;
                break;
            }
        }
        // The rest of the answer, such as its line end, would otherwise run into the reply to the
        // next command.
        if (answered)
            DrainModemAnswer();
    }
    return success && (hangUp || NotCancelled());
}

// A round drops DTR for 100, 200 and then 500 ms, with the hang-up command after each drop until
// one is accepted. One try thus sends the command up to 3 times, four tries up to 12 times.
bool TKomObj::ModemHangUp(int tries)
{
    const TKomPortParameter& path = Params.Path;
    bool success = false;
    for (int round = 0; round < tries && !success; ++round)
        for (int dropMs : {100, 200, 500}) {
            SetLine(QStringLiteral("DTR=OFF"));
            Pause(dropMs, true);
            SetLine(QStringLiteral("DTR=ON"));
            if (ModemCommand(path.MDMENDE, path.MDMCMDOK, 5000, 1, path.MDMCMDERROR)) {
                success = true;
                break;
            }
        }
    // Tests whether the modem takes commands again; its result does not change that of the
    // hang-up.
    ModemCommand(path.MDMTEST, path.MDMCMDOK, 2000, 1, path.MDMCMDERROR);
    return success;
}

// The text passes through the modem writer, so "~" and "^" act as escapes in it too. Received
// bytes are upper-cased before the comparison, so expected must not contain lower-case letters.
bool TKomObj::CentralCommand(const QByteArray& text, const QByteArray& expected, int timeoutMs, int tries)
{
    const TLinkClock& clock = LinkClock();
    bool success = false;
    for (int attempt = 0; attempt < tries && !success && NotCancelled(); ++attempt) {
        // Stale input goes before the text, so a quick acknowledgement is never discarded.
        ClearInput();
        WriteModemStringSlow(QString::fromLatin1(text));
        QByteArray received;
        QElapsedTimer stopwatch;
        stopwatch.start();
        while (clock.Elapsed(stopwatch) < timeoutMs && Pause(100)) {
            received += ReadText().toUpper();
            if (received.contains(expected)) {
                success = true;
                break;
            }
        }
        if (success) {
            // Gives the rest of the reply 100 ms to arrive and throws away one read of it, so that
            // it does not reach the next step.
            Pause(100, true);
            ReadText();
        }
    }
    // An acknowledgement that arrives together with a cancel counts as a failure, so Connect does
    // not report a link.
    return success && NotCancelled();
}
