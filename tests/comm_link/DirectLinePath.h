#pragma once

// A direct line on a COM port at 9600 baud, saved among the paths of the program folder
// (ProgramDataDir), for tests that run a read over a pseudo-terminal.

#include "comm/link/KomObj.h"
#include "comm/paths/CommPaths.h"

// The saved path's number; -1 when the paths could not be written.
inline int SaveDirectLinePath(const QString& name, int com)
{
    if (!EnsureDeliveredCommPaths())
        return -1;
    TKomPortParameter path = DeliveredCommPaths()[pkDirect];
    path.NAME = name;
    path.INDEXNR = -1;
    path.COMNR = com;
    path.BAUDRATE = 9600;
    return SaveCommPath(path) == TCommPathSaveResult::Saved ? path.INDEXNR : -1;
}
