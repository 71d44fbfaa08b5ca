// Prints into a file made in memory and written whole: the printed file is a whole PDF, the
// printer keeps the name it was given, and on a full disk the failure is told and the old file
// stays as it was.

#include "platform/report/PdfFileJob.h"

#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A page of many lines into a PDF file at path through a job of printer; the job's error number.
int PrintPage(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    TPdfFileJob job(printer);
    {
        QPainter painter(&printer);
        for (int line = 0; line < 200; ++line)
            painter.drawText(100, 100 + line * 60, QStringLiteral("level %1 cm").arg(line));
    }
    return job.Finish();
}

QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PdfFileJob, APrintIntoAFileIsWrittenWholeAndThePrinterKeepsItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    EXPECT_EQ(PrintPage(printer, path), 0);
    const QByteArray printed = Content(path);
    EXPECT_TRUE(printed.startsWith("%PDF"));
    EXPECT_TRUE(printed.endsWith("%%EOF\n"));
    EXPECT_EQ(printer.outputFileName(), path);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
}

TEST(PdfFileJob, APrintOnAFullDiskIsToldAndLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    const QByteArray old = "%PDF-1.4 the older print\n%%EOF\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const int failed = OnAFullDisk(dir.path(), [&] {
        TChildChecks checks;
        QPrinter printer(QPrinter::HighResolution);
        checks.Check(PrintPage(printer, path) == ENOSPC, "the full disk is told");
        checks.Check(Content(path) == old, "the old file is whole");
        checks.Check(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 2,
                     "nothing but the old file and the filler");
        checks.Check(printer.outputFileName() == path, "the printer keeps its file name");
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
