/*
 * Keeps a table from handle numbers to stacks of channels and carries out Vport's operations on
 * them. Vopen parses an open text, builds the channels from the port upward and registers the
 * stack; later operations look the handle up and work on the top channel. Vpush makes a second
 * handle whose transfer layer runs over the top channel of another port. Failures recorded through
 * Fail are kept per thread for Verror. The mutex guards the handle and COM device tables, not the
 * channels, so slow opening, reading and closing happen outside it.
 */
#include "platform/port/Vport.h"

#include "platform/port/FdChannel.h"
#include "platform/port/ModemChannel.h"
#include "platform/port/PortOpenText.h"
#include "platform/port/TraceChannel.h"
#include "platform/port/XmodemChannel.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QSet>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int TransmitBufferSize = 4096;
constexpr int EventCount = 7;

// One open port. An upper channel is given a plain pointer to the one below it, which the vector
// owns, so no channel may go while a layer above it is in use. Top() needs at least one channel,
// which a registered entry has.
struct TEntry {
    std::vector<std::unique_ptr<TPortChannel>> channels;  // bottom first; the last is the top
    int base = -1;                                        // the handle a pushed layer stands on
    int readTimeoutMs = 0;
    bool readAll = false;
    bool connectReported = false;
    std::array<std::pair<TPortEventCallback, void*>, EventCount> events{};
    TPortChannel* Top() const { return channels.back().get(); }
};

// Guards handles, nextHandle and comDevices. It is not recursive: code that holds it must not call
// Lookup, Register or ComPortDevice.
std::mutex tableMutex;
std::map<int, std::shared_ptr<TEntry>> handles;
int nextHandle = 0;
QHash<int, QString> comDevices;

// A later success does not clear these, so they are meaningful only right after a failure.
thread_local int lastErrorCode = 0;
thread_local QString lastErrorText;

int Fail(int code, const QString& text)
{
    lastErrorCode = code;
    lastErrorText = text;
    return code;
}

// Hands out a shared pointer, so an entry that Vclose removes meanwhile lives until the operation
// holding it returns.
std::shared_ptr<TEntry> Lookup(int handle)
{
    std::lock_guard lock(tableMutex);
    const auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second;
}

// Numbers count up from 0 and are not reused, so a stale handle is not found instead of reaching a
// newer port.
int Register(std::shared_ptr<TEntry> entry)
{
    std::lock_guard lock(tableMutex);
    handles[nextHandle] = std::move(entry);
    return nextHandle++;
}

const QSet<QString>& UnavailableLayers()
{
    static const QSet<QString> names = {QStringLiteral("CAPI"), QStringLiteral("X.75"), QStringLiteral("TAPI"),
                                        QStringLiteral("IRDA"), QStringLiteral("SMS"),  QStringLiteral("TAP"),
                                        QStringLiteral("UCP"),  QStringLiteral("RAS")};
    return names;
}

// Applies the options in text order and stops at the first one refused. Keys outside the list are
// skipped without an error, so DEVICE, already used to find the line, is not sent to the channel.
int ApplyOptions(TPortChannel* channel, const TPortLayer& layer, const QStringList& keys)
{
    for (const auto& [key, value] : layer.Options)
        if (keys.contains(key)) {
            const int r = channel->SetParameter(key, value);
            if (r < 0)
                return Fail(r, QStringLiteral("%1=%2 cannot be set").arg(key, value));
        }
    return PortOk;
}

