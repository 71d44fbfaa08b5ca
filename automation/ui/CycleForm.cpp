/*
 * Shows a schedule as five tickable rows and turns the rows back into a schedule when OK is
 * pressed. TCycleView carries the data both ways: loadSchedule spreads the view of the schedule
 * over the controls, view() gathers them again, and ScheduleFromView converts the result or
 * refuses it. The controls' change signals set the shared changed flag, loadSchedule clears it
 * after filling, and okClicked and the owner read it.
 */
#include "automation/ui/CycleForm.h"

#include "automation/ui/JobWidgets.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {
constexpr int CaptionText = 690;
constexpr int IntervalText = 306;
constexpr int OffsetText = 300;
constexpr int DailyText = 8711;
constexpr int WeeklyText = 8712;
constexpr int MonthlyText = 8713;
constexpr int DateTimeText = 8714;
constexpr int OkText = 46;
constexpr int InvalidTimeText = 705;
}  // namespace

// The controls must exist before their captions can be translated and their values set. The
// schedule is loaded last because filling the connected controls counts as a change until
// loadSchedule resets the flag.
TCycleForm::TCycleForm(const TJobSchedule& schedule, QWidget* owner) : QDialog(owner), schedule(schedule)
{
    setObjectName(QStringLiteral("CycleForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    buildControls();
    ApplyLanguage();
    loadSchedule();
}

// The length limit fits a text such as "23:45". The check runs when the field is left or Return is
// pressed, so half-typed times cause no message.
QLineEdit* TCycleForm::timeEdit(const char* name)
{
    auto* edit = Named(new QLineEdit(QStringLiteral("00:00")), name);
    edit->setMaxLength(5);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { timeEditLeft(edit); });
    return edit;
}

void TCycleForm::buildControls()
{
    cyclicCheck = Tagged(new QCheckBox(QStringLiteral("Interval")), "CyclicCheckBox", IntervalText);
    cycleCombo = Named(new QComboBox, "CycleComboBox");
    // Entries keep the order of CycleChoices, so CycleIndex is simply the position in that list.
    for (const TCycleChoice& choice : CycleChoices())
        cycleCombo->addItem(QLatin1String(choice.Label));
    offsetEdit = timeEdit("OffsetEdit");
    dailyCheck = Tagged(new QCheckBox(QStringLiteral("Daily")), "DailyCheckBox", DailyText);
    dailyTimeEdit = timeEdit("DailyTimeEdit");
    weeklyCheck = Tagged(new QCheckBox(QStringLiteral("Weekly")), "WeeklyCheckBox", WeeklyText);
    weeklyCombo = Named(new QComboBox, "WeeklyComboBox");
    // Sunday first, so that the entry index + 1 is WEEK_DAY.
    const QLocale locale;
    // QLocale counts Monday as 1 and Sunday as 7. With Sunday put in front, Wednesday (3) lands at
    // index 3 and so becomes WEEK_DAY 4.
    weeklyCombo->addItem(locale.dayName(7, QLocale::ShortFormat));
    for (int day = 1; day <= 6; ++day)
        weeklyCombo->addItem(locale.dayName(day, QLocale::ShortFormat));
    weeklyTimeEdit = timeEdit("WeeklyTimeEdit");
    monthlyCheck = Tagged(new QCheckBox(QStringLiteral("Monthly")), "MonthlyCheckBox", MonthlyText);
    monthlyCombo = Named(new QComboBox, "MonthlyComboBox");
    // The entry index is the day less one: "15" sits at index 14.
    for (int day = 1; day <= 31; ++day)
        monthlyCombo->addItem(QString::number(day));
    monthlyTimeEdit = timeEdit("MonthlyTimeEdit");
    absoluteCheck = Tagged(new QCheckBox(QStringLiteral("Date/Time")), "AbsoluteCheckBox", DateTimeText);
    datePicker = Named(new QDateEdit, "DatePicker");
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(DisplayDateFormat());
    absoluteTimeEdit = timeEdit("TimeEdit");
    auto* okButton = Tagged(new QPushButton(QStringLiteral("OK")), "OKButton", OkText);
    okButton->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(cyclicCheck, 0, 0);
    layout->addWidget(cycleCombo, 0, 1);
    layout->addWidget(Tagged(new QLabel(QStringLiteral("Offset:")), "OffsetLabel", OffsetText), 0, 2);
    layout->addWidget(offsetEdit, 0, 3);
    layout->addWidget(dailyCheck, 1, 0);
    layout->addWidget(dailyTimeEdit, 1, 3);
    layout->addWidget(weeklyCheck, 2, 0);
    layout->addWidget(weeklyCombo, 2, 1);
    layout->addWidget(weeklyTimeEdit, 2, 3);
    layout->addWidget(monthlyCheck, 3, 0);
    layout->addWidget(monthlyCombo, 3, 1);
    layout->addWidget(monthlyTimeEdit, 3, 3);
    layout->addWidget(absoluteCheck, 4, 0);
    layout->addWidget(datePicker, 4, 1);
    layout->addWidget(absoluteTimeEdit, 4, 3);
    layout->addWidget(okButton, 5, 3);
    for (QLineEdit* edit : {offsetEdit, dailyTimeEdit, weeklyTimeEdit, monthlyTimeEdit, absoluteTimeEdit})
        edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);

    // These signals also fire when code sets a value, not only when the user does. Typing a value
    // and restoring it still counts as a change.
    auto setChanged = [this] { changed = true; };
    for (QCheckBox* box : {cyclicCheck, dailyCheck, weeklyCheck, monthlyCheck, absoluteCheck})
        connect(box, &QCheckBox::toggled, this, setChanged);
    for (QComboBox* list : {cycleCombo, weeklyCombo, monthlyCombo})
        connect(list, &QComboBox::currentIndexChanged, this, setChanged);
    for (QLineEdit* edit : {offsetEdit, dailyTimeEdit, weeklyTimeEdit, monthlyTimeEdit, absoluteTimeEdit})
        connect(edit, &QLineEdit::textChanged, this, setChanged);
    connect(datePicker, &QDateEdit::dateChanged, this, setChanged);
    connect(okButton, &QPushButton::clicked, this, &TCycleForm::okClicked);
}

void TCycleForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
}

void TCycleForm::loadSchedule()
{
    const TCycleView shown = CycleViewOf(schedule);
    cyclicCheck->setChecked(shown.Interval);
    cycleCombo->setCurrentIndex(shown.CycleIndex);
    offsetEdit->setText(shown.OffsetText);
    dailyCheck->setChecked(shown.Daily);
    dailyTimeEdit->setText(shown.DailyText);
    weeklyCheck->setChecked(shown.Weekly);
    weeklyCombo->setCurrentIndex(shown.WeekDayIndex);
    weeklyTimeEdit->setText(shown.WeeklyText);
    monthlyCheck->setChecked(shown.Monthly);
    monthlyCombo->setCurrentIndex(shown.MonthDayIndex);
    monthlyTimeEdit->setText(shown.MonthlyText);
    absoluteCheck->setChecked(shown.Once);
    // Without a one-off date the picker starts at today, so ticking the row offers a current date.
    datePicker->setDate(DateOf(shown.Once ? shown.OnceDate : TodayDate()));
    absoluteTimeEdit->setText(shown.OnceText);
    changed = false;
}

// Values of unticked rows are read too; the five flags tell which rows count.
TCycleView TCycleForm::view() const
{
    TCycleView shown;
    shown.Interval = cyclicCheck->isChecked();
    shown.CycleIndex = cycleCombo->currentIndex();
    shown.OffsetText = offsetEdit->text();
    shown.Daily = dailyCheck->isChecked();
    shown.DailyText = dailyTimeEdit->text();
    shown.Weekly = weeklyCheck->isChecked();
    shown.WeekDayIndex = weeklyCombo->currentIndex();
    shown.WeeklyText = weeklyTimeEdit->text();
    shown.Monthly = monthlyCheck->isChecked();
    shown.MonthDayIndex = monthlyCombo->currentIndex();
    shown.MonthlyText = monthlyTimeEdit->text();
    shown.Once = absoluteCheck->isChecked();
    // The date is taken at midnight because the time of day travels separately in OnceText.
    shown.OnceDate = DateTimeOf(datePicker->date(), QTime(0, 0));
    shown.OnceText = absoluteTimeEdit->text();
    return shown;
}

// A wrong text stays in the field for correction. This check only warns, so OK still depends on
// ScheduleFromView.
void TCycleForm::timeEditLeft(QLineEdit* edit)
{
    if (ValidTimeValue(edit->text()))
        return;
    ShowMessage(LangText(InvalidTimeText));
    edit->setFocus();
}

void TCycleForm::okClicked()
{
    const TCycleView shown = view();
    const bool nothingTicked = !shown.Interval && !shown.Daily && !shown.Weekly && !shown.Monthly && !shown.Once;
    // An untouched schedule with at least one tick skips the conversion and is left exactly as it
    // was passed in.
    if (changed || nothingTicked) {
        // The new schedule ends up in the member that Schedule() returns. A refusal leaves the
        // dialog open with the entries as typed.
        const TCycleRefusal refusal = ScheduleFromView(shown, schedule, NowDateTime(), schedule);
        if (refusal != TCycleRefusal::None) {
            ShowMessage(LangText(CycleRefusalText(refusal)));
            return;
        }
    }
    // The owner has to fetch the result while handling the accepted signal, since the dialog
    // deletes itself once closed.
    accept();
}
