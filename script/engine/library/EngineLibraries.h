#pragma once

// Registers the engine's libraries (mathematics, date and time, strings) as internal functions,
// once per process however often and from whichever threads it is called. The script runs call
// it before their first compilation.
void RegisterEngineLibraries();