// Builds the channel stack of an open text from its lowest layer up.
int BuildStack(const std::vector<TPortLayer>& layers, const QString& openText, const std::atomic<bool>* cancel,
               TEntry& entry)
{
    // All layers are checked before anything is opened, so a text with such a layer touches no
    // line or connection.
    for (const TPortLayer& layer : layers)
        if (UnavailableLayers().contains(layer.Name))
            return Fail(PortErrorNotAvailable, QStringLiteral("%1 is not available on this system").arg(layer.Name));
    QString error;
    // ParsePortOpenText refuses a text without layers, so back() is valid.
    const TPortLayer& bottom = layers.back();
    if (bottom.Name == QLatin1String("COM")) {
        bool ok = false;
        const int number = bottom.Argument.toInt(&ok);
        if (!ok || number < 1 || number > 255)
            return Fail(PortErrorText, QStringLiteral("COM port \"%1\" is not a port number").arg(bottom.Argument));
        const QString device = bottom.HasOption(QStringLiteral("DEVICE")) ? bottom.Option(QStringLiteral("DEVICE"))
                                                                         : ComPortDevice(number);
        // A port set to "tcp://host:port" is a serial device server reached over TCP.
        const QUrl url(device);
        auto channel = url.scheme() == QLatin1String("tcp")
                           ? OpenTcpChannel(url.host(), url.port(), 10000, cancel, &error)
                           : OpenSerialChannel(device, &error);
        if (!channel)
            return Fail(PortErrorOpen, QStringLiteral("COM%1 cannot be opened (%2)").arg(number).arg(error));
        entry.channels.push_back(std::move(channel));
        const int r = ApplyOptions(entry.Top(), bottom,
                                   {QStringLiteral("FRAME"), QStringLiteral("SPEED"), QStringLiteral("FLOW")});
        if (r < 0)
            return r;
    } else if (bottom.Name == QLatin1String("TCP")) {
        bool ok = false;
        const int port = bottom.Argument.toInt(&ok);
        const QString host = bottom.Option(QStringLiteral("HOST"));
        if (!ok || port < 1 || port > 65535 || host.isEmpty())
            return Fail(PortErrorText, QStringLiteral("TCP needs a port and a HOST option"));
        const int timeout = bottom.HasOption(QStringLiteral("OTIMEOUT")) ? bottom.Option(QStringLiteral("OTIMEOUT")).toInt() : 10000;
        auto channel = OpenTcpChannel(host, port, timeout, cancel, &error);
        if (!channel)
            return Fail(PortErrorOpen, error);
        entry.channels.push_back(std::move(channel));
    } else {
        return Fail(PortErrorText, QStringLiteral("\"%1\" has no port at its bottom").arg(openText));
    }
    // Walks from the second lowest layer to the top. For TRACE:a/ASYNC/COM:1 the COM channel is
    // open already, ASYNC adds no channel, and TRACE is put on the COM channel.
    for (auto layer = std::next(layers.rbegin()); layer != layers.rend(); ++layer) {
        TPortChannel* lower = entry.Top();
        if (layer->Name == QLatin1String("ASYNC")) {
            if (bottom.Name != QLatin1String("COM"))
                return Fail(PortErrorText, QStringLiteral("ASYNC needs a COM port below it"));
        } else if (layer->Name == QLatin1String("TRACE")) {
            // Windows paths and folders in the name are dropped: traces stay in the trace folder.
            const QString file = QFileInfo(QString(layer->Argument).replace('\\', '/')).fileName();
            if (file.isEmpty())
                return Fail(PortErrorText, QStringLiteral("TRACE needs a file name"));
            entry.channels.push_back(
                std::make_unique<TTraceChannel>(lower, PortTraceFolder() + '/' + file, MaskPortOpenText(openText)));
        } else if (layer->Name == QLatin1String("ATMODEM")) {
            auto modem = std::make_unique<TModemChannel>(lower);
            const int timeout = layer->HasOption(QStringLiteral("OTIMEOUT")) ? layer->Option(QStringLiteral("OTIMEOUT")).toInt() : 60000;
            // Dials before the modem joins the stack: on failure the modem object is destroyed
            // here and Vopen finishes only the channels below it.
            const int r = modem->Dial(layer->Option(QStringLiteral("INIT")), layer->Option(QStringLiteral("DIALPREFIX")),
                                      layer->Argument, timeout, cancel, &error);
            if (r < 0)
                return Fail(r, error);
            entry.channels.push_back(std::move(modem));
        } else {
            return Fail(PortErrorText, QStringLiteral("unknown layer \"%1\"").arg(layer->Name));
        }
    }
    return PortOk;
}

// Goes from the top down, since a layer may still send through those below it while finishing.
// Results are ignored because the open has already failed and its error is recorded.
void FinishStack(TEntry& entry)
{
    for (auto it = entry.channels.rbegin(); it != entry.channels.rend(); ++it)
        (*it)->Finish();
}

void PortEventCallback(void* object, int mask)
{
    auto* port = static_cast<Vport*>(object);
    switch (mask) {
    case PortEventConnect: port->OnCONNECT(); break;
    case PortEventCanRead: port->OnCANREAD(); break;
    case PortEventCanWrite: port->OnCANWRITE(); break;
    case PortEventDisconnect: port->OnDISCONNECT(); break;
    case PortEventError: port->OnERROR(); break;
    case PortEventNonStandard: port->OnNONSTD(); break;
    default: port->OnPROTOCOL(); break;
    }
}

// A mask of 8 gives 3; 0 or a combination such as 6 gives -1, as a callback belongs to a single
// event.
int EventIndex(int mask)
{
    for (int i = 0; i < EventCount; ++i)
        if (mask == 1 << i)
            return i;
    return -1;
}

}  // namespace

