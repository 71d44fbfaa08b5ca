/*
 * Drives the dialogs that belong to the sonde window through their widgets, found by object name,
 * and checks what they show against what reaches the simulated sonde or the disk. Tests that need
 * the window set up the sonde's fields first and then call Open(), which starts the sonde and
 * waits for the connection. Dialogs are held in a QPointer, so a dialog that closes and deletes
 * itself is noticed as the pointer turning null. Messages and questions land in string lists
 * instead of boxes, which lets a click return without a user.
 */
#include "core/base/ProgramOptions.h"
#include "platform/settings/Registry.h"
#include "sonde/ui/LogFilePreviewForm.h"
#include "sonde/ui/QVSondePasswordsForm.h"
#include "sonde/ui/QuorvaneSondeParameterOrderForm.h"
#include "sonde/ui/SondeMasterPasswordForm.h"
#include "sonde/ui/SondeSettings.h"
#include "sonde/ui/SondesOverviewForm.h"
#include "sonde/ui/StabilityConfigurationForm.h"
#include "tests/sonde_ui/SondeFormFixture.h"
#include "tests/support/SheetReadBack.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Adds to the window fixture a recorder for yes/no questions and a copy of the global program
// options, both undone in TearDown() so that one test cannot influence the next.
class SondeDialogsTest : public SondeFormFixture {
protected:
    void SetUp() override
    {
        SondeFormFixture::SetUp();
        saved = ProgramOptions;
        // The sink captures this, so TearDown() has to put the previous one back before the
        // fixture object is gone.
        previousQuestion = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
    }
    void TearDown() override
    {
        SetQuestionSink(previousQuestion);
        ProgramOptions = saved;
        SondeFormFixture::TearDown();
    }
    // Polls while events run, because a dialog may appear only after the sonde has answered. It
    // must be a descendant of the window to be found. After the timeout the result is null, so
    // callers assert it before use.
    template <typename T>
    T* Dialog(const char* name) const
    {
        T* dialog = nullptr;
        WaitWithEvents([&] { return (dialog = form->findChild<T*>(QLatin1String(name))) != nullptr; });
        return dialog;
    }
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the signal is sent by hand to reach handlers connected to it.
    void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // setText() emits neither textEdited() nor editingFinished(). Both are sent here in the order
    // typing and then leaving the field would give, so handlers on either signal run before this
    // returns.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }

    TProgramOptions saved;
    TQuestionSink previousQuestion;
    QStringList questions;
    // The reply to each question; false means No.
    bool answer = false;
};

TEST_F(SondeDialogsTest, PasswordsDialogWritesTheChangedLevelAndStaysOpenUntilTheSondeTookIt)
{
    Open();
    EXPECT_FALSE(Find<QPushButton>("SetPasswordsButton")->isEnabled()) << "level 3 only";
    // Replaces the password prompt, so LoginLevel() gets its answer at once. It has to be set
    // before that call.
    form->AskPassword = [](int) { return std::optional<QString>("4162-0"); };
    form->LoginLevel(3);
    Find<QPushButton>("SetPasswordsButton")->click();
    QPointer dialog = Dialog<TQVSondePasswordsForm>("QVSondePasswordsForm");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Passwords");
    auto* set = dialog->findChild<QPushButton*>("SetPasswordsButton");
    auto* level2 = dialog->findChild<QLineEdit*>("Level2PasswordEdit");
    EXPECT_EQ(level2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(level2->text(), "two");
    EXPECT_EQ(level2->maxLength(), 8);
    EXPECT_FALSE(set->isEnabled());

    // The sonde now refuses the write for level 2. The dialog must report it and stay open with
    // the entry intact, so that the second click can repeat the write without retyping.
    sonde.RefusedPasswordLevel = 2;
    Type(level2, "deux");
    ASSERT_TRUE(set->isEnabled());
    set->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"ERROR: Setting Password 2"});
    EXPECT_TRUE(dialog);

    sonde.RefusedPasswordLevel = 0;
    set->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !dialog; }));
    EXPECT_EQ(sonde.LevelPassword(2), "deux");
    // One refused and one accepted write make two; writing the unchanged levels as well would
    // raise the count.
    EXPECT_EQ(sonde.Writes(68).size(), 2) << "only level 2 was written, twice";
}

