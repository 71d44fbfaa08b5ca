#pragma once

// What the new-workspace dialog offers and checks: free workspace numbers and the folder.

#include <QList>
#include <QString>

// Numbers 1..MaxWorkspaces that have no node in the tree.
QList<int> FreeWorkspaceNumbers();

// The folder with exactly one trailing "/" (redundant separators and "." steps removed).
QString WorkspaceFolderForm(const QString& folder);

// Whether folder is already the folder of a workspace in the tree. Folders are compared exactly:
// file names are case-sensitive here.
bool WorkspaceFolderInUse(const QString& folder);

// The first failing check of the dialog's OK (empty name, empty path, a path that names no
// folder, a folder in use, a folder longer than the workspace list keeps), empty when the entry
// is accepted.
QString CheckWorkspaceEntry(const QString& name, const QString& path);
