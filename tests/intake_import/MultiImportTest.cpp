/*
 * Takes files dropped in bulk through their whole import: folders are expanded to file paths, the
 * extension picks a road for each path, and the file is then imported on its own. ImportOneOfMany
 * reports through the record it is given, filling in result, target and problems, and the window's
 * line and tip are built from that record afterwards. Input is copied into the workspace's program
 * folder first, so the import works on a copy and not on the fixture.
 */
#include "intake/import/MultiImport.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "intake/import/ImportProblemSummary.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace importtest;

TEST(MultiImportKind, TheExtensionChoosesTheRoad)
{
    struct TCase {
        const char* File;
        TMultiImportRoad Road;
        int Type;
    };
    // Case does not matter ("b.UVF", "e.MIS"), and a name without an extension such as "ED001"
    // counts as a raw file. The type tells only engine files apart (txt 0, uvf 1, exp 2); the
    // other roads expect 0.
    const TCase cases[] = {
        {"a.txt", TMultiImportRoad::Engine, 0},  {"b.UVF", TMultiImportRoad::Engine, 1},
        {"c.exp", TMultiImportRoad::Engine, 2},  {"d.zuv", TMultiImportRoad::RawFile, 0},
        {"ED001", TMultiImportRoad::RawFile, 0}, {"e.MIS", TMultiImportRoad::Mis, 0},
        {"f.dat", TMultiImportRoad::NotImportable, 0},
    };
    for (const TCase& c : cases) {
        const TMultiImportKind kind = MultiImportKind(c.File);
        EXPECT_EQ(kind.Road, c.Road) << c.File;
        EXPECT_EQ(kind.ImportType, c.Type) << c.File;
    }
}

TEST(MultiImportFiles, FoldersBringTheFilesOfTheirSubFolders)
{
    QTemporaryDir dir;
    for (const char* path : {"top.txt", "sub/inner.uvf", "sub/deeper/deep", ".hidden/skip.txt"}) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath());
        QFile(dir.filePath(path)).open(QIODevice::WriteOnly);
    }
    // The single file does not exist, yet it is expected back unchanged. A folder gives its own
    // files before those of its subfolders, and the hidden folder is left out.
    const QStringList files = CollectDroppedFiles({dir.path(), "/elsewhere/single.exp"});
    QStringList relative;
    for (const QString& file : files)
        relative << (file.startsWith(dir.path()) ? QDir(dir.path()).relativeFilePath(file) : file);
    EXPECT_EQ(relative, (QStringList{"top.txt", "sub/inner.uvf", "sub/deeper/deep", "/elsewhere/single.exp"}));
}

class MultiImportTest : public ::testing::Test {
protected:
    void SetUp() override { AddImportStation(ws); }
    QString Copy(const QString& fixture, const QString& name)
    {
        const QString path = ws.ProgramFolder() + "/" + name;
        QFile::copy(TestDataPath(fixture), path);
        return path;
    }
    TGermanFormats formats;
    TWorkspaceFixture ws;
};

TEST_F(MultiImportTest, EachFileTakesItsRoadAndNamesItsTarget)
{
    TMultiImportFile text{Copy("intake/import/freetext.txt", "tagged.TXT"), QString(), QString()};
    ImportOneOfMany(TWorkspaceFixture::Workspace, text, nullptr);
    EXPECT_TRUE(text.Imported()) << text.Result.toStdString();
    EXPECT_EQ(text.Target, Station + "/0003");
    EXPECT_EQ(StoredValues(ws, "0003").size(), 6u);
    // Its two lines not read as they stand are counted in its line of the window and listed in its tip.
    ASSERT_EQ(text.Problems.Count(), 2);
    // The first character of Result is a mark and not text for the user, so mid(1) drops it;
    // refused files below carry "-" there.
    EXPECT_EQ(MultiImportInfo(text), text.Result.mid(1) + "  " + LangText1(8120, "2"));
    EXPECT_EQ(MultiImportInfoTip(text), ImportProblemSummary(text.Problems).join('\n'));

    TMultiImportFile raw{Copy("intake/raw/periodic15.raw", "logger.zuv"), QString(), QString()};
    ImportOneOfMany(TWorkspaceFixture::Workspace, raw, nullptr);
    EXPECT_TRUE(raw.Imported()) << raw.Result.toStdString();
    EXPECT_EQ(raw.Target, Station + "/0001");
    EXPECT_TRUE(QFile::exists(raw.FileName)); // the file is the user's: it stays as it was

    TMultiImportFile other{Copy("intake/raw/periodic15.raw", "logger.dat"), QString(), QString()};
    ImportOneOfMany(TWorkspaceFixture::Workspace, other, nullptr);
    EXPECT_EQ(other.Result, "-" + LangText(621));

    // Without an extension the file takes the raw road, but its content is free text. It is
    // refused with the same text as an unknown extension.
    TMultiImportFile notRaw{Copy("intake/import/freetext.txt", "plain"), QString(), QString()};
    ImportOneOfMany(TWorkspaceFixture::Workspace, notRaw, nullptr);
    EXPECT_EQ(notRaw.Result, "-" + LangText(621));
}
