#pragma once

// Fills the jobs' host slot: graph refreshes after new data, the raw-data conversion after a
// polling run, the redundant-sensor check and script run configurations.

// Registers the service for the program's run (and removes it with false).
void RegisterJobHostService(bool active);
