// The automatic-export editor and the batch export dialog offscreen on the fixture workspace.

#include "export/ui/AutoExportForm.h"
#include "export/ui/BatchExportDlg.h"

#include "core/base/LangTexts.h"
#include "core/series/SensorDataStore.h"
#include "export/batch/AutoExportConfigs.h"
#include "tests/export_batch/BatchFixture.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace seriestest;

namespace {

// Builds on the workspace, the tree nodes and the message capture of AdminFixture. Configurations
// are saved straight to the workspace, then opened, edited or run through the real windows, whose
// controls are found by object name.
class AutoExportWindowsTest : public AdminFixture {
protected:
    TExportInfo Item(const QString& station, const QString& sensor)
    {
        // Defaults first, then the fields the tests rely on; the other order would let SetDefaults
        // overwrite them. "#S" becomes the sensor number, so sensor 0001 is written to "0001.txt".
        TExportInfo info;
        info.SetDefaults();
        info.StationNumber = station;
        info.SensorNumber = sensor;
        info.ExportPath = out.path();
        info.FileName = "#S.txt";
        info.WithDate = info.WithValue = true;
        return info;
    }
    // An empty loaded name stores a new configuration; otherwise the configuration of that name is
    // replaced. A failed ASSERT leaves only this helper, not the calling test.
    void Save(const QString& loaded, const QString& name, const std::vector<TExportInfo>& items)
    {
        QString error;
        ASSERT_TRUE(SaveAutoExportConfiguration(ws.WorkspaceFolder(), 1, loaded, name, items, error));
    }
    QStringList Rows() { return AutoExportRows(ws.WorkspaceFolder()); }
    template <class T>
    static T* Child(QWidget* form, const char* name)
    {
        T* child = form->findChild<T*>(name);
        // Reports the object name that was not found; without it a renamed control would show up
        // only as a null pointer in the caller.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir out;
    TOptionsScope options;
};

TEST_F(AutoExportWindowsTest, EditorAddsDroppedSensorsAndSavesUnderTheFreeIndex)
{
    Save("", "A", {Item("0000000001", "0001")});
    Save("", "B", {Item("0000000001", "0001")});
    Save("", "C", {Item("0000000001", "0001")});
    Save("B", "B", {});  // keeps 001
    // Freed by hand below, so this table object is gone before the editor is created on the same
    // workspace.
    auto* gone = OpenWorkspaceTable(ws.WorkspaceFolder(), "AUTOEXPO", 1).release();
    ASSERT_TRUE(gone->Locate({"NAME"}, {"A"}));
    gone->Delete();  // leaves 001 and 002: the new one takes 000
    delete gone;

    TAutoExportForm form(nullptr, 1, ws.WorkspaceFolder());
    auto* list = Child<QListWidget>(&form, "SensorList");
    // A workspace node is refused. A station brings in its sensors and a region those of its
    // stations, so two drops make six entries.
    EXPECT_FALSE(form.AddNode(Workspace()));
    ASSERT_TRUE(form.AddNode(Station("0000000001")));
    ASSERT_TRUE(form.AddNode(Region("000000000002")));
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    EXPECT_EQ(captions, QStringList({"0000000001/0001", "0000000001/0002", "0000000002/0010", "0000000002/0002",
                                     "0000000003/0001", "0000000003/0005"}));
    // The sensor is already in the list at index 2 and is added a second time. Dropping a single
    // sensor also selects it, and both entries keep their own region.
    ASSERT_TRUE(form.AddNode(Sensor("0000000002", "0010")));
    EXPECT_EQ(list->currentRow(), 6);
    EXPECT_EQ(form.Items()[6].RegionNumber, "000000000001");
    EXPECT_EQ(form.Items()[2].RegionNumber, "000000000002");

    // "Komma" takes the decimal point; the settings go to every sensor but the midnight switch.
    Child<QLineEdit>(&form, "ExportPathEdit")->setText(out.path());
    Child<QLineEdit>(&form, "FileNameEdit")->setText("#N_#S.txt");
    Child<QCheckBox>(&form, "As24CheckBox")->setChecked(true);
    auto* separator = Child<QComboBox>(&form, "ExportSeparatorComboBox");
    separator->setCurrentIndex(separator->findText("Komma"));
    auto* decimal = Child<QComboBox>(&form, "ExportTextDecSepComboBox");
    EXPECT_EQ(decimal->currentIndex(), 1);
    // Index 2 does not stick while the comma separates the columns: the box returns to 1, so
    // values and columns stay apart.
    decimal->setCurrentIndex(2);
    EXPECT_EQ(decimal->currentIndex(), 1);
    // One click moves the value type on to daily values, checked below in the text and in the
    // stored item.
    Child<QPushButton>(&form, "ValueTypeLabel")->click();
    EXPECT_EQ(Child<QPushButton>(&form, "ValueTypeLabel")->text(), LangText(17));
    // Row 6 is still selected, so its settings are the ones copied to the other entries.
    Child<QAction>(list, "UseSettingsForAllAction")->trigger();
    EXPECT_EQ(form.Items()[0].FileName, "#N_#S.txt");
    EXPECT_EQ(form.Items()[0].Separator, ",");
    EXPECT_EQ(form.Items()[0].ValueType, evDailyValues);
    EXPECT_TRUE(form.Items()[6].MidnightAs24);
    EXPECT_FALSE(form.Items()[0].MidnightAs24);

    // Delete drops the selected sensor; OK wants a name first.
    list->setCurrentRow(1);
    // Seven entries less one leave the six that are saved at the end.
    form.DeleteSelectedItem();
    EXPECT_EQ(list->count(), 6);
    form.OkClick();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(414)}));
    Child<QLineEdit>(&form, "NameEdit")->setText("  Neu  ");
    // The second OK succeeds: the name is stored without its outer blanks, and the row goes to the
    // end of the table although its index 000 is the lowest. Loading it as "neu" shows that the
    // lookup ignores case.
    form.OkClick();
    EXPECT_EQ(Rows(), QStringList({"001 B", "002 C", "000 Neu"}));
    std::vector<TExportInfo> saved;
    ASSERT_TRUE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, "neu", saved));
    EXPECT_EQ(saved.size(), 6u);
}

