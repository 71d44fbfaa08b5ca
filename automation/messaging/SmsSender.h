#pragma once

// Sends one SMS through a GSM modem on a serial line with AT commands in text mode. The other
// line types of the settings (paging protocols over an analogue modem, ISDN) have no transport
// on this platform and are reported as such.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// GSM 03.38 default alphabet code of a Windows-1252 character; unlisted characters become a
// space.
unsigned char GsmCharacter(unsigned char windowsCode);
// The text as the modem is sent it: at most 160 characters, each through GsmCharacter.
QByteArray GsmText(const QString& text);

// The serial line the modem hangs on.
class ISerialLine {
public:
    virtual ~ISerialLine() = default;
    virtual bool Write(const QByteArray& bytes) = 0;  // waits until written
    // Reads what arrives within waitMs, at most maxBytes.
    virtual QByteArray Read(int maxBytes, int waitMs) = 0;
    virtual void FlushInput() = 0;
};

// A serial device opened with termios: speed in baud, RTS/CTS flow control or none. Null with
// error set when it cannot be opened.
std::unique_ptr<ISerialLine> OpenSerialLine(const QString& device, int baud, bool rtsCts, QString& error);

struct TSmsSettings {
    int LineType = 0;      // 1 GSM modem; 2 analogue modem, 3 ISDN: not available here
    QString Device;        // serial device of the modem
    int Baud = 9600;
    bool RtsCts = true;
    QString InitString;
    int ReadAttempts = 15;  // reads one pause apart while waiting for "OK"
    int PauseMs = 1000;     // between reads; the command pauses scale with it
};

// The baud rate of the settings' index (0..5: 2400 .. 115200; others 9600).
int SmsBaudRate(int index);

// Sends the SMS. True only when the modem confirmed it with "OK"; otherwise false with error.
// lineOpener opens the line (tests give a pseudo-terminal); empty uses OpenSerialLine.
using TLineOpener = std::function<std::unique_ptr<ISerialLine>(const TSmsSettings&, QString& error)>;
bool SendSms(const TSmsSettings& settings, const QString& number, const QString& text, QString& error,
             const TLineOpener& lineOpener = {});
