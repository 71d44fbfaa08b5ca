#include "comm/link/LinkSetup.h"

#include "comm/link/ComPortClaims.h"
#include "comm/link/ComPortOwners.h"
#include "comm/paths/CommPaths.h"
#include "platform/port/TraceChannel.h"
#include "platform/port/Vport.h"
#include "platform/settings/Registry.h"

void LoadComPortDevices()
{
    TRegistry registry(TRegRoot::CurrentUser, true);
    const bool open = registry.OpenKey(QString::fromLatin1(ComPortDevicesKey), false);
    for (int port = 1; port <= ComPortCount; ++port)
        SetComPortDevice(port, open ? registry.ReadString(QStringLiteral("COM%1").arg(port)).value_or(QString()).trimmed()
                                    : QString());
}

void StartCommLink()
{
    LoadComPortDevices();
    SetPortTraceFolder(CommPathFolder());
    RegisterCommPathService();
    RegisterComPortClaimService(true);
}
