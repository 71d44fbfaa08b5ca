// The options dialog: what it shows is what OK stores, its coupled controls, the sheets of each
// language, and that Cancel or a discarded close stores nothing.

#include "shell/ui/V3OptionsForm.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseUtils.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

// Settings go to one temporary folder and program files to another, so what OK writes stays out of
// the machine's own settings. ProgramOptions and the language are globals, so they are reset both
// before and after a test.
class V3OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFolder(settings.path());
        SetLanguageOffset(GermanOffset);
        ProgramOptions = TProgramOptions();
        // These two empty files are the scripts the conversion list can offer; the test of that
        // list counts on exactly two.
        QDir(home.path()).mkpath("Plugins/Import");
        QFile(home.filePath("Plugins/Import/csv.pas")).open(QIODevice::WriteOnly);
        QFile(home.filePath("Plugins/Import/other.pas")).open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        SetSettingsFolder({});
        SetLanguageOffset(GermanOffset);
        ProgramOptions = TProgramOptions();
        AlarmLevelColors = DefaultAlarmLevelColors;
    }

    // A dialog as its openers show it; closing it never frees it here.
    std::unique_ptr<TV3OptionsForm> OpenDialog()
    {
        auto form = std::make_unique<TV3OptionsForm>();
        // The unique_ptr owns the form: if closing deleted it too, reading result() after OK would
        // touch freed memory and the pointer would free it twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // Fills the controls from the options, so a test has to set ProgramOptions and the
        // language before it calls OpenDialog.
        form->UpdateDialog();
        return form;
    }

    template <typename T>
    static T* Find(const TV3OptionsForm& form, const char* name)
    {
        T* child = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static bool SheetShown(const TV3OptionsForm& form, const char* pagesName, const char* sheetName)
    {
        auto* pages = Find<QTabWidget>(form, pagesName);
        // A hidden sheet stays in the tab widget and keeps its index, so it can be found and asked
        // about like a shown one.
        return pages->isTabVisible(pages->indexOf(Find<QWidget>(form, sheetName)));
    }

    QTemporaryDir settings;
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    TMessageCapture messages;
};

} // namespace

