/*
 * Drives the import window through its named child widgets, as a user's clicks would, and checks
 * the grid heads, the layout definition and the protocol it leaves. The fixture first writes a
 * small semicolon file into a temporary workspace and supplies fixed sonde parameters. A test then
 * builds the form, loads a file, adjusts the columns or header lines and sets AskStation before it
 * imports. The import runs in a worker, so results are read only after ImportFinished has come in
 * through the pumped event loop.
 */
#include "intake/ui/MultiSensorImportForm.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/MultiColumnLayout.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class MultiSensorImportFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The language is shared by the whole test program, so TearDown sets it back to German for
        // whatever test runs next.
        SetLanguageOffset(EnglishOffset);
        file = ws.ProgramFolder() + "/sonde.txt";
        // Two header lines, then two data rows with decimal commas. The °C in the second line
        // stands under Temp, which makes column 3 recognisable by heading and unit together.
        WriteTextLines(QStringList{"Date;Time;Temp;pH", ";;°C;Units", "12.03.2021;10:00:00;12,5;7,1",
                        "12.03.2021;10:15:00;12,7;7,2"},
                       file);
    }
    void TearDown() override { SetLanguageOffset(GermanOffset); }
    static QString Head(TMultiSensorImportForm& form, int column)
    {
        // Columns are counted from 1 here and in AssignColumn, but from 0 in the grid; grid row 0
        // holds the assignments. A cell without an item reads as empty, the same as an unassigned
        // column.
        QTableWidgetItem* item = form.findChild<QTableWidget*>("FieldGrid")->item(0, column - 1);
        return item ? item->text() : QString();
    }

    // Members are built in this order and destroyed in reverse, so the formats are in place before
    // the workspace is made and outlast it.
    TGermanFormats formats;
    TWorkspaceFixture ws;
    TMessageCapture messages;
    QString file;
    // Both callbacks return fixed data that agree with each other: the key TEMP:°C leads to number
    // 1, and entry 1 of the list carries the same TEMP and °C.
    TSondeParameterSource sonde{[] { return QMap<QString, int>{{"TEMP:°C", 1}}; },
                                [] { return SondeParameterList({"1=Temperature;TEMP;°C;-5;40"}); }};
};

// Runs Import and waits for its worker's outcome to show.
void Import(TMultiSensorImportForm& form)
{
    bool finished = false;
    // Connected before the click, so that even a very quick end of the import is noticed.
    const QMetaObject::Connection done =
        QObject::connect(&form, &TMultiSensorImportForm::ImportFinished, [&] { finished = true; });
    form.findChild<QPushButton*>("ImportButton")->click();
    // An expectation rather than an assertion: after a timeout the function still goes on to the
    // disconnect.
    EXPECT_TRUE(PumpUntil([&] { return finished; }));
    // The lambda refers to a local variable. Left connected, a second import of the same form
    // would write to it after this function has returned.
    QObject::disconnect(done);
}

} // namespace

