/*
 * Writes export text through TTextLineWriter and TExportTextFile and reads the result back as
 * bytes. A TExportTextFile keeps its lines apart from the target until Commit puts them in place,
 * so without Commit the old target stays. Open and Commit return an empty text on success and a
 * message otherwise, while WriteTextLine sets its error argument. The last test looks up a
 * sensor's folder and extension in a dBASE table.
 */
#include "export/engine/ExportTextFile.h"
#include "export/engine/HzbTarget.h"
#include "platform/dbase/DbfFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(WriteTextLine, FullDiskGivesItsMessageInsteadOfRaising)
{
    // This device opens normally but refuses each write for lack of space.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TTextLineWriter writer(fd);
    QString error;
    const std::string line(100, 'x');
    int lines = 0;
    // The error may come only after several lines, as a writer can hold text back; the bound ends
    // the loop if it never comes.
    while (error.isEmpty() && lines < 10000) {
        WriteTextLine(writer, line, error);
        ++lines;
    }
    EXPECT_EQ(error, "Not enough drive space!");
    EXPECT_LT(lines, 10000);
    WriteTextLine(writer, std::string(), error); // an empty line writes nothing and clears the text
    EXPECT_TRUE(error.isEmpty());
    ::close(fd);
}

TEST(ExportTextFile, WritesCodePageLinesAndReplacesTheTargetOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/new/folder/out.txt";
    {
        TExportTextFile file;
        ASSERT_EQ(file.Open(path, false), "");
        QString error;
        WriteTextLine(file.Writer(), QString::fromUtf8("Größe;1"), error);
        // A null text adds nothing, not even a line end.
        WriteTextLine(file.Writer(), QString(), error);
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(file.Commit(), "");
    }
    // The literal is split because the e would otherwise be read as part of the hex escape. Umlaut
    // and sharp s are one byte each, not UTF-8.
    EXPECT_EQ(Contents(path), QByteArray("Gr\xF6\xDF" "e;1\r\n"));

    {
        TExportTextFile file; // appended to, but never committed
        ASSERT_EQ(file.Open(path, true), "");
        QString error;
        WriteTextLine(file.Writer(), QString("lost"), error);
    }
    EXPECT_EQ(Contents(path), QByteArray("Gr\xF6\xDF" "e;1\r\n"));
    // Hidden files count too, so a leftover temporary would be noticed.
    EXPECT_EQ(QDir(dir.path() + "/new/folder").entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Narrowed to the owner first, so the check at the end can tell kept rights from those of a
    // new file.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TExportTextFile file;
    ASSERT_EQ(file.Open(path, true), "");
    QString error;
    WriteTextLine(file.Writer(), QString("2"), error);
    ASSERT_EQ(file.Commit(), "");
    EXPECT_EQ(Contents(path), QByteArray("Gr\xF6\xDF" "e;1\r\n2\r\n"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    EXPECT_FALSE(QFile::permissions(path) & others); // the replacement kept the target's rights
}

// Root writes into any folder, but creates no file in /proc nor renames one over a folder.
TEST(ExportTextFile, AFileThatCannotBeMadeOrPutInPlaceIsNamed)
{
    QTemporaryDir dir;
    const QString inProc = "/proc/vantor-export.txt";
    const QString folderInPlace = dir.path() + "/out.txt";
    ASSERT_TRUE(QDir().mkpath(folderInPlace + "/inside"));
    {
        TExportTextFile file;
        const QString error = file.Open(inProc, false);
        EXPECT_TRUE(error.contains(inProc)) << error.toStdString();
        // A folder in the target's place is noticed only by Commit. The same object can be opened
        // again after the failed Open.
        ASSERT_EQ(file.Open(folderInPlace, false), "");
        const QString commit = file.Commit();
        EXPECT_TRUE(commit.contains(folderInPlace)) << commit.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary left";
}

TEST(HzbTarget, FindsTheSensorsRowOrSaysThatItHasNone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/hzbmsgbc.dbf";
    TDbfFile::Create(path, {{"HZB_MSGBNR", TDbfFieldType::Character, 14, 0},
                            {"HZB_PFAD", TDbfFieldType::Character, 60, 0},
                            {"HZB_FILEXT", TDbfFieldType::Character, 3, 0}});
    TDbfFile table(path);
    table.Append({QString("000001234A0010"), QString("/hzb/out"), QString("DAT")});
    TMessageCapture messages;
    QString folder, extension;
    // The row is found although the letter in its key is in the other case.
    EXPECT_TRUE(GetHzbTarget(dir.path(), "000001234a0010", folder, extension));
    EXPECT_EQ(folder, "/hzb/out");
    EXPECT_EQ(extension, "DAT");
    EXPECT_FALSE(GetHzbTarget(dir.path(), "00000123450011", folder, extension));
    // Exactly one message: the successful search before it gave none.
    EXPECT_EQ(messages.Messages(), QStringList{"Zu diesem Sensor ist keine Konfiguration eingetragen!"});
    messages.Clear();
    EXPECT_FALSE(GetHzbTarget(dir.path() + "/none", "00000123450011", folder, extension));
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().first().contains("HZBMSGBC"));
}
