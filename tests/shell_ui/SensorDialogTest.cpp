// The sensor dialog offscreen on the fixture workspace, through its object names: a new sensor is
// stored on OK with its alarm levels, and an existing sensor with data cannot change its interval.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "platform/table/Table.h"
#include "shell/ui/SensorDropLabel.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/SensorDialog.h"
#include "shell/map/MapPainter.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "tests/shell_ui/DialogFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <tuple>
#include <QDir>
#include <QRadioButton>

namespace {

// Opens the sensor dialog on a station or sensor node, fills its widgets and confirms it, then
// compares the outcome with the stored sensor record, the tree node's data and the messages shown.
// Setting a widget's value from code does not send the signals of a user's edit, so tests emit
// textEdited, activated or editingFinished by hand where the dialog is to react to them. Messages
// collect in one list over a whole test, so an index into it depends on the refusals before it.
// Prepare comes before any widget is touched, and stored records or files are changed before
// Prepare. A second fixture adds address book rows and helpers for the alarm limit grids and their
// notification destinations.
class SensorDialogTest : public AddressBookDialogFixture {};

// The sensor dialog over an address book with the address "Bereitschaft" (3) and the group
// "Hochwasser" (9).
class SensorAlarmLimitsTest : public AddressBookDialogFixture {
protected:
    // The rows go into tables that are opened here, not created, so the base SetUp has to run
    // first.
    void SetUp() override
    {
        AddressBookDialogFixture::SetUp();
        // The ids 3 and 9 are what the tests later expect in a sensor's notify fields; an id found
        // in neither table, such as 42, has no name to show.
        for (const auto& [table, index, name] : {std::tuple{"V3MSGADR", 3, "Bereitschaft"},
                                                 std::tuple{"V3ADGRPS", 9, "Hochwasser"}}) {
            TTable t;
            t.DatabaseName = LocalMessageDir;
            t.TableName = table;
            t.Open();
            t.Append();
            t.FieldByName("INDEX").SetAsInteger(index);
            t.FieldByName("NAME").SetAsString(name);
            t.Post();
        }
    }
    // Reads the record back from the station folder, so a test sees what was written and not what
    // the dialog holds. EXPECT is used because ASSERT cannot return from a function that has a
    // result; after a failed read the test goes on with the record as it is.
    TSsParameter Stored(const QString& sensor)
    {
        TSsParameter stored;
        EXPECT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), sensor, 1, stored));
        return stored;
    }
    // Levels 10 and 8 (upper) and 2 (lower) with destinations, one of them no longer in the book.
    void StoreLevels(const QString& sensor)
    {
        // Starts from the stored record, so that the fields not set below are written back
        // unchanged.
        TSsParameter p = Stored(sensor);
        p.LimitCount = 3;
        p.NotifyAllLimits = 1;
        // The values are out of order on purpose: slot 1 holds 8, slot 2 holds 10. The dialog
        // lists 10 before 8, so a test can tell whether the destinations move along with their
        // limit.
        const float values[] = {8, 10, 2};
        const int kinds[] = {0, 0, 1}, up[] = {3, 0, 42}, down[] = {0, 9, 3};
        // The record's limit arrays count from 1, the local arrays from 0.
        for (int k = 1; k <= 3; ++k) {
            p.LimitValue[k] = values[k - 1];
            p.LimitKind[k] = kinds[k - 1];
            p.LimitNotifyUp[k] = up[k - 1];
            p.LimitNotifyDown[k] = down[k - 1];
            p.LimitText[k] = QStringLiteral("Stufe %1").arg(k);
        }
        // ASSERT leaves this helper alone; the calling test goes on after a failure.
        ASSERT_TRUE(WriteSensorParams(ws.StationFolder("0000000001"), sensor, p, 1));
    }
    // A cell without an item gives an empty string, so the list has one entry for each row and can
    // be compared by position.
    static QStringList Column(QTableWidget* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
        return texts;
    }
    static void ShowNotification(TSensorDialog& dialog)
    {
        Child<QTabWidget>(dialog, "AlarmLimitsPageControl")
            ->setCurrentWidget(Child<QWidget>(dialog, "AlarmLimitDestTabSheet"));
    }
    // Types or picks text in a destination cell the way the cell's editor hands it over.
    static void EnterDestination(QTableWidget* editor, int row, const QString& text)
    {
        // The row has to be current and in edit mode before the delegate's editor exists and can
        // be fetched in the next step.
        editor->setCurrentCell(row, 1);
        editor->editItem(editor->item(row, 1));
        // The cast gives null if the cell is edited by anything but a combo box, and the helper
        // then stops before using it.
        auto* box = qobject_cast<QComboBox*>(editor->indexWidget(editor->model()->index(row, 1)));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), "PickList");
        box->setCurrentText(text);
        // The commit has to come before the close: it carries the box's text into the cell, while
        // closing alone drops the text.
        emit editor->itemDelegateForColumn(1)->commitData(box);
        emit editor->itemDelegateForColumn(1)->closeEditor(box);
        // Lets events posted by the commit and the close run before the caller looks at the grid.
        QApplication::processEvents();
    }

};

}  // namespace

