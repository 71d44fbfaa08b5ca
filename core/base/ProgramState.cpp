/*
 * Keeps the workspace folders by number and finds the number back from a folder. Both directions
 * use WorkspacePaths; the search compares normalized keys, and the lowest number wins when two
 * workspaces share a folder.
 */
#include "core/base/ProgramState.h"

#include <QDir>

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

namespace {
QString FolderWithSlash(const QString& folder)
{
    QString result = QDir::fromNativeSeparators(folder);
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

// Folders compared as the same folder text: redundant separators and "." steps left out.
QString FolderKey(const QString& folder)
{
    // cleanPath drops the trailing slash, so it is added again: "/data//ws/." and "/data/ws" both
    // give "/data/ws/".
    return FolderWithSlash(QDir::cleanPath(FolderWithSlash(folder)));
}
}  // namespace

int GetWorkspaceOfPath(const QString& folder)
{
    // An empty folder would otherwise get the key "/" and match a workspace at the root.
    if (folder.trimmed().isEmpty())
        return 0;
    const QString key = FolderKey(folder);
    for (int w = 1; w <= MaxWorkspaces; w++) {
        const QString& path = WorkspacePaths[static_cast<size_t>(w)];
        if (!path.isEmpty() && FolderKey(path) == key)
            return w;
    }
    return 0;
}

int GetWorkspaceOfStationDir(const QString& stationFolder)
{
    const QString folder = FolderWithSlash(stationFolder);
    // Twelve characters or fewer leave no workspace folder before the station's name.
    if (folder.size() <= 12)
        return 0;
    return GetWorkspaceOfPath(folder.left(folder.size() - 12));
}
