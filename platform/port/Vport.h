#pragma once

// The port library: handles to open ports built from open texts (platform/port/PortOpenText.h),
// and Vport, one handle with the library's operations as methods and its seven events as
// overridable operations.
//
// Layers and their backends: "COM:n" a serial line through termios, on the device configured for
// COMn (SetComPortDevice; default /dev/ttyS<n-1>; "tcp://host:port" for a serial device server
// on the network), or the option DEVICE; "ASYNC" above it;
// "TCP:port,HOST=host" a TCP socket; "TRACE:file" a trace file in the trace folder;
// "ATMODEM:number" a Hayes modem dialled over the layer below (options INIT, DIALPREFIX,
// OTIMEOUT); pushed "XMODEM,DIRECTION=READ|WRITE,OTIMEOUT=ms" a 1K XMODEM transfer. ISDN (CAPI,
// X.75), TAPI, IrDA, paging (SMS, TAP, UCP) and dial-up (RAS) are not on this system: opening
// them fails with PortErrorNotAvailable and a text saying so.
//
// Reads never block past the read time-out (control 0x202011, in ms; 0 until set); a read that
// would wait ends at once with PortAborted when the cancel flag is set (bytes already there are
// still taken, and writes still go out, so a link can be hung up after a cancel). One handle is used by one thread at a time;
// the handle table itself is safe from any thread.

#include "platform/port/PortChannel.h"

#include <QString>
#include <atomic>

// Control codes (Vctl).
constexpr int PortCtlReadTimeout = 0x202011;  // argument: ms a read waits for its bytes
constexpr int PortCtlIsdnHangUp = 0x202012;
constexpr int PortCtlReadAll = 0x202014;      // argument 1: a read waits for all its bytes
constexpr int PortCtlDiscardInput = 0x202015;
constexpr int PortCtlDrain = 0x202017;        // argument: ms to wait until all output is sent
// Status codes (Vstat).
constexpr int PortStatWaiting = 0x202001;
constexpr int PortStatPending = 0x202003;
constexpr int PortStatTransmitSpace = 0x202005;
constexpr int PortStatLink = 0x20200F;        // bit 0 connected, bit 4 failed
constexpr int PortStatEvents = 0x202020;      // event bits now due (masks below)
// Event masks.
enum TPortEvent : int {
    PortEventConnect = 1,
    PortEventCanRead = 2,
    PortEventCanWrite = 4,
    PortEventDisconnect = 8,
    PortEventError = 16,
    PortEventNonStandard = 32,
    PortEventProtocol = 64,
};

using TPortEventCallback = void (*)(void* object, int mask);
// Registers the callback of one event of an open handle; Vwait calls it with object.
int Vsetevent(int handle, int mask, TPortEventCallback callback, void* object);

// The device of serial port COMn; a device set here replaces the default /dev/ttyS<n-1>
// (USB adapters: /dev/ttyUSB0, ...). An empty device restores the default.
void SetComPortDevice(int number, const QString& device);
QString ComPortDevice(int number);

class Vport {
public:
    Vport() = default;
    // Destroying a Vport does not close its handle.
    virtual ~Vport() = default;
    Vport(const Vport&) = delete;
    Vport& operator=(const Vport&) = delete;

    int Handle() const { return handle; }

    int Vopen(const QString& openText);  // the handle, -1 when one is held or the open fails
    int Vclose();                        // handle -1 in every case
    int Vsetpar(const QString& parameters);
    int Vgetpar(const QString& name, QString& value);
    int Vread(char* buffer, int count);  // bytes read; negative error; PortAborted on cancel
    int Vwrite(const char* buffer, int count);
    int Vctl(int code, int argument);
    int Vstat(int code);
    int Vpush(Vport* base, const QString& layerText);  // stacks a layer on base's handle
    int Vwait(int mask, int timeoutMs);  // waits for one of the events, fires due events, Vstat(0x202020)
    int Verror(QString& text);           // last error code and text of this thread

    // The flag that aborts this handle's waits; the caller keeps it alive while the port is open.
    void SetCancelFlag(const std::atomic<bool>* flag);

    virtual void OnCONNECT() {}
    virtual void OnCANREAD() {}
    virtual void OnCANWRITE() {}
    virtual void OnDISCONNECT() {}
    virtual void OnERROR() {}
    virtual void OnNONSTD() {}
    virtual void OnPROTOCOL() {}

protected:
    void RegisterEvents();

private:
    int handle = -1;
    const std::atomic<bool>* cancel = nullptr;
};
