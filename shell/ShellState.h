#pragma once

#include "core/base/ProgramState.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>

// Program-wide state that the shell sets up at start and the whole program shares.

inline const QString ProgramVersion = QStringLiteral("2.10.0 RC1");

// Folder of program-level data files (raw data, communication files, the alarm tables): the
// program folder.
extern QString ProgramDataDir;
// Network control folder of the default database session, from the command line; empty when
// none was given.
extern QString NetworkControlDir;
// Folder in which the graph window's export dialogs open.
extern QString GraphExportDir;
// The login name of the user, upper case.
extern QString CurrentUserName;

// Set by polling threads when new raw data of a workspace arrived; the heartbeat converts them.
extern std::array<std::atomic<bool>, MaxWorkspaces + 1> WorkspaceHasNewRawData;
// Whether each workspace's folder was reachable at its last check (user-interface thread only).
extern std::array<bool, MaxWorkspaces + 1> WorkspaceAccessible;

// Serial ports that can be opened ("COM1".."COM16"), filled once at start.
extern QStringList ComPortList;
// Lines of the sonde parameter file "QVParams.txt" and the key list built from them
// ("SHORTNAME:UNIT=number").
extern QStringList SondeParamList;
extern QStringList SondeParamKeyList;

extern bool OracleSettingsFilePresent;
extern bool DeltairProgramPresent;