TEST_F(SensorDialogTest, NewSensorWithAlarmLevelsIsStoredOnOk)
{
    TSensorDialog dialog;
    // A station node with an empty sensor number asks for a new sensor; the tests of stored
    // sensors pass the sensor's node and number instead.
    dialog.Prepare(Station("0000000002"), 1, "0000000002", QString());
    EXPECT_EQ(Child<QComboBox>(dialog, "Interval_ComboBox")->currentText(), "15 min");
    // Raw data are transferred: the two switches say so, without being offered.
    for (const char* name : {"DatUebernahme_Check", "DatUbrSofort_Check"}) {
        EXPECT_TRUE(Child<QCheckBox>(dialog, name)->isChecked()) << name;
        EXPECT_FALSE(Child<QCheckBox>(dialog, name)->isEnabled()) << name;
    }
    // The number is typed without padding and stored with four digits: "7" becomes sensor "0007",
    // which is read back below.
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("7");
    Child<QLineEdit>(dialog, "Name_Edit")->setText("Abfluss");
    // setText does not emit textEdited, so the signal that a keystroke would send is emitted by
    // hand.
    Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Abfluss");
    Child<QCheckBox>(dialog, "LimitsActiveCheckBox")->setChecked(true);
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    // The same value a second time must be refused with a message and leave the grid at one row,
    // so that LimitCount is 1 after OK.
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    EXPECT_EQ(messages.Messages().value(0), "Limit already exists!");
    EXPECT_EQ(Child<QTableWidget>(dialog, "UpperAlarmLimitsGrid")->rowCount(), 1);
    Look(dialog);
    ASSERT_TRUE(dialog.Accept());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0007", 1, stored));
    EXPECT_EQ(stored.Name.trimmed(), "Abfluss");
    EXPECT_EQ(stored.LimitCount, 1);
    EXPECT_EQ(stored.LimitValue[1], 5);
    // Besides its stored record, the sensor must now be found by the lookup that supplies nodes to
    // the dialog.
    EXPECT_TRUE(Sensor("0000000002", "0007"));
}

// An upper limit set below the sensor's last value shows its level on OK, before a new value comes.
TEST_F(SensorDialogTest, LimitSetBelowTheLastValueShowsItsLevelOnOk)
{
    // The last value is put straight into the node's data, as no measurement arrives in this test.
    // With 7.26 above the limit of 5 added below, OK itself has to raise the level to 1.
    TSensor* sensor = Sensor("0000000001", "0001")->DataAs<TSensor>();
    sensor->LastValue = 7.26f;
    sensor->LastTime = EncodeDate(2026, 12, 17) + 0.5;
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Child<QCheckBox>(dialog, "LimitsActiveCheckBox")->click();
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(sensor->AlarmLevel, 1);
    // The station takes over its sensor's level in the same step, without waiting for a value.
    EXPECT_EQ(Station("0000000001")->DataAs<TMS>()->AlarmLevel, 1);
}

