/*
 * Builds the dialog and turns its fields into import times. The constructor presets and locks the
 * step for a sensor with an interval; OK converts the fields to day numbers and day fractions and
 * lets ValuesOnlyTimes judge them. Only an accepted result closes the dialog, while a refused one
 * leaves it open for another try.
 */
#include "graph/ui/ImportDTDlg.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/DayDates.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr double SecondsPerDay = 86400;

// 06:00 gives 21600000 / 86400000 = 0.25.
double DayFractionOf(const QTime& time)
{
    return time.msecsSinceStartOfDay() / (SecondsPerDay * 1000);
}

// Takes tenths of a second: 6000 become 600000 ms, shown as 00:10:00. QTime wraps at midnight, so
// a full day of 864000 shows 00:00:00.
QTime TimeOfTenths(int tenths)
{
    return QTime(0, 0).addMSecs(qint64(tenths) * 100);
}

QTimeEdit* NamedTimeEdit(QWidget* owner, const char* name)
{
    auto* edit = new QTimeEdit(owner);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

} // namespace

TImportDTDlg::TImportDTDlg(QWidget* parent, const QString& fileName, int intervalTenths, double today)
    : QDialog(parent), intervalTenths(intervalTenths)
{
    setObjectName("ImportDTDlg");
    // The text carries a menu's shortcut mark, which a window title would not turn into an
    // underline.
    setWindowTitle(LangText(179).remove(u'&'));
    auto* fileLabel = new QLabel(fileName, this);
    fileLabel->setObjectName("FileLabel");
    dateEdit = new QDateEdit(DateOfDayNumber(today), this);
    dateEdit->setDisplayFormat(DisplayDateFormat());
    dateEdit->setObjectName("StartDatePicker");
    dateEdit->setCalendarPopup(true);
    startTimeEdit = NamedTimeEdit(this, "StartTimePicker");
    stepTimeEdit = NamedTimeEdit(this, "StepTimePicker");
    stepLabel = new QLabel(LangText(282), this);
    stepLabel->setObjectName("StepLabel");
    // The start is preset to the first interval step after midnight. Without an interval both
    // times stay at midnight and the step is open to the user.
    if (intervalTenths > 0) {
        startTimeEdit->setTime(TimeOfTenths(intervalTenths));
        stepTimeEdit->setTime(TimeOfTenths(intervalTenths));
    }
    stepTimeEdit->setEnabled(intervalTenths <= 0);
    stepLabel->setEnabled(intervalTenths <= 0);

    auto* form = new QFormLayout;
    form->addRow(fileLabel);
    form->addRow(LangText(552), dateEdit);
    form->addRow(LangText(553), startTimeEdit);
    form->addRow(stepLabel, stepTimeEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKBtnClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TImportDTDlg::OKBtnClick()
{
    // A refused input leaves times empty, also when an earlier attempt had filled it.
    times = ValuesOnlyTimes(DayNumberOfDate(dateEdit->date()), DayFractionOf(startTimeEdit->time()),
                            DayFractionOf(stepTimeEdit->time()), intervalTenths);
    if (!times) {
        ShowMessage(LangText(427));
        startTimeEdit->setFocus();
        return;
    }
    accept();
}
