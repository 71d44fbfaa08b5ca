#pragma once

// The job functions of scripts reach the program's job scheduler through this service.
void RegisterScriptJobService(bool on);
