#pragma once

#include <QAbstractSocket>
#include <QString>

// A socket failure as the alarm list names it: the system's error code, as peers and manuals
// know it, with what failed in words, e.g. "10061 (connection refused)". A failure without such a
// code is named in words alone.
QString SocketErrorText(QAbstractSocket::SocketError error);
