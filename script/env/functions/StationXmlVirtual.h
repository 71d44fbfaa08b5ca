#pragma once

// The VIRTUAL block of a sensor description: a formula or time-correction definition with its
// sources, start, formulas and conditions.

#include <QString>

struct TSsParameter;

// Makes p the virtual sensor the sensor block's VIRTUAL block describes (VirtualType and a new
// VirtualDef); p is unchanged when the block has none. Raises ERefusedTag, p unchanged, for a
// block that cannot be taken whole (another kind, a source number out of range, a number that
// cannot name a sensor, a text longer than its place, an unreadable date or keyword).
void ApplyVirtualTags(const QString& sensorBlock, TSsParameter& p);