TEST_F(MultiSensorImportFormTest, LoadsMapsAndImportsIntoANewStation)
{
    TMultiSensorImportForm form(QString(), TWorkspaceFixture::Workspace, sonde);
    // Without a loaded file there is nothing to import, so the button starts disabled.
    EXPECT_FALSE(form.findChild<QPushButton*>("ImportButton")->isEnabled());
    form.LoadFile(file);
    auto* grid = form.findChild<QTableWidget*>("FieldGrid");
    EXPECT_EQ(grid->rowCount(), 5); // the heads and every line of the file
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(Head(form, 1), "Date");
    EXPECT_EQ(Head(form, 2), "Time");
    EXPECT_EQ(Head(form, 3), "0001"); // no such sensor yet, and a plain file is no sonde log
    EXPECT_EQ(Head(form, 4), "");

    // By hand: column 4 to sensor 0002, then released again with Delete.
    form.AssignColumn(4, 0, "0002");
    EXPECT_EQ(Head(form, 4), "0002");
    // Grid row 1, column index 3 is a cell of column 4: Delete acts on the column of the current
    // cell, not just on the head row.
    grid->setCurrentCell(1, 3);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(grid, &del);
    EXPECT_EQ(Head(form, 4), "");

    // The file's first two lines are no data: skip them for the import.
    form.findChild<QObject*>("HeaderLinesEdit")->setProperty("value", 2);
    // The typed number is padded to ten digits, so 123 becomes 0000000123 in the protocol below.
    form.AskStation = [] { return QString("123"); };
    // A click on a disabled button does nothing, and Import would then wait in vain for the end
    // signal.
    ASSERT_TRUE(form.findChild<QPushButton*>("ImportButton")->isEnabled());
    Import(form);
    const QStringList protocol = form.Protocol();
    // The size is asserted because the lines below index into the list. The order is fixed:
    // station, then sensor, then the import line; a leading "+" marks success.
    ASSERT_EQ(protocol.size(), 3) << protocol.join('\n').toStdString();
    EXPECT_EQ(protocol[0], "+Created station 0000000123");
    EXPECT_EQ(protocol[1], "+Created sensor 0001");
    EXPECT_TRUE(protocol[2].startsWith("+[0000000123/0001] ")) << protocol[2].toStdString();
    EXPECT_TRUE(form.findChild<QCheckBox*>("MarkErrorsCheckBox")->isChecked());
    // After the import the head row shows each imported column's outcome in place of its sensor
    // number.
    EXPECT_EQ(Head(form, 3), "OK");
    EXPECT_TRUE(form.findChild<QPushButton*>("ProtocolButton")->isEnabled());

    // A layout change clears the marks.
    form.findChild<QComboBox*>("ImportSeparatorComboBox")->setCurrentIndex(3);
    // Index 3 is the comma, as the saved definition further down confirms. The marks describe an
    // import made with the old layout and would mislead under a new one.
    EXPECT_FALSE(form.findChild<QCheckBox*>("MarkErrorsCheckBox")->isChecked());
}

TEST_F(MultiSensorImportFormTest, TheProtocolNamesTheFilesOwnLineNumbers)
{
    // Two header lines; the date on file line 5 cannot be read.
    WriteTextLines(QStringList{"Date;Time;Temp;pH", ";;°C;Units", "12.03.2021;10:00:00;12,5;7,1",
                               "12.03.2021;10:15:00;12,7;7,2", "xx.03.2021;10:30:00;12,9;7,3"},
                   file);
    TMultiSensorImportForm form(QString(), TWorkspaceFixture::Workspace, sonde);
    form.LoadFile(file);
    form.findChild<QObject*>("HeaderLinesEdit")->setProperty("value", 2);
    form.AskStation = [] { return QString("123"); };
    Import(form);
    const QStringList protocol = form.Protocol();
    EXPECT_TRUE(protocol.contains("  " + LangText2(8100, "5", "xx.03.2021"))) << protocol.join('\n').toStdString();
}

TEST_F(MultiSensorImportFormTest, ATypedStationThatIsNoNumberCreatesNothing)
{
    TMultiSensorImportForm form(QString(), TWorkspaceFixture::Workspace, sonde);
    form.LoadFile(file);
    form.AskStation = [] { return QString("a/b"); };
    Import(form);
    // A single entry proves that neither a station nor a sensor was created, since each of those
    // would add a line of its own.
    ASSERT_EQ(form.Protocol().size(), 1);
    EXPECT_TRUE(form.Protocol()[0].startsWith("-"));
}

