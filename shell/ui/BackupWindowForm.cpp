/*
 * Edits the global BackupWindow settings in a modal dialog. The constructor loads them,
 * ShowSettings spreads them over the controls, and OK reads them back with ReadSettings, saves
 * them and has the next window computed. Daily, weekly, monthly and fixed rules are bits of
 * CYC_TYPE and can be active together. Times are kept as fractions of a day, and two helpers
 * convert them to and from the QTime of the pickers.
 */
#include "shell/ui/BackupWindowForm.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/ui/DayDates.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/BackupWindow.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int BackupWindowText = 1272;
constexpr int TimeText = 594;

QTimeEdit* TimePicker(const char* name)
{
    auto* picker = Named(new QTimeEdit, name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

// Takes the time of day from a day count: 0.25 * 86400000 = 21600000 ms, which is 06:00:00.
// Rounding absorbs the small errors of the fraction. The remainder turns a value rounded up to
// 86400000 into 0, midnight, since QTime has no 24:00 and would be invalid.
QTime TimeOfDay(TDateTime t)
{
    const qint64 ms = std::llround(FractionPart(t) * 86400000.0) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// The reverse of TimeOfDay: 06:00:00 is 21600000 ms and gives 0.25. The divisor must be a
// floating-point number, as an integer division would give 0 for every time.
TDateTime FractionOf(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// 0 stands for no date and gives an empty text.
QString DateTimeText(TDateTime t)
{
    return t == 0 ? QString() : FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

} // namespace

TBackupWindowForm::TBackupWindowForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BackupWindowForm"));
    SetTag(this, BackupWindowText);
    activeCheck = Named(new QCheckBox(QStringLiteral("Backup Fenster aktiviert")), "BackupWindowCheckBox");
    dailyCheck = Named(new QCheckBox(QStringLiteral("Täglich")), "DailyCheckBox");
    dailyTime = TimePicker("DailyTimePicker");
    weeklyCheck = Named(new QCheckBox(QStringLiteral("Wöchentlich")), "WeeklyCheckBox");
    weekDayCombo = Named(new QComboBox, "WeeklyComboBox");
    weeklyTime = TimePicker("WeeklyTimePicker");
    monthlyCheck = Named(new QCheckBox(QStringLiteral("Monatlich")), "MonthlyCheckBox");
    monthDayCombo = Named(new QComboBox, "MonthlyComboBox");
    monthlyTime = TimePicker("MonthlyTimePicker");
    fixedCheck = Named(new QCheckBox, "FixedTimeCheckBox");
    SetTag(fixedCheck, TimeText);
    fixedDate = Named(new QDateEdit, "FixedDatePicker");
    fixedDate->setCalendarPopup(true);
    fixedTime = TimePicker("FixedTimePicker");
    durationTime = TimePicker("DailyDurationTimePicker");
    startLabel = Named(new QLabel, "StartLabel");
    endLabel = Named(new QLabel, "EndLabel");

    // Sunday first, as WEEK_DAY counts.
    const QLocale locale;
    // QLocale numbers Monday to Sunday as 1 to 7, so day 7 is added first and 1 to 6 follow.
    // Sunday gets index 0 and WEEK_DAY 1, Wednesday index 3 and WEEK_DAY 4.
    weekDayCombo->addItem(locale.dayName(7, QLocale::ShortFormat));
    for (int day = 1; day <= 6; ++day)
        weekDayCombo->addItem(locale.dayName(day, QLocale::ShortFormat));
    // Day n sits at index n - 1, which ShowSettings and ReadSettings allow for.
    for (int day = 1; day <= 31; ++day)
        monthDayCombo->addItem(QString::number(day));

    auto* group = Named(new QGroupBox, "GroupBox");
    auto* grid = new QGridLayout(group);
    auto label = [group](const char* name, const QString& text) {
        return Named(new QLabel(text, group), name);
    };
    const QString startTime = QStringLiteral("Startzeit:");
    const QString day = QStringLiteral("Tag:");
    grid->addWidget(dailyCheck, 0, 0);
    grid->addWidget(label("DailyStartLabel", startTime), 0, 3);
    grid->addWidget(dailyTime, 0, 4);
    grid->addWidget(weeklyCheck, 1, 0);
    grid->addWidget(label("WeeklyDayLabel", day), 1, 1);
    grid->addWidget(weekDayCombo, 1, 2);
    grid->addWidget(label("WeeklyStartLabel", startTime), 1, 3);
    grid->addWidget(weeklyTime, 1, 4);
    grid->addWidget(monthlyCheck, 2, 0);
    grid->addWidget(label("MonthlyDayLabel", day), 2, 1);
    grid->addWidget(monthDayCombo, 2, 2);
    grid->addWidget(label("MonthlyStartLabel", startTime), 2, 3);
    grid->addWidget(monthlyTime, 2, 4);
    grid->addWidget(fixedCheck, 3, 0);
    grid->addWidget(label("FixedDateLabel", QStringLiteral("Datum:")), 3, 1);
    grid->addWidget(fixedDate, 3, 2);
    grid->addWidget(label("FixedStartLabel", startTime), 3, 3);
    grid->addWidget(fixedTime, 3, 4);
    grid->addWidget(label("DurationLabel", QStringLiteral("Dauer:")), 4, 3);
    grid->addWidget(durationTime, 4, 4);

    auto* ok = Named(new QPushButton(QStringLiteral("OK")), "OKButton");
    auto* cancel = Named(new QPushButton(QStringLiteral("Abbrechen")), "CancelButton");
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(activeCheck);
    layout->addWidget(group);
    layout->addWidget(startLabel);
    layout->addWidget(endLabel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TBackupWindowForm::OkClicked);
    // Cancel stores nothing: the settings stay as the table holds them.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    // Has to come before the next two calls, which both show what BackupWindow holds.
    LoadBackupWindow();
    ShowSettings(BackupWindow);
    ShowNextWindow();
}

void TBackupWindowForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(BackupWindowText));
}

// Fills the controls from the settings. Day and time are shown only for rules that are switched
// on; for the others the combo boxes go to their first entry and the pickers keep the time they
// had.
void TBackupWindowForm::ShowSettings(const TBackupWindow& settings)
{
    weekDayCombo->setCurrentIndex(0);
    monthDayCombo->setCurrentIndex(0);
    activeCheck->setChecked(settings.ACTIVATED);
    // Only the part of a day is shown, so the picker covers durations below 24 hours.
    durationTime->setTime(TimeOfDay(settings.DURATION));
    // Each rule has its own bit, so several boxes can be checked at once.
    dailyCheck->setChecked(settings.CYC_TYPE & BackupRuleDaily);
    weeklyCheck->setChecked(settings.CYC_TYPE & BackupRuleWeekly);
    monthlyCheck->setChecked(settings.CYC_TYPE & BackupRuleMonthly);
    fixedCheck->setChecked(settings.CYC_TYPE & BackupRuleFixed);
    if (dailyCheck->isChecked())
        dailyTime->setTime(TimeOfDay(settings.DAY_TIME));
    if (weeklyCheck->isChecked()) {
        // WEEK_DAY and MONTHDAY count from 1, the combo boxes from 0.
        weekDayCombo->setCurrentIndex(settings.WEEK_DAY - 1);
        weeklyTime->setTime(TimeOfDay(settings.WEEKTIME));
    }
    if (monthlyCheck->isChecked()) {
        monthDayCombo->setCurrentIndex(settings.MONTHDAY - 1);
        monthlyTime->setTime(TimeOfDay(settings.MON_TIME));
    }
    if (fixedCheck->isChecked()) {
        // ABS_TIME holds both parts in one number: 45000.5 is day 45000 at 12:00:00.
        fixedDate->setDate(DateOfDayNumber(settings.ABS_TIME));
        fixedTime->setTime(TimeOfDay(settings.ABS_TIME));
    }
}

// Counterpart of ShowSettings. The day and time of a rule that is switched off are not touched, so
// the settings keep their earlier values for it.
void TBackupWindowForm::ReadSettings(TBackupWindow& settings) const
{
    settings.DURATION = FractionOf(durationTime->time());
    settings.ACTIVATED = activeCheck->isChecked();
    // Rebuilt from the four boxes alone; with none checked it is 0.
    settings.CYC_TYPE =
        (dailyCheck->isChecked() ? BackupRuleDaily : 0) | (weeklyCheck->isChecked() ? BackupRuleWeekly : 0) |
        (monthlyCheck->isChecked() ? BackupRuleMonthly : 0) | (fixedCheck->isChecked() ? BackupRuleFixed : 0);
    if (dailyCheck->isChecked())
        settings.DAY_TIME = FractionOf(dailyTime->time());
    if (weeklyCheck->isChecked()) {
        settings.WEEK_DAY = weekDayCombo->currentIndex() + 1;
        settings.WEEKTIME = FractionOf(weeklyTime->time());
    }
    if (monthlyCheck->isChecked()) {
        settings.MONTHDAY = monthDayCombo->currentIndex() + 1;
        settings.MON_TIME = FractionOf(monthlyTime->time());
    }
    // Day number plus fraction, the form that ShowSettings takes apart again.
    if (fixedCheck->isChecked())
        settings.ABS_TIME = DayNumberOfDate(fixedDate->date()) + FractionOf(fixedTime->time());
}

// The order counts: the controls must be in BackupWindow before it is saved and before the next
// window is computed from it. Until this point the edits exist only in the controls, so Cancel has
// nothing to restore.
void TBackupWindowForm::OkClicked()
{
    ReadSettings(BackupWindow);
    SaveBackupWindow();
    ComputeNextBackupWindow();
    accept();
}

// Called once, from the constructor, so the labels describe the loaded settings and do not follow
// changes made in the dialog. A time of 0 leaves its label empty.
void TBackupWindowForm::ShowNextWindow()
{
    startLabel->setText(DateTimeText(BackupWindow.WindowStart));
    endLabel->setText(DateTimeText(BackupWindow.WindowEnd));
}

void RegisterBackupWindowForm()
{
    RegisterShellWindow(TShellWindow::BackupWindow, [](const TShellWindowRequest&) {
        // Lives on the stack, as exec returns only after the dialog is closed. The request is
        // answered with true for OK and with false for Cancel or closing by the frame.
        TBackupWindowForm form(DialogOwner());
        KeepAboveStayOnTopWindows(form);
        return form.exec() == QDialog::Accepted;
    });
}
