/*
 * Tests opening tables with retries, giving each table its database session, and deleting and
 * copying folders. The fixture swaps the pause between tries for a recorder, so retry counts can
 * be checked without waiting, and collects messages to compare whole texts. Session flags,
 * sessions and workspace paths are globals shared by these tests, so they are reset before and
 * after each one. A missing table must fail at once, while a locked or damaged one is tried again;
 * several tests probe the line between the two.
 */
#include "core/base/LangTexts.h"
#include "core/db/DatabaseSessions.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// English texts, recorded messages, counted pauses and clean session state for every test.
class DatabaseSessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        // Takes the place of the real wait. The pause is recorded before onPause runs, so the hook
        // is given 1 on the first pause.
        previousPause = SetOpenRetryPause([this](int ms) {
            pauses << ms;
            if (onPause)
                onPause(int(pauses.size()));
        });
        ResetSessions();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it must be taken out before the fixture is
        // destroyed.
        SetOpenRetryPause(previousPause);
        SetLanguageOffset(previousLanguage);
        ResetSessions();
    }
    static void ResetSessions()
    {
        UseDefaultSessionOnly = false;
        UseLocalMessageTables = false;
        // Dropping the sessions makes the next AssignTableSession create them anew; one left over
        // would keep the folder of an earlier test.
        for (auto& session : WorkspaceSessions)
            session.reset();
        for (QString& path : WorkspacePaths)
            path.clear();
    }
    std::unique_ptr<TTable> MakeTable(const QString& name)
    {
        auto table = std::make_unique<TTable>();
        table->DatabaseName = folder.path();
        table->TableName = name;
        return table;
    }
    void CreateTable(const QString& name)
    {
        auto table = MakeTable(name);
        table->FieldDefs = {{"NAME", TFieldType::String, 20, false}};
        table->CreateTable();
    }
    // Another workstation holding the table exclusively, so every open meets a lock.
    std::unique_ptr<TTable> HoldExclusively(const QString& name)
    {
        // The lock lasts as long as the returned table lives, so the caller has to keep it in a
        // variable.
        auto holder = MakeTable(name);
        holder->Exclusive = true;
        holder->Open();
        return holder;
    }

    QTemporaryDir folder;
    TMessageCapture messages;
    QList<int> pauses;
    std::function<void(int)> onPause;
    TOpenRetryPause previousPause;
    int previousLanguage = 0;
};

}  // namespace

TEST_F(DatabaseSessionsTest, MissingTableFailsAtOnceWithText484)
{
    auto table = MakeTable("NOPE");
    // The flag decides what a failure does to the caller's table: true frees it and leaves the
    // pointer null, false keeps it for another try.
    EXPECT_FALSE(OpenTable(table, true));
    EXPECT_FALSE(table);  // freed
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(messages.Messages(), QStringList{"Table " + folder.path() + "/NOPE not existing or access denied"});

    messages.Clear();
    table = MakeTable("NOPE");
    // The last argument switches the message off; the result is the same.
    EXPECT_FALSE(OpenTableEx(table, false, false));
    EXPECT_TRUE(table);  // kept
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, LockedTableIsTriedSixTimesThenText485)
{
    CreateTable("BUSY");
    auto holder = HoldExclusively("BUSY");
    auto table = MakeTable("BUSY");
    EXPECT_FALSE(OpenTable(table, false));
    EXPECT_TRUE(table);
    // Six tries have five pauses between them, 2500 ms in all; there is no pause after the last
    // try.
    EXPECT_EQ(pauses, QList<int>({500, 500, 500, 500, 500}));
    ASSERT_EQ(messages.Messages().size(), 1);
    QString text = messages.Messages().first();
    QString head = "Table " + folder.path() + "/BUSY cannot be accessed\r";
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    EXPECT_GT(text.size(), head.size());  // the engine's own message follows

    // Silent callers get the same result without a message.
    messages.Clear();
    pauses.clear();
    EXPECT_FALSE(OpenTableEx(table, true, false));
    EXPECT_FALSE(table);
    EXPECT_EQ(pauses.size(), 5);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, TableFileIsFoundWhateverItsCase)
{
    // A workspace copied from a case-insensitive file system: the file is there in lower case.
    CreateTable("ms_datei");
    auto holder = HoldExclusively("ms_datei");
    auto table = MakeTable("MS_DATEI");
    EXPECT_FALSE(OpenTable(table, false));
    EXPECT_EQ(pauses.size(), 5);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().first().contains("cannot be accessed"));
    EXPECT_TRUE(QFile::exists(folder.filePath("ms_datei.DB")));
    // Once the lock is gone the same table object opens under its upper-case name, so the failed
    // tries left it usable.
    holder.reset();
    messages.Clear();
    EXPECT_TRUE(OpenTable(table, false));
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, DamagedTableIsNotTakenAsMissing)
{
    // The file exists but holds no readable table. Its name differs from the requested one in
    // case, and so does the extension, yet it must be found, or the failure would pass for a
    // missing table.
    WriteFile(folder.filePath("Damaged.db"), QByteArray(4096, '\x5a'));
    auto table = MakeTable("DAMAGED");
    EXPECT_FALSE(OpenTable(table, false));
    EXPECT_EQ(pauses.size(), 5);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().first().contains("cannot be accessed"));
    // The failed tries must leave the damaged file at its full length.
    EXPECT_EQ(QFile(folder.filePath("Damaged.db")).size(), 4096);
}

