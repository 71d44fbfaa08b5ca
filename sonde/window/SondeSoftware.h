#pragma once

// The rules of the sonde window's Software page: the driver list and the firmware file check.

#include "sonde/protocol/QuorvaneSonde.h"

// The driver list: a heading, an empty row, then per slot from the link's first slot to 6 its
// number, driver and version ("---" when empty); slotOfRow gets each row's slot (-1 the heading rows).
QStringList DriverListRows(const TQuorvaneSonde& sonde, QList<int>& slotOfRow);

enum class TFirmwareCheck { Accepted, NotFirmware, NotNewer };
// A firmware file "MPL.342" holds version 342; with the extension check its name must be MPL
// (any case) with a version, and a version not above the revision x 100 asks first.
TFirmwareCheck CheckFirmwareFile(const QString& path, float revision, bool extensionCheck);
