#pragma once

// The link to one water-quality sonde on a COM port: claims the port in the port-owner table,
// opens it through the port library, wakes the sonde with a break, finds it by identification
// (optionally at a second speed), logs in, and runs framed request/reply transactions. Used by
// one thread at a time; Abort may be set from any thread and ends every wait early.

#include "comm/link/XmodemFile.h"
#include "core/base/DateHelpers.h"
#include "sonde/link/SondeFrame.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class Vport;

// Where file transfers show their progress (text, percent 0..100, total, done).
using TSondeProgress = std::function<void(const QString& text, int percent, int total, int done)>;

// The owner code of a sonde's claim on COMn.
inline int SondeOwnerCode(int port) { return 299 + port; }

class TModBusKomObj {
public:
    explicit TModBusKomObj(TSondeProgress progress = {});
    ~TModBusKomObj();
    TModBusKomObj(const TModBusKomObj&) = delete;
    TModBusKomObj& operator=(const TModBusKomObj&) = delete;

    int Port = 1;
    QString Frame = QStringLiteral("8E1");
    QString Speed = QStringLiteral("19200");
    bool BaudScan = true;
    bool ExtendedTimeout = false;
    std::uint8_t Address = 0;
    std::atomic<bool> Abort{false};

    // Identification, filled once by the first login.
    QString Manufacturer, SerialNumber, Model, SoftwareRevision, ModbusRevision;
    int FirstSlot = 4;
    TDateTime ManufactureDate = 0;

    // The last failed request: its function code, the reply's second and third byte, the text.
    int LastFunction = 0;
    int LastReplyFunction = 0;
    int LastExceptionCode = 0;
    QString LastErrorText;

    bool PortOpen() const { return vport != nullptr; }
    Vport* Line() const { return vport.get(); }

    bool OpenPort(int ownerCode);
    void ClosePort();
    int ReadAvailable(char* buffer, int most);
    int WriteFrame(const QByteArray& frame);
    // A frame that ended with a valid CRC, or empty; timeoutMs 0 or less means 1500 ms.
    QByteArray ReceiveFrame(int timeoutMs);
    // The reply to one request, or empty (no reply, bad CRC twice, or an exception reply).
    QByteArray Transact(std::uint8_t function, const QByteArray& data = {});
    // Transact in two halves, so work can be done while the sonde answers: the request goes out,
    // and AwaitReply (due before any other request) collects its reply as Transact would.
    void SendRequest(std::uint8_t function, const QByteArray& data = {});
    QByteArray AwaitReply();
    // As Transact, for an exchange that carries a password either way: its bytes stay out of the
    // port trace.
    QByteArray TransactUntraced(std::uint8_t function, const QByteArray& data = {});
    // Model + " / " + serial number of the sonde found, or empty (the port is then closed).
    QString Connect();
    // As Connect, then identifies and logs in; level is the granted level. Empty when anything
    // failed (a refused password keeps the port open, as the sonde stays awake).
    QString Login(int& level, const QByteArray& password);
    void Logout();
    bool TransferFile(const QString& file, char direction, int timeoutMs);
    // A software file for the sonde by XMODEM: the line at frame 8N1 after the sonde's 2 s start,
    // input discarded, the frame restored afterwards.
    bool SendSoftwareFile(const QString& file);

private:
    bool Pause(int milliseconds);
    void SendBreak();
    void SetupLine();
    QString Identify();
    bool ReadIdentification();
    void ClearLastError();

    TSondeProgress progress;
    std::uint8_t requestFunction = 0;  // the request sent last, for its reply and a second try
    QByteArray requestFrame;
    std::unique_ptr<Vport> vport;
    int claimedPort = 0;
};
