// An import plug-in converts the chosen file into its ".temp" output, which is imported as a text
// file with date and time columns and removed on every path; an output file already there is
// overwritten only when the user agrees.

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "graph/window/ImportPluginRun.h"
#include "graph/window/PluginMenus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the output the script would (unless Result fails) and records its call.
struct TFakeScripts : IGraphPluginService {
    QString Result;
    // Holds one entry per call, with bare file names so that the temporary folder doesn't matter.
    QStringList Calls;
    void RunPlugin(TPluginKind, const QString&, const TGraphPluginContext&) override {}
    QString RunImportPlugin(const QString& script, const QString& file, int workspace, const QString& sensor) override
    {
        Calls << QStringLiteral("%1 %2 %3 %4").arg(QFileInfo(script).fileName(), QFileInfo(file).fileName())
                     .arg(workspace)
                     .arg(sensor);
        // The output is written whatever Result holds, so a failed run also leaves a file to clean
        // up. Its path comes from the same function that the tests check by name, and the file is
        // closed on return, before it is imported.
        QFile output(ImportPluginOutputFile(file));
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        output.write("01.05.2024 10:00 2.0\n");
        return Result;
    }
};

struct TFakeImporter : IGraphFileImportService {
    QStringList Files;
    std::vector<TDroppedFileRoad> Roads;
    bool ImportAllowed() const override { return true; }
    std::optional<TImportedDays> ImportDroppedFile(const TGraphImportTarget&, const QString& file,
                                                   TDroppedFileRoad road) override
    {
        EXPECT_TRUE(QFile::exists(file)); // still there while it is imported
        Files << QFileInfo(file).fileName();
        Roads.push_back(road);
        // Reports no imported days, yet RunImportPlugin still returns true in the tests below: its
        // result doesn't depend on the days imported.
        return std::nullopt;
    }
};

} // namespace

TEST(PluginMenus, ExportTargetsAndImportOutputFollowTheFileNames)
{
    // Only the first character of the file name decides: "-" asks for a folder, "+" for nothing,
    // and other names for a file. A dash after "#" or in the folder's name has no effect.
    EXPECT_EQ(ExportPluginTarget(QStringLiteral("/p/-ToFolder.pas")), TExportPluginTarget::Folder);
    EXPECT_EQ(ExportPluginTarget(QStringLiteral("/p/+Silent.pas")), TExportPluginTarget::None);
    EXPECT_EQ(ExportPluginTarget(QStringLiteral("/p/Tools#-Run.pas")), TExportPluginTarget::File);
    EXPECT_EQ(ExportPluginTarget(QStringLiteral("/-p/File.pas")), TExportPluginTarget::File);
    EXPECT_EQ(ImportPluginOutputFile(QStringLiteral("/in/data.csv")), QStringLiteral("/in/data.temp"));
    // Only the last extension is replaced, so "data.2024.csv" keeps its year. A dot in a folder
    // name, as in the next case, isn't taken for an extension.
    EXPECT_EQ(ImportPluginOutputFile(QStringLiteral("/in/data.2024.csv")), QStringLiteral("/in/data.2024.temp"));
    EXPECT_EQ(ImportPluginOutputFile(QStringLiteral("/in.d/raw")), QStringLiteral("/in.d/raw.temp"));
}

TEST(ImportPluginRun, OutputIsImportedAsTextAndRemovedOnEveryPath)
{
    QTemporaryDir dir;
    // This file is never created: the run needs only its name, since the fake script doesn't read
    // it.
    const QString chosen = dir.filePath(QStringLiteral("logger.csv"));
    const QString output = dir.filePath(QStringLiteral("logger.temp"));
    const TGraphImportTarget target{3, QStringLiteral("0000001001/0001"), dir.path(), 9000};
    TFakeScripts scripts;
    TFakeImporter importer;
    // Collects messages from both runs, so the single entry expected at the end also shows that
    // the first run gave none.
    TMessageCapture messages;

    EXPECT_TRUE(RunImportPlugin(scripts, importer, QStringLiteral("/p/Conv.pas"), chosen, target, QStringLiteral("0001")));
    EXPECT_EQ(scripts.Calls, QStringList{QStringLiteral("Conv.pas logger.csv 3 0001")});
    EXPECT_EQ(importer.Files, QStringList{QStringLiteral("logger.temp")});
    EXPECT_EQ(importer.Roads, std::vector<TDroppedFileRoad>{TDroppedFileRoad::Text});
    EXPECT_FALSE(QFile::exists(output));

    // A script that failed: its result is shown, nothing imported, its output removed all the same.
    scripts.Result = QStringLiteral("-Unknown identifier");
    EXPECT_FALSE(RunImportPlugin(scripts, importer, QStringLiteral("/p/Conv.pas"), chosen, target, QStringLiteral("0001")));
    EXPECT_EQ(messages.Messages(), QStringList{QStringLiteral("-Unknown identifier")});
    // Still the one import from the first run.
    EXPECT_EQ(importer.Files.size(), 1);
    EXPECT_FALSE(QFile::exists(output));
}

TEST(ImportPluginRun, AnOutputFileAlreadyThereIsKeptUnlessTheUserAgrees)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("logger.csv"));
    const QString output = dir.filePath(QStringLiteral("logger.temp"));
    {
        // The inner block closes the file, so its content is on disk before the run looks for it.
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("mine");
    }
    TFakeScripts scripts;
    TFakeImporter importer;
    QStringList asked;
    bool answer = false;
    // The sink captures by reference, so setting answer later changes the reply without installing
    // a new sink.
    const TQuestionSink previous = SetQuestionSink([&](const QString& text) {
        asked << text;
        return answer;
    });
    const TGraphImportTarget target{3, QStringLiteral("0000001001/0001"), dir.path(), 9000};
    EXPECT_FALSE(RunImportPlugin(scripts, importer, QStringLiteral("/p/Conv.pas"), chosen, target, QStringLiteral("0001")));
    // The question comes before the script runs. Asking afterwards would be too late, because the
    // script overwrites the output file.
    EXPECT_TRUE(scripts.Calls.isEmpty());
    QFile kept(output);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    // Closed before the second run, which has to overwrite and remove this file. Windows refuses
    // to remove a file that is still open.
    kept.close();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().endsWith(LangText(430)));

    answer = true;
    EXPECT_TRUE(RunImportPlugin(scripts, importer, QStringLiteral("/p/Conv.pas"), chosen, target, QStringLiteral("0001")));
    // One entry after two runs: the declined one imported nothing.
    EXPECT_EQ(importer.Files, QStringList{QStringLiteral("logger.temp")});
    EXPECT_FALSE(QFile::exists(output));

    // A chosen ".temp" file is its own output: refused, and kept.
    asked.clear();
    TMessageCapture messages;
    {
        QFile own(output);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    }
    // For "logger.temp" the output name is the same path, so the script would write over its own
    // input and the clean-up would delete the user's file. It is refused with a message and
    // without a question, as agreeing couldn't help.
    EXPECT_FALSE(RunImportPlugin(scripts, importer, QStringLiteral("/p/Conv.pas"), output, target, QStringLiteral("0001")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(QFile::exists(output));
    // The one call comes from the run the user agreed to; neither refusal reached the script.
    EXPECT_EQ(scripts.Calls.size(), 1);
    // The sink refers to local variables of this test, so it must not stay installed after the
    // test ends.
    SetQuestionSink(previous);
}
