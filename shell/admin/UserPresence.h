#pragma once

// The users of a workspace as its presence log Userlist.Log lists them, for the workspace
// properties window.

#include <QList>
#include <QString>
#include <QStringList>

struct TWorkspaceUser {
    QString Name;     // the USER tag, "[anonymous]" when empty
    bool Active = false;
    QStringList Details;  // "PC: ...", "IP: ...", "KEY: ...", "TIME: ...", "VERSION: ...", "NETDIR: ..."
};

TWorkspaceUser ParseUserListLine(const QString& line);
// Every line of the workspace folder's Userlist.Log; none without the file.
QList<TWorkspaceUser> ReadWorkspaceUsers(const QString& workspaceFolder);
