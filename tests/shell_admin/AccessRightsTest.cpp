// Access rights: the line scrambling, line parsing, every lookup case, and the privilege
// manager's list with its refusal to store a list nobody may change again.

#include "shell/admin/AccessRights.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the file without WriteAclFile, so lookups can be tested on lists it would not produce: an
// empty list gives an empty file here, where WriteAclFile deletes it. The line ends are not
// scrambled.
void WriteRawAcl(const QString& folder, const QStringList& plainLines)
{
    QFile file(folder + "/" + AclFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : plainLines)
        file.write(ScrambleAclLine(line.toLatin1()) + "\r\n");
}

}  // namespace

TEST(AccessRightsTest, ScramblingShiftsByPositionAndRoundTrips)
{
    // Each byte moves up by an amount set by its position: a+1 is b, b+1 is c, c+3 is f.
    EXPECT_EQ(ScrambleAclLine("abc"), QByteArray("bcf"));
    EXPECT_EQ(ScrambleAclLine("aaaaa"), QByteArray("bbdcf"));  // shifts 1, 1, 3, 2, 5
    const QByteArray plain = "UUSER1 E  K ";
    EXPECT_EQ(UnscrambleAclLine(ScrambleAclLine(plain)), plain);
    // FF plus 1 wraps to 0, so a scrambled line may contain a zero byte and has to survive it.
    EXPECT_EQ(UnscrambleAclLine(ScrambleAclLine("\xFF\xFE")), QByteArray("\xFF\xFE"));  // modulo 256
}

TEST(AccessRightsTest, ParsesLines)
{
    // The first letter is the kind, then come the id, a blank and up to five rights. The place
    // decides, not the letter: the R in second place is raw data, the one in fifth place the right
    // to change rights.
    struct TCase {
        QString line;
        QString id;
        int rights;
    };
    const TCase cases[] = {
        {"IPC7 ERIKR", "PC7", 31},
        {"UUSER1 E  K ", "USER1", UserEntryBit | RightEditBit | RightConfigurationBit},
        {"XUSER2 E", "USER2", UserEntryBit | RightEditBit},  // any kind but "I" is a user; short rights
        {"IERI", "", RightEditBit | RightRawDataBit | RightImportBit},  // no blank: empty id, the rest are rights
        {"I", "", 0},
    };
    for (const TCase& c : cases) {
        // A copy, because ParseAclLine returns the rights and leaves only the id in its argument.
        QString line = c.line;
        EXPECT_EQ(ParseAclLine(line), c.rights) << c.line.toStdString();
        EXPECT_EQ(line, c.id) << c.line.toStdString();
    }
    // A right that is not held is written as a blank, so the others keep their places.
    EXPECT_EQ(FormatAclLine("USER1", UserEntryBit | RightEditBit | RightConfigurationBit), "UUSER1 E  K ");
    EXPECT_EQ(FormatAclLine("PC7", AllRights), "IPC7 ERIKR");
}

TEST(AccessRightsTest, LooksUpUserBeforeInstallation)
{
    QTemporaryDir folder;
    // Without a folder or a file there is no restriction, while an existing file without lines
    // gives nobody anything.
    EXPECT_EQ(GetAccessRights("", "PC7", "USER1"), AllRights);
    EXPECT_EQ(GetAccessRights(folder.path(), "PC7", "USER1"), AllRights);  // no file

    WriteRawAcl(folder.path(), {});
    EXPECT_EQ(GetAccessRights(folder.path(), "PC7", "USER1"), 0);  // empty file: nobody

    WriteRawAcl(folder.path(), {"UUSER1 E  K ", "IPC7 ERIKR", "UUSER2 ERIKR", "UUSER2 E"});
    // The user's own line decides alone: USER1 gets edit and configuration, though the line of PC7
    // grants everything. OTHER has no line and falls back to the installation; on PC8 neither is
    // listed, which leaves 0.
    EXPECT_EQ(GetAccessRights(folder.path(), "PC7", "USER1"), UserEntryBit | 1 | 8);
    EXPECT_EQ(GetAccessRights(folder.path(), "PC7", "OTHER"), AllRights);
    EXPECT_EQ(GetAccessRights(folder.path(), "PC8", "OTHER"), 0);
    EXPECT_EQ(GetAccessRights(folder.path(), "PC8", "USER2"), UserEntryBit | 1);  // the later line counts
    EXPECT_EQ(GetAccessRights(folder.path(), "pc7", "user1"), 0);                  // ids compare exactly
}

TEST(AccessRightsTest, PrivilegeManagerListAddsRemovesAndRefusesAnOrphanedList)
{
    TAclEditor editor;
    editor.Load({"UUSER1 E  K ", "IPC7 ERIKR"});
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CheckSave(), TAclEditor::TSaveCheck::Unchanged);

    // The name is trimmed and put in capitals, so "anna" and "ANNA" are the same user. The entry
    // is sorted in by id and starts with all rights.
    EXPECT_GE(editor.AddUser("  anna  "), 0);
    EXPECT_EQ(editor.AddUser("ANNA"), -1);  // already there
    QStringList ids;
    for (const TAclEntry& entry : editor.Entries())
        ids << entry.Id;
    EXPECT_EQ(ids, QStringList({"ANNA", "PC7", "USER1"}));
    EXPECT_EQ(editor.Entries()[0].Rights, AllRights | UserEntryBit);

    // Indexes move up after a removal: PC7 is now 0 and USER1 is 1.
    editor.Remove(0);  // ANNA
    editor.SetRight(0, RightRightsBit, false);  // PC7 loses the rights right: nobody holds it
    EXPECT_EQ(editor.CheckSave(), TAclEditor::TSaveCheck::NobodyPrivileged);
    editor.SetRight(1, RightRightsBit, true);
    EXPECT_EQ(editor.CheckSave(), TAclEditor::TSaveCheck::Store);
    EXPECT_EQ(editor.PlainLines(), QStringList({"IPC7 ERIK ", "UUSER1 E  KR"}));

    // Index 0 twice, as the second entry moves up. An empty list may be stored although nobody in
    // it holds the rights right.
    editor.Remove(0);
    editor.Remove(0);
    EXPECT_EQ(editor.CheckSave(), TAclEditor::TSaveCheck::Store);  // an empty list deletes the file
}

TEST(AccessRightsTest, WritingKeepsPermissionsAndAnEmptyListDeletesTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/" + AclFileName;
    ASSERT_EQ(WriteAclFile(folder.path(), {"IPC7 ERIKR"}), "");
    // Narrowed by hand, so that a second write which reset the permissions would show up.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_EQ(WriteAclFile(folder.path(), {"IPC7 ERIKR", "UUSER1 E    "}), "");
    // Qt reports the rights of the current user besides those of the owner, hence the two extra
    // flags.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                            QFileDevice::WriteUser);
    EXPECT_EQ(ReadAclFile(folder.path()), QStringList({"IPC7 ERIKR", "UUSER1 E    "}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes show that each line is scrambled from position one again and that the last
    // line also ends in CR LF.
    EXPECT_EQ(file.readAll(), ScrambleAclLine("IPC7 ERIKR") + "\r\n" + ScrambleAclLine("UUSER1 E    ") + "\r\n");
    file.close();

    // An empty string means success. With the file gone, the rule for a missing file applies and
    // everyone has all rights again.
    ASSERT_EQ(WriteAclFile(folder.path(), {}), "");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(GetAccessRights(folder.path(), "PC7", "USER1"), AllRights);
}
