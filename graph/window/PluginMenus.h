#pragma once

// The plug-in menus of a graph window: every script file of the plug-in folders becomes a menu
// item, its name ("Tools#Export#Run.pas") giving the submenu path and the caption.

#include <QString>
#include <QStringList>

struct TPluginMenuEntry {
    QStringList SubMenus; // captions from the top down
    QString Caption;
    QString Path; // the script file
    bool operator==(const TPluginMenuEntry&) const = default;
};

// The regular, non-hidden files of a folder, by name; none for a missing folder.
QStringList PluginFiles(const QString& folder);

TPluginMenuEntry PluginMenuEntry(const QString& path);

// The component name of a submenu: its caption reduced to 0-9, A-Z, a-z and "_", then "menuitem".
QString PluginSubMenuName(const QString& caption);