TEST_F(V3OptionsFormTest, OkWithoutChangesStoresEveryOptionAsItWas)
{
    // The slider holds whole numbers, so 0.57 goes through 57 and back. As a float it is slightly
    // less, about 0.56999999, and times 100 cut to an integer could give 56, so the way in must
    // round.
    ProgramOptions.XScale = 0.57f;
    ProgramOptions.PrintFontHeight = 330;
    ProgramOptions.Ctrl_Size = 11;
    ProgramOptions.Show_MS_Name = false;
    ProgramOptions.Show_MS_Nr = true;
    ProgramOptions.Separator = "\t";
    ProgramOptions.Delimiter = "";
    ProgramOptions.ImportWith_Time = false;
    ProgramOptions.KVR_Adr_Dec = false;
    ProgramOptions.KVR7000_AdrCommune = 0x2F;
    ProgramOptions.SondeBaudrate = 38400;
    ProgramOptions.YearDigits = 2;
    ProgramOptions.Send_SMS_Line_Type = 2;
    ProgramOptions.Height_For_Contour = 2;
    ProgramOptions.Modified_Color = 0x123456;
    ProgramOptions.ImportScripts = QStringList{"CSV=csv.pas"};
    ProgramOptions.Header = "DEC|\r\nFIN|";
    // Brings the derived options in line with the values above before the copy is taken, so that
    // the comparison after OK does not trip over them.
    UpdateDerivedOptions(ProgramOptions);
    const TProgramOptions before = ProgramOptions;

    auto form = OpenDialog();
    EXPECT_EQ(Find<QSlider>(*form, "PrintXScaleTrackBar")->value(), 57);
    Find<QPushButton>(*form, "OKButton")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(ProgramOptions == before);
    EXPECT_FLOAT_EQ(ProgramOptions.XScale, 0.57f);

    // What was saved comes back at the next start.
    ProgramOptions = TProgramOptions();
    // The options are back at their defaults here, so the values set above can return only through
    // what OK wrote to the settings folder.
    LoadSettings();
    EXPECT_FLOAT_EQ(ProgramOptions.XScale, 0.57f);
    EXPECT_EQ(ProgramOptions.Separator, "\t");
    EXPECT_EQ(ProgramOptions.KVR7000_AdrCommune, 0x2F);
    EXPECT_EQ(ProgramOptions.ImportScripts, QStringList{"CSV=csv.pas"});
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// Settings written by another version or by hand may hold a choice the lists do not offer: the
// list then shows nothing, and OK without a new choice keeps the stored value.
TEST_F(V3OptionsFormTest, OkKeepsStoredChoicesTheListsDoNotOffer)
{
    ProgramOptions.Graph_Tolerance = 7;
    ProgramOptions.Height_For_Contour = 5;
    ProgramOptions.Send_SMS_Baudrate = -1;
    ProgramOptions.Separator = "|";
    const TProgramOptions before = ProgramOptions;

    auto form = OpenDialog();
    // -1 is what a QComboBox reports with nothing chosen. OK must take it as "no new choice": used
    // as a choice, it would replace the stored 7 or "|".
    EXPECT_EQ(Find<QComboBox>(*form, "GraphToleranceComboBox")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(*form, "ExportSeparatorComboBox")->currentIndex(), -1);
    Find<QPushButton>(*form, "OKButton")->click();
    EXPECT_TRUE(ProgramOptions == before);
}

// The dial-up entries are listed by the connection tool; an entry it does not list (tool missing,
// too slow, entry gone) is shown and kept by OK, never cleared.
TEST_F(V3OptionsFormTest, OkKeepsADialUpEntryTheToolDoesNotList)
{
    // Three cases: no answer at all, an empty list, and a list that holds the entry. The first two
    // differ, as nullopt leaves DialUpEntries as the form made it.
    const std::optional<QStringList> answers[] = {std::nullopt, QStringList{}, QStringList{"Office", "Modem-A"}};
    for (const std::optional<QStringList>& listed : answers) {
        SCOPED_TRACE(listed ? listed->join(',').toStdString() : "no tool");
        ProgramOptions.Internet_Access_Type = 1;
        ProgramOptions.RAS_Name = "Modem-A";
        // Not OpenDialog, because DialUpEntries has to be in place before UpdateDialog runs.
        auto form = std::make_unique<TV3OptionsForm>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        if (listed)
            form->DialUpEntries = [&listed](std::function<void(const QStringList&)> show) { show(*listed); };
        form->UpdateDialog();
        EXPECT_EQ(Find<QComboBox>(*form, "SelectRASComboBox")->currentText(), "Modem-A");
        Find<QPushButton>(*form, "OKButton")->click();
        EXPECT_EQ(ProgramOptions.RAS_Name, "Modem-A");
    }
}

TEST_F(V3OptionsFormTest, CoupledControls)
{
    auto form = OpenDialog();
    // One of a name and number pair stays checked.
    auto* msName = Find<QCheckBox>(*form, "MSNameInGraphCheckBox");
    auto* msNumber = Find<QCheckBox>(*form, "MSNrInGraphCheckBox");
    msName->setChecked(false);
    EXPECT_TRUE(msNumber->isChecked());
    msNumber->setChecked(false);
    EXPECT_TRUE(msName->isChecked());
    auto* ssName = Find<QCheckBox>(*form, "SSNameInGraphCheckBox");
    ssName->setChecked(false);
    EXPECT_TRUE(Find<QCheckBox>(*form, "SSNrInGraphCheckBox")->isChecked());

    // A comma between fields forces the point as the decimal separator.
    auto* separator = Find<QComboBox>(*form, "ExportSeparatorComboBox");
    auto* decimal = Find<QComboBox>(*form, "ExportTextDecSepComboBox");
    decimal->setCurrentIndex(2);
    separator->setCurrentIndex(3);
    EXPECT_EQ(decimal->currentText(), ".");
    // The rule holds from this side too: while the comma separates the fields, another choice in
    // the decimal list falls back to the point.
    decimal->setCurrentIndex(2);
    EXPECT_EQ(decimal->currentText(), ".");

    // The address form switch rewrites both addresses.
    Find<QLineEdit>(*form, "KVR7000CommuneEdit")->setText("255");
    // "kein" is not a number and is read as 0. In the other form 255 becomes $0FF, hexadecimal
    // after a dollar sign and filled up to three digits, and 0 becomes $000.
    Find<QLineEdit>(*form, "KVR7000RecepeurEdit")->setText("kein");
    Find<QRadioButton>(*form, "KVR7000HexRadioButton")->setChecked(true);
    EXPECT_EQ(Find<QLineEdit>(*form, "KVR7000CommuneEdit")->text(), "$0FF");
    EXPECT_EQ(Find<QLineEdit>(*form, "KVR7000RecepeurEdit")->text(), "$000");
    Find<QRadioButton>(*form, "KVR7000DecimalRadioButton")->setChecked(true);
    EXPECT_EQ(Find<QLineEdit>(*form, "KVR7000CommuneEdit")->text(), "255");
}

TEST_F(V3OptionsFormTest, ValuesOnlyImportIsStoredAndShownAgain)
{
    auto form = OpenDialog();
    auto* valuesOnly = Find<QCheckBox>(*form, "ImportTextValsOnlyCheckBox");
    auto* withTime = Find<QCheckBox>(*form, "ImportTextWithTimeCheckBox");
    EXPECT_TRUE(withTime->isChecked());
    // Checking this also clears the time box and disables the date column. After OK it is found in
    // the options as ImportWith_Date and ImportWith_Time both false, and the second dialog has to
    // show it again.
    valuesOnly->setChecked(true);
    EXPECT_FALSE(withTime->isChecked());
    EXPECT_FALSE(Find<QComboBox>(*form, "ImportTextDateColComboBox")->isEnabled());
    Find<QPushButton>(*form, "OKButton")->click();
    EXPECT_FALSE(ProgramOptions.ImportWith_Date);
    EXPECT_FALSE(ProgramOptions.ImportWith_Time);

    auto again = OpenDialog();
    EXPECT_TRUE(Find<QCheckBox>(*again, "ImportTextValsOnlyCheckBox")->isChecked());
    Find<QCheckBox>(*again, "ImportTextWithTimeCheckBox")->setChecked(true);
    EXPECT_FALSE(Find<QCheckBox>(*again, "ImportTextValsOnlyCheckBox")->isChecked());
    Find<QPushButton>(*again, "OKButton")->click();
    // Ticking the time box alone ends values-only, and the date comes back with it.
    EXPECT_TRUE(ProgramOptions.ImportWith_Date);
    EXPECT_TRUE(ProgramOptions.ImportWith_Time);
}

TEST_F(V3OptionsFormTest, PrinterPathsAreLabelledWithTheirNumber)
{
    auto form = OpenDialog();
    // name[7] is the digit in the object name: "Printer" fills places 0 to 6, so
    // "Printer2EditLabel" gives 2 and the label must end in " 2".
    for (const char* name : {"Printer1EditLabel", "Printer2EditLabel", "Printer3EditLabel"})
        EXPECT_EQ(Find<QLabel>(*form, name)->text(), LangText(659) + QLatin1Char(' ') + QLatin1Char(name[7])) << name;
}

TEST_F(V3OptionsFormTest, SheetsOfEachLanguage)
{
    struct Case {
        int Offset;
        bool Kvr, GetMail, Zrxp, Sandre, Uvf, TwoDigitYear;
    };
    // The flags follow the order of the fields above. KVR7000 and Sandre are expected in French
    // alone, mail and ZRXP in German and English, UVF and the two-digit year in German alone.
    for (const Case& c : {Case{GermanOffset, false, true, true, false, true, true},
                          Case{EnglishOffset, false, true, true, false, false, false},
                          Case{FrenchOffset, true, false, false, true, false, false}}) {
        SetLanguageOffset(c.Offset);
        auto form = OpenDialog();
        EXPECT_EQ(SheetShown(*form, "CommunicationPageControl", "KVR7000TabSheet"), c.Kvr) << c.Offset;
        EXPECT_EQ(SheetShown(*form, "CommunicationPageControl", "CommGetEMailTabSheet"), c.GetMail) << c.Offset;
        EXPECT_EQ(SheetShown(*form, "ExportPageControl", "ExportZRXPTabSheet"), c.Zrxp) << c.Offset;
        EXPECT_EQ(SheetShown(*form, "ExportPageControl", "ExportSandreTabSheet"), c.Sandre) << c.Offset;
        EXPECT_EQ(SheetShown(*form, "ImportPageControl", "Import_UVF_TabSheet"), c.Uvf) << c.Offset;
        // isHidden and not isVisible: the dialog is not shown in this test, and a child of a
        // hidden window is not visible whatever its own flag says.
        EXPECT_EQ(!Find<QCheckBox>(*form, "ExportRawWith2DigitYearCheckBox")->isHidden(), c.TwoDigitYear) << c.Offset;
        EXPECT_FALSE(SheetShown(*form, "PageControl1", "WebServerTabSheet"));
    }
}

TEST_F(V3OptionsFormTest, ConversionListEntriesTakeEffectAtOnceAndStayAfterCancel)
{
    ProgramOptions.ImportScripts = QStringList{"TXT=other.pas"};
    auto form = OpenDialog();
    auto* extension = Find<QLineEdit>(*form, "ImportExtensionEdit");
    auto* script = Find<QComboBox>(*form, "ImportScriptComboBox");
    auto* add = Find<QPushButton>(*form, "AddImportScriptButton");
    auto* list = Find<QTreeWidget>(*form, "ImportScriptListView");
    EXPECT_EQ(script->count(), 2);
    EXPECT_FALSE(add->isEnabled());
    // The extension is stored without its dot and in upper case, so ".csv" with csv.pas becomes
    // "CSV=csv.pas". The add button, off while the extension is empty, has to come on now.
    extension->setText(".csv");
    script->setCurrentText("csv.pas");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_TRUE(extension->text().isEmpty());
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(ProgramOptions.ImportScripts, (QStringList{"TXT=other.pas", "CSV=csv.pas"}));
    // The same extension again: its entry gets the new script in place, so the list stays at two
    // and the order does not change.
    extension->setText("csv");
    script->setCurrentText("other.pas");
    add->click();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(ProgramOptions.ImportScripts, (QStringList{"TXT=other.pas", "CSV=other.pas"}));
    list->setCurrentItem(list->findItems("TXT", Qt::MatchExactly).first());
    Find<QPushButton>(*form, "RemoveImportScriptButton")->click();
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(ProgramOptions.ImportScripts, QStringList{"CSV=other.pas"});

    Find<QPushButton>(*form, "CancelButton")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(ProgramOptions.ImportScripts, QStringList{"CSV=other.pas"});
}

TEST_F(V3OptionsFormTest, ClosingByTheFrameAsksAlsoWithoutAnEdit)
{
    auto form = OpenDialog();
    int asked = 0;
    form->ConfirmDiscard = [&] {
        ++asked;
        return false;
    };
    // Shown first, since the visibility afterwards is what tells a refused close from a completed
    // one.
    form->show();
    form->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(V3OptionsFormTest, ANegativeKvrAddressSurvivesBothEntryForms)
{
    ProgramOptions.KVR_Adr_Dec = true;
    auto form = OpenDialog();
    auto* commune = Find<QLineEdit>(*form, "KVR7000CommuneEdit");
    commune->setText("-5");
    Find<QRadioButton>(*form, "KVR7000HexRadioButton")->setChecked(true);
    // -5 as a 32-bit two's complement number is 0x100000000 - 5 = 0xFFFFFFFB. All eight digits are
    // needed, and reading them back must give -5, not a large positive number.
    EXPECT_EQ(commune->text(), "$FFFFFFFB");
    Find<QRadioButton>(*form, "KVR7000DecimalRadioButton")->setChecked(true);
    EXPECT_EQ(commune->text(), "-5");
    // OK is pressed in the hexadecimal form this time, so storing has to read "$FFFFFFFB" as -5 as
    // well.
    Find<QRadioButton>(*form, "KVR7000HexRadioButton")->setChecked(true);
    Find<QPushButton>(*form, "OKButton")->click();
    EXPECT_EQ(ProgramOptions.KVR7000_AdrCommune, -5);
}

TEST_F(V3OptionsFormTest, ClosingByTheFrameAsksAndNoKeepsTheEdits)
{
    auto form = OpenDialog();
    bool discard = false;
    int asked = 0;
    // The lambda reads discard when it is called, so the one handler answers no at the first close
    // and yes at the second.
    form->ConfirmDiscard = [&] {
        ++asked;
        return discard;
    };
    form->show();
    Find<QCheckBox>(*form, "FullSizeCheckBox")->setChecked(true);
    form->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Find<QCheckBox>(*form, "FullSizeCheckBox")->isChecked());

    discard = true;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(ProgramOptions.Full_Size);

    // Cancel closes without asking.
    auto other = OpenDialog();
    other->ConfirmDiscard = [&] {
        ++asked;
        return false;
    };
    other->show();
    Find<QPushButton>(*other, "CancelButton")->click();
    EXPECT_FALSE(other->isVisible());
    // Still two, from the closes of the first dialog; Cancel added none. Had it asked, the false
    // answer would have kept the dialog open.
    EXPECT_EQ(asked, 2);
}

TEST_F(V3OptionsFormTest, EnterInTheDiscardQuestionKeepsTheEdits)
{
    auto form = OpenDialog();
    form->show();
    Find<QCheckBox>(*form, "FullSizeCheckBox")->setChecked(true);
    int defaultButton = 0;
    // ConfirmDiscard is left alone here, so the form's own message box comes up. The helper must
    // be set before close(), which waits for the answer.
    PressEnterInNextMessageBox(defaultButton);
    form->close();
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Find<QCheckBox>(*form, "FullSizeCheckBox")->isChecked());
}

