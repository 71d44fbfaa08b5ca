#pragma once

// What the job configuration windows offer to choose: the workspaces of the station tree, and a
// workspace's export configurations or script run configurations.

#include <QList>
#include <QString>

struct TConfigChoice {
    QString Text;
    int Index = 0;  // workspace number, EXPINDEX or SCRINDEX
};

// "n name" for each workspace that has a node in the station tree.
QList<TConfigChoice> WorkspaceChoices();
// The named sections 1 to 10 of the workspace's "EXPO.INI" (index 30000 + n), then the rows of
// its AUTOEXPO table (index INDEX).
QList<TConfigChoice> ExportConfigChoices(int workspace);
// The rows of the workspace's SCR_CFG table.
QList<TConfigChoice> ScriptConfigChoices(int workspace);