TEST_F(MultiSensorImportFormTest, TimeStampBoxesSetTheLayoutAndAValuesOnlyFileImportsFromItsStart)
{
    const QString values = ws.ProgramFolder() + "/values.txt";
    WriteTextLines(QStringList{"12,5;7,1", "12,7;7,2"}, values);
    TMultiSensorImportForm form(QString(), TWorkspaceFixture::Workspace, sonde);
    form.LoadFile(values);
    auto* expand = form.findChild<QPushButton*>("ExpandTimeSettingsButton");
    // The form is never shown, so isVisible() would be false in any case; isVisibleTo() asks
    // whether the panel would show together with the form.
    EXPECT_FALSE(form.findChild<QWidget*>("TimeSettingsPanel")->isVisibleTo(&form));
    expand->click();
    EXPECT_TRUE(form.findChild<QWidget*>("TimeSettingsPanel")->isVisibleTo(&form));
    EXPECT_TRUE(expand->text().endsWith(" <<<"));

    const auto box = [&](const char* name) { return form.findChild<QCheckBox*>(name); };
    const auto enabled = [&](const char* name) { return form.findChild<QWidget*>(name)->isEnabled(); };
    // With only the date in the file, the time has to come from its picker, so that picker is
    // enabled and the date picker is not. The tick also releases the date-and-time box.
    box("ImportTextWithDateCheckBox")->click();
    EXPECT_TRUE(form.Definition().WithDate);
    EXPECT_FALSE(form.Definition().WithTime);
    EXPECT_FALSE(box("ImportTextWithDateAndTimeCheckBox")->isChecked());
    EXPECT_TRUE(enabled("UseTimeTimePicker"));
    EXPECT_FALSE(enabled("UseDatePicker"));
    box("ImportTextWithDateCheckBox")->click(); // unticked: back to date and time
    EXPECT_TRUE(box("ImportTextWithDateAndTimeCheckBox")->isChecked());

    box("ImportTextValsOnlyCheckBox")->click();
    ASSERT_TRUE(form.Definition().IsValuesOnly());
    EXPECT_TRUE(enabled("StartDatePicker"));
    EXPECT_FALSE(enabled("UseTimeTimePicker"));
    // The file has no time stamps, so start and interval supply them: the two rows stand for 10:00
    // and 10:15 on 12.03.2021.
    form.findChild<QDateEdit*>("StartDatePicker")->setDate(QDate(2021, 3, 12));
    form.findChild<QTimeEdit*>("StartTimePicker")->setTime(QTime(10, 0));
    form.findChild<QTimeEdit*>("IntervalTimePicker")->setTime(QTime(0, 15));
    form.AssignColumn(1, 0, "0001");
    form.AskStation = [] { return QString("123"); };
    Import(form);
    ASSERT_FALSE(form.Protocol().isEmpty());
    // Only the last entry is checked, because lines about created stations and sensors come before
    // it.
    EXPECT_TRUE(form.Protocol().last().startsWith("+[0000000123/0001] ")) << form.Protocol().join('\n').toStdString();
}

TEST_F(MultiSensorImportFormTest, SavedDefinitionsAreOfferedByANewWindowAndRestoreTheirLayout)
{
    TImportInfo saved = NewMultiColumnDefinition();
    saved.Name = "first";
    // An empty string means the definition was saved; otherwise the text would tell the problem.
    // The same object is then renamed and saved again as a second definition.
    ASSERT_EQ(saved.SaveToMappings(), "");
    saved.Name = "comma sonde";
    saved.Separator = ",";
    saved.HeaderLines = 2;
    saved.MaxColumns = 4;
    saved.Mapping = {{3, "0001"}};
    ASSERT_EQ(saved.SaveToMappings(), "");

    TMultiSensorImportForm form(QString(), TWorkspaceFixture::Workspace, sonde);
    form.LoadFile(file);
    auto* settings = form.findChild<QComboBox*>("SettingsComboBox");
    ASSERT_EQ(settings->count(), 2);
    EXPECT_EQ(settings->itemText(0), "first");
    EXPECT_EQ(settings->itemText(1), "comma sonde");
    settings->setCurrentIndex(1);
    // setCurrentIndex() does not emit textActivated, which Qt sends only for a user's choice, so
    // the test emits it to have the definition applied.
    emit settings->textActivated(settings->currentText());
    EXPECT_EQ(form.findChild<QComboBox*>("ImportSeparatorComboBox")->currentIndex(), 3);
    EXPECT_EQ(form.Definition().HeaderLines, 2);
    EXPECT_EQ(form.Definition().Mapping, (QMap<int, QString>{{3, "0001"}}));
}

TEST_F(MultiSensorImportFormTest, ClosingTheWindowDuringAnImportClosesItOnceTheImportHasEnded)
{
    // Made with new because the closed window deletes itself; the QPointer turns null when that
    // has happened.
    auto* form = new TMultiSensorImportForm(QString(), TWorkspaceFixture::Workspace, sonde);
    form->LoadFile(file);
    form->AskStation = [] { return QString("123"); };
    QPointer<TMultiSensorImportForm> alive(form);
    form->findChild<QPushButton*>("ImportButton")->click();
    form->close(); // before the import's end is seen
    EXPECT_TRUE(PumpUntil([&] {
        // Deferred deletes are not delivered by plain event processing outside a running event
        // loop, so they are sent here by hand on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    // The override cursor belongs to the application, not to the window. One left behind would
    // outlive the form.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor(); // the later tests start without one
}