TEST_F(SensorDialogTest, ExistingSensorWithDataKeepsItsInterval)
{
    {
        // Bytes in SSD0001 make this a sensor with data. The inner block closes the file, so they
        // are on disk before the dialog is prepared.
        QFile data(ws.StationFolder("0000000001") + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Look(dialog);
    // The number is locked along with the interval, while the name stays filled in from the
    // record.
    EXPECT_FALSE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(dialog, "Interval_ComboBox")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Pegel");
    // The live-map template is stored on its own, escaped.
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->setText("<b>");
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->textEdited("<b>");
    ASSERT_TRUE(dialog.Accept());
    QFile liveMap(ws.WorkspaceFolder() + "live_map.txt");
    ASSERT_TRUE(liveMap.open(QIODevice::ReadOnly));
    // One line for a sensor: station and number as the key, then the template with its markup
    // escaped, so "<b>" is written as "&lt;b&gt;". The line ends in CR LF, which the binary read
    // leaves visible.
    EXPECT_EQ(liveMap.readAll(), "0000000001/0001=<TEXT>&lt;b&gt;</TEXT>\r\n");
    // The node keeps the template as typed; the escaping belongs to the file.
    EXPECT_EQ(Sensor("0000000001", "0001")->DataAs<TSensor>()->LiveMapText, "<b>");
}

// OK after a change of the name alone keeps the sensor's live value on the map and its template.
TEST_F(SensorDialogTest, RenamedSensorKeepsItsLiveMapTemplate)
{
    TSensor* sensor = Sensor("0000000001", "0001")->DataAs<TSensor>();
    // The live map settings are set on the node and not in the stored record, so a dialog that
    // rebuilt them from the record on OK would lose them.
    sensor->LiveMap = true;
    sensor->LiveMapText = "~ cm";
    {
        // The first dialog is gone before the second one is opened, so the template seen there
        // cannot be left over in a widget.
        TSensorDialog dialog;
        dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
        Child<QLineEdit>(dialog, "Name_Edit")->setText("Pegel Nord");
        Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Pegel Nord");
        ASSERT_TRUE(dialog.Accept());
    }
    // This reads through the pointer taken before the dialog opened: OK has to update the same
    // data object, as a replaced one would leave the pointer dangling.
    EXPECT_EQ(sensor->Name, "Pegel Nord");
    EXPECT_TRUE(sensor->LiveMap);
    EXPECT_EQ(sensor->LiveMapText, "~ cm");
    TSensorDialog reopened;
    reopened.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    EXPECT_EQ(Child<QLineEdit>(reopened, "OnlineTemplateEdit")->text(), "~ cm");
}

// A locale whose short date format has a two-digit year still shows the data period's years in full.
TEST_F(SensorDialogTest, TitleShowsTheDataPeriodWithFourDigitYears)
{
    TFormatSettings american = SystemFormatSettings();
    american.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    american.ShortDateFormat = QStringLiteral("M/d/yy");
    american.DateSeparator = u'/';
    // A named local, so that it lives through Prepare and the check of the title. With "M/d/yy"
    // taken literally the period would start with 10/17/26 instead of 10/17/2026.
    const TFormatScope formats(american);
    const QString stationFolder = ws.StationFolder("0000000001");
    TSsParameter record;
    ASSERT_TRUE(ReadSensorParams(nullptr, stationFolder, "0001", 1, record));
    // The period is stored before Prepare, because the title is checked with no further step in
    // between.
    record.DataFrom = EncodeDate(2026, 10, 17);
    record.DataTo = EncodeDate(2026, 12, 15);
    ASSERT_TRUE(WriteSensorParams(stationFolder, "0001", record, 1));
    {
        QFile data(stationFolder + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    EXPECT_TRUE(dialog.windowTitle().endsWith(": (10/17/2026 - 12/15/2026)"))
        << dialog.windowTitle().toStdString();
}

TEST_F(SensorDialogTest, VirtualFormulaSheetRefusesCyclesBadFormulasAndAKindChange)
{
    // Sensor 0002 is computed from 0001: it cannot become a source of 0001.
    ASSERT_TRUE(CreateSourceLinkTable(ws.WorkspaceFolder(), 1));
    {
        // The row says that 0002 depends on 0001. The handle goes out of scope at the end of the
        // block, before the dialog is prepared.
        auto links = OpenWorkspaceTable(ws.WorkspaceFolder(), "SS_TO_VS", 1);
        ASSERT_TRUE(links);
        links->Append();
        links->FieldByName("SOURCE").SetAsString("0000000001/0001");
        links->FieldByName("VIRTUAL").SetAsString("0000000001/0002");
        links->Post();
    }
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* kind = Child<QComboBox>(dialog, "VirtuellSsTyp_ComboBox");
    // The combo box lists the kinds in the order of their constants, so vtFormula serves as an
    // index too. setCurrentIndex does not emit activated, hence the second call.
    kind->setCurrentIndex(vtFormula);
    kind->activated(vtFormula);
    auto* pages = Child<QTabWidget>(dialog, "VS_PageControl");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "VSFormel_Sheet"))));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "VSETA_Sheet"))));

    auto* source1 = Child<TSensorDropLabel>(dialog, "VSMSNR_Label1");
    // Taking 0002 as a source would close the loop 0001 to 0002 to 0001. The drop is answered with
    // a message and the label stays empty, so the valid drop further down starts from a clean
    // field.
    source1->Dropped(Sensor("0000000001", "0002"));
    EXPECT_EQ(messages.Messages().value(0), "Zyklische Referenz nicht zulässig!");
    EXPECT_TRUE(source1->text().isEmpty());
    EXPECT_FALSE(source1->Accepts(Sensor("0000000001", "0001")));  // not the sensor itself
    source1->Dropped(Sensor("0000000002", "0010"));
    EXPECT_EQ(source1->text(), "0000000002/0010");

    // A formula that does not compile keeps the focus in its field.
    class TFake : public IFormulaCheckService {
    public:
        // Judges the last character alone: "X1+" fails and "x1*2+x3" passes. The refusal of X3 on
        // OK therefore comes from the dialog's own look at the sources, not from this check.
        bool CheckFormulaSyntax(const QString& text, int& type) override
        {
            type = 1;
            return !text.endsWith('+');
        }
    } fake;
    // The service is a local object, so it has to be unregistered before the test ends. The lines
    // up to that point use EXPECT and no ASSERT, since an early return would leave a pointer to a
    // dead object registered.
    TService<IFormulaCheckService>::Register(&fake);
    auto* formula = Child<QLineEdit>(dialog, "Formel_Edit");
    formula->setText("X1+");
    formula->editingFinished();
    EXPECT_EQ(messages.Messages().value(1), LangText(418));
    formula->setText("x1*2+x3");
    formula->textEdited(formula->text());
    formula->editingFinished();
    TService<IFormulaCheckService>::Register(nullptr);
    // Still two messages: the syntax check let the second formula pass.
    EXPECT_EQ(messages.Messages().size(), 2);
    // X3 has no sensor dropped on it, so OK refuses. The message names the variable in upper case
    // although it was typed as "x3".
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(2), "X3" + LangText(408));
    formula->setText("X1*2");
    Look(dialog);
    ASSERT_TRUE(dialog.Accept());

    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    // Stops the test if the kind is wrong, before the definition is read as a formula below.
    ASSERT_EQ(stored.VirtualType, vtFormula);
    EXPECT_EQ(stored.VirtualDef.As<TViFormel>()->Formula[1], "X1*2");
    // Sources count from 1 like the labels: the sensor dropped on label 1 is X1 in the formula.
    EXPECT_EQ(stored.VirtualDef->SourceSensor[1], "0010");

    // Now a formula sensor: it may become plain, never a table sensor.
    TSensorDialog again;
    // Prepared anew from the stored record, so the sensor now counts as a formula sensor. The
    // message list still holds the first dialog's entries, which is why the last one is checked.
    again.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* kindAgain = Child<QComboBox>(again, "VirtuellSsTyp_ComboBox");
    kindAgain->setCurrentIndex(vtTable);
    kindAgain->activated(vtTable);
    EXPECT_EQ(messages.Messages().last(), LangText(636));
    // A refused kind puts the combo box back to the stored one and the dialog back to its general
    // page.
    EXPECT_EQ(kindAgain->currentIndex(), vtFormula);
    EXPECT_EQ(Child<QTabWidget>(again, "PageControl1")->currentWidget()->objectName(), "Allgemein_Sheet");
    // Picking the kind it already has keeps the formula and its sources.
    kindAgain->setCurrentIndex(vtFormula);
    kindAgain->activated(vtFormula);
    EXPECT_EQ(Child<QLineEdit>(again, "Formel_Edit")->text(), "X1*2");
    EXPECT_EQ(Child<TSensorDropLabel>(again, "VSMSNR_Label1")->text(), "0000000002/0010");
}

