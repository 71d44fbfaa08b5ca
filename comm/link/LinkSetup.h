#pragma once

// Start-up of the logger links: the devices of the COM ports from the settings, the trace folder,
// and the communication-path service of the shell's start-up. Called once by the program.

// Settings key whose string values "COM1".."COM32" name the device of each port
// ("/dev/ttyUSB0", "tcp://host:port"): the machine's, beside its other communication settings,
// else the current user's; a port without a value uses /dev/ttyS<n-1>.
inline constexpr const char* ComPortDevicesKey = "Software\\Zuv-Caldrix\\Vantor3\\Communication\\Ports";

// Sets the COM devices from the settings, the machine's before the user's.
void LoadComPortDevices();
// LoadComPortDevices, trace files into the program's data folder, the path service.
void StartCommLink();
