#pragma once

// In which database session a table is opened, and how an open is retried while another
// workstation or thread holds the table. Every table of the program and of the workspaces is
// opened through AssignTableSession and OpenTable/OpenTableEx.

#include "core/base/ProgramState.h"
#include "platform/table/Table.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

// Session kinds of AssignTableSession.
constexpr int DefaultSessionKind = 0;    // tables in the program folder
constexpr int SharedSessionKind = 1;     // message tables in SharedMessageDir
constexpr int WorkspaceSessionKind = 2;  // tables of a workspace or of one of its station folders

// Set at start and never cleared: every table then stays in the default session.
extern bool UseDefaultSessionOnly;
// While set, the message tables live in LocalMessageDir and shared-kind tables stay in the
// default session.
extern bool UseLocalMessageTables;
// Element 0 the shared session, 1..MaxWorkspaces the workspace sessions; empty where none exists.
// A workspace session is created on first use and freed only when its workspace is deleted.
extern std::array<std::unique_ptr<TSession>, MaxWorkspaces + 1> WorkspaceSessions;
// The folder "V3SHARED" under the network control folder.
extern QString SharedMessageDir;
// The folder "Messages" in the program folder.
extern QString LocalMessageDir;

// Sets the session name of a table before it is opened. Always true.
bool AssignTableSession(TTable& table, int kind, int workspace);
// Puts a table of a workspace folder or station folder (its DatabaseName, already set) into the
// session of its workspace; workspace 0: found from the folder. No session for a folder of no
// known workspace.
void AssignFolderSession(TTable& table, int workspace);

// Opens the table: a table whose file is missing fails at once (text 484); a table that exists
// but cannot be opened is tried six times with a pause of 500 ms between attempts (text 485).
// Errors other than database errors propagate. Callers outside the user-interface thread pass
// showMessages false.
bool OpenTableEx(TTable& table, bool showMessages);
// The same; on failure with freeOnFailure the table object is freed (table becomes empty).
bool OpenTableEx(std::unique_ptr<TTable>& table, bool freeOnFailure, bool showMessages);
bool OpenTable(std::unique_ptr<TTable>& table, bool freeOnFailure);
bool OpenTable(TTable& table);

// The pause between two open attempts; tests replace it so they do not wait. An empty function
// restores the real pause. Returns the previous one.
using TOpenRetryPause = std::function<void(int milliseconds)>;
TOpenRetryPause SetOpenRetryPause(TOpenRetryPause pause);

// Deletes every file of a folder, then the folder. Each file and the folder that cannot be
// deleted is reported (text 486); false when anything was left.
bool DeleteDirectory(const QString& folder);
// Copies every file (not sub-folders) of source into the existing folder destination,
// overwriting files of the same name; false when a file could not be copied.
bool CopyDirectoryFiles(const QString& source, const QString& destination);
// Copies one file over destination only once the copy is complete, so a failed copy never
// leaves the destination damaged; false when it could not be copied.
bool CopyFileReplacing(const QString& source, const QString& destination);
