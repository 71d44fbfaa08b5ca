#include "platform/report/ReportOutput.h"

#include "platform/report/PdfFileJob.h"
#include "tests/support/FullDisk.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A portrait report of count detail rows 10 mm high, each row's text its number.
class TNumberedRows : public TReportDefinition {
public:
    explicit TNumberedRows(int count) : count(count) {}
    TReportPageSetup PageSetup() const override { return {false, 10, 30, 8, 10, 20}; }
    QString DocumentName() const override { return QStringLiteral("rows"); }
    void BeforePrint() override
    {
        row = 0;
        ++beforePrintCalls;
    }
    void PaintTitle(TReportTarget& target) override { target.Text(0, 0, 50, 10, QStringLiteral("title"), {}); }
    void PaintColumnHeader(TReportTarget& target) override { target.Text(0, 0, 50, 5, QStringLiteral("header"), {}); }
    bool NextDetail() override { return ++row <= count; }
    void PaintDetail(TReportTarget& target) override
    {
        target.Text(5, 0, 20, 5, QString::number(row), {}, TReportAlign::Right);
    }
    void PaintSummary(TReportTarget& target) override { target.Text(0, 2, 0, 5, QStringLiteral("summary"), {}); }

    int beforePrintCalls = 0;

private:
    int count;
    int row = 0;
};

// Drives a report preview as a user who prints into path: the preview is drawn afresh once the
// printer names the file, then "Print" is chosen and the print dialog accepted.
class TPreviewPrintDriver {
public:
    explicit TPreviewPrintDriver(QString path) : path(std::move(path))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { Answer(); });
        timer.start(5);
    }
    int PreviewPages = 0;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal); preview && !printChosen) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            preview->printer()->setOutputFileName(path);
            widget->updatePreview();
            PreviewPages = widget->pageCount();
            for (QAction* action : preview->findChildren<QAction*>())
                if (action->text() == QLatin1String("Print"))
                    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            printChosen = true;
        }
    }

    QString path;
    QTimer timer;
    bool printChosen = false;
};

// Previews the report, prints it from the preview into path and returns the print road's calls:
// the error each print into the file ended with.
QList<int> PrintFromPreview(TReportDefinition& report, const QString& path, int& previewPages)
{
    QList<int> prints;
    TPreviewPrintDriver driver(path);
    PreviewReport(report, nullptr, [&](QPrinter& printer, const std::function<void()>& paint) {
        TPdfFileJob job(printer);
        paint();
        prints << job.Finish();
        return prints.last() == 0;
    });
    previewPages = driver.PreviewPages;
    return prints;
}

} // namespace

TEST(ReportLayout, BandsFollowEachOtherAndBreakPagesWithTheColumnHeaderRepeated)
{
    // Page height 277 mm: title 30 + header 8 leaves 23 rows on page 1; page 2 repeats the header.
    TNumberedRows report(30);
    const TRecordingReportTarget page = RecordReport(report);
    EXPECT_EQ(report.beforePrintCalls, 1);
    EXPECT_EQ(page.PageCount(), 2);
    const TReportTextItem* first = page.Find(QStringLiteral("1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Top, 38);
    EXPECT_EQ(first->Left, 5);
    EXPECT_EQ(page.Find(QStringLiteral("23"))->Page, 1);
    const TReportTextItem* moved = page.Find(QStringLiteral("24"));
    EXPECT_EQ(moved->Page, 2);
    EXPECT_EQ(moved->Top, 8);
    int headers = 0;
    for (const TReportTextItem& item : page.Items)
        headers += item.Text == QStringLiteral("header");
    EXPECT_EQ(headers, 2);
    const TReportTextItem* summary = page.Find(QStringLiteral("summary"));
    EXPECT_EQ(summary->Page, 2);
    EXPECT_EQ(summary->Top, 8 + 7 * 10 + 2);
    EXPECT_EQ(summary->Width, 190); // a growing cell reaches the band's right edge
}

TEST(ReportLayout, PdfOutputAndItsFailure)
{
    QTemporaryDir dir;
    TNumberedRows report(3);
    const QString path = dir.filePath(QStringLiteral("rows.pdf"));
    ASSERT_TRUE(WriteReportPdf(report, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_FALSE(WriteReportPdf(report, dir.filePath(QStringLiteral("missing/rows.pdf"))));
    EXPECT_EQ(ReportFontFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(ReportFontFamily(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
}

TEST(ReportLayout, APdfThatCannotBeWrittenWholeKeepsTheOldOne)
{
    QTemporaryDir dir;
    TNumberedRows report(40);
    const QString path = dir.filePath(QStringLiteral("rows.pdf"));
    ASSERT_TRUE(WriteReportPdf(report, path));
    const qint64 size = QFileInfo(path).size();
    TNumberedRows shorter(3);
    ASSERT_TRUE(WriteReportPdf(shorter, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    for (const long limit : {0L, long(size) - 1}) {
        SCOPED_TRACE(limit);
        const int failed = WithFileSizeLimit(limit, [&] {
            TChildChecks checks;
            checks.Check(!WriteReportPdf(report, path), "the failure is reported");
            QFile after(path);
            checks.Check(after.open(QIODevice::ReadOnly) && after.readAll() == old, "the old PDF is whole");
            return checks.Failed();
        });
        EXPECT_EQ(failed, 0);
    }
}

// The preview draws its pages on the same printer, the file name it was given included; only the
// print chosen in it goes the print road, which writes the file whole or tells why not.
TEST(ReportPreview, OnlyThePrintChosenInThePreviewGoesThePrintRoad)
{
    QTemporaryDir dir;
    TNumberedRows report(30);
    const QString path = dir.filePath(QStringLiteral("rows.pdf"));
    int pages = 0;
    EXPECT_EQ(PrintFromPreview(report, path, pages), QList<int>{0});
    EXPECT_EQ(pages, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF") && pdf.endsWith("%%EOF\n"));

    // On a disk that fills at its 100th byte (in this process: a forked child lacks the threads
    // that paint the windows).
    const QString full = dir.filePath(QStringLiteral("full.pdf"));
    QList<int> prints;
    {
        const TFileSizeLimit limit(100);
        ASSERT_TRUE(limit.Holds());
        prints = PrintFromPreview(report, full, pages);
    }
    ASSERT_EQ(prints.size(), 1);
    EXPECT_NE(prints[0], 0);
    EXPECT_FALSE(QFileInfo::exists(full));
}
