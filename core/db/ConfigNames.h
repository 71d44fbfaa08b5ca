#pragma once

// Finding a named configuration's row in its configuration table (the column NAME).

#include <QString>

class TTable;

// Moves to the row named name: the row spelt exactly so, else one that differs from it only in
// case, so that of two such names each finds its own row. False when there is none.
bool LocateConfigName(TTable& table, const QString& name);
