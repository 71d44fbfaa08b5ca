// The backup window dialog: OK stores the controls' settings and shows the next window's
// computation in the record; Cancel stores nothing.

#include "shell/ui/BackupWindowForm.h"

#include "core/base/ProgramFolder.h"
#include "shell/admin/BackupWindow.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

class BackupWindowFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global, so it is cleared before and after each test to keep one test's
        // rules out of the next.
        BackupWindow = {};
    }
    void TearDown() override
    {
        BackupWindow = {};
    }
    // What the table holds, read into a fresh record.
    static TBackupWindow Stored()
    {
        // Clearing first makes sure that whatever is returned came from the table. This overwrites
        // the global record, so a test must check the computed window before calling it.
        BackupWindow = {};
        LoadBackupWindow();
        return BackupWindow;
    }
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    // Fixes the present at 10 April 2024, noon, so the next window can be given as an exact date.
    TClockScope clock{[] { return EncodeDate(2024, 4, 10) + EncodeTime(12, 0, 0); }};
    TMessageCapture messages;
};

TEST_F(BackupWindowFormTest, OkStoresTheRulesAndComputesTheNextWindow)
{
    TBackupWindowForm form;
    form.findChild<QCheckBox*>("BackupWindowCheckBox")->setChecked(true);
    form.findChild<QCheckBox*>("MonthlyCheckBox")->setChecked(true);
    // The list counts from 0, so index 30 means day 31.
    form.findChild<QComboBox*>("MonthlyComboBox")->setCurrentIndex(30);
    form.findChild<QTimeEdit*>("MonthlyTimePicker")->setTime(QTime(1, 30));
    form.findChild<QTimeEdit*>("DailyDurationTimePicker")->setTime(QTime(2, 0));
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // April has 30 days, so day 31 falls on the 30th: the window opens at 1:30 and, two hours
    // long, ends at 3:30. Times are counted in days, which makes the tolerance less than a tenth
    // of a second.
    EXPECT_NEAR(BackupWindow.WindowStart, EncodeDate(2024, 4, 30) + EncodeTime(1, 30, 0), 1e-6);
    EXPECT_NEAR(BackupWindow.WindowEnd, EncodeDate(2024, 4, 30) + EncodeTime(3, 30, 0), 1e-6);

    // Reloads the global record from the table, so the second dialog below shows stored values and
    // not leftovers of the first.
    const TBackupWindow stored = Stored();
    EXPECT_TRUE(stored.ACTIVATED);
    EXPECT_EQ(stored.CYC_TYPE, BackupRuleMonthly);
    // The day is stored as chosen, 31, and not as the 30 that April allows, so longer months can
    // still use it.
    EXPECT_EQ(stored.MONTHDAY, 31);
    EXPECT_NEAR(stored.DURATION, EncodeTime(2, 0, 0), 1e-9);

    // A new dialog shows what is stored.
    TBackupWindowForm again;
    EXPECT_TRUE(again.findChild<QCheckBox*>("MonthlyCheckBox")->isChecked());
    EXPECT_EQ(again.findChild<QComboBox*>("MonthlyComboBox")->currentIndex(), 30);
    EXPECT_EQ(again.findChild<QTimeEdit*>("MonthlyTimePicker")->time(), QTime(1, 30));
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(BackupWindowFormTest, CancelStoresNothing)
{
    TBackupWindowForm form;
    form.findChild<QCheckBox*>("BackupWindowCheckBox")->setChecked(true);
    form.findChild<QCheckBox*>("DailyCheckBox")->setChecked(true);
    form.findChild<QPushButton*>("CancelButton")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The boxes were ticked before Cancel, so a table still without an active rule shows that the
    // ticks went no further than the dialog.
    const TBackupWindow stored = Stored();
    EXPECT_FALSE(stored.ACTIVATED);
    EXPECT_EQ(stored.CYC_TYPE, 0);
}
}  // namespace
