// The graph window's spreadsheet command on the export side: the shown sensor's monthly totals are
// written to the chosen name (with ".xlsx" added) and handed to the desktop; a failure is shown
// and nothing is opened.

#include "export/ui/WorkbookCommand.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "graph/window/GraphSheetExport.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

TEST(GraphSheetExport, WritesTheShownSensorToTheChosenWorkbookAndOpensIt)
{
    TTestStore store;
    store.Write(HourlyDay(At(2005, 1, 20), [](int) { return 1.0; }));
    auto data = store.Open();
    TSsParameter p;
    p.Name = "Regen";
    p.Decimals = 1;
    QTemporaryDir out;
    TOpenedUrls urls;
    QDesktopServices::setUrlHandler("file", &urls, "Open");
    TMessageCapture messages;
    TGraphSheetRequest request{data.get(), &p, 2, 2, At(2005, 1, 15), At(2005, 4, 10), nullptr};

    EXPECT_TRUE(ExportGraphSensorToWorkbook(request, out.filePath("regen")));
    EXPECT_TRUE(QFile::exists(out.filePath("regen.xlsx")));
    ASSERT_EQ(urls.Opened.size(), 1);
    EXPECT_EQ(urls.Opened[0].toLocalFile(), out.filePath("regen.xlsx"));

    const QString missing = out.filePath("no/such/folder/regen.xlsx");
    EXPECT_FALSE(ExportGraphSensorToWorkbook(request, missing));
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(urls.Opened.size(), 1);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].contains(missing));
}

} // namespace

#include "GraphSheetExportTest.moc"
