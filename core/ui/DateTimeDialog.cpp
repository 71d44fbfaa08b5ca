/*
 * Builds one row of date, time and value fields with an OK button, and checks the value before the
 * dialog closes. Enter walks through the fields to the button, whose click runs OKButtonClick.
 * That method and Value convert the text in the same way, so a number accepted by one is read
 * alike by the other.
 */
#include "core/ui/DateTimeDialog.h"

#include "core/ui/EnterMovesFocus.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/TextHelpers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

TDateTimeDialog* DateTimeDialog = nullptr;

TDateTimeDialog::TDateTimeDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("DateTimeDialog");

    DatePicker = new QDateEdit(QDate::currentDate(), this);
    DatePicker->setObjectName("DatePicker");
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(DisplayDateFormat());
    TimePicker = new QTimeEdit(this);
    TimePicker->setObjectName("TimePicker");
    TimePicker->setDisplayFormat("HH:mm:ss");
    ValueEdit = new QLineEdit("0", this);
    ValueEdit->setObjectName("ValueEdit");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DatePicker);
    layout->addWidget(TimePicker);
    layout->addWidget(ValueEdit);
    layout->addWidget(OKButton);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // Key preview: Enter in an entry field moves on to the next control.
    for (QWidget* w : {static_cast<QWidget*>(DatePicker), static_cast<QWidget*>(TimePicker),
                       static_cast<QWidget*>(ValueEdit)}) {
        // The press is consumed here, otherwise Enter in a field would click OK as the dialog's
        // default button. A hidden value field is passed over, so Enter in the time field then
        // leads to OK.
        MoveFocusOnEnter(w);
    }
    connect(OKButton, &QPushButton::clicked, this, &TDateTimeDialog::OKButtonClick);
}

double TDateTimeDialog::Value() const
{
    double value = 0;
    // Text that is no number counts as 0, which can still happen after OK when the field is
    // hidden.
    return TryStrToFloatLocal(LocalizeDecimalSeparator(ValueEdit->text()), value) ? value : 0;
}

void TDateTimeDialog::OKButtonClick()
{
    double value = 0;
    // isHidden tells whether the caller hid the field itself; leftover text in a hidden field must
    // not block OK.
    if (!ValueEdit->isHidden() && !TryStrToFloatLocal(LocalizeDecimalSeparator(ValueEdit->text()), value)) {
        ValueEdit->setFocus();
        return;
    }
    accept();
}

