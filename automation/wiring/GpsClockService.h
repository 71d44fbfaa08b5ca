#pragma once

// Fills the GPS job's service slot with the communication subsystem's clock check.

// Registers the service for the program's run (and removes it with false).
void RegisterGpsClockService(bool active);
