#pragma once

// Fills the jobs' host slot: graph refreshes after new data, the raw-data pool's conversion after
// a polling run (and the heartbeat's immediate transfer), the redundant-sensor check and script
// run configurations.

// Registers the service for the program's run (and removes it with false).
void RegisterJobHostService(bool active);
