/*
 * Lets the user pick a from-day and a to-day and turns the pair into a TDateTime range.
 * MyShowModal runs the dialog on the stack and returns its result, which OkClick replaces when
 * OneOffRange accepts the two days. A cancelled dialog and a refused pair both leave it at (0, 0),
 * so a caller has one value to test.
 */
#include "comm/ui/Date2DlgFrm.h"

#include "comm/alarms/ConfigList.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/EnterMovesFocus.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
const QDate DayZero(1899, 12, 30);
}

QDate DateOfDateTime(TDateTime time)
{
    // Rounds down instead of cutting off the fraction, so a time before day zero stays on its own
    // day: 1.75 gives 31 December 1899, -0.25 gives 29 December 1899.
    return DayZero.addDays(qint64(std::floor(time)));
}

TDateTime DateTimeOfDate(const QDate& date)
{
    // Has no fraction, so it is the start of the day; an invalid date gives 0.
    return TDateTime(DayZero.daysTo(date));
}

TDate2DlgFrm::TDate2DlgFrm(QWidget* owner) : QDialog(owner)
{
    setObjectName("Date2DlgFrm");
    auto* row = new QHBoxLayout(this);
    fromPicker = new QDateEdit(this);
    fromPicker->setObjectName("DatePicker1");
    toPicker = new QDateEdit(this);
    toPicker->setObjectName("DatePicker2");
    for (QDateEdit* picker : {fromPicker, toPicker}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(DisplayDateFormat());
        MoveFocusOnEnter(picker);
    }
    const QDate today = DateOfDateTime(NowDateTime());
    toPicker->setDate(today);
    fromPicker->setDate(today.addDays(-3));
    auto* ok = new QPushButton(this);
    ok->setObjectName("OKButton");
    SetTag(ok, 46);
    auto* dash = new QLabel(QStringLiteral("-"), this);
    dash->setObjectName("LblTo");
    row->addWidget(fromPicker);
    row->addWidget(dash);
    row->addWidget(toPicker);
    row->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &TDate2DlgFrm::OkClick);
    ApplyLanguage();
}

void TDate2DlgFrm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(5573));
}

void TDate2DlgFrm::OkClick()
{
    TDateTime start = 0, end = 0;
    if (OneOffRange(DateTimeOfDate(fromPicker->date()), DateTimeOfDate(toPicker->date()), start, end))
        result = {start, end};
    else
        ShowMessage(LangText(5033));
    accept();
}

std::pair<TDateTime, TDateTime> TDate2DlgFrm::MyShowModal(QWidget* owner)
{
    TDate2DlgFrm dialog(owner);
    dialog.exec();
    return dialog.Result();
}
