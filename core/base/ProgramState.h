#pragma once

#include <QString>
#include <array>

// Program-wide workspace state, shared by the database layer and the shell.
constexpr int MaxWorkspaces = 99;

// Folder of each workspace by number 1..MaxWorkspaces; index 0 is unused; empty where none.
extern std::array<QString, MaxWorkspaces + 1> WorkspacePaths;

// Number of the workspace the user works in (0 when none is open).
extern int CurrentWorkspace;

// True for a workspace number of 1..MaxWorkspaces.
bool ValidWorkspace(int workspace);

// Folder of a workspace; empty for a number out of range or a workspace without a folder.
QString WorkspaceFolder(int workspace);

// Number (1..MaxWorkspaces) of the workspace whose folder is folder, 0 when none. Folders are
// compared exactly (file names are case-sensitive here), with the trailing "/" added.
int GetWorkspaceOfPath(const QString& folder);
// The same for a station folder (its last 12 characters, name and "/", cut off).
int GetWorkspaceOfStationDir(const QString& stationFolder);