TEST_F(SensorDialogTest, StartValueThatIsNoNumberIsRefusedAndNothingIsStored)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    // The dialog has to be shown for the focus checks below, since a widget in a hidden window
    // does not take the focus.
    dialog.show();
    auto* kind = Child<QComboBox>(dialog, "VirtuellSsTyp_ComboBox");
    kind->setCurrentIndex(vtFormula);
    kind->activated(vtFormula);
    Child<TSensorDropLabel>(dialog, "VSMSNR_Label1")->Dropped(Sensor("0000000002", "0010"));
    Child<QLineEdit>(dialog, "Formel_Edit")->setText("X1*2");
    auto* formulaPages = Child<QTabWidget>(dialog, "VS_PageControl");
    // Y0_Edit sits on this sheet, which must be in front for the field to receive the focus.
    formulaPages->setCurrentWidget(Child<QWidget>(dialog, "VSFormel_Sheet"));
    auto* y0 = Child<QLineEdit>(dialog, "Y0_Edit");
    y0->setText("abc");
    y0->textEdited(y0->text());
    Child<QLineEdit>(dialog, "Formel_Edit")->setFocus();  // leaving the field
    y0->editingFinished();
    // Comparing the whole list also shows that leaving the field and the editingFinished sent by
    // hand give one message between them.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(417)});
    // The focus was moved to the formula field above, so the refusal must have pulled it back.
    EXPECT_EQ(Focused(dialog), "Y0_Edit");

    // OK from another page brings the field back into view.
    formulaPages->setCurrentIndex(formulaPages->indexOf(Child<QWidget>(dialog, "VSQuellen_Sheet")));
    // Counted from here on, so that the check holds for the messages OK adds and not for earlier
    // ones.
    const qsizetype shown = messages.Messages().size();
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().size(), shown + 1);
    EXPECT_EQ(messages.Messages().last(), LangText(417));
    EXPECT_EQ(formulaPages->currentWidget()->objectName(), "VSFormel_Sheet");
    EXPECT_EQ(Focused(dialog), "Y0_Edit");
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    // The formula and its source were valid, yet none of it was stored: one bad field holds back
    // the whole record.
    EXPECT_EQ(stored.VirtualType, vtNone);

    // The same dialog goes on after a refusal; once the value is corrected OK stores everything
    // entered so far.
    y0->setText("2");
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    ASSERT_EQ(stored.VirtualType, vtFormula);
    EXPECT_EQ(stored.VirtualDef.As<TViFormel>()->Y0, 2.0f);
}

TEST_F(SensorDialogTest, StatusGaugeAndRedundancySheets)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    // Looks a sheet up by its object name, so that the checks do not depend on the order of the
    // tabs.
    auto visible = [&](const char* name) { return pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, name))); };
    auto* usage = Child<QComboBox>(dialog, "EinsatzTyp_Combo");
    // Index 2 is the gauge and index 1 the status sensor; the same numbers are stored as
    // UsageType.
    usage->setCurrentIndex(2);
    usage->activated(2);
    EXPECT_TRUE(visible("Pegel_Sheet"));
    EXPECT_FALSE(visible("StatusSs_Sheet"));

    // Reference points: 3 (2001) and 1 (1999) are stored in date order, undated points first.
    Child<QCheckBox>(dialog, "PBPaktiv_CheckBox")->click();
    auto* number = Child<QSpinBox>(dialog, "PBPNr_UpDown");
    auto* date = Child<QDateEdit>(dialog, "PBP_DatePicker");
    // The number chooses which point the date and value fields edit, so it is set first for each
    // point. Moving on to point 1 must not lose what was entered for point 3.
    number->setValue(3);
    date->setDate(QDate(2001, 1, 1));
    Child<QLineEdit>(dialog, "PBPWert_Edit")->setText("3");
    number->setValue(1);
    date->setDate(QDate(1999, 1, 1));
    Child<QLineEdit>(dialog, "PBPWert_Edit")->setText("1");
    // isHidden tells whether the label itself was hidden; isVisible would also be false just
    // because the dialog is not on screen.
    EXPECT_TRUE(Child<QLabel>(dialog, "PBPDateValidLabel")->isHidden());

    // A redundantly monitored sensor cannot become a status sensor.
    auto* redundant = Child<QCheckBox>(dialog, "RedundantCheckBox");
    redundant->click();
    EXPECT_TRUE(visible("Redundant_Sheet"));
    usage->setCurrentIndex(1);
    usage->activated(1);
    // The refused choice falls back to the gauge that was set before, not to the first entry.
    EXPECT_EQ(usage->currentIndex(), 2);
    auto* window = Child<QLineEdit>(dialog, "RedTimeWin1Edit");
    // Sixty minutes are no valid time, so leaving the field reports it and OK reports it again
    // with the same text.
    window->setText("12:60:00");
    window->editingFinished();
    EXPECT_EQ(messages.Messages().value(0), LangText(705));
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(1), LangText(705));  // refused again
    // With the time corrected OK gets one check further, to the missing partner.
    window->setText("00:15:00");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(2), LangText(761));  // no partner yet
    Child<TSensorDropLabel>(dialog, "Redundant_SS_Label")->Dropped(Sensor("0000000002", "0002"));
    Child<QLineEdit>(dialog, "Redundant_Diff1_Edit")->setText("0.5");
    // Zero is accepted for the second difference beside a first one of 0.5; a zero in the first is
    // refused in the next test.
    Child<QLineEdit>(dialog, "Redundant_Diff2_Edit")->setText("0");
    Look(dialog);
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();

    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    EXPECT_EQ(stored.UsageType, 2);
    EXPECT_TRUE(stored.RefActive);
    // Points without a date fill slots 1 to 3, then come 1999 with value 1 in slot 4 and 2001 with
    // value 3 in slot 5. The order of entry, 3 before 1, does not matter.
    EXPECT_EQ(stored.RefRecords[4].RefValue, 1);
    EXPECT_EQ(stored.RefRecords[5].RefValue, 3);
    EXPECT_EQ(stored.RedundantMode, 1);
    EXPECT_EQ(stored.RedStation, "0000000002");
    // The window is stored in seconds: 00:15:00 is 15 * 60 = 900.
    EXPECT_EQ(stored.RedTimeWin1, 900);
}

