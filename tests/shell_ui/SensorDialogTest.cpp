// The sensor dialog offscreen on the fixture workspace, through its object names: a new sensor is
// stored on OK with its alarm levels, and an existing sensor with data cannot change its interval.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"
#include "shell/ui/SensorDropLabel.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/SensorDialog.h"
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

namespace {

class SensorDialogTest : public DialogFixture {};

}  // namespace

TEST_F(SensorDialogTest, NewSensorWithAlarmLevelsIsStoredOnOk)
{
    TSensorDialog dialog;
    dialog.Prepare(Station("0000000002"), 1, "0000000002", QString());
    EXPECT_EQ(Child<QComboBox>(dialog, "Interval_ComboBox")->currentText(), "15 min");
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("7");
    Child<QLineEdit>(dialog, "Name_Edit")->setText("Abfluss");
    Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Abfluss");
    Child<QCheckBox>(dialog, "LimitsActiveCheckBox")->setChecked(true);
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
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
    EXPECT_TRUE(Sensor("0000000002", "0007"));
}

TEST_F(SensorDialogTest, ExistingSensorWithDataKeepsItsInterval)
{
    {
        QFile data(ws.StationFolder("0000000001") + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Look(dialog);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(dialog, "Interval_ComboBox")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Pegel");
    // The live-map template is stored on its own, escaped.
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->setText("<b>");
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->textEdited("<b>");
    ASSERT_TRUE(dialog.Accept());
    QFile liveMap(ws.WorkspaceFolder() + "live_map.txt");
    ASSERT_TRUE(liveMap.open(QIODevice::ReadOnly));
    EXPECT_EQ(liveMap.readAll(), "0000000001/0001=<TEXT>&lt;b&gt;</TEXT>\r\n");
    EXPECT_EQ(Sensor("0000000001", "0001")->DataAs<TSensor>()->LiveMapText, "<b>");
}

// A locale whose short date format has a two-digit year still shows the data period's years in full.
TEST_F(SensorDialogTest, TitleShowsTheDataPeriodWithFourDigitYears)
{
    TFormatSettings american = SystemFormatSettings();
    american.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    american.ShortDateFormat = QStringLiteral("M/d/yy");
    american.DateSeparator = u'/';
    const TFormatScope formats(american);
    const QString stationFolder = ws.StationFolder("0000000001");
    TSsParameter record;
    ASSERT_TRUE(ReadSensorParams(nullptr, stationFolder, "0001", 1, record));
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
    kind->setCurrentIndex(vtFormula);
    kind->activated(vtFormula);
    auto* pages = Child<QTabWidget>(dialog, "VS_PageControl");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "VSFormel_Sheet"))));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "VSETA_Sheet"))));

    auto* source1 = Child<TSensorDropLabel>(dialog, "VSMSNR_Label1");
    source1->Dropped(Sensor("0000000001", "0002"));
    EXPECT_EQ(messages.Messages().value(0), "Zyklische Referenz nicht zulässig!");
    EXPECT_TRUE(source1->text().isEmpty());
    EXPECT_FALSE(source1->Accepts(Sensor("0000000001", "0001")));  // not the sensor itself
    source1->Dropped(Sensor("0000000002", "0010"));
    EXPECT_EQ(source1->text(), "0000000002/0010");

    // A formula that does not compile keeps the focus in its field.
    class TFake : public IFormulaCheckService {
    public:
        bool CheckFormulaSyntax(const QString& text, int& type) override
        {
            type = 1;
            return !text.endsWith('+');
        }
    } fake;
    TService<IFormulaCheckService>::Register(&fake);
    auto* formula = Child<QLineEdit>(dialog, "Formel_Edit");
    formula->setText("X1+");
    formula->editingFinished();
    EXPECT_EQ(messages.Messages().value(1), LangText(418));
    formula->setText("x1*2+x3");
    formula->textEdited(formula->text());
    formula->editingFinished();
    TService<IFormulaCheckService>::Register(nullptr);
    EXPECT_EQ(messages.Messages().size(), 2);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(2), "X3" + LangText(408));
    formula->setText("X1*2");
    Look(dialog);
    ASSERT_TRUE(dialog.Accept());

    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    ASSERT_EQ(stored.VirtualType, vtFormula);
    EXPECT_EQ(stored.VirtualDef.As<TViFormel>()->Formula[1], "X1*2");
    EXPECT_EQ(stored.VirtualDef->SourceSensor[1], "0010");

    // Now a formula sensor: it may become plain, never a table sensor.
    TSensorDialog again;
    again.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* kindAgain = Child<QComboBox>(again, "VirtuellSsTyp_ComboBox");
    kindAgain->setCurrentIndex(vtTable);
    kindAgain->activated(vtTable);
    EXPECT_EQ(messages.Messages().last(), LangText(636));
    EXPECT_EQ(kindAgain->currentIndex(), vtFormula);
}

