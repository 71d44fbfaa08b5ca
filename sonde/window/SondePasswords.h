#pragma once

// Setting the sonde's level passwords: the changed levels are written, then all three are read
// back and compared with what the user entered.

#include "sonde/protocol/QuorvaneSonde.h"

#include <array>

constexpr int SondePasswordLevels = 3;
constexpr int SondePasswordLength = 8;

// On the sonde's worker: each changed level's password := its entry, written; then the three read
// back. The last level whose password read back differs from its entry, 0 when all agree. When
// the read-back fails the last changed level counts as not taken.
int WriteLevelPasswords(TQuorvaneSonde& sonde, const QStringList& entries,
                        const std::array<bool, SondePasswordLevels>& changed);
