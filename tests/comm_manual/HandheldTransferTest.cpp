/*
 * Runs the fetch, list and delete steps for a handheld's raw files against a temporary folder that
 * plays the mounted device. The fixture writes the mount path into the settings registry, and
 * paths on the handheld are then given in backslash form relative to that mount. Fetched files end
 * up in the raw pool of a second temporary folder, whose index rows are counted. The list of names
 * returned by the transfer is what the delete step takes, so a file that could not be fetched
 * stays on the handheld.
 */
#include "comm/manual/HandheldTransfer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The name carries station, sensor, first day and last day between underscores; the list line is
// built from these parts. Short has none of them, so its line keeps the separators with nothing
// between.
const QString Dated = "0000000001_0001_20260301_20260302_A.RAW";
const QString Short = "short.raw";

// A mounted handheld: the program's raw files in My Documents/VANTOR3/RAWDATA, decoys in a
// "Windows" folder and in a folder without the program's name.
class HandheldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings folder has to be redirected before the registry is opened, so that the
        // mount path goes into the temporary settings.
        SetSettingsFolder(settings.path());
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsRootKey + "\\Handheld", true));
        registry.WriteString("MountFolder", mount.path());
        ASSERT_TRUE(registry.Flush());
        for (const char* folder : {"Windows/VANTOR3/RAWDATA", "My Documents/VANTOR3/RAWDATA", "Other/RAWDATA"})
            QDir().mkpath(mount.filePath(folder));
        for (const QString& name : {Dated, Short})
            Write(mount.filePath("My Documents/VANTOR3/RAWDATA/" + name), "K06 00000001");
        Write(mount.filePath("Windows/VANTOR3/RAWDATA/" + Dated), "decoy");
    }
    // The temporary folder goes away with the fixture, so the setting must not keep pointing at
    // it.
    void TearDown() override { SetSettingsFolder({}); }
    static void Write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A pool without an index file counts as empty, so the count can be asked before anything was
    // stored.
    int PoolRows()
    {
        const QString index = DefaultRawFolder(workspaceDir()) + RawIndexFileName;
        return QFile::exists(index) ? TDbfFile(index).RecordCount() : 0;
    }
    QString workspaceDir() const { return workspace.path() + '/'; }

    QTemporaryDir settings, mount, workspace;
};

TEST_F(HandheldTest, DataFolderIsFoundOnlyInsideTheProgramsFolder)
{
    EXPECT_EQ(ReadPdaProgramPath(), "");
    QString folder;
    ASSERT_TRUE(FindPdaDataFolder("\\*.*", folder));
    EXPECT_EQ(folder, "\\My Documents\\VANTOR3\\");

    // Without the program's folder nothing is taken, also not the decoy below "Windows".
    QDir(mount.filePath("My Documents")).removeRecursively();
    folder.clear();
    EXPECT_FALSE(FindPdaDataFolder("\\*.*", folder));
    EXPECT_EQ(folder, "");
}

TEST_F(HandheldTest, FilesAreListedWithTheirDaysOrWithout)
{
    const QString folder = "\\My Documents\\VANTOR3\\";
    EXPECT_EQ(ListPdaFileNames(folder), QStringList({Dated, Short}));
    EXPECT_EQ(PdaListLine(Dated), "0000000001 / 0001 /  " + FormatDateUser(EncodeDate(2026, 3, 1)) + " - " +
                                      FormatDateUser(EncodeDate(2026, 3, 2)) + "  /(" + Dated + ")");
    EXPECT_EQ(PdaListLine(Short), "short.raw /  /   -   /(short.raw)");
}

TEST_F(HandheldTest, OnlyFetchedFilesAreDeletedOnTheHandheld)
{
    const QString folder = "\\My Documents\\VANTOR3\\";
    const QString broken = "0000000003_0001_20260301_20260301.RAW";
    QDir().mkpath(mount.filePath("My Documents/VANTOR3/RAWDATA/" + broken));  // a folder: cannot be read
    QStringList reports;
    TPdaTransferRun run;
    run.DataFolder = folder;
    run.WorkspaceDir = workspaceDir();
    run.Report = [&reports](const QString& text) { reports << text; };
    // The two bad names stand between good ones: the unreadable folder and the name that leads out
    // of the folder each add one report, and Short is still fetched after them.
    const QStringList stored = TransferPdaFiles(run, {Dated, broken, "../../outside", Short});
    EXPECT_EQ(stored, QStringList({Dated, Short}));
    EXPECT_EQ(reports, QStringList({"Unable to open source file", LangText1(9572, "../../outside")}));
    EXPECT_EQ(PoolRows(), 2);
    // The temporary copies are gone.
    EXPECT_TRUE(QDir(workspace.path()).entryList({"ED*"}, QDir::Files).isEmpty());

    // Only the names the transfer returned are passed on. The listing is then empty although the
    // folder with the .RAW name still exists, because folders are not listed.
    EXPECT_EQ(DeletePdaFiles(folder, stored, nullptr), 2);
    EXPECT_EQ(ListPdaFileNames(folder), QStringList());
    EXPECT_TRUE(QFileInfo::exists(mount.filePath("My Documents/VANTOR3/RAWDATA/" + broken)));

    std::atomic<bool> cancel{true};
    run.Cancel = &cancel;
    EXPECT_TRUE(TransferPdaFiles(run, {Dated}).isEmpty());
}

}  // namespace