TEST_F(DatabaseSessionsTest, FileVanishingAfterFirstFailureIsNotTakenAsMissing)
{
    WriteFile(folder.filePath("GONE.DB"), QByteArray(4096, '\x5a'));
    // The file goes during the first pause, after the first try has met it. What that try found
    // decides: all five pauses still happen and the text is the one for an inaccessible table.
    onPause = [this](int count) {
        if (count == 1)
            QFile::remove(folder.filePath("GONE.DB"));
    };
    auto table = MakeTable("GONE");
    EXPECT_FALSE(OpenTable(table, false));
    EXPECT_EQ(pauses.size(), 5);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().first().contains("cannot be accessed"));
}

TEST_F(DatabaseSessionsTest, ExistingTableOpens)
{
    CreateTable("GOOD");
    auto table = MakeTable("good");
    EXPECT_TRUE(OpenTable(table, true));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->Active());
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, WorkspaceSessionsAreCreatedOncePerWorkspace)
{
    WorkspacePaths[3] = "/data/ws3";
    TTable first, second, other;
    AssignTableSession(first, WorkspaceSessionKind, 3);
    TSession* created = WorkspaceSessions[3].get();
    ASSERT_NE(created, nullptr);
    // The second table of the same workspace has to reuse the session object, not replace it,
    // because the first table already refers to it by name.
    AssignTableSession(second, WorkspaceSessionKind, 3);
    EXPECT_EQ(WorkspaceSessions[3].get(), created);
    EXPECT_EQ(first.SessionName, "WorkspaceSession3");
    EXPECT_EQ(second.SessionName, "WorkspaceSession3");
    EXPECT_EQ(created->NetFileDir, "/data/ws3");
    EXPECT_EQ(created->PrivateDir, "/data/ws3");

    AssignTableSession(other, WorkspaceSessionKind, 99);
    EXPECT_EQ(other.SessionName, "WorkspaceSession99");
    // Slot 0 stays null: a session is kept under its own workspace number, and the calls for 3 and
    // 99 must not fill another slot.
    EXPECT_EQ(WorkspaceSessions[0], nullptr);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, SessionKinds)
{
    TTable shared, local, defaultKind, noWorkspace, unknown;
    shared.TableName = local.TableName = "MSG";
    noWorkspace.TableName = "MS_DATEI";
    EXPECT_TRUE(AssignTableSession(shared, SharedSessionKind, 0));
    EXPECT_EQ(shared.SessionName, "SharedSession");
    // From here on the shared kind falls back to the default session, which has an empty name.
    UseLocalMessageTables = true;
    AssignTableSession(local, SharedSessionKind, 0);
    EXPECT_EQ(local.SessionName, "");
    AssignTableSession(defaultKind, DefaultSessionKind, 5);
    EXPECT_EQ(defaultKind.SessionName, "");
    // 7 is none of the kinds used above; it ends in the default session too.
    AssignTableSession(unknown, 7, 5);
    EXPECT_EQ(unknown.SessionName, "");

    // Workspace 0 has no session of its own. The call still returns true and leaves the table in
    // the default session, but a message names the table.
    EXPECT_TRUE(AssignTableSession(noWorkspace, WorkspaceSessionKind, 0));
    EXPECT_EQ(noWorkspace.SessionName, "");
    EXPECT_EQ(messages.Messages(), QStringList{"Session Error in Table MS_DATEI"});
}

