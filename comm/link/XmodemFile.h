#pragma once

// One file sent or received by 1K XMODEM over an open port: the port layer's XMODEM layer is
// pushed on the line for the transfer and removed again afterwards (the line's software flow
// control is paused meanwhile, as the blocks are binary). Shared by the connection object's
// remote file transfer and the sonde windows. A file sent shows the bytes the receiver has taken.

#include <QString>
#include <atomic>
#include <functional>

class Vport;

// Bytes moved so far and, for a file sent, the percentage of it.
using TXmodemProgress = std::function<void(qint64 bytes, int percent)>;

struct TXmodemOutcome {
    bool Success = false;
    qint64 Bytes = 0;  // moved before the transfer ended
};

// direction 'R' receives into file (created), any other value sends file. A time-out outside
// 5000..99000 ms becomes 60000 ms. Fails when the peer never connects, the file cannot be
// opened, the transfer breaks off or abort is set.
TXmodemOutcome XmodemTransferFile(Vport* base, const QString& file, char direction, int timeoutMs,
                                  const std::atomic<bool>* abort, const TXmodemProgress& progress);
