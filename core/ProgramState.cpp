/*
 * Keeps the workspace folders by number, counted from 1; other numbers give an empty folder.
 */
#include "core/ProgramState.h"

std::array<QString, MaxWorkspaces + 1> WorkspacePaths;
int CurrentWorkspace = 0;

bool ValidWorkspace(int workspace)
{
    return workspace >= 1 && workspace <= MaxWorkspaces;
}

QString WorkspaceFolder(int workspace)
{
    return ValidWorkspace(workspace) ? WorkspacePaths[workspace] : QString();
}
