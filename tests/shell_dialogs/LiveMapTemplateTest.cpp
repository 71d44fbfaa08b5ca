// The live-map template in live_map.txt: set, replaced, removed, and escaped so that a template
// holding "</TEXT>" or a line break reads back exactly.

#include "core/db/DatabaseUtils.h"
#include "shell/admin/LiveMapTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The steps build on each other: the second entry is there from the start and must survive each
// change to the first, until its own removal empties the file.
TEST(LiveMapTemplate, EntriesAreSetReplacedAndRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("live_map.txt");
    QString error;
    {
        // The inner scope closes the file, so its content is on disk before the template is
        // written.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0000000002/0010=<TEXT>Regen</TEXT>\r\n");
    }
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "a</TEXT>b\nc & d", error));
    const QHash<QString, QString> values = ReadKeyValueFile(path);
    const QString stored = values.value("0000000001/0001");
    // Only the tag that ends the entry may stay literal; the one inside the template has to be
    // stored escaped, or a reader could stop at "a".
    EXPECT_EQ(stored.count("</TEXT>"), 1);
    EXPECT_EQ(UnescapeTagText(GetTagValue("TEXT", stored, true)), "a</TEXT>b\nc & d");
    EXPECT_EQ(GetTagValue("TEXT", values.value("0000000002/0010"), true), "Regen");
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "neu", error));
    EXPECT_EQ(ReadKeyValueFile(path).value("0000000001/0001"), "<TEXT>neu</TEXT>");
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "", error));
    EXPECT_FALSE(ReadKeyValueFile(path).contains("0000000001/0001"));
    // The other entry went in the step before, so this removes the last one: the file itself
    // disappears and the result is false, whereas the removal that left an entry returned true.
    EXPECT_FALSE(WriteLiveMapTemplate(dir.path(), "0000000002", "0010", "", error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(UnescapeTagText("plain <b>"), "plain <b>");
}

TEST(LiveMapTemplate, OtherEntriesOfAFileInTheWindowsCodePageKeepTheirText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("live_map.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The single byte b0 is the degree sign in the Windows code page and is not valid UTF-8 by
        // itself. The literal is split because C is a hex digit and would otherwise be read as
        // part of the escape.
        file.write("X_ZOOM=20\r\n0000000002/0002=<TEXT>T ~ \xb0" "C</TEXT>\r\n");
    }
    QString error;
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "W ~ cm", error));
    EXPECT_EQ(error, "");
    const QHash<QString, QString> values = ReadKeyValueFile(path);
    EXPECT_EQ(values.value("0000000002/0002"), QString::fromUtf8("<TEXT>T ~ \u00b0C</TEXT>"));
    EXPECT_EQ(values.value("X_ZOOM"), "20");
    EXPECT_EQ(values.value("0000000001/0001"), "<TEXT>W ~ cm</TEXT>");
}

TEST(LiveMapTemplate, AFileThatCannotBeReadIsLeftAsItWasAndSaysWhy)
{
    QTemporaryDir dir;
    // A folder in the file's place cannot be read as lines, nor replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("live_map.txt"));
    QString error;
    // An empty template asks for removal, which has to read the existing lines just as setting one
    // does. The checks go by the error text, not by the result.
    WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "", error);
    EXPECT_NE(error, "");
    EXPECT_TRUE(QFileInfo(dir.filePath("live_map.txt")).isDir());
    // Emptied so that the message of the first call cannot satisfy the check on the second.
    error.clear();
    WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "W ~ cm", error);
    EXPECT_NE(error, "");
}