// Neither OK nor Cancel is the dialog's default or cancel button: Enter and Escape in a control
// neither close the dialog nor ask, and store nothing.
TEST_F(V3OptionsFormTest, EnterAndEscapeInAControlLeaveTheDialogOpenWithItsEdits)
{
    const struct {
        const char* name;
        std::function<void(TV3OptionsForm&)> edit;
    } cases[] = {
        {"nothing changed", [](TV3OptionsForm&) {}},
        {"a check box", [](TV3OptionsForm& form) { Find<QCheckBox>(form, "FullSizeCheckBox")->click(); }},
        {"a text", [](TV3OptionsForm& form) { Find<QLineEdit>(form, "ExportDateFormatEdit")->setText("yyyy"); }},
    };
    for (const auto& c : cases) {
        // Three edits times three keys, with a new dialog for every pair, so no edit or closed
        // dialog carries over.
        for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            auto form = OpenDialog();
            int asked = 0;
            form->ConfirmDiscard = [&] {
                ++asked;
                return true;
            };
            form->show();
            c.edit(*form);
            auto* edit = Find<QLineEdit>(*form, "ExportDateFormatEdit");
            edit->setFocus();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The event goes to the edit; a key the edit ignores is passed on to its parents, up
            // to the dialog, where QDialog by itself would reject on Escape and click a default
            // button on Enter.
            QApplication::sendEvent(edit, &press);
            EXPECT_EQ(asked, 0) << c.name << key;
            EXPECT_TRUE(form->isVisible()) << c.name << key;
            // 0 is also QDialog::Rejected, so this rules out acceptance, and the visibility check
            // above rules out a rejection.
            EXPECT_EQ(form->result(), 0) << c.name << key;
            EXPECT_FALSE(ProgramOptions.Full_Size) << c.name << key;
        }
    }
}

