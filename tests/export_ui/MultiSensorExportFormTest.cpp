// The multi-column export window offscreen on the fixture workspace: the station list, the
// sensor order buttons, a dropped station, and the workbook export opened through the desktop.

#include "export/ui/MultiSensorExportForm.h"

#include "core/series/SensorDataStore.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/UrlRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFile>
#include <QUrl>

using namespace seriestest;

namespace {

// Drives a TMultiSensorExportForm without user input: each test finds the widgets by object name,
// clicks or sets them, and reads the outcome from the form, the captured messages or the files
// written. The window is built anew for each test on station "0000000002", which is not the first
// in the list, so a selection of that station can be told from the default. The tests that write a
// file replace the window's AskFileName, and the workbook test also takes over the desktop's
// "file" handler, so no dialog appears and no program starts.
class MultiSensorExportFormTest : public AdminFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the window fills its lists from the workspace while
        // it is being constructed.
        AdminFixture::SetUp();
        form = new TMultiSensorExportForm(nullptr, TWorkspaceFixture::Workspace, "0000000002");
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the window goes while the workspace it was built on still
        // exists.
        delete form;
        AdminFixture::TearDown();
    }
    QStringList StationItems() const
    {
        auto* list = form->findChild<QComboBox*>("StationList");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // The item data holds the bare station number; the visible text is number and name, as in
    // "0000000001 / Alpha".
    QString CurrentStation() const { return form->findChild<QComboBox*>("StationList")->currentData().toString(); }
    TMultiSensorExportForm* form = nullptr;
};

} // namespace

TEST_F(MultiSensorExportFormTest, ListsStationsSelectsTheGivenOneAndChecksItsSensors)
{
    EXPECT_EQ(StationItems(),
              QStringList({"0000000001 / Alpha", "0000000002 / Bravo", "0000000003 / Charlie"}));
    EXPECT_EQ(CurrentStation(), "0000000002");
    EXPECT_EQ(form->CheckedSensors(), QStringList({"0010", "0002"})); // tree order: by name
    auto* start = form->findChild<QDateEdit*>("StartDateEdit");
    // The range offered at the start spans one day: the end date is the start date plus one.
    EXPECT_EQ(form->findChild<QDateEdit*>("EndDateEdit")->date(), start->date().addDays(1));

    // A number that is not in the workspace falls back to the first station of the list.
    TMultiSensorExportForm other(nullptr, TWorkspaceFixture::Workspace, "9999999999");
    EXPECT_EQ(other.findChild<QComboBox*>("StationList")->currentData().toString(), "0000000001");
}

TEST_F(MultiSensorExportFormTest, OrderButtonsMoveTheSelectedSensorAndKeepItSelected)
{
    form->SelectStation("0000000001");
    auto* sensors = form->findChild<QListWidget*>("SensorList");
    ASSERT_EQ(form->CheckedSensors(), QStringList({"0001", "0002"}));
    // The order buttons act on the current row, so one has to be chosen first. Down turns 0001,
    // 0002 into 0002, 0001 with the current row going from 0 to 1; a second Down at the end
    // changes nothing, and Up restores both order and row.
    sensors->setCurrentRow(0);
    form->findChild<QPushButton*>("SensorDownButton")->click();
    EXPECT_EQ(form->CheckedSensors(), QStringList({"0002", "0001"}));
    EXPECT_EQ(sensors->currentRow(), 1);
    form->findChild<QPushButton*>("SensorDownButton")->click(); // already last
    EXPECT_EQ(sensors->currentRow(), 1);
    form->findChild<QPushButton*>("SensorUpButton")->click();
    EXPECT_EQ(form->CheckedSensors(), QStringList({"0001", "0002"}));
    EXPECT_EQ(sensors->currentRow(), 0);
    sensors->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form->CheckedSensors(), QStringList({"0002"}));
}

TEST_F(MultiSensorExportFormTest, ADroppedStationOfTheWorkspaceIsSelected)
{
    // A sensor node is refused although its station belongs to the workspace, and so is null; both
    // leave the selection as it was.
    EXPECT_FALSE(form->TakeDroppedNode(Sensor("0000000003", "0001")));
    EXPECT_FALSE(form->TakeDroppedNode(nullptr));
    EXPECT_EQ(CurrentStation(), "0000000002");
    EXPECT_TRUE(form->TakeDroppedNode(Station("0000000003")));
    EXPECT_EQ(CurrentStation(), "0000000003");
    EXPECT_EQ(form->CheckedSensors().size(), 2);
}

TEST_F(MultiSensorExportFormTest, ExportWritesTheWorkbookAndOpensIt)
{
    const QString alpha = "0000000001";
    // Both sensors get a store, but only 0001 gets a row, so the export also has to cope with a
    // sensor without values.
    for (const char* sensor : {"0001", "0002"})
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(alpha), sensor, 0));
    const QDate today = QDate::currentDate();
    const double t = At(today.year(), today.month(), today.day(), 6);
    WriteStoreRows(ws.StationFolder(alpha), "0001", {{t, 1.5, 0}}, 0);
    form->SelectStation(alpha);
    QTemporaryDir out;
    // The name is given without an extension, and the file expected below is "werte.xlsx", so the
    // export has to add it.
    form->AskFileName = [&](bool) { return out.filePath("werte"); };
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    form->findChild<QPushButton*>("ExportExcelButton")->click();
    // The handler applies to the whole process, so it is taken out right after the click and does
    // not reach into other tests.
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(messages.Messages(), QStringList());
    ASSERT_EQ(recorder.Opened.size(), 1);
    EXPECT_EQ(recorder.Opened[0].toLocalFile(), out.filePath("werte.xlsx"));
    EXPECT_TRUE(QFile::exists(out.filePath("werte.xlsx")));

    // A failed export says why and opens nothing.
    form->AskFileName = [&](bool) { return out.filePath("missing/werte.xlsx"); };
    // It has to be registered again, because it was removed after the first click. Without it an
    // unwanted opening would go to the real desktop and the unchanged count below would prove
    // nothing.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    form->findChild<QPushButton*>("ExportExcelButton")->click();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(recorder.Opened.size(), 1);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].contains("missing/werte.xlsx"));
}

TEST_F(MultiSensorExportFormTest, ExportFileWritesTheChosenLayout)
{
    const QString alpha = "0000000001";
    for (const char* sensor : {"0001", "0002"})
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(alpha), sensor, 0));
    const QDate today = QDate::currentDate();
    WriteStoreRows(ws.StationFolder(alpha), "0001", {{At(today.year(), today.month(), today.day(), 6), 1.5, 0}}, 0);
    form->SelectStation(alpha);
    form->findChild<QComboBox*>("FormatList")->setCurrentIndex(1);
    QTemporaryDir out;
    // Starts as true so that the false expected below can only come from the callback having been
    // called for a plain file.
    bool askedWorkbook = true;
    form->AskFileName = [&](bool workbook) {
        askedWorkbook = workbook;
        return out.filePath("werte.csv");
    };
    form->findChild<QPushButton*>("ExportFileButton")->click();
    EXPECT_FALSE(askedWorkbook);
    EXPECT_EQ(messages.Messages(), QStringList());
    QFile file(out.filePath("werte.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each sensor takes two columns, its name and an empty heading. The second sensor keeps its
    // pair although its store has no rows.
    EXPECT_TRUE(file.readAll().contains("\"Date\",\"Time\",\"Pegel\",\"\",\"Temperatur\",\"\""));
}

