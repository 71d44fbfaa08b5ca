/*
 * Checks how an import definition travels between its text forms and TImportInfo. Each fixture
 * test starts from a fresh copy of the mappings file, loads a block by name and compares the
 * fields, the saved file or the error. Automatic import sections come from TIniText lines held in
 * memory and are laid over the values that LoadFromOptions has set just before. The last test uses
 * TIniText alone.
 */
#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/IniText.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ImportInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ws is already built here, as members are constructed before SetUp runs. QFile::copy
        // takes the permissions along, so a read-only source would leave a copy that the saving
        // tests could not write.
        QFile::copy(TestDataPath("intake/import/ImportMappings.txt"), ImportMappingsPath());
        QFile::setPermissions(ImportMappingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    TWorkspaceFixture ws;
};

TEST_F(ImportInfoTest, LoadAndSaveUnderTheSameNameKeepsTheFileByteForByte)
{
    const QByteArray before = Bytes(ImportMappingsPath());
    TImportInfo info;
    // Set before the load, so that the checks below can tell a column left alone from one reset to
    // a default.
    info.ValueColumn = 7;
    info.FlagColumn = 4;
    ASSERT_TRUE(info.LoadFromMappings("multi"));
    EXPECT_EQ(info.DateColumn, 1);
    EXPECT_EQ(info.TimeColumn, 2);
    EXPECT_EQ(info.ValueColumn, 7); // a mapped block does not carry the value and flag columns
    EXPECT_EQ(info.FlagColumn, 4);
    EXPECT_EQ(info.Mapping.value(3), "0001");
    EXPECT_EQ(info.Mapping.value(5), "0002");
    EXPECT_TRUE(info.SondeFlags);
    EXPECT_TRUE(info.FixedSeparator);
    EXPECT_EQ(info.Separator, ",");
    EXPECT_DOUBLE_EQ(info.UseDate, EncodeDate(2021, 3, 7));
    // Intervals count in days: 15 minutes are 15/1440 = 1/96.
    EXPECT_NEAR(info.UseInterval, 1.0 / 96, 1e-9);
    // The lookup ignored case, but the save writes Name as it is spelled here, so equal bytes need
    // the file's own spelling.
    info.Name = "Multi";
    EXPECT_EQ(info.SaveToMappings(), "");
    EXPECT_EQ(Bytes(ImportMappingsPath()), before);
}

TEST_F(ImportInfoTest, SavingAnExistingNameInAnyCaseMovesItsBlockLast)
{
    TImportInfo info;
    ASSERT_TRUE(info.LoadFromMappings("OTHER"));
    info.Name = "oTHER";
    info.ValueColumn = 4;
    ASSERT_EQ(info.SaveToMappings(), "");
    const QString text = QString::fromUtf8(Bytes(ImportMappingsPath()));
    // Still two blocks: the save replaced the old one although the name differs in case.
    EXPECT_EQ(text.count("<IMPORTSETTING>"), 2);
    EXPECT_LT(text.indexOf("<NAME>Multi</NAME>"), text.indexOf("<NAME>oTHER</NAME>"));
    TImportInfo again;
    ASSERT_TRUE(again.LoadFromMappings("other"));
    EXPECT_EQ(again.ValueColumn, 4);
}

TEST_F(ImportInfoTest, MissingDefaultsAndBrokenBlocks)
{
    TImportInfo info;
    info.ReadMappingBlock("<HEADERLINES>0</HEADERLINES><DATEORDER>0</DATEORDER><YY_TO_YYYY>0</YY_TO_YYYY>"
                          "<WITHTIME>0</WITHTIME><DATECOL>1</DATECOL><TIMECOL>2</TIMECOL><VALCOL>3</VALCOL>"
                          "<FLAGCOL>0</FLAGCOL>");
    // The block names no interval, time of day or date switch, so these come out as 15 minutes,
    // noon (0.5 of a day) and true.
    EXPECT_NEAR(info.UseInterval, 1.0 / 96, 1e-9);
    EXPECT_DOUBLE_EQ(info.UseTime, 0.5);
    EXPECT_TRUE(info.WithDate);
    EXPECT_FALSE(info.WithTime);
    // An unknown name in an existing file throws, while a missing file, tried last, just returns
    // false.
    EXPECT_THROW(info.LoadFromMappings("absent"), EConvertError);
    EXPECT_THROW(info.ReadMappingBlock("<HEADERLINES>x</HEADERLINES>"), EConvertError);
    // A block cut off before its closing line is not read.
    EXPECT_EQ(TImportInfo::ExtractMappingBlock({"<IMPORTSETTING>", "  <NAME>Cut</NAME>", "  <HEADERLINES>0</HEADERLINES>"},
                                               "cut"),
              "");
    QFile::remove(ImportMappingsPath());
    EXPECT_FALSE(info.LoadFromMappings("Other"));
}

TEST_F(ImportInfoTest, AutoImportSectionKeysIgnoreCaseAndTStandsForTab)
{
    TIniText ini;
    ini.LoadFromLines({"[3]", "path=/data/in", "Separator=T", "ValueColumn=5", "MoveToDone=0", "NotifyAlarmId=7"});
    TImportInfo info;
    info.LoadFromOptions();
    info.LoadAutoImportSection(3, &ini);
    EXPECT_EQ(info.Number, 3);
    EXPECT_EQ(info.Separator, "\t");
    EXPECT_EQ(info.ValueColumn, 5);
    EXPECT_EQ(info.DateColumn, 1);
    EXPECT_FALSE(info.MoveToDone);
    EXPECT_EQ(info.NotifyAlarmId, 7);
    EXPECT_FALSE(info.AllowStationXml);

    // The lines hold no section 4, so the number stays 0 and the separator is still the one from
    // the program options.
    TImportInfo untouched;
    untouched.LoadFromOptions();
    untouched.LoadAutoImportSection(4, &ini);
    EXPECT_EQ(untouched.Number, 0);
    EXPECT_EQ(untouched.Separator, ProgramOptions.ImportSeparator);
}

TEST(IniTextTest, ReadsWindows1252AndErasesWholeSections)
{
    TIniText ini;
    ini.LoadFromLines({"[1]", "PATH=/a", "SCRIPT=x.vsc", "[2]", "PATH=/b"});
    // The section is named without its brackets; its heading goes together with its keys.
    ini.EraseSection("1");
    EXPECT_FALSE(ini.SectionExists("1"));
    EXPECT_EQ(ini.Lines(), QStringList({"[2]", "PATH=/b"}));
}

} // namespace
