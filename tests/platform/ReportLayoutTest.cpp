#include "platform/report/ReportOutput.h"

#include "tests/support/FullDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
