#pragma once

// Where imported and failed files of a watched folder go: copies into its "Done" and "Error"
// subfolders that never replace an earlier file of the same name (a numbered name is chosen), and
// deletion of the original only after its copy is complete. Failures are written to the program
// log and the file stays where it was.

#include <QString>
#include <QStringList>

// "Done" and "Error" subfolders of the file's folder.
inline const QString DoneFolderName = QStringLiteral("Done");
inline const QString ErrorFolderName = QStringLiteral("Error");

// A free name for fileName's name in folder: the name itself, else "name_1.ext", "name_2.ext", ...
QString FreeFileNameIn(const QString& folder, const QString& fileName);
// Copies the file into its folder's subfolder (created when missing); true when the copy is
// complete.
bool CopyIntoSubfolder(const QString& fileName, const QString& subfolder);
// Copies, then deletes the original only when the copy is complete.
bool MoveIntoSubfolder(const QString& fileName, const QString& subfolder);
// Deletes the file; a failure goes to the program log.
bool DeleteImportedFile(const QString& fileName);
// Writes lines (CR LF) as a new file in the subfolder under the file's name (or a free name).
bool WriteLinesIntoSubfolder(const QString& fileName, const QString& subfolder, const QStringList& lines);
// Replaces the file's content by lines: a new file beside it, renamed over the old one.
bool RewriteFileLines(const QString& fileName, const QStringList& lines);
