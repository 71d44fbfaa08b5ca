// The file dialogs and printing of scripts through replaced dialogs: what each dialog is shown,
// the names the save and load dialogs remember, and the answers of a run nobody can answer.

#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/FileWrites.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "tests/support/FullDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>

namespace {

class FileDialogScriptTest : public FunctionScriptTest {
protected:
    FileDialogScriptTest() : saved(ScriptFileDialogs())
    {
        ScriptFileDialogs() = {[this](const TScriptFileRequest& r) {
                                   requests.push_back(r);
                                   return answer;
                               },
                               [this] { return ++setups > 0; },
                               [this](const QString& text) {
                                   printed << text;
                                   return printError;
                               },
                               saved.PrintJob};
    }
    ~FileDialogScriptTest() override { ScriptFileDialogs() = saved; }

    // A copy and not a reference, taken before the constructor body overwrites the shared set.
    TScriptFileDialogs saved;
    std::vector<TScriptFileRequest> requests;
    QString answer = "/daten/chosen.txt";
    int setups = 0;
    QStringList printed;
    // Empty means that printing worked; other text becomes the script's runtime error.
    QString printError;
};

} // namespace

TEST(QtFileFilter, PipeSeparatedPairs)
{
    // Label and pattern alternate between the bars. Semicolons inside a pattern become spaces, and
    // text without a bar passes through unchanged.
    EXPECT_EQ(QtFileFilter("Texte|*.txt|Alle|*.*"), "Texte (*.txt);;Alle (*.*)");
    EXPECT_EQ(QtFileFilter("Bilder|*.png;*.jpg"), "Bilder (*.png *.jpg)");
    EXPECT_EQ(QtFileFilter("*.csv"), "*.csv");
    EXPECT_EQ(QtFileFilter(""), "");
}

TEST_F(FileDialogScriptTest, DialogsGetTheirPresetsAndTheSaveAndLoadDialogsRememberTheLastName)
{
    EXPECT_EQ(Run("Print(ShowSaveDialog('bericht.txt'))"), "/daten/chosen.txt");
    answer.clear(); // cancelled
    // Two cancelled dialogs print two empty names. The second still starts from the name chosen
    // earlier, so cancelling does not clear what is remembered, and the memory lasts beyond a
    // single Run.
    EXPECT_EQ(Run("Print(ShowSaveDialog); Print(ShowSaveDialog(''))"), "");
    answer = "/karten/fluss.shp";
    EXPECT_EQ(Run("Print(ShowLoadDialog)"), "/karten/fluss.shp");
    EXPECT_EQ(Run("Print(SelectFileToOpen('/daten', 'Texte|*.txt')); Print(SelectFileToSave)"),
              "/karten/fluss.shp/karten/fluss.shp");
    // One, two, one and two dialogs make six. The assertion stops the test here, since the indexes
    // below would otherwise run past the end.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_TRUE(requests[0].Save);
    EXPECT_EQ(requests[0].FileName, "bericht.txt");
    EXPECT_EQ(requests[1].FileName, "/daten/chosen.txt"); // the name chosen last
    EXPECT_EQ(requests[2].FileName, "/daten/chosen.txt"); // an empty name keeps it
    EXPECT_FALSE(requests[3].Save);
    // The request is recorded before the answer is given, so shp is a preset of the load dialog
    // and not taken from the chosen file.
    EXPECT_EQ(requests[3].DefaultSuffix, "shp");
    EXPECT_FALSE(requests[4].Save);
    EXPECT_EQ(requests[4].Folder, "/daten");
    EXPECT_EQ(requests[4].Filter, "Texte (*.txt)");
    EXPECT_TRUE(requests[5].Save);
    EXPECT_TRUE(requests[5].Folder.isEmpty());
}

TEST_F(FileDialogScriptTest, PrintingAndThePrinterSetup)
{
    EXPECT_EQ(Run("Print(ShowPrinterSetupDialog); PrintText('Pegel 12,5 cm')"), "True");
    EXPECT_EQ(printed, QStringList({"Pegel 12,5 cm"}));
    printError = "PrintText: the printer failed";
    // The failure does not end the script: weiter is still printed, and the error follows as a
    // message after the bar.
    EXPECT_EQ(Run("PrintText('x'); Print('weiter')"),
              "weiter|Runtime Error: PrintText: the printer failed [line: 1, column: 1, pos: 1]");
}

TEST_F(FileDialogScriptTest, ARunNobodyCanAnswerGetsTheCancelAnswers)
{
    context->Unattended = true;
    EXPECT_EQ(Run("Print(ShowSaveDialog('a.txt') + SelectFileToOpen + '-'); Print(ShowPrinterSetupDialog)"), "-False");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(setups, 0);
}

// Prints text into the PDF file path: the error text, empty when it printed.
static QString PrintIntoPdf(const QString& path, const QString& text)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return PrintPlainText(printer, text);
}

TEST(PrintPlainText, PrintsTheTextAloneWithoutAPageNumber)
{
    QTemporaryDir folder;
    EXPECT_EQ(PrintIntoPdf(folder.filePath("job.pdf"), "Gauge Ashford\nlevel 132.4"), "");
    QProcess text;
    text.start("pdftotext", {"-layout", folder.filePath("job.pdf"), "-"});
    // Also false when pdftotext could not be started, so the test needs that program on the path.
    ASSERT_TRUE(text.waitForFinished(10000));
    const QStringList lines =
        QString::fromUtf8(text.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList words;
    for (const QString& line : lines) {
        // SkipEmptyParts keeps a line holding only spaces or the form feed that pdftotext writes
        // at a page end; trimming finds and drops these.
        if (!line.trimmed().isEmpty())
            words << line.trimmed();
    }
    // Comparing the whole list makes a printed page number show up as an extra entry.
    EXPECT_EQ(words, (QStringList{"Gauge Ashford", "level 132.4"}));
}

TEST(PrintPlainText, APrintIntoAMissingFolderMakesTheFolder)
{
    QTemporaryDir folder;
    EXPECT_EQ(PrintIntoPdf(folder.filePath("Documents/job.pdf"), "level 132.4"), "");
    EXPECT_GT(QFileInfo(folder.filePath("Documents/job.pdf")).size(), 0);
}

TEST(PrintPlainText, APrintOnAFullDiskIsToldAndTheOldFileStaysWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("job.pdf");
    // The first print needs free space, because it makes the old file whose bytes are compared
    // later.
    ASSERT_EQ(PrintIntoPdf(path, "level 132.4"), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // The checks are counted in an object and handed back as a number, where the other tests use
    // EXPECT directly.
    const int failed = OnAFullDisk(folder.path(), [&] {
        TChildChecks checks;
        // 500 lines where the old file has one, so the old bytes cannot be mistaken for the result
        // of this print.
        const QString error = PrintIntoPdf(path, QString("level 132.4\n").repeated(500));
        checks.Check(error == FileWriteFailureText(path, ENOSPC), "the user is told: " + error);
        QFile after(path);
        checks.Check(after.open(QIODevice::ReadOnly) && after.readAll() == old, "the old PDF is whole");
        return checks.Failed();
    });
    // Must come before the comparison with 0, because this value means that the checks did not
    // run.
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
