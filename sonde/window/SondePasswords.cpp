/*
 * Writes the changed level passwords to the sonde and checks the outcome by reading them back.
 */
#include "sonde/window/SondePasswords.h"

int WriteLevelPasswords(TQuorvaneSonde& sonde, const QStringList& entries,
                        const std::array<bool, SondePasswordLevels>& changed)
{
    // The levels are addressed by index below, so the list needs an element for each of them
    // first.
    while (sonde.LevelPasswords.size() < SondePasswordLevels)
        sonde.LevelPasswords << QString();
    int lastChanged = 0;
    for (int level = 1; level <= SondePasswordLevels; ++level)
        if (changed[size_t(level - 1)]) {
            sonde.LevelPasswords[level - 1] = entries.value(level - 1).left(SondePasswordLength);
            sonde.WritePassword(level);
            lastChanged = level;
        }
    if (!sonde.ReadPasswords())
        return lastChanged;
    // The levels are compared in rising order, so the highest differing one is returned.
    int differing = 0;
    for (int level = 1; level <= SondePasswordLevels; ++level)
        if (sonde.LevelPasswords.value(level - 1) != entries.value(level - 1))
            differing = level;
    return differing;
}