// After a station is dropped the controls show its last sensor: what is typed then belongs to
// that sensor, and the sensor selected before keeps its own settings.
TEST_F(AutoExportWindowsTest, EditorControlsBelongToTheSensorTheyShowAfterAStationDrop)
{
    TAutoExportForm form(nullptr, 1, ws.WorkspaceFolder());
    auto* list = Child<QListWidget>(&form, "SensorList");
    auto* fileName = Child<QLineEdit>(&form, "FileNameEdit");
    ASSERT_TRUE(form.AddNode(Sensor("0000000001", "0001")));
    fileName->setText("first.txt");
    ASSERT_TRUE(form.AddNode(Station("0000000002")));
    // Unlike a single sensor, a dropped station leaves the selected row alone. Row 0 stays current
    // while the controls already show index 2, so the current row does not tell where typed text
    // belongs.
    EXPECT_EQ(list->currentRow(), 0);
    fileName->setText("last.txt");
    // Changing the row stores the pending text first: "last.txt" must land in the last item, not
    // in item 0, before the controls load item 1.
    list->setCurrentRow(1);
    EXPECT_EQ(form.Items()[0].FileName, "first.txt");
    EXPECT_EQ(form.Items().back().FileName, "last.txt");
    EXPECT_EQ(fileName->text(), form.Items()[1].FileName);
}

TEST_F(AutoExportWindowsTest, EditorRenamesALoadedConfigurationInPlace)
{
    Save("", "Alt", {Item("0000000001", "0001"), Item("0000000002", "0010")});
    TAutoExportForm form(nullptr, 1, ws.WorkspaceFolder());
    // The stored name is "Alt"; loading finds it regardless of case, and the first sensor is
    // selected at once.
    form.LoadConfiguration("ALT");
    auto* list = Child<QListWidget>(&form, "SensorList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Child<QLineEdit>(&form, "FileNameEdit")->text(), "#S.txt");
    list->setCurrentRow(1);
    Child<QLineEdit>(&form, "FileNameEdit")->setText("");
    // The empty file name in row 1 stops the save with a message. The form keeps its state, so the
    // test can correct the field and press OK again.
    form.OkClick();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(290)}));
    Child<QLineEdit>(&form, "FileNameEdit")->setText("zwei.txt");
    Child<QComboBox>(&form, "ExportTypeComboBox")->setCurrentIndex(6);
    Child<QLineEdit>(&form, "NameEdit")->setText("Neu");
    form.OkClick();
    // One row with the old index 000: the renamed configuration takes the place of "Alt" and no
    // second one is added.
    EXPECT_EQ(Rows(), QStringList({"000 Neu"}));
    std::vector<TExportInfo> saved;
    ASSERT_TRUE(LoadAutoExportConfiguration(ws.WorkspaceFolder(), 1, "Neu", saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].FileName, "zwei.txt");
    EXPECT_EQ(saved[1].ExportType, etZrxp);
    EXPECT_EQ(saved[0].ExportType, etFreeText);
}

