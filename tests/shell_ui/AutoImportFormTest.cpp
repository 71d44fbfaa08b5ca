/*
 * Fills in the auto-import settings dialog through its object names, clicks OK and checks three
 * results: the settings file, the captured messages and the watched folders in memory. The fixture
 * points the program folder at a temporary one, so each test starts without a settings file. The
 * watched folders are shared by the whole process and are cleared after each test.
 */
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/IniText.h"
#include "shell/admin/MainWindowState.h"
#include "shell/autoimport/AutoImportSettings.h"
#include "shell/ui/AutoImportForm.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AutoImportFormTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AutoImportSettings() = {};
    }
    // Reads the file again on each call, so the checks see what is on disk and not what the dialog
    // holds.
    TIniText Saved()
    {
        TIniText ini;
        ini.LoadFromFile(AutoImportPath());
        return ini;
    }
    // Must stand before programDir, whose initialiser uses its path; members are destroyed in
    // reverse, so the folder outlives the scope that points to it.
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    TMessageCapture messages;
};

TEST_F(AutoImportFormTest, SavesTheSectionAndRefusesAMissingFolder)
{
    WriteTextLines({"[1]", "PATH=" + home.path(), "SEPARATOR=|", "SCRIPT=s.vsc", "FIXEDSEPARATOR=1"},
                   AutoImportPath());
    auto* form = new TAutoImportForm(nullptr, 1);
    // The stored "|" is not among the list's choices, so nothing is selected.
    EXPECT_EQ(form->findChild<QComboBox*>("SeparatorList")->currentIndex(), -1);
    form->findChild<QLineEdit*>("PathEdit")->setText(home.path() + "/absent");
    form->findChild<QPushButton*>("OKButton")->click();
    EXPECT_TRUE(messages.Messages().contains(LangText1(924, home.path() + "/absent")));
    // The refused OK left the file alone; a save would have replaced "|" with the empty selection.
    EXPECT_EQ(Saved().ReadString("1", "SEPARATOR", ""), "|");

    form->findChild<QLineEdit*>("PathEdit")->setText(home.path());
    form->findChild<QComboBox*>("ValueColumnList")->setCurrentIndex(4);
    form->findChild<QPushButton*>("OKButton")->click();
    const TIniText ini = Saved();
    // The default "x" tells an empty stored value from a missing key.
    EXPECT_EQ(ini.ReadString("1", "SEPARATOR", "x"), "");
    // Columns are stored counting from 1, so list index 4 becomes 5.
    EXPECT_EQ(ini.ReadInteger("1", "VALUECOLUMN", 0), 5);
    // SCRIPT and FIXEDSEPARATOR were not touched in the dialog and must survive the rewriting of
    // the section.
    EXPECT_EQ(ini.ReadString("1", "SCRIPT", ""), "s.vsc");
    EXPECT_TRUE(ini.ReadBool("1", "FIXEDSEPARATOR", false));
    ASSERT_EQ(AutoImportSettings().Folders.size(), 1u);
    delete form;
}

TEST_F(AutoImportFormTest, WithoutTheImportRightNothingIsSaved)
{
    CurrentRights = TAccessRights::FromValue(AllRights & ~RightImportBit);
    auto* form = new TAutoImportForm(nullptr, 1);
    form->findChild<QLineEdit*>("PathEdit")->setText(home.path());
    form->findChild<QPushButton*>("OKButton")->click();
    // The rights are global and TearDown does not reset them, so they are put back here.
    CurrentRights = TAccessRights();
    EXPECT_TRUE(messages.Messages().contains(LangText(629)));
    EXPECT_FALSE(QFile::exists(AutoImportPath()));
    EXPECT_TRUE(AutoImportSettings().Folders.empty());
    delete form;
}

// A settings file that cannot be written is named, keeps the window with what was typed, and
// leaves the watched folders as they were.
TEST_F(AutoImportFormTest, ASettingsFileThatCannotBeWrittenKeepsTheWindowAndTheWatchedFolders)
{
    ASSERT_TRUE(QDir().mkpath(AutoImportPath())); // the name is taken by a folder
    auto* form = new TAutoImportForm(nullptr, 1);
    form->findChild<QLineEdit*>("PathEdit")->setText(home.path());
    form->findChild<QPushButton*>("OKButton")->click();
    ASSERT_FALSE(messages.Messages().isEmpty());
    // Compares just the beginning, since more text may follow the file name.
    EXPECT_TRUE(messages.Messages().last().startsWith(LangText1(9101, AutoImportPath())));
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->findChild<QLineEdit*>("PathEdit")->text(), home.path());
    EXPECT_TRUE(AutoImportSettings().Folders.empty());
    delete form;
}

} // namespace
