/*
 * Keeps the owner code of each serial port and turns a code into text for the user. The table
 * functions take ComPortLock themselves, but a caller that reads and then writes must hold the
 * lock across both calls.
 */
#include "comm/link/ComPortOwners.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"

#include <array>

namespace {
// Zero is ComPortFree, so the ports start free; COM1 is entry 0.
std::array<std::int32_t, ComPortCount> owners{};
}

std::int32_t ComPortOwner(int port)
{
    std::lock_guard lock(ComPortLock);
    return IsValidComPort(port) ? owners[size_t(port - 1)] : ComPortFree;
}

// Overwrites the present owner unasked, so the caller has to check it first.
bool SetComPortOwner(int port, std::int32_t owner)
{
    std::lock_guard lock(ComPortLock);
    if (!IsValidComPort(port))
        return false;
    owners[size_t(port - 1)] = owner;
    return true;
}

bool ReleaseComPortOf(int port, std::int32_t expected)
{
    std::lock_guard lock(ComPortLock);
    if (!IsValidComPort(port) || owners[size_t(port - 1)] != expected)
        return false;
    owners[size_t(port - 1)] = ComPortFree;
    return true;
}

QString ComPortOwnerText(std::int32_t owner)
{
    switch (owner) {
    case ComPortFree: return {};
    case ComPortInteractive: return QStringLiteral(" (") + LangText(5355) + QStringLiteral(")");
    case ComPortGpsJob: return QStringLiteral(" (GPS time sync. job)");
    case ComPortDialUp: return QStringLiteral(" (RAS job)");
    case ComPortInmarsatJob: return QStringLiteral(" (Inmarsat-C job)");
    default: break;
    }
    // The ranges carry a number above their base: 305 gives MODBUS 5, 1012 polling job 12 and 2007
    // alarm job 7.
    if (owner >= ComPortModbusBase && owner < ComPortPollingBase)
        return QStringLiteral(" (MODBUS-Master) %1").arg(owner - ComPortModbusBase);
    if (IsPollingJobOwner(owner))
        return QStringLiteral(" (") + LangText(5550) + QStringLiteral(") %1").arg(owner - ComPortPollingBase);
    if (IsAlarmJobOwner(owner))
        return QStringLiteral(" (") + LangText(5610) + QStringLiteral(") %1").arg(owner - ComPortAlarmBase);
    return QStringLiteral(" (internal but unknown) %1").arg(owner);
}
