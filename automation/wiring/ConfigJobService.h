#pragma once

// Fills the configuration lists' job slot (IConfigJobService) with the job scheduler: job states,
// activation and one-off polling runs of polling and alarm configurations.

// Registers the service for the program's run (and removes it with false).
void RegisterConfigJobService(bool active);
