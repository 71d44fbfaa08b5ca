/*
 * Works out what a login level and a software revision allow, without keeping any state.
 * SondeRevisionNumber supplies the number for TSondeVersionGates, and TSondeLevelStates combines
 * those gates with the level.
 */
#include "sonde/window/SondeLevels.h"

#include "core/base/TextHelpers.h"

namespace {

bool PasswordEmpty(const QStringList& levelPasswords, int level)
{
    // Level 1 is at index 0. value() gives an empty string beyond the list's end, so a short list
    // means no password.
    return levelPasswords.value(level - 1).trimmed().isEmpty();
}

}  // namespace

int InitialLoginLevel(const QStringList& levelPasswords)
{
    if (PasswordEmpty(levelPasswords, 1) && PasswordEmpty(levelPasswords, 2))
        return 2;
    return PasswordEmpty(levelPasswords, 1) ? 1 : 0;
}

bool LevelOpensWithoutPassword(int level, const QStringList& levelPasswords)
{
    return level == 0 || PasswordEmpty(levelPasswords, level);
}

bool PasswordOpensLevel(int level, const QString& entered, const QStringList& levelPasswords, const QString& masterPassword)
{
    return entered == masterPassword || entered == levelPasswords.value(level - 1).trimmed();
}

float SondeRevisionNumber(const QString& revisionText)
{
    float revision = 0;
    return TryStrToSingleLocal(revisionText, revision) ? revision : 0.0f;
}

// The f suffixes matter: 3.14f lies slightly above the double 3.14, so against a double a sonde
// reporting 3.14 would count as above it.
TSondeVersionGates::TSondeVersionGates(float revision)
    : SensorSlots(revision >= 3.0f), SoftwareUpdate(revision > 3.14f), TtyMode(revision > 3.16f), ResetButtons(revision > 3.21f),
      CalibrationReset(revision > 3.34f), DateFormatAndBattery(revision > 3.35f), ManufactureDate(revision > 3.36f)
{
}

// The button of the current level is the one disabled.
TSondeLevelStates::TSondeLevelStates(int level, const TSondeVersionGates& gates)
    : LevelButton{level != 0, level != 1, level != 2, level != 3}, Passwords(level == 3), Operate(level > 1), MonitoringStart(level >= 2),
      Battery(level == 3 && gates.CalibrationReset), SoftwareUpdate(level == 3), SondeReset(level == 3 && gates.ResetButtons)
{
}
