/*
 * Supplies the free workspace numbers and checks a new workspace's name and folder against the
 * tree's current workspaces. Folders are compared and measured in the form WorkspaceFolderForm
 * gives, so "/data/ws" and "/data//ws/" count as the same.
 */
#include "shell/admin/WorkspaceEntry.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"

#include <QDir>

namespace {

constexpr int NameEmptyText = 414;
constexpr int PathEmptyText = 482;
constexpr int InvalidPathText = 155;
constexpr int WorkspaceInUseText = 481;
constexpr int PathCaptionText = 139;
constexpr int TooLongText = 9261;

}  // namespace

QList<int> FreeWorkspaceNumbers()
{
    QList<int> numbers;
    for (int n = 1; n <= MaxWorkspaces; ++n)
        if (!WorkspaceInTree[static_cast<size_t>(n)])
            numbers << n;
    return numbers;
}

QString WorkspaceFolderForm(const QString& folder)
{
    QString form = QDir::cleanPath(folder.trimmed());
    // cleanPath drops a trailing "/" except for the root, which must not become "//".
    if (!form.endsWith(QLatin1Char('/')))
        form += QLatin1Char('/');
    return form;
}

bool WorkspaceFolderInUse(const QString& folder)
{
    // An empty folder would otherwise take the form "/" and be compared as the root.
    if (folder.trimmed().isEmpty())
        return false;
    const QString wanted = WorkspaceFolderForm(folder);
    for (int n = 1; n <= MaxWorkspaces; ++n)
        if (WorkspaceInTree[static_cast<size_t>(n)] && !WorkspacePaths[static_cast<size_t>(n)].isEmpty() &&
            WorkspaceFolderForm(WorkspacePaths[static_cast<size_t>(n)]) == wanted)
            return true;
    return false;
}

QString CheckWorkspaceEntry(const QString& name, const QString& path)
{
    if (name.trimmed().isEmpty())
        return LangText(NameEmptyText);
    if (path.trimmed().isEmpty())
        return LangText(PathEmptyText);
    // A relative path is turned away before the comparison, which does not resolve it against a
    // current folder.
    if (!QDir::isAbsolutePath(path.trimmed()))
        return LangText(InvalidPathText);
    if (WorkspaceFolderInUse(path))
        return LangText(WorkspaceInUseText);
    // The workspace list keeps the folder whole or not at all: a cut one is another folder.
    if (WorkspaceFolderForm(path.trimmed()).size() > WorkspacePathWidth)
        return LangText2(TooLongText, LangText(PathCaptionText), QString::number(WorkspacePathWidth));
    return {};
}
