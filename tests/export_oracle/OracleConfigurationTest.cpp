// ORACLE.TXT and NO_ORACLE.TXT: reading, saving and the exclusion list.

#include "export/oracle/OracleConfiguration.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test works in a temporary folder of its own. Loaded goes through Create and then Load,
// while the exclusion list already answers after Create alone.
class OracleConfigurationTest : public ::testing::Test {
protected:
    void Write(const QString& name, const QStringList& lines)
    {
        ASSERT_EQ(WriteTextLines(lines, Path(name)), "");
    }
    QString Path(const QString& name) const { return folder.filePath(name); }
    TOracleConfiguration Loaded()
    {
        TOracleConfiguration s = TOracleConfiguration::Create(folder.path());
        s.Load(folder.path());
        return s;
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(OracleConfigurationTest, BooleansReadNumbersAndTrueFalseWordsOnly)
{
    struct TCase {
        QStringList lines;
        bool enabled;
    };
    const TCase cases[] = {
        {{"ENABLED=-1"}, true},
        {{"ENABLED=1"}, true},
        {{"enabled=true"}, true},
        {{"ENABLED=TRUE"}, true},
        {{"ENABLED=yes"}, false},
        {{"DAYS=3"}, false},
        {{"ENABLED=0"}, false},
        {{"ENABLED=False"}, false},
        {{"ENABLED=1", "ENABLED=0"}, true}, // the first line of a key counts
    };
    // Every case replaces the whole file. Key and word are read in any case, a nonzero number
    // counts as true, and an unknown word such as "yes" or a missing key gives false.
    for (const TCase& c : cases) {
        Write("ORACLE.TXT", c.lines);
        EXPECT_EQ(Loaded().Enabled, c.enabled) << c.lines.join("|").toStdString();
    }
}

TEST_F(OracleConfigurationTest, ValuesAreTheRestOfTheLineAndAMissingFileOnlyDisables)
{
    Write("ORACLE.TXT", {"ENABLED=-1", "TABLENAME=A=B ", "DAYS=30", "TABLEMODE=x", "COMBINEID=-1"});
    TOracleConfiguration s = Loaded();
    // The line is split at its first equals sign only, and the trailing blank belongs to the
    // value.
    EXPECT_EQ(s.TableName, "A=B ");
    EXPECT_EQ(s.Days, 30);
    // A text that is no number reads as 0.
    EXPECT_EQ(s.TableMode, 0);
    EXPECT_TRUE(s.CombineId);
    QFile::remove(Path("ORACLE.TXT"));
    // Loading into the same object without a file clears Enabled and keeps the other values, so
    // the export stops but its settings are not lost.
    s.Load(folder.path());
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.TableName, "A=B ");
    EXPECT_EQ(s.Days, 30);
}

TEST_F(OracleConfigurationTest, SaveWritesEveryKeyInOrderWithTheProtectedPassword)
{
    Write("ORACLE.TXT", {"PASSWORD=plain;old", "USERNAME=scott"});
    TOracleConfiguration s = Loaded();
    EXPECT_EQ(s.Password, "plain;old"); // an older plain value is still read
    s.Enabled = true;
    s.FnAttribute = "FLAGS";
    ASSERT_EQ(s.Save(folder.path()), "");

    const QStringList lines = ReadSystemTextFile(Path("ORACLE.TXT"));
    QStringList keys;
    for (const QString& line : lines)
        keys << line.section('=', 0, 0);
    // The lists are compared in order, so a key that is added, dropped or moved in the saved file
    // has to be changed here as well.
    EXPECT_EQ(keys, (QStringList{"ENABLED",          "USE_MONITOR",     "DATABASENAME",
                                 "USERNAME",         "PASSWORD",        "DAYS",
                                 "TABLEMODE",        "TABLENAME",       "COMBINEID",
                                 "FN_TIMESTAMP",     "FN_STATIONID",    "FN_SENSORID",
                                 "FN_VALUE",         "FN_ATTRIBUTE",    "MSTableName",
                                 "FNMS_StationName", "FNMS_StationID",  "FNMS_StationPhone",
                                 "SSTableName",      "FNSS_SensorName", "FNSS_SensorID",
                                 "FNSS_StationID"}));
    // True is written as -1 and false as 0, which the boolean reading above accepts.
    EXPECT_EQ(lines[0], "ENABLED=-1");
    EXPECT_EQ(lines[1], "USE_MONITOR=0");
    EXPECT_EQ(lines[3], "USERNAME=scott");
    EXPECT_EQ(lines[5], "DAYS=0");
    EXPECT_TRUE(lines[4].startsWith("PASSWORD={sb"));
    QFile file(Path("ORACLE.TXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the whole file, so the plain password would be found on any line,
    // not just behind its key.
    EXPECT_FALSE(file.readAll().contains("plain"));
    EXPECT_EQ(Loaded().Password, "plain;old");
}

TEST_F(OracleConfigurationTest, ExclusionLinesMatchStationAndSensorWholeInAnyCase)
{
    // A line is the ten characters of the station followed directly by the four of the sensor.
    Write("NO_ORACLE.TXT", {"000000001A0002", "0000000020", "00000000300003 "});
    const TOracleConfiguration s = TOracleConfiguration::Create(folder.path());
    EXPECT_TRUE(s.IsExcluded("000000001a", "0002"));
    EXPECT_TRUE(s.IsExcluded("000000001A", "0002"));
    EXPECT_FALSE(s.IsExcluded("000000001A", "0001"));
    EXPECT_FALSE(s.IsExcluded("0000000020", "0001")); // the station alone excludes nothing
    EXPECT_FALSE(s.IsExcluded("0000000030", "0003")); // nor a line with a trailing blank
    EXPECT_FALSE(TOracleConfiguration::Create(folder.filePath("none")).IsExcluded("0000000020", ""));
}

TEST_F(OracleConfigurationTest, APasswordThatCannotBeProtectedIsNeverWrittenInTheClear)
{
    Write("ORACLE.TXT", {"TABLENAME=Alt"});
    // A folder occupies the name of the key file, so the key can neither be read nor written.
    ASSERT_TRUE(QDir(folder.path()).mkdir("installation.key")); // no key can be made
    TOracleConfiguration s = Loaded();
    // The changed table name must not reach the file either: the save is given up as a whole,
    // before the old content is touched.
    s.TableName = "Neu";
    s.Password = "geheim";
    EXPECT_EQ(s.Save(folder.path()), LangText(9610));
    EXPECT_EQ(ReadSystemTextFile(Path("ORACLE.TXT")), QStringList{"TABLENAME=Alt"});
}