TEST_F(SensorDialogTest, StatusGaugeAndRedundancySheets)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    auto visible = [&](const char* name) { return pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, name))); };
    auto* usage = Child<QComboBox>(dialog, "EinsatzTyp_Combo");
    usage->setCurrentIndex(2);
    usage->activated(2);
    EXPECT_TRUE(visible("Pegel_Sheet"));
    EXPECT_FALSE(visible("StatusSs_Sheet"));

    // Reference points: 3 (2001) and 1 (1999) are stored in date order, undated points first.
    Child<QCheckBox>(dialog, "PBPaktiv_CheckBox")->click();
    auto* number = Child<QSpinBox>(dialog, "PBPNr_UpDown");
    auto* date = Child<QDateEdit>(dialog, "PBP_DatePicker");
    number->setValue(3);
    date->setDate(QDate(2001, 1, 1));
    Child<QLineEdit>(dialog, "PBPWert_Edit")->setText("3");
    number->setValue(1);
    date->setDate(QDate(1999, 1, 1));
    Child<QLineEdit>(dialog, "PBPWert_Edit")->setText("1");
    EXPECT_TRUE(Child<QLabel>(dialog, "PBPDateValidLabel")->isHidden());

    // A redundantly monitored sensor cannot become a status sensor.
    auto* redundant = Child<QCheckBox>(dialog, "RedundantCheckBox");
    redundant->click();
    EXPECT_TRUE(visible("Redundant_Sheet"));
    usage->setCurrentIndex(1);
    usage->activated(1);
    EXPECT_EQ(usage->currentIndex(), 2);
    auto* window = Child<QLineEdit>(dialog, "RedTimeWin1Edit");
    window->setText("12:60:00");
    window->editingFinished();
    EXPECT_EQ(messages.Messages().value(0), LangText(705));
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(1), LangText(763));
    Child<TSensorDropLabel>(dialog, "Redundant_SS_Label")->Dropped(Sensor("0000000002", "0002"));
    window->setText("00:15:00");
    Child<QLineEdit>(dialog, "Redundant_Diff1_Edit")->setText("0.5");
    Child<QLineEdit>(dialog, "Redundant_Diff2_Edit")->setText("0");
    Look(dialog);
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();

    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    EXPECT_EQ(stored.UsageType, 2);
    EXPECT_TRUE(stored.RefActive);
    EXPECT_EQ(stored.RefRecords[4].RefValue, 1);
    EXPECT_EQ(stored.RefRecords[5].RefValue, 3);
    EXPECT_EQ(stored.RedundantMode, 1);
    EXPECT_EQ(stored.RedStation, "0000000002");
    EXPECT_EQ(stored.RedTimeWin1, 900);
}

TEST_F(SensorDialogTest, StatusSensorKeepsItsChannelsAndOutputTransformationItsValues)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0002"), 1, "0000000001", "0002");
    auto* usage = Child<QComboBox>(dialog, "EinsatzTyp_Combo");
    usage->setCurrentIndex(1);
    usage->activated(1);
    Child<QSpinBox>(dialog, "StatusSsKanalzahl_UpDown")->setValue(2);
    auto* grid = Child<QTableWidget>(dialog, "StatusKanaele_Grid");
    ASSERT_EQ(grid->rowCount(), 2);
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

TEST_F(SensorDialogTest, TheFirstClickOnTheMapPlacesTheSensor)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    dialog.show();
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Karte_Sheet"));
    QApplication::processEvents();
    auto* map = Child<QWidget>(dialog, "Map");
    auto* x = Child<QLineEdit>(dialog, "map_x_Edit");
    ASSERT_EQ(x->text(), "0");
    const QPointF centre(map->width() / 2.0, map->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, map->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(map, &press);
    ASSERT_NE(x->text(), "0");
    ASSERT_TRUE(dialog.Accept());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, stored));
    EXPECT_FLOAT_EQ(stored.MapX[1], x->text().toFloat());
    EXPECT_NE(stored.MapY[1], 0);
}

TEST_F(SensorDialogTest, CtrlTabWalksOnlyTheShownSheetsAndTheUnitLabelFollowsTheLanguage)
{
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    QStringList walked;
    for (int step = 0; step < pages->count(); ++step) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::sendEvent(pages, &press);
        walked << pages->currentWidget()->objectName();
    }
    for (const QString& name : walked)
        EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, name.toLatin1().constData()))))
            << name.toStdString();
    EXPECT_FALSE(walked.contains("StatusSs_Sheet"));

    const int saved = LanguageOffset();
    SetLanguageOffset(FrenchOffset);
    dialog.ApplyLanguage();
    EXPECT_EQ(Child<QLabel>(dialog, "Einheit_EditLabel")->text(), LangText(142));
    EXPECT_EQ(LangText(142), "Unité");
    SetLanguageOffset(saved);
}

TEST_F(SensorDialogTest, EnterMovesOnSoTheUnitIsTypedBeforeOk)
{
    TSensorDialog dialog;
    dialog.Prepare(Station("0000000002"), 1, "0000000002", QString());
    dialog.show();
    EXPECT_EQ(Focused(dialog), "Name_Edit");
    Type(dialog, "abc");
    PressEnter(dialog);
    Type(dialog, "14");
    PressEnter(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Focused(dialog), "Einheit_Edit");
    Type(dialog, "mm");
    Child<QPlainTextEdit>(dialog, "Notiz_Memo")->setFocus();
    Type(dialog, "a");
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