TEST_F(DatabaseSessionsTest, DefaultSessionOnlyKeepsEveryTableInTheDefaultSession)
{
    UseDefaultSessionOnly = true;
    WorkspacePaths[3] = "/data/ws3";
    TTable shared, workspace, noWorkspace;
    AssignTableSession(shared, SharedSessionKind, 0);
    AssignTableSession(workspace, WorkspaceSessionKind, 3);
    AssignTableSession(noWorkspace, WorkspaceSessionKind, 0);
    // The joined names are empty only if each of the three is.
    EXPECT_EQ(shared.SessionName + workspace.SessionName + noWorkspace.SessionName, "");
    // With the flag set, no workspace session is even created, although workspace 3 has a path.
    EXPECT_EQ(WorkspaceSessions[3], nullptr);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, DeleteDirectoryReportsWhatIsLeft)
{
    QString target = folder.filePath("station");
    // The subfolder is what blocks the deletion: files directly in the folder go, hidden ones too,
    // but subfolders are not entered, so the folder cannot be removed.
    ASSERT_TRUE(QDir().mkpath(target + "/sub"));
    WriteFile(target + "/a.txt", "a");
    WriteFile(target + "/.hidden", "h");
    EXPECT_FALSE(DeleteDirectory(target));
    EXPECT_FALSE(QFile::exists(target + "/a.txt"));
    EXPECT_FALSE(QFile::exists(target + "/.hidden"));
    EXPECT_TRUE(QDir(target + "/sub").exists());
    EXPECT_EQ(messages.Messages(), QStringList{target + " could not be deleted"});

    messages.Clear();
    // Without the subfolder the same call succeeds and stays silent.
    ASSERT_TRUE(QDir(target).rmdir("sub"));
    WriteFile(target + "/b.txt", "b");
    EXPECT_TRUE(DeleteDirectory(target));
    EXPECT_FALSE(QDir(target).exists());
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(DatabaseSessionsTest, CopyDirectoryFilesOverwritesAndReportsFailure)
{
    QString source = folder.filePath("from"), destination = folder.filePath("to");
    ASSERT_TRUE(QDir().mkpath(source + "/sub"));
    ASSERT_TRUE(QDir().mkpath(destination));
    WriteFile(source + "/a.txt", "new");
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    WriteFile(source + "/b.bin", QByteArray("\0\1\2", 3));
    // Longer than the new text, so a copy that did not cut the old file short would leave a tail
    // behind.
    WriteFile(destination + "/a.txt", "old content");
    EXPECT_TRUE(CopyDirectoryFiles(source, destination));
    QFile a(destination + "/a.txt");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "new");
    EXPECT_TRUE(QFile::exists(destination + "/b.bin"));
    EXPECT_FALSE(QDir(destination + "/sub").exists());
    // Just a.txt and b.bin: the subfolder is not copied and no stray file is left, hidden ones
    // included.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A missing target and a missing source both give false. Unlike DeleteDirectory, this function
    // shows no message, so telling the user is up to the caller.
    EXPECT_FALSE(CopyDirectoryFiles(source, folder.filePath("missing")));
    EXPECT_FALSE(CopyDirectoryFiles(folder.filePath("nothing"), destination));
    EXPECT_TRUE(messages.Messages().isEmpty());
}
