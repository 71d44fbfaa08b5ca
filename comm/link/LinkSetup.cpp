/*
 * Prepares the links at start-up: port devices are read from two settings roots, merged port by
 * port and set before the path and claim services are registered.
 */
#include "comm/link/LinkSetup.h"

#include "comm/link/ComPortClaims.h"
#include "comm/link/ComPortOwners.h"
#include "comm/paths/CommPaths.h"
#include "platform/port/TraceChannel.h"
#include "platform/port/Vport.h"
#include "platform/settings/Registry.h"

#include <array>

namespace {

using TComDevices = std::array<QString, ComPortCount + 1>;

// The devices the root's key names, by port number; empty where it names none.
TComDevices ComDevicesIn(TRegRoot root)
{
    // Slot 0 stays unused, so the port number is the index; if the key does not open, every name
    // stays empty.
    TComDevices devices;
    TRegistry registry(root, true);
    if (registry.OpenKey(QString::fromLatin1(ComPortDevicesKey), false))
        for (int port = 1; port <= ComPortCount; ++port)
            devices[size_t(port)] =
                registry.ReadString(QStringLiteral("COM%1").arg(port)).value_or(QString()).trimmed();
    return devices;
}

}  // namespace

void LoadComPortDevices()
{
    const TComDevices machine = ComDevicesIn(TRegRoot::LocalMachine);
    const TComDevices user = ComDevicesIn(TRegRoot::CurrentUser);
    // The choice is made per port: with COM3 in both roots and COM4 only in the user's, COM3 comes
    // from the machine and COM4 from the user.
    for (size_t port = 1; port <= ComPortCount; ++port)
        SetComPortDevice(int(port), machine[port].isEmpty() ? user[port] : machine[port]);
}

void StartCommLink()
{
    LoadComPortDevices();
    SetPortTraceFolder(CommPathFolder());
    RegisterCommPathService();
    RegisterComPortClaimService(true);
}
