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
    TIniText Saved()
    {
        TIniText ini;
        ini.LoadFromFile(AutoImportPath());
        return ini;
    }
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    TMessageCapture messages;
};

TEST_F(AutoImportFormTest, SavesTheSectionAndRefusesAMissingFolder)
{
    WriteTextLines({"[1]", "PATH=" + home.path(), "SEPARATOR=|", "SCRIPT=s.vsc"}, AutoImportPath());
    auto* form = new TAutoImportForm(nullptr, 1);
    EXPECT_EQ(form->findChild<QComboBox*>("SeparatorList")->currentIndex(), -1);
    form->findChild<QLineEdit*>("PathEdit")->setText(home.path() + "/absent");
    form->findChild<QPushButton*>("OKButton")->click();
    EXPECT_TRUE(messages.Messages().contains(LangText1(924, home.path() + "/absent")));
    EXPECT_EQ(Saved().ReadString("1", "SEPARATOR", ""), "|");

    form->findChild<QLineEdit*>("PathEdit")->setText(home.path());
    form->findChild<QComboBox*>("ValueColumnList")->setCurrentIndex(4);
    form->findChild<QPushButton*>("OKButton")->click();
    const TIniText ini = Saved();
    EXPECT_EQ(ini.ReadString("1", "SEPARATOR", "x"), "");
    EXPECT_EQ(ini.ReadInteger("1", "VALUECOLUMN", 0), 5);
    EXPECT_EQ(ini.ReadString("1", "SCRIPT", ""), "s.vsc");
    ASSERT_EQ(AutoImportSettings().Folders.size(), 1u);
    delete form;
}

TEST_F(AutoImportFormTest, WithoutTheImportRightNothingIsSaved)
{
    CurrentRights = TAccessRights::FromValue(AllRights & ~RightImportBit);
    auto* form = new TAutoImportForm(nullptr, 1);
    form->findChild<QLineEdit*>("PathEdit")->setText(home.path());
    form->findChild<QPushButton*>("OKButton")->click();
    CurrentRights = TAccessRights();
    EXPECT_TRUE(messages.Messages().contains(LangText(629)));
    EXPECT_FALSE(QFile::exists(AutoImportPath()));
    EXPECT_TRUE(AutoImportSettings().Folders.empty());
    delete form;
}

} // namespace
