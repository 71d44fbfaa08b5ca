// The start and step dialog of a file of bare values offscreen: the storage grid check and the
// step offered only for an aperiodic sensor.

#include "graph/ui/ImportDTDlg.h"

#include "core/base/LangTexts.h"
#include "core/ui/DayDates.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace seriestest;

TEST(ImportDTDlg, AStartOffTheSensorsGridIsRefusedAndTheIntervalIsTheStep)
{
    TMessageCapture messages;
    // The interval counts tenths of a second, so 9000 is 15 minutes, the step expected at the end.
    TImportDTDlg dialog(nullptr, "values.txt", 9000, At(2005, 3, 1));
    auto* start = dialog.findChild<QTimeEdit*>("StartTimePicker");
    ASSERT_NE(start, nullptr);
    // With a fixed interval the step is not the user's to choose, so its picker and label are both
    // disabled.
    EXPECT_FALSE(dialog.findChild<QTimeEdit*>("StepTimePicker")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLabel*>("StepLabel")->isEnabled());
    EXPECT_EQ(dialog.findChild<QDateEdit*>("StartDatePicker")->date(), QDate(2005, 3, 1));

    // 10:07 falls between the quarter hours 10:00 and 10:15, so OK must give exactly one message
    // and not accept.
    start->setTime(QTime(10, 7));
    dialog.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(427)}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The same dialog goes on after the refusal; 10:15 is on the grid.
    start->setTime(QTime(10, 15));
    dialog.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.Times());
    EXPECT_EQ(RoundToMilliseconds(dialog.Times()->Start), RoundToMilliseconds(At(2005, 3, 1, 10, 15)));
    // Step is compared unrounded, so the dialog itself must deliver it rounded to milliseconds.
    EXPECT_EQ(dialog.Times()->Step, RoundToMilliseconds(15 / 1440.0));
}

TEST(ImportDTDlg, AnAperiodicSensorChoosesItsStep)
{
    // Interval 0 stands for an aperiodic sensor, which has no grid to check against.
    TImportDTDlg dialog(nullptr, "values.txt", 0, At(2005, 3, 1));
    auto* step = dialog.findChild<QTimeEdit*>("StepTimePicker");
    EXPECT_TRUE(step->isEnabled());
    dialog.findChild<QTimeEdit*>("StartTimePicker")->setTime(QTime(10, 7, 30));
    step->setTime(QTime(0, 2, 30));
    dialog.findChild<QPushButton*>("OKBtn")->click();
    ASSERT_TRUE(dialog.Times());
    EXPECT_EQ(RoundToMilliseconds(dialog.Times()->Start), RoundToMilliseconds(At(2005, 3, 1, 10, 7, 30)));
    // Times are fractions of a day: 2 min 30 s is 150 of 86400 seconds.
    EXPECT_EQ(RoundToMilliseconds(dialog.Times()->Step), RoundToMilliseconds(150 / 86400.0));
}
