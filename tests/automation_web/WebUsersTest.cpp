/*
 * Checks how web users are stored, loaded, edited and matched at login. WriteLines puts plain
 * lines into the user file, LoadWebUserList reads them into the process-wide list and replaces
 * plain passwords in the file by hashes, and StoredLines shows what the file then holds. The
 * editor works on a list of its own, which reaches the file only through WriteWebUsersFile.
 */
#include "automation/web/WebUsers.h"
#include "core/db/DatabaseUtils.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebUsersTest : public ::testing::Test {
protected:
    void TearDown() override { SetWebUserList({}); }

    // Takes lines made of a ten-digit number, the name and, if there is one, an equals sign and
    // the password. Each line is scrambled by itself, so the line ends stay readable in the file.
    // Opening for writing discards earlier contents.
    void WriteLines(const QStringList& plainLines)
    {
        QFile file(WebUsersFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : plainLines)
            file.write(ScrambleText(line).toLatin1() + "\r\n");
    }
    QStringList StoredLines()
    {
        // An ASSERT needs a function returning void, so this one uses EXPECT and carries on.
        QFile file(WebUsersFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines;
        // Splitting at the line feed leaves a carriage return on each line; trimming takes it off
        // before unscrambling.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << UnscrambleText(QString::fromLatin1(line.trimmed()));
        return lines;
    }

    // Declared before programDir, which needs its path. Destruction runs the other way, so the
    // scope ends before the folder is deleted.
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
};

TEST_F(WebUsersTest, PlainPasswordsAreHashedAtTheFirstLoadAndBadLinesSkipped)
{
    // The second line has a letter within its number and is skipped, leaving three users. Carl has
    // no password but stays in the list.
    WriteLines({"0000000001anna=x1", "00000000x3bert=y", "0000000003carl", "0000000007dora=secret word"});
    LoadWebUserList();
    const QList<TWebUser> users = WebUserList();
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[0].Number, 1);
    EXPECT_EQ(users[0].Name, "anna");
    EXPECT_FALSE(users[1].HasPassword);
    EXPECT_EQ(users[2].Number, 7);
    EXPECT_TRUE(WebLoginRequired());

    const QStringList stored = StoredLines();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("0000000001anna=$argon2")));
    EXPECT_EQ(stored[1], "0000000003carl");
    // Every stored password is a hash; a random salt may well contain "x1", so the value is checked
    // whole rather than searched for the plain text.
    for (const QString& line : stored) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            EXPECT_TRUE(line.mid(equals + 1).startsWith(QStringLiteral("$argon2"))) << line.toStdString();
        }
        EXPECT_FALSE(line.contains(QStringLiteral("secret word")));
    }
    EXPECT_EQ(QFile::permissions(WebUsersFilePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    int number = 0;
    // The name matches regardless of case, and number receives the user's number.
    EXPECT_EQ(CheckWebUserPassword(QStringLiteral("ANNA"), QStringLiteral("x1"), number), TWebUserCheck::Accepted);
    EXPECT_EQ(number, 1);
    // A mere beginning of the password is not enough.
    EXPECT_EQ(CheckWebUserPassword(QStringLiteral("dora"), QStringLiteral("secret"), number),
              TWebUserCheck::WrongPassword);
    // A user without a password cannot log in with an empty one and is reported like an unknown
    // name.
    EXPECT_EQ(CheckWebUserPassword(QStringLiteral("carl"), QString(), number), TWebUserCheck::UnknownName);

    // Hashing again would use a new salt and change the lines, so equal contents show that the
    // file was left alone.
    LoadWebUserList();
    EXPECT_EQ(StoredLines(), stored) << "a hashed file is read as it stands";
}

TEST_F(WebUsersTest, TheEditorNumbersAddsAndRemoves)
{
    // Numbers 1 and 3 leave a gap for the next user to fill.
    TWebUserEditor editor({{1, QStringLiteral("anna"), HashWebPassword(QStringLiteral("a")), true},
                           {3, QStringLiteral("bert"), HashWebPassword(QStringLiteral("b")), true}});
    using TResult = TWebUserEditor::TAddResult;
    // An empty repetition is ignored, while a different one is reported.
    EXPECT_EQ(editor.Add(QStringLiteral("carl"), QStringLiteral("x"), QString()), TResult::Ignored);
    EXPECT_EQ(editor.Add(QStringLiteral("carl"), QStringLiteral("x"), QStringLiteral("y")), TResult::PasswordsDiffer);
    // Name and password lose their outer blanks, a name already in use is accepted, and the new
    // user gets the lowest free number, 2.
    EXPECT_EQ(editor.Add(QStringLiteral(" anna "), QStringLiteral(" z9 "), QStringLiteral(" z9 ")), TResult::Added);
    ASSERT_EQ(editor.Users().size(), 3);
    EXPECT_EQ(editor.Users()[2].Number, 2);
    EXPECT_EQ(editor.Users()[2].Name, "anna");
    EXPECT_TRUE(VerifyWebPassword(editor.Users()[2].PasswordHash, QStringLiteral("z9")));
    EXPECT_TRUE(editor.RemoveFirstNamed(QStringLiteral("anna")));
    EXPECT_EQ(editor.Users()[0].Name, "bert");
    EXPECT_EQ(editor.Users()[1].Number, 2) << "the first of two equal names went";
    EXPECT_FALSE(editor.RemoveFirstNamed(QStringLiteral("nobody")));

    QString error;
    ASSERT_TRUE(WriteWebUsersFile(WebUsersFilePath(), editor.Users(), error));
    // Starts as true, so the read itself has to clear it.
    bool plainFound = true;
    const QList<TWebUser> back = ReadWebUsersFile(WebUsersFilePath(), plainFound);
    EXPECT_FALSE(plainFound);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].Name, "anna");
    EXPECT_EQ(back[1].PasswordHash, editor.Users()[1].PasswordHash);
}

TEST_F(WebUsersTest, AUserWhoseNameHoldsAnEqualsSignLogsInAfterARestart)
{
    // The equals sign also separates name and password in the file, so this name could be split in
    // the wrong place.
    TWebUserEditor editor{QList<TWebUser>()};
    ASSERT_EQ(editor.Add(QStringLiteral("a=b"), QStringLiteral("pw"), QStringLiteral("pw")),
              TWebUserEditor::TAddResult::Added);
    QString error;
    ASSERT_TRUE(WriteWebUsersFile(WebUsersFilePath(), editor.Users(), error));
    const QStringList stored = StoredLines();

    LoadWebUserList();
    int number = 0;
    EXPECT_EQ(CheckWebUserPassword(QStringLiteral("a=b"), QStringLiteral("pw"), number), TWebUserCheck::Accepted);
    // A hash misread as a plain password would have been hashed again, changing the file.
    EXPECT_EQ(StoredLines(), stored) << "the file is not rewritten";
}

TEST_F(WebUsersTest, AMissingFileMeansNoLogin)
{
    // Fills the list first, so that loading without a file has something to clear.
    SetWebUserList({{1, QStringLiteral("x"), {}, false}});
    LoadWebUserList();
    EXPECT_FALSE(WebLoginRequired());
}

}  // namespace