TEST_F(SensorDialogTest, OkWithoutPartnerAndWithDifferenceZeroNamesTheMissingPartner)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Child<QCheckBox>(dialog, "RedundantCheckBox")->click();
    // Two faults at once: no partner and a difference of zero. The partner is checked first, and
    // one attempt on OK gives one message.
    Child<QLineEdit>(dialog, "Redundant_Diff1_Edit")->setText("0");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(761)});
    // With the partner set the difference is named.
    Child<TSensorDropLabel>(dialog, "Redundant_SS_Label")->Dropped(Sensor("0000000002", "0002"));
    // Emptied so that the next comparison covers the second attempt alone.
    messages.Clear();
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(763)});
}

TEST_F(SensorDialogTest, StatusSensorKeepsItsChannelsAndOutputTransformationItsValues)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0002"), 1, "0000000001", "0002");
    auto* usage = Child<QComboBox>(dialog, "EinsatzTyp_Combo");
    usage->setCurrentIndex(1);
    usage->activated(1);
    // The grid gets one row for each channel, so the count is set before a row is filled.
    Child<QSpinBox>(dialog, "StatusSsKanalzahl_UpDown")->setValue(2);
    auto* grid = Child<QTableWidget>(dialog, "StatusKanaele_Grid");
    ASSERT_EQ(grid->rowCount(), 2);
    // Row 1 is channel 2 in the record. Leading spaces go before the name is cut to 20 characters:
    // "Pumpe läuft und läuf" has exactly 20, while cutting first would have left "Pumpe läuft und
    // lä".
    grid->item(1, 0)->setText("  Pumpe läuft und läuft und läuft  ");
    // Unchecked, the output transformation keeps the stored factor.
    Child<QLineEdit>(dialog, "AusgabeFaktor_Edit")->setText("7");
    ASSERT_TRUE(dialog.Accept());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0002", 1, stored));
    EXPECT_EQ(stored.StatusChannelCount, 2);
    EXPECT_EQ(stored.StatusChannels[2].ChannelName.trimmed(), "Pumpe läuft und läuf");
    EXPECT_EQ(stored.YMax, 100);
    EXPECT_EQ(stored.OutputFactor, 1);
}

// Every edit that shows a stored single shows it as it was typed: in its own format ("0.##" heights,
// "0.###" coordinates, "0.####" redundancy, reference and limits, "0.#####" output, the sensor's
// decimals) or, where it has none, as the shortest decimal that reads back to the same single.
TEST_F(SensorDialogTest, EveryStoredSingleShowsAsTyped)
{
    const char* const edits[] = {"rechts_Edit", "hoch_Edit", "h1_Edit", "h2_Edit", "map_x_Edit", "map_y_Edit",
                                 "YMax_Edit", "YMin_Edit", "TSYMax_Edit", "TSYMin_Edit", "MSYMax_Edit",
                                 "MSYMin_Edit", "JSYMax_Edit", "JSYMin_Edit", "AusgabeFaktor_Edit",
                                 "AusgabeOffset_Edit", "DatUbrFaktorA_Edit", "DatUbrOffsetB_Edit",
                                 "DatUbrPlausiUnten_Edit", "DatUbrPlausiOben_Edit", "DatUbrPlausiGrad_Edit",
                                 "PBPWert_Edit", "Redundant_A_Edit", "Redundant_B_Edit", "Redundant_Diff1_Edit",
                                 "Redundant_Diff2_Edit"};
    // These decimals have no exact single. 518910.3 is held as 518910.3125, so rounding that to
    // two places would show 518910.31 where 518910.3 was typed.
    for (const char* typed : {"123.45", "0.1", "4.9", "12.7", "518910.3"}) {
        const float v = QString::fromLatin1(typed).toFloat();
        TSsParameter p;
        ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, p));
        // Some edits follow the sensor's decimals; with fewer than two, 123.45 could not show in
        // full there.
        p.Decimals = 3;
        p.UsageType = 2;  // a gauge, with its reference points
        // The same value goes into each field, so one loop over the edits can check them.
        // LimitValue[1] appears in a grid instead of an edit and is checked separately.
        for (float* field : {&p.Easting, &p.Northing, &p.Height1, &p.Height2, &p.MapX[1], &p.MapY[1], &p.YMax, &p.YMin,
                             &p.DaySumYMax, &p.DaySumYMin, &p.MonthSumYMax, &p.MonthSumYMin, &p.YearSumYMax,
                             &p.YearSumYMin, &p.OutputFactor, &p.OutputOffset, &p.RawFactorA, &p.RawOffsetB,
                             &p.PlausiMin, &p.PlausiMax, &p.PlausiGradient, &p.RedFactorA,
                             &p.RedOffsetB, &p.RedDiff1, &p.RedDiff2, &p.LimitValue[1]})
            *field = v;
        // Filling all the points makes the check independent of which one the dialog shows first.
        for (int k = 1; k <= RefRecordCount; ++k)
            p.RefRecords[k].RefValue = v;
        p.RedundantMode = 1;
        p.RedStation = "0000000002";
        p.RedSensor = "0002";
        p.LimitCount = 1;
        ASSERT_TRUE(WriteSensorParams(ws.StationFolder("0000000001"), "0001", p, 1));
        TSensorDialog dialog;
        dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
        // The edit's name is added to a failure, as the loop would not tell otherwise which field
        // differs.
        for (const char* edit : edits)
            EXPECT_EQ(Child<QLineEdit>(dialog, edit)->text(), typed) << edit;
        auto* limits = Child<QTableWidget>(dialog, "UpperAlarmLimitsGrid");
        ASSERT_EQ(limits->rowCount(), 1);
        EXPECT_EQ(limits->item(0, 0)->text(), typed);
    }
}

