#pragma once

// A communication run started by hand from the communication window: one connection object, one
// port claim, one link and one action by run mode. It runs in a thread of its own; the windows
// it opens on the link live in the user-interface thread and reach the link through a session
// that the run serves until they close. While communication is debugged, a saved memory image
// of a small logger can be decoded in place of reading the logger.

#include "comm/link/KomOwner.h"
#include "comm/records/CommRecords.h"

#include <QString>

class TLinkSession;

enum class TLinkWindow { Values, RemoteDisplay, SmallLogger };

class IManualCommOwner : public IKomOwner {
public:
    // The run's thread: shows the window on the session (in the user-interface thread) and
    // returns at once; false when no window can be shown, and the session is not served then.
    virtual bool OpenLinkWindow(TLinkWindow window, TLinkSession& session) = 0;
};

// The saved memory image of a small-logger station type in the program folder; empty when
// there is none.
QString SmallLoggerDumpFile(int stationType);
// Decodes a saved memory image and stores it as a raw file of the run's workspace. Returns the
// text to show.
QString ReplaySmallLoggerDump(const QString& file, const TKomParameter& p, bool immediateTransfer);

// Claims the run's serial port in the user-interface thread, before the run's thread starts: a
// port that an alarm job holds while it waits for calls is taken from it there, where the job
// lives. Returns the port for RunManualComm; 0 when the path uses no serial port or the port stays
// with its holder (the run then shows the port message).
int ClaimManualRunPort(const TKomParameter& params);

// Runs one manual run for the owner; true when it stored new raw data. claimedPort is the port
// ClaimManualRunPort claimed for it (0: none). Every failure is shown through the message service
// (a busy port through the owner's port message only); on every way out the line is hung up and
// the port released.
bool RunManualComm(IManualCommOwner& owner, int workspace, const TKomParameter& params, int claimedPort = 0);

// Converts the raw files that manual reads registered for immediate conversion ("M") in the
// workspace's pool, deleting them once converted. Returns the error text of a conversion that failed as a whole,
// empty otherwise.
QString ConvertManualReads(int workspace);