// Replaces the earlier callback, including the one that leads to Vport's own On methods. A null
// callback silences the event, as Vwait tests for it.
int Vsetevent(int handle, int mask, TPortEventCallback callback, void* object)
{
    const auto entry = Lookup(handle);
    const int index = EventIndex(mask);
    if (!entry || index < 0)
        return Fail(PortErrorHandle, QStringLiteral("no such handle or event"));
    entry->events[size_t(index)] = {callback, object};
    return PortOk;
}

void SetComPortDevice(int number, const QString& device)
{
    std::lock_guard lock(tableMutex);
    if (device.isEmpty())
        comDevices.remove(number);
    else
        comDevices[number] = device;
}

QString ComPortDevice(int number)
{
    std::lock_guard lock(tableMutex);
    // COM numbers start at 1, ttyS numbers at 0: COM3 is /dev/ttyS2 by default.
    return comDevices.value(number, QStringLiteral("/dev/ttyS%1").arg(number - 1));
}

int Vport::Vopen(const QString& openText)
{
    if (handle >= 0)
        return -1;
    QString error;
    const auto layers = ParsePortOpenText(openText, &error);
    if (!layers) {
        Fail(PortErrorText, error);
        return -1;
    }
    // Stays out of the table until it is complete, so no other thread can look up a half-built
    // stack.
    auto entry = std::make_shared<TEntry>();
    if (BuildStack(*layers, openText, cancel, *entry) < 0) {
        FinishStack(*entry);
        return -1;
    }
    handle = Register(std::move(entry));
    RegisterEvents();
    return handle;
}

// Takes the entry out of the table first, then finishes the channels outside the lock, because
// finishing can wait for a peer, as an XMODEM transfer does.
int Vport::Vclose()
{
    std::shared_ptr<TEntry> entry;
    {
        std::lock_guard lock(tableMutex);
        const auto it = handles.find(handle);
        if (it != handles.end()) {
            entry = it->second;
            handles.erase(it);
        }
    }
    handle = -1;
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    int result = PortOk;
    for (auto it = entry->channels.rbegin(); it != entry->channels.rend(); ++it) {
        const int r = (*it)->Finish();
        // Each channel is finished even after one has failed, and the first negative result is
        // kept: 0, -3, 0 gives -3.
        result = result < 0 ? result : r;
    }
    return result < 0 ? Fail(result, QStringLiteral("closing the port failed")) : PortOk;
}

int Vport::Vsetpar(const QString& parameters)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    QString error;
    const auto pairs = ParsePortParameterText(parameters, &error);
    if (!pairs)
        return Fail(PortErrorText, error);
    // The whole text is parsed by now, so a malformed one sets nothing. When a parameter is
    // refused, those before it stay set.
    for (const auto& [key, value] : *pairs) {
        const int r = entry->Top()->SetParameter(key, value);
        if (r < 0)
            return Fail(r, QStringLiteral("%1=%2 cannot be set").arg(key, value));
    }
    return PortOk;
}

int Vport::Vgetpar(const QString&, QString&)
{
    return Fail(PortErrorParameter, QStringLiteral("parameters cannot be read back"));
}

// Reads before looking at end, cancel and time-out, so bytes already there are delivered. Without
// readAll the first bytes end the read. With it, a time-out of 1000, a count of 10 and 4 bytes
// there at once, the call waits up to a second for the other 6 and then returns 4. The time runs
// from the start of the call, not from the last byte.
int Vport::Vread(char* buffer, int count)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    TPortChannel* top = entry->Top();
    QElapsedTimer timer;
    timer.start();
    int got = 0;
    for (;;) {
        const int n = top->Read(buffer + got, count - got);
        // Bytes already taken go before the error, or the caller would lose them.
        if (n < 0)
            return got > 0 ? got : Fail(n, QStringLiteral("reading the port failed"));
        got += n;
        if (got >= count || (got > 0 && !entry->readAll) || top->AtEnd())
            return got;
        // A cancel ends the waiting, not the taking of bytes that are there.
        if (PortCancelled(cancel))
            return got > 0 ? got : Fail(PortAborted, QStringLiteral("aborted"));
        const int left = entry->readTimeoutMs - int(timer.elapsed());
        if (left <= 0)
            return got;
        top->WaitReadable(left, cancel);
    }
}

int Vport::Vwrite(const char* buffer, int count)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    const int n = entry->Top()->Write(buffer, count);
    return n < 0 ? Fail(n, QStringLiteral("writing the port failed")) : n;
}

