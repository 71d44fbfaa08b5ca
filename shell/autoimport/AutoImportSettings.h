#pragma once

// The watched folders of the automatic import: AutoImport.txt in the program data folder (one
// section per workspace with its folder and import definition, section SCRIPTS with the script
// mode), read at start and rewritten for one workspace by the settings window.

#include "intake/import/ImportInfo.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TAutoImportFolder {
    QString Folder; // with trailing "/"
    TImportInfo Definition;
};

struct TAutoImportSettings {
    int Mode = 0; // 0 none, 1 a script per folder, 2 one after every folder, 4 one after the cycle
    // "n=script" per folder (mode 1), "WSSCRIPT=script" (2), "TOTALSCRIPT=script" (4).
    QStringList Scripts;
    std::vector<TAutoImportFolder> Folders;
    bool Active() const { return !Folders.empty(); }
};

// The program's list (user-interface thread only).
TAutoImportSettings& AutoImportSettings();

// Reads AutoImport.txt into the list; a workspace whose folder is missing gets the alarm-list
// entry "AutoImport: Directory '...' not found!" and is not watched.
void LoadAutoImportSettings();

// What the settings window edits for one workspace.
struct TAutoImportSection {
    QString Folder;
    QString Separator = ";"; // " ", ";", "T", "," or empty
    int DateColumn = 1;
    int TimeColumn = 2;
    int ValueColumn = 3;
    int DateOrder = 0;
    int TwoDigitYearMode = 0;
    bool MoveToDone = true;
    bool Overwrite = false;
    bool RawTest = false;
    int NotifyAlarmId = 0;
};

// The workspace's section as stored (defaults without one); false when there is none.
bool ReadAutoImportSection(int workspace, TAutoImportSection& section);

struct TAutoImportSave {
    bool Saved = false; // the file was written and the list follows it
    QString Problem;    // "" or what went wrong (file not written, subfolder not created)
};

// Rewrites the workspace's section (an empty folder removes it; a SCRIPT key is kept) and,
// once the file is written, updates the list; a file that cannot be written changes nothing.
TAutoImportSave SetAutoImportFolder(int workspace, const TAutoImportSection& section);

// What the settings window must say about a typed folder before saving it.
enum class TAutoImportPathCheck { Ok, Missing, Root };
// Empty is Ok (it removes the folder); a folder that does not exist is Missing; an existing one
// shorter than 4 characters (a root) is Root and must be confirmed.
TAutoImportPathCheck CheckAutoImportPath(const QString& trimmedPath);