TEST_F(SensorDialogTest, TheFirstClickOnTheMapPlacesTheSensor)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    dialog.show();
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Karte_Sheet"));
    // The map gets its final size when the sheet is laid out, so events are processed before its
    // centre is computed.
    QApplication::processEvents();
    auto* map = Child<QWidget>(dialog, "Map");
    auto* x = Child<QLineEdit>(dialog, "map_x_Edit");
    // Starting from "0" is what makes the later change proof that the click set the position.
    ASSERT_EQ(x->text(), "0");
    const QPointF centre(map->width() / 2.0, map->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, map->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent straight to the map widget, so the result does not depend on the window system's
    // pointer or focus.
    QApplication::sendEvent(map, &press);
    ASSERT_NE(x->text(), "0");
    ASSERT_TRUE(dialog.Accept());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    // The edit shows a rounded decimal, so the two are compared as nearly equal singles.
    EXPECT_FLOAT_EQ(stored.MapX[1], x->text().toFloat());
    EXPECT_NE(stored.MapY[1], 0);
}

TEST_F(SensorDialogTest, CtrlTabWalksOnlyTheShownSheetsAndTheUnitLabelFollowsTheLanguage)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    QStringList walked;
    // As many steps as there are tabs, hidden ones included, so the walk is long enough to pass
    // all the shown sheets.
    for (int step = 0; step < pages->count(); ++step) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::sendEvent(pages, &press);
        walked << pages->currentWidget()->objectName();
    }
    for (const QString& name : walked)
        EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, name.toLatin1().constData()))))
            << name.toStdString();
    EXPECT_FALSE(walked.contains("StatusSs_Sheet"));

    // The language offset is global to the test program, so it is put back at the end; the checks
    // in between are EXPECTs, which do not return early.
    const int saved = LanguageOffset();
    SetLanguageOffset(FrenchOffset);
    dialog.ApplyLanguage();
    EXPECT_EQ(Child<QLabel>(dialog, "Einheit_EditLabel")->text(), LangText(142));
    // Pins the French text itself. Without this the check above would also pass if label and table
    // were both still in another language.
    EXPECT_EQ(LangText(142), "Unité");
    SetLanguageOffset(saved);
}

TEST_F(SensorDialogTest, EnterMovesOnSoTheUnitIsTypedBeforeOk)
{
    TSensorDialog dialog;
    dialog.Prepare(Station("0000000002"), 1, "0000000002", QString());
    dialog.show();
    // Type sends its keys to whichever widget has the focus, so the test rests on the dialog
    // opening in the name field.
    EXPECT_EQ(Focused(dialog), "Name_Edit");
    Type(dialog, "abc");
    // Enter leads from the name to the number, where "14" gives sensor 0014, and then to the unit.
    // It must not press OK on the way, or the sensor would be stored without its unit.
    PressEnter(dialog);
    Type(dialog, "14");
    PressEnter(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Focused(dialog), "Einheit_Edit");
    Type(dialog, "mm");
    Child<QPlainTextEdit>(dialog, "Notiz_Memo")->setFocus();
    Type(dialog, "a");
    // In the note Enter belongs to the text, so the focus stays and the note is stored as "a\nb".
    PressEnter(dialog);  // a new line of the note
    Type(dialog, "b");
    EXPECT_EQ(Focused(dialog), "Notiz_Memo");
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0014", 1, stored));
    EXPECT_EQ(stored.Name.trimmed(), "abc");
    EXPECT_EQ(stored.Unit.trimmed(), "mm");
    EXPECT_EQ(stored.Note.trimmed(), "a\nb");
}