TEST_F(V3OptionsFormTest, OkStoresTheAlarmLevelColours)
{
    auto form = OpenDialog();
    Find<QPushButton>(*form, "OKButton")->click();
    // Empties the colours in memory, so that LoadLimitColors has to bring them back; the last
    // check shows that OK wrote the file into the program folder.
    AlarmLevelColors = {};
    LoadLimitColors();
    EXPECT_EQ(AlarmLevelColors, DefaultAlarmLevelColors);
    EXPECT_TRUE(QFile::exists(home.filePath("limitcolors.txt")));
}

// The sheets scroll: on a screen lower than the tallest sheet, OK and Cancel stay in reach.
TEST_F(V3OptionsFormTest, OkAndCancelStayInReachOnALowScreen)
{
    auto form = OpenDialog();
    const int natural = form->height();
    form->show();
    form->resize(form->width(), 520);
    QApplication::processEvents();
    // Qt does not shrink a window below its minimum size, so sheets that did not scroll could hold
    // the dialog above 520, which would show here.
    EXPECT_EQ(form->height(), 520);
    EXPECT_GT(natural, 520); // the tallest sheet alone is higher
    for (const char* name : {"OKButton", "CancelButton"}) {
        const auto* button = Find<QPushButton>(*form, name);
        // Brings the button's corner into the dialog's coordinates; the whole button, not just the
        // corner, must lie inside.
        EXPECT_TRUE(form->rect().contains(QRect(button->mapTo(form.get(), QPoint(0, 0)), button->size())))
            << name;
    }
    Find<QPushButton>(*form, "CancelButton")->click();
}