TEST_F(SondeDialogsTest, StabilityCriteriaAreEditedPerRowAndSaved)
{
    // Of these four handles only 1 and 7 get a row. Row 1 is therefore handle 7, the key under
    // which the edited values are looked up in the file below.
    sonde.ParameterHandles = {1, 16, 7, 45};
    Open();
    Find<QTabWidget>("PageControl")->setCurrentWidget(Find<QWidget>("OnlineMonitoringTabSheet"));
    EXPECT_FALSE(Find<QPushButton>("StabilityConfigButton")->isEnabled()) << "not for a time series";
    // The button is disabled in the initial mode, and click() on a disabled button does nothing,
    // so the mode has to change first.
    Choose(Find<QComboBox>("MonitoringModeComboBox"), 2);
    Find<QPushButton>("StabilityConfigButton")->click();
    QPointer dialog = Dialog<TStabilityConfigurationForm>("StabilityConfigurationForm");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->findChild<QLabel*>("ExplanationLabel1")->isHidden());
    auto* list = dialog->findChild<QTreeWidget*>("ParameterListView");
    EXPECT_EQ(list->height(), 346);
    ASSERT_EQ(list->topLevelItemCount(), 2) << "handles 16 and 45 are left out";
    EXPECT_EQ(list->headerItem()->text(0), "Parameter");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Parameter 3");

    list->setCurrentItem(list->topLevelItem(1));
    auto* delta = dialog->findChild<QLineEdit*>("MaxDeltaEdit");
    auto* unit = dialog->findChild<QComboBox*>("UnitComboBox");
    EXPECT_EQ(unit->count(), 2);
    EXPECT_EQ(unit->currentText(), "u");
    EXPECT_EQ(dialog->findChild<QSpinBox*>("SamplesUpDown")->value(), 1);
    // "abc" is no number at all, while "-999999" is one and is still refused with the same
    // message. takeLast() empties the list again for the next round.
    for (const char* refused : {"abc", "-999999"}) {
        Type(delta, refused);
        EXPECT_EQ(messages.takeLast(), "No floating point value!");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "0") << "the row keeps its change";
    }
    // A decimal comma is accepted: "0,2" is stored as 0.2. Index 1 of the unit box is the percent
    // choice, which comes back as Percent being true.
    Type(delta, "0,2");
    Choose(unit, 1);
    dialog->findChild<QSpinBox*>("SamplesUpDown")->setValue(4);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog->findChild<QPushButton*>("SaveButton")->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !dialog; }));
    // The file is read only after the dialog has gone. Handle 1 was never touched and is still
    // expected in it, unchecked, so saving covers all rows and not just edited ones.
    const QMap<int, TStabilityCriteria> stored = ReadStabilityCriteria(home.filePath("QVStability.txt"));
    ASSERT_EQ(stored.keys(), (QList<int>{1, 7}));
    EXPECT_TRUE(stored[7].Check);
    EXPECT_DOUBLE_EQ(stored[7].Delta, 0.2);
    EXPECT_TRUE(stored[7].Percent);
    EXPECT_EQ(stored[7].Samples, 4);
    EXPECT_FALSE(stored[1].Check);
}