TEST_F(SensorAlarmLimitsTest, DestinationsArePickedFromTheAddressBookAndStoredOnOk)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Child<QCheckBox>(dialog, "LimitsActiveCheckBox")->click();
    // The radio button decides whether the next value becomes an upper or a lower limit, so it is
    // set before the level is added.
    for (const auto& [value, upper] : {std::pair{"10", true}, std::pair{"8", true}, std::pair{"2", false}}) {
        Child<QRadioButton>(dialog, upper ? "UpperLimitImage" : "LowerLimitImage")->setChecked(true);
        Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText(value);
        Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    }
    ShowNotification(dialog);
    auto* upperUp = Child<QTableWidget>(dialog, "NotifyUpListEditor1");
    auto* upperDown = Child<QTableWidget>(dialog, "NotifyDownListEditor1");
    auto* lowerDown = Child<QTableWidget>(dialog, "NotifyDownListEditor2");
    EXPECT_EQ(Column(upperUp, 0), (QStringList{"10", "8"}));
    // The down list hides its value column; its rows line up with those of the up list, so row 1
    // is limit 8 in both.
    EXPECT_TRUE(upperDown->isColumnHidden(0));
    EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyUpListEditor2"), 0), QStringList{"2"});

    // The pick list offers the whole book, its header lines too.
    upperUp->editItem(upperUp->item(0, 1));
    auto* box = qobject_cast<QComboBox*>(upperUp->indexWidget(upperUp->model()->index(0, 1)));
    ASSERT_TRUE(box);
    // The two entries of the book and two header lines. The entries are indented, and findText
    // matches the whole text including the spaces.
    EXPECT_EQ(box->count(), 4);
    EXPECT_GE(box->findText("   Bereitschaft"), 0);
    EXPECT_GE(box->findText("   Hochwasser"), 0);
    // Closed without a commit, so the cell stays empty and is free for the editor that
    // EnterDestination opens next.
    emit upperUp->itemDelegateForColumn(1)->closeEditor(box);

    // Picked with the list's indent here and typed without it in the next line; both are accepted,
    // and the cell shows the bare name.
    EnterDestination(upperUp, 0, "   Bereitschaft");
    EnterDestination(upperDown, 1, "Hochwasser");
    // A name that is not in the book gives a message and leaves the cell empty, so 0 is stored for
    // it.
    EnterDestination(lowerDown, 0, "Niemand");
    EXPECT_EQ(messages.Messages(), QStringList{"Unknown Address!"});
    EXPECT_EQ(Column(lowerDown, 1), QStringList{""});
    EnterDestination(lowerDown, 0, LangText(814).leftJustified(40, '-')); // a header line is no address
    EXPECT_EQ(messages.Messages().size(), 2);
    EXPECT_EQ(Column(upperUp, 1), (QStringList{"Bereitschaft", ""}));
    EXPECT_EQ(Column(upperDown, 1), (QStringList{"", "Hochwasser"}));
    Child<QCheckBox>(dialog, "AlarmNotifyAllLimitsCheckBox")->click();
    Look(dialog);
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();

    const TSsParameter stored = Stored("0001");
    ASSERT_EQ(stored.LimitCount, 3);
    EXPECT_EQ(stored.NotifyAllLimits, 1);
    // Upper limits are stored first, from high to low, then the lower one.
    EXPECT_EQ((std::vector<float>{stored.LimitValue[1], stored.LimitValue[2], stored.LimitValue[3]}),
              (std::vector<float>{10, 8, 2}));
    // Address 3 belongs to limit 10 going up, group 9 to limit 8 going down; both ids go into the
    // same kind of field.
    EXPECT_EQ((std::vector<int>{stored.LimitNotifyUp[1], stored.LimitNotifyUp[2], stored.LimitNotifyUp[3]}),
              (std::vector<int>{3, 0, 0}));
    EXPECT_EQ((std::vector<int>{stored.LimitNotifyDown[1], stored.LimitNotifyDown[2], stored.LimitNotifyDown[3]}),
              (std::vector<int>{0, 9, 0}));
}

// A stored sensor's destinations show by name and are stored again as they were, also the id of
// an address since removed from the book; an emptied destination is stored as 0.
TEST_F(SensorAlarmLimitsTest, StoredDestinationsLoadAndSurviveOkUnchanged)
{
    StoreLevels("0001");
    const TSsParameter before = Stored("0001");
    {
        TSensorDialog dialog;
        dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
        EXPECT_TRUE(Child<QCheckBox>(dialog, "AlarmNotifyAllLimitsCheckBox")->isChecked());
        // Limit 8 was stored in slot 1 with address 3, but shows in row 1 because 10 sorts above
        // it; its destination has to move with it.
        EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyUpListEditor1"), 1), (QStringList{"", "Bereitschaft"}));
        EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyDownListEditor1"), 1), (QStringList{"Hochwasser", ""}));
        // The id 42 has no name in the book, so its cell is blank although the destination is
        // still there.
        EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyUpListEditor2"), 1), QStringList{""});
        EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyDownListEditor2"), 1), QStringList{"Bereitschaft"});
        Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Pegel"); // something else changes: the sensor is saved
        ASSERT_TRUE(dialog.Accept());
    }
    TSsParameter after = Stored("0001");
    for (int k = 1; k <= 3; ++k) {
        // Saving puts the limits in the shown order. The up ids 3, 0, 42 for 8, 10, 2 become 0, 3,
        // 42 for 10, 8, 2, and the down ids 0, 9, 3 become 9, 0, 3.
        EXPECT_EQ(after.LimitValue[k], (std::vector<float>{10, 8, 2}[size_t(k - 1)])) << k;
        EXPECT_EQ(after.LimitNotifyUp[k], (std::vector<int>{0, 3, 42}[size_t(k - 1)])) << k;
        EXPECT_EQ(after.LimitNotifyDown[k], (std::vector<int>{9, 0, 3}[size_t(k - 1)])) << k;
    }
    EXPECT_EQ(after.NotifyAllLimits, before.NotifyAllLimits);

    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    ShowNotification(dialog);
    // A blank text clears the destination. Row 0 of the lower list is limit 3 of the record.
    EnterDestination(Child<QTableWidget>(dialog, "NotifyDownListEditor2"), 0, " ");
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(Stored("0001").LimitNotifyDown[3], 0);
    // The neighbouring cell is blank too, but it was not edited, so its id 42 is kept: a blank
    // cell alone does not mean 0.
    EXPECT_EQ(Stored("0001").LimitNotifyUp[3], 42);
}

