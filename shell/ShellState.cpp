/*
 * Defines the shell's shared globals; the workspace arrays have MaxWorkspaces + 1 slots, so a
 * workspace number is itself the index.
 */
#include "shell/ShellState.h"

QString ProgramDataDir;
QString NetworkControlDir;
QString GraphExportDir;
QString CurrentUserName;
std::array<std::atomic<bool>, MaxWorkspaces + 1> WorkspaceHasNewRawData{};
// Workspaces count as reachable until checked.
std::array<bool, MaxWorkspaces + 1> WorkspaceAccessible = [] {
    std::array<bool, MaxWorkspaces + 1> all{};
    all.fill(true);
    return all;
}();
QStringList ComPortList;
QStringList SondeParamList;
QStringList SondeParamKeyList;
bool OracleSettingsFilePresent = false;
bool DeltairProgramPresent = false;
