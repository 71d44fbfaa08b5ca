/*
 * Publishes this object's slots on the session bus and passes incoming macro text, split into
 * lines, to a replaceable handler.
 */
#include "platform/ipc/IpcServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QRegularExpression>

TIpcServer::TIpcServer(QObject* parent) : QObject(parent) {}

TIpcServer::~TIpcServer()
{
    Stop();
}

bool TIpcServer::Start(QString& error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = bus.lastError().message();
        return false;
    }
    // The object is registered before the name, so a client that sees the name finds the object
    // there.
    if (!bus.registerObject(IpcObjectPath, this, QDBusConnection::ExportAllSlots)) {
        error = bus.lastError().message();
        return false;
    }
    if (!bus.registerService(IpcServiceName)) {
        error = bus.lastError().message();
        bus.unregisterObject(IpcObjectPath);
        return false;
    }
    registered = true;
    return true;
}

void TIpcServer::Stop()
{
    // Makes repeated calls harmless, including the destructor's after an explicit stop.
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(IpcServiceName);
    bus.unregisterObject(IpcObjectPath);
    registered = false;
}

void TIpcServer::ExecuteMacro(const QString& lines)
{
    // "\r\n" is tried first so that it counts as one break: "a\r\nb" gives two lines, not three.
    if (MacroHandler)
        MacroHandler(lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
}

QString TIpcServer::ServerItem() const
{
    return serverItem;
}
