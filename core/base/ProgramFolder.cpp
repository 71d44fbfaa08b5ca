/*
 * Picks the program folder from the command line, the executable's folder or the user's data
 * folder, and holds the one that was set for the whole program.
 */
#include "core/base/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString programDir;
}

QString ResolveProgramDir(const QStringList& arguments, const QString& executableDir)
{
    const qsizetype home = arguments.indexOf(QStringLiteral("--home"));
    // A --home that comes last has no folder after it and is passed over.
    if (home >= 0 && home + 1 < arguments.size())
        return QDir::cleanPath(QDir(arguments.at(home + 1)).absolutePath());
    if (QFileInfo(executableDir).isWritable())
        return QDir::cleanPath(executableDir);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Vantor3"));
}

QString ProgramDir()
{
    return programDir;
}

void SetProgramDir(const QString& folder)
{
    programDir = QDir::cleanPath(folder);
}
