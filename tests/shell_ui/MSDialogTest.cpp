// The station dialog offscreen on the fixture workspace, through its object names: a new station
// is stored on OK, input errors keep it open, and without the configuration right OK is
// disabled with the reason shown.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MSDialog.h"
#include "tests/shell_ui/DialogFixture.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MSDialogTest : public DialogFixture {};

}  // namespace

TEST_F(MSDialogTest, NewStationIsStoredOnOk)
{
    TMSDialog dialog;
    dialog.Prepare(Region("000000000001"), QString());
    Look(dialog);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("1 2");
    Child<QLineEdit>(dialog, "Name_Edit")->setText("Echo");
    Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Echo");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(0), LangText1(424, " "));
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("12");
    ASSERT_TRUE(dialog.Accept());
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000012", 1, stored));
    EXPECT_EQ(stored.Name, "Echo");
    EXPECT_TRUE(FindStationNode(tree, 1, "0000000012"));
}

TEST_F(MSDialogTest, ExistingStationShowsItsSheetsAndMasksTheKey)
{
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    Look(dialog);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Alpha");
    EXPECT_EQ(Child<QLineEdit>(dialog, "Key_Edit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QComboBox>(dialog, "TimeZoneComboBox")->count(), 49);
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "KVR7000_Sheet"))));
    // Unchanged: OK closes and writes nothing.
    const QStringList before = QDir(ws.StationFolder("0000000001")).entryList();
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(QDir(ws.StationFolder("0000000001")).entryList(), before);
}

TEST_F(MSDialogTest, WithoutConfigurationRightOkIsDisabledWithTheReason)
{
    CurrentRights.Configuration = false;
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    EXPECT_FALSE(Child<QPushButton>(dialog, "OK_Button")->isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, "RightsLabel")->text(), LangText(629));
}
