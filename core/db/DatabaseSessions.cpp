/*
 * Chooses the session a table is opened in, opens tables with retries, and copies or deletes the
 * files of a folder. AssignFolderSession works out a workspace from the table's DatabaseName and
 * hands over to AssignTableSession, which sets the session name and so has to run before the open.
 * The OpenTable forms all end in the one retry loop. Workspace sessions are kept in the global
 * array and shared by the tables of a workspace. Folder operations carry on past a file that fails
 * and return false at the end.
 */
#include "core/db/DatabaseSessions.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <filesystem>
#include <system_error>

bool UseDefaultSessionOnly = false;
bool UseLocalMessageTables = false;
std::array<std::unique_ptr<TSession>, MaxWorkspaces + 1> WorkspaceSessions;
QString SharedMessageDir;
QString LocalMessageDir;

namespace {

constexpr int OpenAttempts = 6;
constexpr int OpenRetryPauseMs = 500;

// A local static is built on first use, so a pause can be set even during the start-up of other
// globals.
TOpenRetryPause& RetryPause()
{
    static TOpenRetryPause pause;
    return pause;
}

void PauseBeforeRetry()
{
    if (RetryPause())
        RetryPause()(OpenRetryPauseMs);
    else
        QThread::msleep(OpenRetryPauseMs);
}

// Folder and table name as the user knows the table.
QString TablePathText(const TTable& table)
{
    return WithTrailingSlash(table.DatabaseName) + table.TableName;
}

// Uses Qt's own file name encoding, so that both libraries reach the same file for non-ASCII
// names.
std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Hidden and system entries are listed too, since one left behind would make the rmdir in
// DeleteDirectory fail. Sub-folders are left out.
QFileInfoList PlainFiles(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

}  // namespace

bool CopyFileReplacing(const QString& source, const QString& destination)
{
    std::error_code error;
    std::filesystem::path target = FsPath(destination);
    std::filesystem::path partial = target;
    partial += ".copying";
    // copy_file is called without an overwrite option and fails on an existing target, so a
    // leftover partial file has to go first.
    std::filesystem::remove(partial, error);
    if (!std::filesystem::copy_file(FsPath(source), partial, error) || error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    // The partial file lies beside the target, so the rename stays within one folder and replaces
    // the old file in one step.
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

TOpenRetryPause SetOpenRetryPause(TOpenRetryPause pause)
{
    TOpenRetryPause previous = RetryPause();
    RetryPause() = std::move(pause);
    return previous;
}

bool AssignTableSession(TTable& table, int kind, int workspace)
{
    if (UseDefaultSessionOnly || kind == DefaultSessionKind)
        return true;
    if (kind == SharedSessionKind) {
        if (!UseLocalMessageTables)
            table.SessionName = QStringLiteral("SharedSession");
        return true;
    }
    if (kind != WorkspaceSessionKind)
        return true;
    // An invalid number is only reported; the table keeps the session name it had.
    if (!ValidWorkspace(workspace)) {
        ShowMessage(QStringLiteral("Session Error in Table ") + table.TableName);
        return true;
    }
    std::unique_ptr<TSession>& session = WorkspaceSessions[workspace];
    // The workspace path is read only here, at creation; later tables reuse the session as it is.
    if (!session) {
        session = std::make_unique<TSession>(QStringLiteral("WorkspaceSession%1").arg(workspace));
        session->NetFileDir = WorkspacePaths[workspace];
        session->PrivateDir = WorkspacePaths[workspace];
    }
    table.SessionName = session->SessionName;
    return true;
}

bool OpenTableEx(TTable& table, bool showMessages)
{
    int failures = 0;
    for (;;) {
        try {
            table.Open();
            return true;
        } catch (const EDatabaseError& error) {
            // The file is looked up case-insensitively: a workspace copied from a
            // case-insensitive file system must never be taken as missing and re-created empty.
            if (failures == 0 &&
                FindFileCaseInsensitive(table.DatabaseName, table.TableName + QStringLiteral(".db")).isEmpty()) {
                if (showMessages)
                    ShowMessage(LangText1(484, TablePathText(table)));
                return false;
            }
            // The sixth failure returns before the pause, so a table that stays locked costs five
            // pauses, 2500 ms in all.
            if (++failures >= OpenAttempts) {
                if (showMessages)
                    ShowMessage(LangText1(485, TablePathText(table)) + QChar(13) + error.Message());
                return false;
            }
        }
        PauseBeforeRetry();
    }
}

bool OpenTableEx(std::unique_ptr<TTable>& table, bool freeOnFailure, bool showMessages)
{
    // An empty pointer fails without a message.
    if (!table)
        return false;
    if (OpenTableEx(*table, showMessages))
        return true;
    if (freeOnFailure)
        table.reset();
    return false;
}

bool OpenTable(std::unique_ptr<TTable>& table, bool freeOnFailure)
{
    return OpenTableEx(table, freeOnFailure, true);
}

bool OpenTable(TTable& table)
{
    return OpenTableEx(table, true);
}

bool DeleteDirectory(const QString& folder)
{
    bool complete = true;
    for (const QFileInfo& entry : PlainFiles(folder)) {
        if (!QFile::remove(entry.filePath())) {
            ShowMessage(LangText1(486, entry.filePath()));
            complete = false;
        }
    }
    // rmdir removes only an empty folder, so a file or sub-folder still inside is followed by a
    // second message for the folder.
    if (!QDir().rmdir(folder)) {
        ShowMessage(LangText1(486, folder));
        complete = false;
    }
    return complete;
}

bool CopyDirectoryFiles(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isDir())
        return false;
    bool complete = true;
    for (const QFileInfo& entry : PlainFiles(source)) {
        if (!CopyFileReplacing(entry.filePath(), QDir(destination).filePath(entry.fileName())))
            complete = false;
    }
    return complete;
}

void AssignFolderSession(TTable& table, int workspace)
{
    int w = workspace;
    // A workspace folder is tried first, then a station folder; if neither matches, the session
    // name stays untouched.
    if (w <= 0)
        w = GetWorkspaceOfPath(table.DatabaseName);
    if (w <= 0)
        w = GetWorkspaceOfStationDir(table.DatabaseName);
    if (w > 0)
        AssignTableSession(table, WorkspaceSessionKind, w);
}
