#pragma once

// Claims of a serial port by the program's own users (dial-up networking, SMS sending, the
// connection objects). A port that an alarm job only holds while it waits for calls is taken
// from that job; a job busy with a call, and every other owner, keep theirs.

#include <cstdint>

// Frees COMn from alarm job `job` (the port's owner): false while the job is busy with a call.
// A vanished job's claim is cleared. The caller holds ComPortLock.
bool FreeComPortFromAlarmJob(int port, int job);

// Makes owner the owner of COMn when the port is free or could be freed from a waiting alarm
// job; false when it stays busy or is outside the table. Takes ComPortLock.
bool ClaimComPort(int port, std::int32_t owner);

// Registers the claims above as the program's IComPortClaimService; false unregisters.
void RegisterComPortClaimService(bool on);
