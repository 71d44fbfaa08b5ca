/*
 * Prints open graph and correlation windows together on one landscape PDF page and judges the
 * result by the file left on disk. The single test runs in stages that depend on what is open at
 * the time: one window, then two, then four. PrintableWindows() finds the windows itself, so a
 * form counts for as long as its unique_ptr keeps it alive.
 */
#include "core/base/Services.h"
#include "evaluation/ui/CorrelGraphForm.h"
#include "evaluation/ui/MultiplePrint.h"
#include "graph/ui/GraphForm.h"
#include "tests/support/TestSupport.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

class MultiplePrintTest : public TExampleWorkspaceTest {
protected:
    std::unique_ptr<TGraphForm> OpenGraph(const char* sensor)
    {
        QString error;
        auto g = OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", sensor, true, error);
        EXPECT_TRUE(g) << error.toStdString();
        auto form = std::make_unique<TGraphForm>(std::move(g), ExampleEndDay - 3, ExampleEndDay);
        form->resize(800, 600);
        form->show();
        return form;
    }
    // Returns 0 for a file that cannot be opened or does not begin with the PDF signature, so one
    // "greater than" check covers a missing, a foreign and a nearly empty file.
    static qint64 PdfSize(const QString& path)
    {
        QFile pdf(path);
        if (!pdf.open(QIODevice::ReadOnly) || pdf.read(5) != "%PDF-")
            return 0;
        return pdf.size();
    }
    TMessageCapture messages;
};

TEST_F(MultiplePrintTest, GraphAndCorrelationWindowsOnOneSheet)
{
    RegisterMultiplePrint(true);
    EXPECT_TRUE(ShellWindowRegistered(TShellWindow::MultiplePrint));
    RegisterMultiplePrint(false);
    EXPECT_FALSE(ShellWindowRegistered(TShellWindow::MultiplePrint));

    // Stays in scope to the end, since the later stages count this window too.
    auto graph = OpenGraph("0001");
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);

    // One window alone is not printed.
    printer.setOutputFileName(out.filePath("one.pdf"));
    EXPECT_EQ(PrintableWindows(), QList<QWidget*>{graph.get()});
    EXPECT_FALSE(PrintWindowsOnSheet(PrintableWindows(), printer));
    EXPECT_FALSE(QFile::exists(out.filePath("one.pdf")));

    TGraphEvaluationContext context = graph->EvaluationContext();
    TCorrelGraphForm* correlation = OpenCorrelationWindow(context);
    ASSERT_NE(correlation, nullptr);
    // The graph's evaluate button makes the correlation window take the graph's span over again.
    auto* span = correlation->findChild<QLineEdit*>(QStringLiteral("SpanDaysEdit"));
    // Differs from the three days the graph was opened with, so the check below passes only if the
    // click wrote the span back.
    span->setText("1");
    // findChildren also descends into child windows; comparing window() presses just the graph's
    // own button.
    for (QPushButton* button : graph->findChildren<QPushButton*>(QStringLiteral("RedrawButton")))
        if (button->window() == graph.get())
            button->click();
    EXPECT_EQ(span->text(), QString::number(int(graph->View().EndTime - graph->View().StartTime)));
    ASSERT_EQ(PrintableWindows().size(), 2);
    printer.setOutputFileName(out.filePath("two.pdf"));
    EXPECT_TRUE(PrintWindowsOnSheet(PrintableWindows(), printer));
    EXPECT_GT(PdfSize(out.filePath("two.pdf")), 5000);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);

    // Four windows: the quarters of one landscape page.
    auto second = OpenGraph("0002");
    auto third = OpenGraph("0001");
    printer.setOutputFileName(out.filePath("four.pdf"));
    EXPECT_TRUE(PrintWindowsOnSheet(PrintableWindows(), printer));
    EXPECT_GT(PdfSize(out.filePath("four.pdf")), 5000);
    // The capture is a fixture member and so was in place during the refused print as well: that
    // refusal raises no message either.
    EXPECT_TRUE(messages.Messages().isEmpty());
}

} // namespace