int Vport::Vctl(int code, int argument)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    switch (code) {
    // A negative time-out becomes 0, with which Vread tries once and does not wait.
    case PortCtlReadTimeout: entry->readTimeoutMs = qMax(0, argument); return PortOk;
    case PortCtlReadAll: entry->readAll = argument != 0; return PortOk;
    case PortCtlDiscardInput: return entry->Top()->Discard();
    case PortCtlDrain: return entry->Top()->Drain(argument);
    case PortCtlIsdnHangUp: return Fail(PortErrorNotAvailable, QStringLiteral("ISDN is not available on this system"));
    default: return Fail(PortErrorParameter, QStringLiteral("unknown control code"));
    }
}

int Vport::Vstat(int code)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    TPortChannel* top = entry->Top();
    switch (code) {
    case PortStatWaiting: return top->BytesWaiting();
    case PortStatPending: return top->BytesPending();
    // With 5000 bytes pending this gives 0, not -904.
    case PortStatTransmitSpace: return qMax(0, TransmitBufferSize - top->BytesPending());
    case PortStatLink: return top->LinkState();
    case PortStatEvents: {
        // Writing always counts as possible. Connect is due until Vwait has reported it,
        // disconnect as long as the link state shows its bit.
        int due = (top->BytesWaiting() > 0 ? PortEventCanRead : 0) | PortEventCanWrite;
        if (!entry->connectReported && (top->LinkState() & 1))
            due |= PortEventConnect;
        if (top->LinkState() & 0x10)
            due |= PortEventDisconnect;
        return due;
    }
    default: return Fail(PortErrorParameter, QStringLiteral("unknown status code"));
    }
}

// Gives this Vport a handle of its own, with a single channel working over base's top channel.
// That channel is not owned here: close the pushed port before base, as its layer still sends
// through base while finishing and resumes flow control there when destroyed. Other traffic on
// base during the transfer would mix with its blocks.
int Vport::Vpush(Vport* base, const QString& layerText)
{
    const auto baseEntry = base ? Lookup(base->handle) : nullptr;
    if (!baseEntry || handle >= 0)
        return -1;
    QString error;
    const auto layers = ParsePortOpenText(layerText, &error);
    if (!layers || layers->size() != 1 || layers->front().Name != QLatin1String("XMODEM")) {
        Fail(PortErrorText, layers ? QStringLiteral("\"%1\" is not a layer to push").arg(layerText) : error);
        return -1;
    }
    const TPortLayer& layer = layers->front();
    const QString direction = layer.Option(QStringLiteral("DIRECTION")).toUpper();
    if (direction != QLatin1String("READ") && direction != QLatin1String("WRITE")) {
        Fail(PortErrorText, QStringLiteral("XMODEM needs DIRECTION=READ or WRITE"));
        return -1;
    }
    const int timeout = layer.HasOption(QStringLiteral("OTIMEOUT")) ? layer.Option(QStringLiteral("OTIMEOUT")).toInt() : 10000;
    auto entry = std::make_shared<TEntry>();
    entry->base = base->handle;
    // The flag of base comes before this port's own, so cancelling base also stops the transfer
    // over it.
    entry->channels.push_back(std::make_unique<TXmodemChannel>(baseEntry->Top(), direction == QLatin1String("WRITE"),
                                                               timeout, base->cancel ? base->cancel : cancel));
    handle = Register(std::move(entry));
    RegisterEvents();
    return handle;
}

int Vport::Vwait(int mask, int timeoutMs)
{
    const auto entry = Lookup(handle);
    if (!entry)
        return Fail(PortErrorHandle, QStringLiteral("port not open"));
    // Waits only when none of the wanted events is due and reading is among them. Writing is
    // always due, so a mask with PortEventCanWrite never waits.
    if (!(Vstat(PortStatEvents) & mask) && (mask & PortEventCanRead))
        entry->Top()->WaitReadable(timeoutMs, cancel);
    const int due = Vstat(PortStatEvents);
    for (int i = 0; i < EventCount; ++i) {
        // The pair is copied and entry is held here, so a callback may register another one or
        // close the port while the loop runs.
        const auto [callback, object] = entry->events[size_t(i)];
        if ((due & mask & (1 << i)) && callback)
            callback(object, 1 << i);
    }
    // Marked even when mask leaves connect out, since the returned bits tell the caller of it.
    if (due & PortEventConnect)
        entry->connectReported = true;
    return due;
}

int Vport::Verror(QString& text)
{
    text = lastErrorText.left(257);
    return lastErrorCode;
}

// Set it before Vopen or Vpush: opening, dialling and the transfer channel receive the pointer as
// it is then, while Vread and Vwait use the current one.
void Vport::SetCancelFlag(const std::atomic<bool>* flag) { cancel = flag; }

// Needs the handle from Register, so it runs after it.
void Vport::RegisterEvents()
{
    for (int i = 0; i < EventCount; ++i)
        Vsetevent(handle, 1 << i, PortEventCallback, this);
}
