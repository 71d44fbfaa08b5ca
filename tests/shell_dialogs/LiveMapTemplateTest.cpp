// The live-map template in live_map.txt: set, replaced, removed, and escaped so that a template
// holding "</TEXT>" or a line break reads back exactly.

#include "core/db/DatabaseUtils.h"
#include "shell/dialogs/LiveMapTemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LiveMapTemplate, EntriesAreSetReplacedAndRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("live_map.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0000000002/0010=<TEXT>Regen</TEXT>\r\n");
    }
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "a</TEXT>b\nc & d"));
    const QHash<QString, QString> values = ReadKeyValueFile(path);
    const QString stored = values.value("0000000001/0001");
    EXPECT_EQ(stored.count("</TEXT>"), 1);
    EXPECT_EQ(UnescapeTagText(GetTagValue("TEXT", stored, true)), "a</TEXT>b\nc & d");
    EXPECT_EQ(GetTagValue("TEXT", values.value("0000000002/0010"), true), "Regen");
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", "neu"));
    EXPECT_EQ(ReadKeyValueFile(path).value("0000000001/0001"), "<TEXT>neu</TEXT>");
    EXPECT_TRUE(WriteLiveMapTemplate(dir.path(), "0000000001", "0001", ""));
    EXPECT_FALSE(ReadKeyValueFile(path).contains("0000000001/0001"));
    EXPECT_FALSE(WriteLiveMapTemplate(dir.path(), "0000000002", "0010", ""));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(UnescapeTagText("plain <b>"), "plain <b>");
}