TEST_F(SondeDialogsTest, StabilityExplanationsAreEnglishOnly)
{
    // Set before the dialog is built; the base fixture's TearDown() restores the language it
    // saved.
    SetLanguageOffset(GermanOffset);
    QPointer dialog = new TStabilityConfigurationForm({}, home.path(), nullptr);
    dialog->show();
    EXPECT_TRUE(dialog->findChild<QLabel*>("ExplanationLabel2")->isHidden());
    // With the explanations hidden the list is 380 high instead of the 346 seen in English, so it
    // takes over 34 pixels.
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("ParameterListView")->height(), 380);
    EXPECT_EQ(dialog->windowTitle(), LangText(1187));
    // The dialog has no parent and is not closed here, so the test has to delete it.
    delete dialog.data();
}

TEST_F(SondeDialogsTest, SdiOrderIsArrangedAndWritten)
{
    sonde.Revision = "3.40";
    sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
    sonde.Settings = {{"SDI-12", "Address"}};
    sonde.SettingValues = {{0, QByteArray("1")}};
    sonde.ParameterHandles = {1, 7};
    // One byte per position in the order: 2, 1 and 5. Code 5 matches no parameter and is dropped
    // on reading, which leaves 2, 1.
    sonde.Sdi12Order = QByteArray("\x02\x01\x05", 3);
    Open();
    ASSERT_TRUE(Find<QPushButton>("SDIParameterOrderButton")->isEnabled());
    Find<QPushButton>("SDIParameterOrderButton")->click();
    QPointer dialog = Dialog<TQuorvaneSondeParameterOrderForm>("QuorvaneSondeParameterOrderForm");
    ASSERT_TRUE(dialog);
    auto* ok = dialog->findChild<QPushButton*>("OKButton");
    // OK becomes enabled once the order has arrived; looking at the lists earlier could find them
    // unfilled.
    ASSERT_TRUE(WaitWithEvents([&] { return ok->isEnabled(); })) << "the order is read first";
    auto* order = dialog->findChild<QListWidget*>("OrderListBox");
    auto* source = dialog->findChild<QListWidget*>("SourceListBox");
    auto* add = dialog->findChild<QPushButton*>("AddButton");
    auto* up = dialog->findChild<QToolButton*>("UpButton");
    auto* down = dialog->findChild<QToolButton*>("DownButton");
    EXPECT_EQ(add->text(), ">> Add >>");
    EXPECT_EQ(dialog->Codes(), (QList<int>{2, 1})) << "code 5 names no parameter";
    EXPECT_EQ(order->item(0)->text(), "Parameter 2 [u]");
    ASSERT_EQ(source->count(), 4);
    EXPECT_EQ(source->item(0)->text(), "Date");

    EXPECT_FALSE(add->isEnabled());
    source->setCurrentRow(0);
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_FALSE(add->isEnabled()) << "until the next click in the source list";
    // The new entry went to the end, giving codes 2, 1, 0. Moving row 2 up twice gives 0, 2, 1,
    // and the current row follows the entry to the top, where Up is disabled.
    order->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    up->click();
    up->click();
    EXPECT_EQ(dialog->Codes(), (QList<int>{0, 2, 1}));
    EXPECT_EQ(order->currentRow(), 0);
    EXPECT_FALSE(up->isEnabled());

    // Removing row 1 takes out code 2. The current row stays at 1, which now holds code 1.
    order->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    dialog->findChild<QPushButton*>("RemoveButton")->click();
    EXPECT_EQ(dialog->Codes(), (QList<int>{0, 1}));
    EXPECT_EQ(order->currentRow(), 1);

    // Adds the same source entry again and again, so duplicates are allowed. Each click disables
    // Add, and the emitted itemClicked() enables it again until the list is full. From 2 rows that
    // takes 12 rounds to reach 14, and the loop ends because Add then stays disabled.
    source->setCurrentRow(3);
    while (add->isEnabled()) {
        add->click();
        emit source->itemClicked(source->currentItem());
    }
    EXPECT_EQ(order->count(), 14);

    ok->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !dialog; }));
    const QList<QByteArray> written = sonde.Writes(103);
    ASSERT_EQ(written.size(), 1);
    // Codes 0 and 1 remained and the first repeated entry has code 2. The explicit length is
    // needed because the first byte is zero and would otherwise end the literal.
    EXPECT_EQ(written[0].left(3), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(written[0].size(), 14);
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// A log file with two parameters whose formats differ, so that the previews and the workbook can
// be checked for using the right number of decimals per column.
TSimLogFile RecordedFile()
{
    TSimLogFile file;
    file.Id = 2;
    file.Name = "Harbour";
    file.Parameters = {TSimLogParameter{7, "Temp", "C", "%.2f"}, TSimLogParameter{8, "Cond", "mS", "%.1f"}};
    for (const char* group : {"Start DT", "Stop DT", "Interval", "Sensor", "Circltr", "Audio"})
        file.SetupRows << qMakePair(QByteArray(group), QByteArray(16, '\0'));
    // Two scans 30 seconds apart with a note between them; 1262347200 is 2010-01-01 12:00:00 in
    // UTC. The value 7.3 has no exact float form, yet the workbook check expects 7.3 and not
    // 7.30000019.
    file.Records = {TSimulatedSonde::DataRecord(1262347200, {{0, 12.25f}, {0, 7.5f}}),
                    TSimulatedSonde::Annotation("Sonde cleaned"),
                    TSimulatedSonde::DataRecord(1262347230, {{0, 12.5f}, {0, 7.3f}})};
    return file;
}

}  // namespace

