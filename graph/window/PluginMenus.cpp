/*
 * Finds the script files of a plug-in folder and reads menu structure and behaviour out of their
 * names. A path from PluginFiles goes to PluginMenuEntry, which splits it into submenus and
 * caption. The entry keeps the full path, so ExportPluginTarget can still see the mark that the
 * caption has lost.
 */
#include "graph/window/PluginMenus.h"

#include <QDir>
#include <QFileInfo>

QString PluginFolder(const QString& programDir, TPluginKind kind)
{
    // The kind indexes this table, so its order must follow the values of TPluginKind.
    static const char* const names[] = {"Graph", "Import", "Export"};
    return programDir + QStringLiteral("/Plugins/") + QString::fromLatin1(names[kind]) + QLatin1Char('/');
}

QStringList PluginFiles(const QString& folder, bool withHidden)
{
    QStringList files;
    const QDir dir(folder);
    const QDir::Filters filter = QDir::Files | QDir::NoSymLinks | (withHidden ? QDir::Hidden : QDir::Filters());
    for (const QFileInfo& info : dir.entryInfoList(filter, QDir::Name))
        if (info.isFile() && (withHidden || !info.isHidden()))
            files << info.filePath();
    return files;
}

TPluginMenuEntry PluginMenuEntry(const QString& path, bool withTargetMarks)
{
    TPluginMenuEntry entry;
    entry.Path = path;
    QString text = QFileInfo(path).fileName();
    // The name ends at its first dot: "Run.old.pas" gives "Run".
    text = text.left(text.indexOf(QLatin1Char('.')) < 0 ? text.size() : text.indexOf(QLatin1Char('.')));
    if (withTargetMarks && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    if (withTargetMarks && text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    int hash;
    // "Tools#Export#Run" yields the submenus Tools and Export and leaves Run as the caption.
    while ((hash = text.indexOf(QLatin1Char('#'))) >= 0) {
        entry.SubMenus << text.left(hash);
        text.remove(0, hash + 1);
    }
    entry.Caption = text;
    return entry;
}

QString PluginSubMenuName(const QString& caption)
{
    // Other characters are dropped, so "My Tools" becomes "MyToolsmenuitem".
    QString name;
    for (const QChar c : caption)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_'))
            name += c;
    return name + QStringLiteral("menuitem");
}

TExportPluginTarget ExportPluginTarget(const QString& scriptFile)
{
    const QString name = QFileInfo(scriptFile).fileName();
    return name.startsWith(QLatin1Char('-'))   ? TExportPluginTarget::Folder
           : name.startsWith(QLatin1Char('+')) ? TExportPluginTarget::None
                                               : TExportPluginTarget::File;
}

QString ImportPluginOutputFile(const QString& importFile)
{
    const QFileInfo info(importFile);
    const QString name = info.fileName();
    // Only the last extension is replaced: "data.1.csv" becomes "data.1.temp". A name whose only
    // dot comes first keeps it whole, so ".csv" becomes ".csv.temp".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return info.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".temp"));
}
