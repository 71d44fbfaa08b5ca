#pragma once

// The program-wide table of serial-port owners: one entry per port COM1..COM32, 0 when free,
// guarded by ComPortLock (core/base/Services.h), which every claim and release holds. Port
// numbers outside 1..32 are refused, so no claim reaches past the table.

#include <QString>
#include <atomic>
#include <cstdint>

constexpr int ComPortCount = 32;

enum TComPortOwner : std::int32_t {
    ComPortFree = 0,
    ComPortInteractive = 1,
    ComPortGpsJob = 2,
    ComPortDialUp = 3,
    ComPortInmarsatJob = 4,
    ComPortSmsSender = 200,
    ComPortModbusBase = 300,
    ComPortPollingBase = 1000,
    ComPortAlarmBase = 2000,
};

inline bool IsAlarmJobOwner(std::int32_t owner) { return owner >= ComPortAlarmBase && owner < ComPortAlarmBase + 1000; }
inline bool IsPollingJobOwner(std::int32_t owner) { return owner >= ComPortPollingBase && owner < ComPortPollingBase + 1000; }
inline bool IsValidComPort(int port) { return port >= 1 && port <= ComPortCount; }

// The owner of COMn; ComPortFree for a port outside the table. The caller holds ComPortLock when
// it acts on the answer.
std::int32_t ComPortOwner(int port);
// Sets the owner of COMn (ComPortFree releases it); false for a port outside the table.
bool SetComPortOwner(int port, std::int32_t owner);
// Releases COMn only while expected still holds it; true when it did.
bool ReleaseComPortOf(int port, std::int32_t expected);

// The text the busy message adds for an owner.
QString ComPortOwnerText(std::int32_t owner);

// Set while communication is debugged: serial open texts get a trace layer.
inline std::atomic<bool> CommDebugMode{false};
