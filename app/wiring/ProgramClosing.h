#pragma once

// The program's closing order, in one place, for the program and for the tests that close the
// main window as the program does.

#include <QDeadlineTimer>

class TSplashForm;
class TVantor3Form;

// Runs once the event loop has ended. First nothing takes new work (desktop commands, the
// heartbeat's jobs, checks and imports, the command server's peers and remote scripts, the web
// server, whose pages' long work is told to end, the jobs, whose running workers are asked to
// stop, the communication windows' runs, cancelled); then what still runs has until bound to end
// while the event loop serves it (the workers' new values, the peers' replies, the web
// connections, the job workers, the communication runs); then the new
// values that came too late take their road, the central database's mirror queue closes once no
// worker hands it values, and only then go the windows, the jobs, the workspaces and the
// services. False, with nothing freed, when work still runs at the bound (the mirror's worker
// included): it still uses what would be freed, and the caller ends the process with
// LeaveWithWorkRunning instead.
bool CloseProgram(TVantor3Form* mainWindow, TSplashForm* splash, const QDeadlineTimer& bound);

