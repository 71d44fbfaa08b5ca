#pragma once

// Fills the jobs' host slot: graph refreshes after new data, the raw-data pool's conversion after
// a polling run (and the heartbeat's immediate transfer), the redundant-sensor check and script
// run configurations.

// Registers the service for the program's run (and removes it with false).
void RegisterJobHostService(bool active);
// The program closes: the raw-data conversion that runs ends after its current file and no
// further one starts (StopRawConversions does not wait); RawConversionsEnded tells when it has.
void StopRawConversions();
bool RawConversionsEnded();