// Level 1's colour marks the highest upper and the lowest lower limit, in a column with no
// heading; Delete takes the current row's level away.
TEST_F(SensorAlarmLimitsTest, ColoursMarkTheLevelsAndDeleteRemovesOne)
{
    StoreLevels("0001");
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    // Adds a second lower limit of 1 below the stored 2, so that both grids have two levels to
    // colour.
    Child<QRadioButton>(dialog, "LowerLimitImage")->setChecked(true);
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("1");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    auto* upper = Child<QTableWidget>(dialog, "UpperAlarmLimitsGrid");
    auto* lower = Child<QTableWidget>(dialog, "LowerAlarmLimitsGrid");
    ASSERT_EQ(upper->columnCount(), 3);
    EXPECT_EQ(upper->model()->headerData(2, Qt::Horizontal).toString(), QString());
    auto colour = [](QTableWidget* grid, int row) { return grid->item(row, 2)->background().color(); };
    EXPECT_EQ(colour(upper, 0), WindowsColor(AlarmLevelColors[1]));
    EXPECT_EQ(colour(upper, 1), WindowsColor(AlarmLevelColors[2]));
    // Both grids list from high to low, so level 1 is in the first row of the upper grid and in
    // the last row of the lower one.
    EXPECT_EQ(Column(lower, 0), (QStringList{"2", "1"}));
    EXPECT_EQ(colour(lower, 1), WindowsColor(AlarmLevelColors[1]));
    EXPECT_EQ(colour(lower, 0), WindowsColor(AlarmLevelColors[2]));
    // If the two colours were equal, the four checks above would prove nothing about the order.
    EXPECT_NE(WindowsColor(AlarmLevelColors[1]), WindowsColor(AlarmLevelColors[2]));

    // Delete works on the current row, whichever column is current in it.
    upper->setCurrentCell(0, 1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(upper, &del);
    EXPECT_EQ(Column(upper, 0), QStringList{"8"});
    // The notification lists follow the limit grids at once, without waiting for OK.
    EXPECT_EQ(Column(Child<QTableWidget>(dialog, "NotifyUpListEditor1"), 0), QStringList{"8"});
    lower->setCurrentCell(1, 0);
    // sendEvent does not take ownership, so the same event object can be sent again.
    QApplication::sendEvent(lower, &del);
    EXPECT_EQ(Column(lower, 0), QStringList{"2"});
    ASSERT_TRUE(dialog.Accept());
    const TSsParameter stored = Stored("0001");
    ASSERT_EQ(stored.LimitCount, 2);
    EXPECT_EQ(stored.LimitValue[1], 8);
    // Limit 8 moved up from second to first place and still has its own address 3.
    EXPECT_EQ(stored.LimitNotifyUp[1], 3);
    EXPECT_EQ(stored.LimitValue[2], 2);
}

// Levels taken away with Delete and an unticked notify-all are what the next start evaluates:
// the workspace's summary, which a load reads, holds them as the sensor table does.
TEST_F(SensorAlarmLimitsTest, DeletedLevelsAndTheNotifyModeAreReadBackAfterAReload)
{
    StoreLevels("0001");
    // The summary starts with all three levels, so an OK that updated the sensor table alone would
    // show up as old levels after the reload.
    ASSERT_TRUE(WriteQuickCfgRow(ws.WorkspaceFolder(), "0000000001", Stored("0001")));
    {
        TSensorDialog dialog;
        dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        auto* upper = Child<QTableWidget>(dialog, "UpperAlarmLimitsGrid");
        // Row 0 is limit 10 here and limit 2 in the lower grid below, which leaves 8 as the one
        // level.
        upper->setCurrentCell(0, 1);
        QApplication::sendEvent(upper, &del);
        auto* lower = Child<QTableWidget>(dialog, "LowerAlarmLimitsGrid");
        lower->setCurrentCell(0, 1);
        QApplication::sendEvent(lower, &del);
        // StoreLevels had set the notify mode to 1, so this click unticks the box.
        Child<QCheckBox>(dialog, "AlarmNotifyAllLimitsCheckBox")->click();
        ASSERT_TRUE(dialog.Accept());
    }
    TStationTree reloaded;
    SetMainStationTree(&reloaded);
    // The workspace was already loaded for the fixture's tree; clearing the flag makes it count as
    // not loaded for the new tree.
    WorkspaceLoaded[TWorkspaceFixture::Workspace] = false;
    AddWorkspaceNode(&reloaded, TWorkspaceFixture::Workspace);
    TTreeNode* node = FindSensorNode(reloaded, 1, "0000000001", "0001");
    ASSERT_TRUE(node);
    const TSensor* sensor = node->DataAs<TSensor>();
    EXPECT_EQ(sensor->LevelCount, 1);
    EXPECT_EQ(sensor->Level[1], 8);
    EXPECT_EQ(sensor->NotifyMode, 0);
    // The new tree is a local object, so the fixture's own tree is made the main one again before
    // it goes.
    SetMainStationTree(&tree);
}