// The sensors of one station differ only in the last digits of their captions; with the wide
// text-format panel shown, the list must still show them whole.
TEST_F(AutoExportWindowsTest, EditorShowsWholeSensorCaptionsBesideTheTextFormatPanel)
{
    TAutoExportForm form(nullptr, 1, ws.WorkspaceFolder());
    ASSERT_TRUE(form.AddNode(Station("0000000001")));
    form.show();
    // Item rectangles and the viewport width are meaningful only once the layout events have run.
    QApplication::processEvents();
    auto* list = Child<QListWidget>(&form, "SensorList");
    ASSERT_TRUE(Child<QWidget>(&form, "TextFormatPanel")->isVisible());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // Right edge of the full text: an item starting at 3 whose text is 110 wide needs a
        // viewport of at least 113.
        const int right = list->visualItemRect(item).left() + list->fontMetrics().horizontalAdvance(item->text());
        EXPECT_LE(right, list->viewport()->width()) << item->text().toStdString();
    }
}

TEST_F(AutoExportWindowsTest, BatchDialogListsAndStartsAConfiguration)
{
    QFile ini(ws.WorkspaceFolder() + "EXPO.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[2]\r\nCONFIG_NAME=Spiegel\r\n");
    ini.close();
    const QString station = ws.StationFolder("0000000001");
    ASSERT_TRUE(CreateSensorDataStore(station, "0001", 1));
    // Twenty-four values, from 01:00 on 11 March to midnight on 12 March.
    WriteStoreRows(station, "0001", HourlyDay(At(2026, 3, 11), [](int h) { return 1.0 * h; }));
    Save("", "Tagesexport", {Item("0000000001", "0001")});
    {
        auto autoExpo = OpenWorkspaceTable(ws.WorkspaceFolder(), "AUTOEXPO", 1);
        autoExpo->First();
        autoExpo->Edit();
        // The stored time of the last export. The dialog offers it as the start date once this
        // configuration is selected. The block closes before the dialog is created, so the table
        // object is gone by then.
        autoExpo->FieldByName("DATETIME").SetAsDateTime(At(2026, 3, 12));
        autoExpo->Post();
    }
    auto* dialog = new TBatchExportDlg(nullptr);
    dialog->LoadConfigurations(ws.WorkspaceFolder(), 1);
    auto* configs = Child<QComboBox>(dialog, "ConfigComboBox");
    // One entry comes from the INI file and one from the table; the INI entry is listed first.
    ASSERT_EQ(configs->count(), 2);
    EXPECT_EQ(configs->itemText(0), "Spiegel");
    EXPECT_TRUE(Child<QCheckBox>(dialog, "FromLastCheckBox")->isChecked());
    EXPECT_FALSE(Child<QDateEdit>(dialog, "StartDatePicker")->isEnabled());
    configs->setCurrentIndex(1);
    EXPECT_EQ(Child<QDateEdit>(dialog, "StartDatePicker")->date(), QDate(2026, 3, 12));
    // Releases the start date, which is disabled while the export continues from the last one. The
    // period is then 11 to 12 March and holds the 24 stored values.
    Child<QCheckBox>(dialog, "FromLastCheckBox")->setChecked(false);
    Child<QDateEdit>(dialog, "StartDatePicker")->setDate(QDate(2026, 3, 11));
    Child<QCheckBox>(dialog, "ToEndCheckBox")->setChecked(false);
    Child<QDateEdit>(dialog, "EndDatePicker")->setDate(QDate(2026, 3, 12));
    Child<QPushButton>(dialog, "OkButton")->click();
    const QString file = out.path() + "/0001.txt";
    // The file can exist before it is complete, so the wait also requires that the progress window
    // is gone. Events are processed in the condition to let the windows advance.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        const QWidgetList windows = QApplication::topLevelWidgets();
        return QFile::exists(file) && std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
                   return w->objectName() == "VSCalculatingForm";
               });
    }));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // One line for each hourly value and no header line.
    EXPECT_EQ(written.readAll().count('\n'), 24);
    auto autoExpo = OpenWorkspaceTable(ws.WorkspaceFolder(), "AUTOEXPO", 1);
    autoExpo->First();
    // The earlier mark and the end of the exported period are both 12 March, so the stored time
    // has to read the same after the run.
    EXPECT_EQ(autoExpo->FieldByName("DATETIME").AsDateTime(), At(2026, 3, 12));
}

} // namespace