// On a screen lower than a sheet only the sheet scrolls: the tab row stays where it is.
TEST_F(V3OptionsFormTest, OnALowScreenOnlyTheSheetScrollsAndTheTabRowStays)
{
    auto form = OpenDialog();
    form->show();
    form->resize(form->width(), 520);
    QApplication::processEvents();
    auto* pages = Find<QTabWidget>(*form, "PageControl1");
    const QTabBar* tabs = pages->tabBar();
    const QPoint tabsAt = tabs->mapTo(form.get(), QPoint(0, 0));
    int scrolled = 0;
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        // Direct children only, so a scroll area deeper inside the sheet cannot pass for the
        // sheet's own.
        auto* scroller = pages->widget(i)->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(scroller, nullptr) << pages->widget(i)->objectName().toStdString();
        // Every control of the sheet went into the scroll area.
        EXPECT_EQ(pages->widget(i)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1) << i;
        QScrollBar* bar = scroller->verticalScrollBar();
        // Adds 1 for a sheet too tall for its room. A sheet that fits has a maximum of 0 and
        // cannot move, so the tab row check proves something just for the sheets counted here; the
        // count must therefore end above 0.
        scrolled += bar->maximum() > 0;
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(tabs->mapTo(form.get(), QPoint(0, 0)), tabsAt) << i;
        EXPECT_TRUE(form->rect().contains(QRect(tabsAt, tabs->size()))) << i;
    }
    EXPECT_GT(scrolled, 0); // the tallest sheets are higher than the room left for them
    Find<QPushButton>(*form, "CancelButton")->click();
}
