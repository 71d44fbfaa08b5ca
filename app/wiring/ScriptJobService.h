#pragma once

// The job functions of scripts reach the program's job scheduler through this service, and
// finished jobs reach the scripts' OnJobDone registrations.
void RegisterScriptJobService(bool on);