TEST_F(SondeDialogsTest, DownloadedLogFileIsPreviewedSavedAndExported)
{
    // Set before the download because the preview takes its first style from this option; 3 lies
    // above the known styles and falls back to spreadsheet.
    ProgramOptions.LogFileTransferFormat = 3;
    sonde.LevelPasswords[0] = "";
    sonde.ParameterHandles = {7, 8};
    sonde.LogFiles = {RecordedFile()};
    Open();
    Find<QTabWidget>("PageControl")->setCurrentWidget(Find<QWidget>("LogFilesTabSheet"));
    auto* files = Find<QComboBox>("LogFileComboBox");
    ASSERT_TRUE(WaitWithEvents([&] { return files->count() == 1; }));
    Choose(files, 0);
    ASSERT_TRUE(Settled());
    auto* download = Find<QPushButton>("DownloadLogFileButton");
    ASSERT_TRUE(download->isEnabled());
    download->click();
    QPointer preview = Dialog<TLogFilePreviewForm>("LogFilePreviewForm");
    ASSERT_TRUE(preview);
    // The window stays usable while the preview is open.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(preview->windowTitle(), "Harbour");
    EXPECT_EQ(preview->Style(), LogStyleSpreadsheet) << "a style above 2 previews as spreadsheet";
    EXPECT_TRUE(preview->findChild<QToolButton*>("SpreadsheetButton")->isChecked());
    const QString spreadsheet = preview->findChild<QPlainTextEdit*>("Memo")->toPlainText();
    EXPECT_TRUE(spreadsheet.contains("\"Log File Name : Harbour\"")) << spreadsheet.toStdString();
    EXPECT_TRUE(spreadsheet.contains("\"Sonde cleaned\""));
    EXPECT_TRUE(spreadsheet.contains(",\"12.25\",\"\",\"7.5\",\"\""));

    preview->findChild<QToolButton*>("PrintableButton")->click();
    EXPECT_EQ(preview->Style(), LogStylePrintable);
    // The line break directly after the name tells the styles apart: in the spreadsheet text a
    // closing quote stands there.
    EXPECT_TRUE(preview->findChild<QPlainTextEdit*>("Memo")->toPlainText().contains("Log File Name : Harbour\n"));

    QString chosen;
    // Returns chosen by reference, so assigning to it later changes the answer for the next save.
    preview->AskFileName = [&chosen](const QString&, const QString&) { return chosen; };
    struct Case {
        int style;
        QString name, written;
    };
    // The style supplies an extension only when the name has none: "plain" becomes plain.txt and
    // "table" becomes table.csv, while "kept.dat" stays as it is.
    for (const Case& c : {Case{LogStylePrintable, "plain", "plain.txt"}, Case{LogStyleSpreadsheet, "table", "table.csv"},
                          Case{LogStyleSpreadsheet, "kept.dat", "kept.dat"}}) {
        preview->SetStyle(c.style);
        chosen = home.filePath(c.name);
        preview->SaveAs();
        QFile file(home.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written.toStdString();
        EXPECT_EQ(QString::fromLatin1(file.readAll()), preview->Lines().join("\r\n") + "\r\n");
    }
    EXPECT_TRUE(questions.isEmpty());
    // "table" is completed to table.csv, which the loop has already written, so the question must
    // be asked about the completed name and not the typed one.
    chosen = home.filePath("table");
    preview->SetStyle(LogStyleSpreadsheet);
    preview->SaveAs();
    EXPECT_EQ(questions, QStringList{LangText(430)});
    QFile kept(home.filePath("table.csv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(kept.readAll()), preview->Lines().join("\r\n") + "\r\n") << "No keeps the file";

    // Skipping ends the test here, after the checks on the preview and the text files have run.
    if (SheetReaderPython().isEmpty())
        GTEST_SKIP() << "no python3 with openpyxl to read the workbook back";
    chosen = home.filePath("book");
    preview->ExportExcel();
    // Each number is followed by its cell format in braces: "%.2f" turns into 0.00 and "%.1f" into
    // 0.0. The note takes a row of its own between the scans.
    EXPECT_EQ(ReadSheetRows(home.filePath("book.xlsx")).join('\n').toStdString(),
              QStringList({LangText(956) + " | Temp [C] | Cond [mS]", "2010-01-01 12:00:00 | 12.25{0.00} | 7.5{0.0}",
                           "Sonde cleaned", "2010-01-01 12:00:30 | 12.5{0.00} | 7.3{0.0}"})
                  .join('\n')
                  .toStdString());
}

TEST_F(SondeDialogsTest, MasterPasswordIsStoredProtectedAfterMatchingEntries)
{
    // A fresh folder keeps the test away from the user's own settings and makes sure no master
    // password is stored yet, so the built-in one is returned first.
    QTemporaryDir settings;
    SetSettingsFolder(settings.path());
    {
        TQuorvaneSondesOverviewForm overview;
        QAction* item = overview.findChild<QAction*>("MasterPasswordMenuItem");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), "&Master Password ...");
    }
    EXPECT_EQ(SondeMasterPassword(), "4162-0");
    QPointer dialog = new TSondeMasterPasswordForm(nullptr);
    dialog->show();
    auto* password = dialog->findChild<QLineEdit*>("NewPasswordEdit");
    auto* repeat = dialog->findChild<QLineEdit*>("RepeatPasswordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    struct Case {
        QString password, repeated;
    };
    // An empty pair and a pair that differs must each give exactly one message and leave the
    // dialog open for the next entry. Clearing the list keeps the count at 1 per round.
    for (const Case& c : {Case{"", ""}, Case{"secret1", "secret2"}}) {
        password->setText(c.password);
        repeat->setText(c.repeated);
        dialog->findChild<QPushButton*>("OKButton")->click();
        EXPECT_EQ(messages.size(), 1) << c.password.toStdString();
        messages.clear();
    }
    password->setText("s3cret");
    repeat->setText("s3cret");
    dialog->findChild<QPushButton*>("OKButton")->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !dialog; }));
    EXPECT_EQ(SondeMasterPassword(), "s3cret");
    // Looks through every file below the settings folder for the password as plain one-byte text,
    // whichever file it was stored in.
    QDirIterator files(settings.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
    }
    // Leaves the temporary folder before its object goes out of scope and removes it.
    SetSettingsFolder({});
}
