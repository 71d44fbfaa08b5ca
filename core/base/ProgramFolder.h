#pragma once

#include <QString>
#include <QStringList>

// The program folder: the executable's folder when it is writable (a build tree), otherwise
// $XDG_DATA_HOME/Vantor3; "--home DIR" on the command line overrides both.
QString ResolveProgramDir(const QStringList& arguments, const QString& executableDir);

// Program-wide program folder, always ending without a separator.
QString ProgramDir();
void SetProgramDir(const QString& folder);
